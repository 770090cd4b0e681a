/*
 * Turns finite doubles and floats into JSON number text and narrows doubles to floats. Both append
 * functions check that the value is finite, have shortest_digits split it into sign, digits and
 * decimal exponent, and pass these to lay_out, which picks plain or exponent notation. The two
 * precisions differ only in the type given to std::to_chars and in the exponent range that stays
 * plain.
 */
#include "core/json/number_text.hpp"

#include "core/error.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace kelvorin::core::json {
namespace {

// The shortest round-trip digits of a value and the decimal exponent of the first digit.
struct Digits {
    std::array<char, 24> digits{};
    int count = 0;
    int exponent = 0;
    bool negative = false;
};

// The template type matters: 0.1f gives the single digit 1 as a float, but a long run of digits
// once widened to double.
template <class Float>
Digits shortest_digits(Float value) {
    // Scientific form without a precision gives the shortest digits that read back exactly.
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::scientific);
    ensure(error == std::errc{}, "a float's digits fit their buffer");
    const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    Digits out;
    std::size_t i = 0;
    if (text[i] == '-') {
        out.negative = true;
        ++i;
    }
    for (; i < text.size() && text[i] != 'e'; ++i) {
        // The point is dropped because it always follows the first digit; 1.5e+03 becomes digits
        // 15 with exponent 3.
        if (text[i] == '.') continue;
        ensure(out.count < static_cast<int>(out.digits.size()), "a float has few significant digits");
        out.digits[static_cast<std::size_t>(out.count++)] = text[i];
    }
    ensure(i < text.size(), "scientific text has an exponent");
    const char* first = text.data() + i + 1;
    // std::from_chars accepts a minus sign but no plus sign, so the plus must be stepped over.
    if (*first == '+') ++first;
    std::from_chars(first, text.data() + text.size(), out.exponent);
    return out;
}

// With e in range, digits 15 and e = -4 give 0.00015, 15 and 3 give 1500.0, and 125 and 1 give
// 12.5. Zero has the one digit 0 and e = 0, so it gives 0.0, or -0.0 with the sign.
void lay_out(std::string& out, const Digits& d, int plain_from, int plain_to) {
    if (d.negative) out += '-';
    const std::string_view digits(d.digits.data(), static_cast<std::size_t>(d.count));
    const int n = d.count;
    const int e = d.exponent;
    if (e >= plain_from && e <= plain_to) {
        if (e < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-e - 1), '0');
            out += digits;
        } else if (e >= n - 1) {
            out += digits;
            out.append(static_cast<std::size_t>(e - n + 1), '0');
            out += ".0";
        } else {
            out += digits.substr(0, static_cast<std::size_t>(e + 1));
            out += '.';
            out += digits.substr(static_cast<std::size_t>(e + 1));
        }
        return;
    }
    out += digits[0];
    // A single digit gets no point here: 1e+16, but 1.5e+16.
    if (n > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += e < 0 ? "e-" : "e+";
    out += std::to_string(e < 0 ? -e : e);
}

}  // namespace

void append_f64(std::string& out, double value) {
    ensure(std::isfinite(value), "only a finite double has a number text");
    lay_out(out, shortest_digits(value), -5, 15);
}

void append_f32(std::string& out, float value) {
    ensure(std::isfinite(value), "only a finite float has a number text");
    lay_out(out, shortest_digits(value), -6, 12);
}

std::string f64_text(double value) {
    std::string out;
    append_f64(out, value);
    return out;
}

std::string f32_text(float value) {
    std::string out;
    append_f32(out, value);
    return out;
}

float narrow_to_f32(double value) {
    // Halfway between the largest float and 2^128: from here on, rounding to nearest gives infinity.
    constexpr double overflow = 0x1.ffffffp127;
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (value >= overflow) return std::numeric_limits<float>::infinity();
    if (value <= -overflow) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

}  // namespace kelvorin::core::json
