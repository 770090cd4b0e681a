#include "core/crt/binary16.hpp"

#include <bit>

namespace kelvorin::core {
namespace {

// `bits` shifted right by `shift` (1 … 31), rounded to nearest with ties to even.
std::uint32_t shift_rounded(std::uint32_t bits, unsigned shift) {
    const std::uint32_t kept = bits >> shift;
    const std::uint32_t rest = bits & ((1u << shift) - 1);
    const std::uint32_t half = 1u << (shift - 1);
    return kept + ((rest > half || (rest == half && (kept & 1))) ? 1 : 0);
}

}  // namespace

std::uint16_t to_binary16(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000);
    const std::uint32_t exponent = (bits >> 23) & 0xFF;
    const std::uint32_t mantissa = bits & 0x7FFFFF;
    if (exponent == 0xFF) {
        if (mantissa == 0) return sign | 0x7C00;
        const auto payload = static_cast<std::uint16_t>(mantissa >> 13);
        return sign | 0x7C00 | (payload != 0 ? payload : 1);  // a NaN never turns into an infinity
    }
    // The float's exponent rebased to binary16's bias of 15.
    const int rebased = static_cast<int>(exponent) - 127 + 15;
    if (rebased >= 31) return sign | 0x7C00;
    if (rebased >= 1) {
        // A carry out of the mantissa moves into the exponent, up to the infinity itself.
        const std::uint32_t normal = (static_cast<std::uint32_t>(rebased) << 23 | mantissa);
        return sign | static_cast<std::uint16_t>(shift_rounded(normal, 13));
    }
    // A subnormal in units of 2^-24; from 2^-25 down everything rounds to zero.
    const unsigned shift = static_cast<unsigned>(14 - rebased);  // 126 - exponent
    if (shift > 24) return sign;
    return sign | static_cast<std::uint16_t>(shift_rounded(mantissa | 0x800000, shift));
}

}  // namespace kelvorin::core
