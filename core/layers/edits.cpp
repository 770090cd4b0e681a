#include "core/layers/edits.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <limits>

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
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return start;
}

void append_token(std::string& out, std::uint8_t value) {
    if (value == EDIT_UNSET) {
        out += '.';
        return;
    }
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
    std::string out;
    for (std::size_t i = 0; i < data.size();) {
        std::size_t end = i + 1;
        while (end < data.size() && data[end] == data[i]) ++end;
        if (i > 0) out += ',';
        if (end - i > 1) out += fmt::to_string(end - i);
        append_token(out, data[i]);
        i = end;
    }
    return out;
}

Result<EditLayer> EditLayer::from_text(std::size_t w, std::size_t h, std::string_view text) {
    const std::uint64_t total = static_cast<std::uint64_t>(w) * h;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(w * h);
    std::uint64_t filled = 0;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string_view piece = text.substr(from, comma - from);
        from = comma + 1;
        if (piece.empty()) continue;

        const std::size_t token_at = last_character_start(piece);
        const std::string_view token = piece.substr(token_at);
        std::uint8_t mark = 0;
        std::size_t count_end = token_at;
        if (token_at > 0 && (piece[token_at - 1] == 'L' || piece[token_at - 1] == 'P')) {
            mark = piece[token_at - 1] == 'L' ? EDIT_LINE_BG : EDIT_PICTURE_BG;
            count_end = token_at - 1;
        }
        const auto count = split_run(piece.substr(0, count_end), filled, total);
        if (!count) return std::unexpected(count.error());

        std::uint8_t value = EDIT_UNSET;
        if (!(token == "." && mark == 0)) {
            const auto digit = token.size() == 1 ? hex_value(token[0]) : std::nullopt;
            if (!digit) return std::unexpected(EngineError::msg(fmt::format("the edits have a run of '{}', not a color", token)));
            value = static_cast<std::uint8_t>(mark | *digit);
        }
        bytes.insert(bytes.end(), *count, value);
        filled += *count;
    }
    if (filled != total)
        return std::unexpected(EngineError::msg(fmt::format("the edits have {} pixels, the picture {}", filled, total)));
    return EditLayer(std::move(bytes), w, h);
}

Result<std::uint64_t> split_run(std::string_view count, std::uint64_t filled, std::uint64_t total) {
    if (!std::ranges::all_of(count, [](char c) { return c >= '0' && c <= '9'; }))
        return std::unexpected(EngineError::msg(fmt::format("a run's count '{}' isn't a number", count)));
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t n = count.empty() ? 1 : 0;
    for (char c : count) {
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        n = n > (largest - digit) / 10 ? largest : n * 10 + digit;
    }
    if (n < 1 || filled > total || n > total - filled)
        return std::unexpected(
            EngineError::msg(fmt::format("a run of {} pixels doesn't fit the picture's {}", count, total)));
    return n;
}

}  // namespace kelvorin::core
