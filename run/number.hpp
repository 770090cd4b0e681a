// Whole numbers as peers and folder names write them: digits of the radix with an optional
// leading "+", nothing else, at most `max`.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvorin::run {

constexpr std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max, unsigned radix = 10) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        unsigned digit = radix;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'z') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'Z') digit = static_cast<unsigned>(c - 'A' + 10);
        if (digit >= radix) return std::nullopt;
        if (digit > max || value > (max - digit) / radix) return std::nullopt;
        value = value * radix + digit;
    }
    return value;
}

}  // namespace kelvorin::run
