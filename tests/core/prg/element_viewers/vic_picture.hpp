// What the VIC-II draws from the element viewers' data, worked out here from the chip's rules and
// not from the builders, so that the emulator's screen can be held against it; and the synthetic
// pictures the tests feed the builders.
#pragma once

#include "core/image.hpp"
#include "core/prg/element_viewers.hpp"

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace kelvorin::core::testing {

using Bytes = std::vector<std::uint8_t>;

// `n` bytes of a fixed pseudo-random stream (`seed` picks the stream).
inline Bytes noise(std::size_t n, std::uint32_t seed) {
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(gen() >> 24);
    return out;
}

// The 320 x 200 window of a 40 x 25 text screen. Hires and ECM: a glyph's 1 bits the cell's colour,
// its 0 bits $D021 (ECM: the register a code's bits 6-7 pick, its glyph in bits 0-5). Multicolour:
// a cell whose colour has bit 3 set shows bit pairs %00-%10 as $D021-$D023 and %11 as the colour's
// low three bits; any other cell is hires in that colour's low three bits.
inline IndexImage text_window(std::span<const std::uint8_t> screen, std::span<const std::uint8_t> color_ram,
                              std::span<const std::uint8_t> charset, CharMode mode,
                              std::array<std::uint8_t, 4> backgrounds) {
    IndexImage out(320, 200, 0);
    for (std::size_t cell = 0; cell < 1000; ++cell) {
        const std::uint8_t code = screen[cell], color = color_ram[cell] & 0x0F;
        const std::size_t glyph = mode == CharMode::ecm ? code & 0x3F : code;
        const std::uint8_t back = backgrounds[mode == CharMode::ecm ? code >> 6 : 0] & 0x0F;
        const bool wide = mode == CharMode::multicolor && (color & 0x08) != 0;
        const std::uint8_t ink = mode == CharMode::multicolor ? color & 0x07 : color;
        for (std::size_t row = 0; row < 8; ++row) {
            const std::uint8_t bits = charset[glyph * 8 + row];
            for (std::size_t x = 0; x < 8; ++x) {
                std::uint8_t c = (bits >> (7 - x) & 1) != 0 ? ink : back;
                if (wide) {
                    const unsigned pair = bits >> (6 - (x & 6)) & 3;
                    c = pair == 3 ? ink : backgrounds[pair] & 0x0F;
                }
                out.at(cell % 40 * 8 + x, cell / 40 * 8 + row) = c;
            }
        }
    }
    return out;
}

// A multicolour sprite sheet as it shows: 24 x 21 hires pixels a sprite, a wide pixel's bit pair
// %00 the background, %01 $D025, %10 its column's colour, %11 $D026.
inline IndexImage sheet_picture(const SpriteSheetInput& in) {
    IndexImage out(24 * in.across, 21 * in.down, 0);
    for (std::size_t i = 0; i < in.across * in.down; ++i) {
        const std::size_t s = i % in.across, r = i / in.across;
        const std::array<std::uint8_t, 4> colors{
            static_cast<std::uint8_t>(in.background & 0x0F), static_cast<std::uint8_t>(in.multicolor1 & 0x0F),
            static_cast<std::uint8_t>(in.colors[s] & 0x0F), static_cast<std::uint8_t>(in.multicolor2 & 0x0F)};
        for (std::size_t y = 0; y < 21; ++y)
            for (std::size_t p = 0; p < 12; ++p) {
                const unsigned pair = in.sprites[i][y * 3 + p / 4] >> (6 - 2 * (p % 4)) & 3;
                out.at(s * 24 + 2 * p, r * 21 + y) = out.at(s * 24 + 2 * p + 1, r * 21 + y) = colors[pair];
            }
    }
    return out;
}

}  // namespace kelvorin::core::testing
