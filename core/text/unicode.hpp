// Unicode text as the engine needs it, without ICU: UTF-8 decoding and encoding, the White_Space
// property and full lower case. Names of presets, saved selections and fonts are compared and
// trimmed through these, so every list agrees on what "the same name" and "blank" mean.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core::text {

// One decoded character and the bytes it took.
struct Decoded {
    char32_t c;
    std::size_t length;
};

// The character starting at byte `i` (< s.size()). A sequence that is broken, cut short, overlong,
// a surrogate or above U+10FFFF reads as U+FFFD over its longest valid start (at least one byte).
Decoded decode_utf8_at(std::string_view s, std::size_t i);
std::u32string decode_utf8(std::string_view s);

void append_utf8(std::string& out, char32_t c);
std::string encode_utf8(std::u32string_view s);

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Unicode's White_Space property.
bool is_white_space(char32_t c);
// Without the white space at both ends.
std::u32string_view trim_white_space(std::u32string_view s);

// Full lower case: the system's Unicode case table (C.UTF-8), plus capital I with dot above,
// which lowers to two characters. Without that table only ASCII letters are lowered.
std::u32string to_lower(std::u32string_view s);

// The same for text kept as UTF-8 bytes (an invalid sequence reads as U+FFFD).
std::string to_lower_utf8(std::string_view text);
std::string trim_white_space_utf8(std::string_view text);
// The words between runs of white space, as views into the text.
std::vector<std::string_view> split_white_space(std::string_view text);

}  // namespace kelvorin::core::text
