/*
 * Turns UTF-8 bytes into code points and back, and builds lower-casing, trimming and splitting on
 * that. All decoding goes through decode_utf8_at, which reports at least one byte used, so the
 * loops that step by its length come to an end. The lower-casing and trimming of UTF-8 strings
 * decode, work on char32_t and encode again, so invalid bytes come back as U+FFFD;
 * split_white_space decodes only to find the gaps and hands out the original bytes.
 */
#include "core/text/unicode.hpp"

#include <cwctype>
#include <locale>
#include <stdexcept>

namespace kelvorin::core::text {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// The system's Unicode case table, built once.
const std::ctype<wchar_t>& unicode_ctype() {
    // Static because the facet reference returned below is valid only while a locale holding that
    // facet exists.
    static const std::locale locale = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    return std::use_facet<std::ctype<wchar_t>>(locale);
}

}  // namespace

Decoded decode_utf8_at(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return {b0, 1};
    // The first continuation byte's range rules out overlong forms, surrogates and values past U+10FFFF.
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t c = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) need = 1, c = b0 & 0x1F;
    else if (b0 == 0xE0) need = 2, lo = 0xA0, c = b0 & 0x0F;
    else if (b0 >= 0xE1 && b0 <= 0xEC) need = 2, c = b0 & 0x0F;
    else if (b0 == 0xED) need = 2, hi = 0x9F, c = b0 & 0x0F;
    else if (b0 >= 0xEE && b0 <= 0xEF) need = 2, c = b0 & 0x0F;
    else if (b0 == 0xF0) need = 3, lo = 0x90, c = b0 & 0x07;
    else if (b0 >= 0xF1 && b0 <= 0xF3) need = 3, c = b0 & 0x07;
    else if (b0 == 0xF4) need = 3, hi = 0x8F, c = b0 & 0x07;
    else return {REPLACEMENT, 1};
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) return {REPLACEMENT, k};
        const unsigned char b = byte(i + k);
        // The k bytes before this one are used up and this one is not, so decoding resumes at it:
        // E2 82 41 gives U+FFFD over two bytes, then A.
        if (b < lo || b > hi) return {REPLACEMENT, k};
        // Only the byte right after the lead has a narrowed range.
        lo = 0x80, hi = 0xBF;
        // Six bits join per byte: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        c = c << 6 | (b & 0x3F);
    }
    return {c, need + 1};
}

std::u32string decode_utf8(std::string_view s) {
    std::u32string out;
    // A character takes at least one byte, so this is room enough for the whole result.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const Decoded d = decode_utf8_at(s, i);
        out += d.c;
        i += d.length;
    }
    return out;
}

// Picks the shortest form that fits, as decode_utf8_at refuses longer ones: U+00E9 becomes C3 A9.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string encode_utf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) append_utf8(out, c);
    return out;
}

std::string utf8_lossy(std::string_view bytes) { return encode_utf8(decode_utf8(bytes)); }

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::u32string_view trim_white_space(std::u32string_view s) {
    while (!s.empty() && is_white_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_white_space(s.back())) s.remove_suffix(1);
    return s;
}

std::u32string to_lower(std::u32string_view s) {
    const std::ctype<wchar_t>& ctype = unicode_ctype();
    std::u32string out;
    out.reserve(s.size());
    for (char32_t c : s) {
        // The facet maps one character to exactly one, so this two-character result is written out
        // here.
        if (c == 0x130) {
            out += U"i\u0307";
        } else if (c < 0x80) {
            out += (c >= 'A' && c <= 'Z') ? c + 32 : c;
        } else {
            // wchar_t has 32 bits on Linux, so the cast cuts off no code point.
            out += static_cast<char32_t>(ctype.tolower(static_cast<wchar_t>(c)));
        }
    }
    return out;
}

std::string to_lower_utf8(std::string_view text) { return encode_utf8(to_lower(decode_utf8(text))); }

std::string trim_white_space_utf8(std::string_view text) {
    // Kept in a variable because the trimmed view points into it.
    const std::u32string decoded = decode_utf8(text);
    return encode_utf8(trim_white_space(decoded));
}

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = decode_utf8_at(text, i);
        if (is_white_space(d.c)) {
            // At leading white space, or a second one in a row, i equals start and no empty word
            // is added.
            if (i > start) words.push_back(text.substr(start, i - start));
            start = i + d.length;
        }
        i += d.length;
    }
    if (start < text.size()) words.push_back(text.substr(start));
    return words;
}

}  // namespace kelvorin::core::text
