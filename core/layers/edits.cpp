/*
 * Turns a hand-edit layer into run-length text and back, and lays its colours over a picture.
 * Writing goes from to_text through runs_to_text, which calls append_token once per run. Reading
 * goes through runs_from_text, which asks one lambda where a run's token starts and another for
 * its value, so those two and append_token must agree on the token's form. The text holds no width
 * or height; the caller of from_text supplies them.
 */
#include "core/layers/edits.hpp"

#include "core/layers/runs.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace kelvorin::core {
namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

std::optional<std::uint8_t> hex_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

// Where the last UTF-8 character of a non-empty text starts.
std::size_t last_character_start(std::string_view text) {
    // An empty text would make size() - 1 wrap; runs_from_text skips empty pieces before it asks
    // for a token's start. Stepping back over continuation bytes (10xxxxxx) keeps a multi-byte
    // character whole in the error message.
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return start;
}

void append_token(std::string& out, std::uint8_t value) {
    // Tested before the masks: 0xFF & 0x0F is 15, so an unset run would otherwise come out as "f".
    if (value == EDIT_UNSET) {
        out += '.';
        return;
    }
    // 0x1A gives "La" and 0x20 gives "P0". With both marks set neither letter is written, just as
    // normalize_edit_value drops them.
    const std::uint8_t marks = value & EDIT_MARKS;
    if (marks == EDIT_LINE_BG) out += 'L';
    if (marks == EDIT_PICTURE_BG) out += 'P';
    out += HEX_DIGITS[value & 0x0F];
}

}  // namespace

EditLayer::EditLayer(std::vector<std::uint8_t> bytes, std::size_t width, std::size_t height)
    : data(std::move(bytes)), w(width), h(height) {
    ensure(data.size() == w * h, "EditLayer: byte count differs from width times height");
}

bool EditLayer::any_edited() const {
    return std::ranges::any_of(data, [](std::uint8_t b) { return b != EDIT_UNSET; });
}

std::size_t EditLayer::edited_count() const {
    return static_cast<std::size_t>(std::ranges::count_if(data, [](std::uint8_t b) { return b != EDIT_UNSET; }));
}

IndexImage EditLayer::overlay(const IndexImage& picture) const {
    IndexImage out = picture;
    const std::size_t n = std::min(data.size(), picture.data.size());
    out.data.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        if (data[i] != EDIT_UNSET) out.data[i] = data[i] & 0x0F;
    return out;
}

std::string EditLayer::to_text() const {
    return runs_to_text(std::span<const std::uint8_t>(data), append_token);
}

Result<EditLayer> EditLayer::from_text(std::size_t w, std::size_t h, std::string_view text) {
    // A run's token is its last character, with the mark of a background before it.
    const auto token_at = [](std::string_view piece) -> Result<std::size_t> {
        // A colour is a single hex digit, so "12" is one pixel of colour 2 and "12a" is twelve
        // pixels of colour 10.
        const std::size_t at = last_character_start(piece);
        return at > 0 && (piece[at - 1] == 'L' || piece[at - 1] == 'P') ? at - 1 : at;
    };
    const auto value = [](std::string_view token) -> Result<std::uint8_t> {
        std::uint8_t mark = 0;
        if (token.size() > 1 && (token[0] == 'L' || token[0] == 'P')) {
            mark = token[0] == 'L' ? EDIT_LINE_BG : EDIT_PICTURE_BG;
            token.remove_prefix(1);
        }
        // "L." goes on to the digit test and fails there, since an unset pixel carries no mark.
        if (token == "." && mark == 0) return EDIT_UNSET;
        const auto digit = token.size() == 1 ? hex_value(token[0]) : std::nullopt;
        if (!digit) return std::unexpected(EngineError::msg(fmt::format("the edits have a run of '{}', not a color", token)));
        return static_cast<std::uint8_t>(mark | *digit);
    };
    auto bytes = runs_from_text<std::uint8_t>(text, static_cast<std::uint64_t>(w) * h, "the edits have", token_at, value);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return EditLayer(std::move(*bytes), w, h);
}

}  // namespace kelvorin::core
