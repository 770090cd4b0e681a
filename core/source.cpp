/*
 * Turns colour texts of the form "#rrggbb" into packed RGB values. White space is first stripped
 * from both ends, one UTF-8 character at a time, and what remains must be exactly seven bytes: a
 * '#' and six hex digits. One entry point reports a bad text as no value; the other wraps it and
 * gives black, so only the first can tell real black from a mistake.
 */
#include "core/source.hpp"

namespace kelvorin::core {
namespace {

// The length of the Unicode white-space character that starts `text`, 0 when there is none.
std::size_t leading_space(std::string_view text) {
    if (text.empty()) return 0;
    // Plain char may be signed, so without the cast bytes such as 0xc2 could be negative and match
    // none of the tests below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(0);
    if ((c >= 0x09 && c <= 0x0d) || c == 0x20) return 1;
    if (text.size() >= 2 && c == 0xc2 && (byte(1) == 0x85 || byte(1) == 0xa0)) return 2;  // U+0085, U+00A0
    if (text.size() >= 3) {
        const unsigned c1 = byte(1), c2 = byte(2);
        if (c == 0xe1 && c1 == 0x9a && c2 == 0x80) return 3;                                   // U+1680
        if (c == 0xe2 && c1 == 0x80 && (c2 <= 0x8a || c2 == 0xa8 || c2 == 0xa9 || c2 == 0xaf))  // U+2000-200A, 2028, 2029, 202F
            return 3;
        if (c == 0xe2 && c1 == 0x81 && c2 == 0x9f) return 3;  // U+205F
        if (c == 0xe3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
    }
    return 0;
}

// The length of the Unicode white-space character that ends `text`, 0 when there is none.
std::size_t trailing_space(std::string_view text) {
    // A tail counts only when leading_space consumes all of it: for U+00A0 the last byte alone
    // gives 0, then both bytes give 2.
    for (std::size_t n = 1; n <= 3 && n <= text.size(); ++n)
        if (leading_space(text.substr(text.size() - n)) == n) return n;
    return 0;
}

std::string_view trim_unicode(std::string_view text) {
    while (std::size_t n = leading_space(text)) text.remove_prefix(n);
    while (std::size_t n = trailing_space(text)) text.remove_suffix(n);
    return text;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<RgbTriple> parse_hex_color_opt(std::string_view text) {
    text = trim_unicode(text);
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    RgbTriple value = 0;
    for (std::size_t channel = 0; channel < 3; ++channel) {
        const int high = hex_digit(text[1 + 2 * channel]), low = hex_digit(text[2 + 2 * channel]);
        if (high < 0 || low < 0) return std::nullopt;
        // The first pair lands in the low byte: "#ff8000" builds 0xff, then 0x80 << 8, giving
        // 0x0080ff.
        value |= static_cast<RgbTriple>(high * 16 + low) << (8 * channel);
    }
    return value;
}

RgbTriple parse_hex_color(std::string_view text) { return parse_hex_color_opt(text).value_or(0); }

}  // namespace kelvorin::core
