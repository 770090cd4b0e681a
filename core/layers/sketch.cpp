/*
 * Turns a sketch layer into run-length text and back. Both directions use the shared run functions
 * and supply only the token: "." for an empty pixel, otherwise the colour in R, G, B, A order,
 * which is the value's bytes from lowest to highest. Reading brings each colour to its canonical
 * form, so text can't bring in a transparent pixel that still has a colour.
 */
#include "core/layers/sketch.hpp"

#include "core/layers/runs.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <optional>

namespace kelvorin::core {
namespace {

std::optional<std::uint8_t> hex_pair(char hi, char lo) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    const int a = digit(hi), b = digit(lo);
    if (a < 0 || b < 0) return std::nullopt;
    return static_cast<std::uint8_t>(a * 16 + b);
}

// "#rrggbbaa" with eight hexadecimal digits of either case.
std::optional<std::uint32_t> read_colour_token(std::string_view token) {
    // The exact length makes the indexes below valid, the last being token[8], and refuses
    // trailing characters.
    if (token.size() != 9 || token[0] != '#') return std::nullopt;
    std::uint8_t bytes[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const auto byte = hex_pair(token[1 + 2 * i], token[2 + 2 * i]);
        if (!byte) return std::nullopt;
        bytes[i] = *byte;
    }
    // "#ff000000" is accepted and stored as 0, since its alpha is 0.
    return canonical_sketch_value(sketch_rgba(bytes[0], bytes[1], bytes[2], bytes[3]));
}

}  // namespace

SketchLayer::SketchLayer(std::vector<std::uint32_t> values, std::size_t width, std::size_t height)
    : data(std::move(values)), w(width), h(height) {
    ensure(data.size() == w * h, "SketchLayer: value count differs from width times height");
}

bool SketchLayer::any_visible() const {
    return std::ranges::any_of(data, [](std::uint32_t v) { return (v >> 24) != 0; });
}

std::string SketchLayer::to_text() const {
    // 0x80332211 is written as "#11223380". Runs are formed from the raw values before any token
    // is made, so neighbouring transparent pixels with different colour bits give separate "."
    // runs; they all read back as 0.
    return runs_to_text(std::span<const std::uint32_t>(data), [](std::string& out, std::uint32_t v) {
        if ((v >> 24) == 0)
            out += '.';
        else
            out += fmt::format("#{:02x}{:02x}{:02x}{:02x}", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
    });
}

Result<SketchLayer> SketchLayer::from_text(std::size_t w, std::size_t h, std::string_view text) {
    const auto token_at = [](std::string_view piece) -> Result<std::size_t> {
        // A count has only digits, so the first '#' or '.' ends it: "12#11223380" splits after
        // "12". Anything else in front is left for split_run to refuse.
        const std::size_t at = piece.find_first_of("#.");
        if (at == std::string_view::npos)
            return std::unexpected(EngineError::msg(fmt::format("the sketch has a run '{}' without a color", piece)));
        return at;
    };
    const auto value = [](std::string_view token) -> Result<std::uint32_t> {
        if (token == ".") return 0u;
        const auto colour = read_colour_token(token);
        if (!colour) return std::unexpected(EngineError::msg(fmt::format("the sketch has a color '{}', not #rrggbbaa", token)));
        return *colour;
    };
    auto values = runs_from_text<std::uint32_t>(text, static_cast<std::uint64_t>(w) * h, "the sketch has", token_at, value);
    if (!values) return std::unexpected(std::move(values.error()));
    return SketchLayer(std::move(*values), w, h);
}

}  // namespace kelvorin::core
