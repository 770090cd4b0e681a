// Made-up FLI + sprites pictures for the viewer's tests, and what the VIC-II shows of them, worked
// out here from the chip's rules rather than from the builder, so the emulator's screen can be held
// against it.
#pragma once

#include "core/flispr/blocks.hpp"
#include "core/flispr/program.hpp"
#include "core/image.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <random>

namespace kelvorin::core::testing {

struct FlisprPicture {
    FlisprBlocks blocks;
    bool multicolor = false;
    std::uint16_t sprite_colors = 0;
    FlisprBandColors band_colors{};
    std::optional<FlisprLineBackgrounds> line_backgrounds;
    std::uint8_t border = 0;

    Result<Program> program() const {
        return build_flispr_viewer(blocks, multicolor, sprite_colors, band_colors, line_backgrounds, border);
    }
};

// Noise everywhere, but inside the format's rules: sprite 0, which covers the FLI bug's 24 pixels,
// has no transparent pixel, and sprite 6's last two pixels hold no band colour on its bands' last
// row (the line on which the next band's colour is set while the beam is still over them). Where a
// band's last row meets the next band, its other pixels all show the band's colour, and the next
// band's colour differs, so a colour set too early shows.
inline FlisprPicture noise_picture(bool multicolor, std::uint32_t seed, bool line_backgrounds = false) {
    std::mt19937 gen(seed);
    auto byte = [&] { return static_cast<std::uint8_t>(gen() >> 24); };
    FlisprPicture p;
    p.multicolor = multicolor;
    for (auto& b : p.blocks.bitmap) b = byte();
    for (auto& screen : p.blocks.screens)
        for (auto& b : screen) b = byte();
    for (std::size_t r = 0; r < SPRITE_BAND_COUNT; ++r) {
        auto& block = p.blocks.sprite_blocks[r];
        for (auto& b : block) b = byte();
        const SpriteBand& band = SPRITE_BANDS[r];
        if (band.sprite == 0)
            for (auto& b : block)
                for (int pair = 0; pair < 4; ++pair)
                    if (((b >> (2 * pair)) & 3) == 0) b |= static_cast<std::uint8_t>(1 << (2 * pair));
        const bool followed = r + 1 < SPRITE_BAND_COUNT && SPRITE_BANDS[r + 1].sprite == band.sprite;
        if (followed) {
            block[3 * 20] = block[3 * 20 + 1] = block[3 * 20 + 2] = 0xAA;  // row 20 in the band's colour
            if (band.sprite == 6) block[3 * 20 + 2] = 0xA5;                // but pixels 10-11: $D025
        }
    }
    if (multicolor) {
        p.blocks.color_ram.emplace();
        for (auto& b : *p.blocks.color_ram) b = byte();
    }
    p.sprite_colors = static_cast<std::uint16_t>(byte() | byte() << 8);
    for (std::size_t r = 0; r < SPRITE_BAND_COUNT; ++r) {
        p.band_colors[r] = byte();
        if (SPRITE_BANDS[r].band > 0 && ((p.band_colors[r] ^ p.band_colors[r - 1]) & 0x0F) == 0) p.band_colors[r] ^= 1;
    }
    if (line_backgrounds) {
        p.line_backgrounds.emplace();
        for (auto& c : *p.line_backgrounds) c = byte();
    }
    p.border = byte();
    return p;
}

// The background a picture line shows: the kernels set it on the odd lines, the even ones keep it.
inline std::uint8_t shown_background(const FlisprPicture& p, std::size_t y) {
    if (!p.line_backgrounds) return 0;
    const std::size_t from = y == 0 ? 0 : y - (1 - y % 2);
    return (*p.line_backgrounds)[from] & 0x0F;
}

// The 320 x 200 window: the FLI bitmap (colours from screen (y / 2) mod 4; lines 198-199 keep line
// 196's, no badline being possible there), sprite k of its band at line y over x SPRITE_X[k]
// onwards, in hires behind the bitmap's 1 bits (sprite 0 always in front), in multicolour in front.
inline IndexImage flispr_window(const FlisprPicture& p) {
    IndexImage out(320, 200, 0);
    const auto& b = p.blocks;
    for (std::size_t y = 0; y < 200; ++y) {
        const std::size_t pair = std::min<std::size_t>(y / 2, 98);
        const auto& screen = b.screens[pair % 4];
        for (std::size_t x = 0; x < 320; ++x) {
            const std::size_t cell = y / 8 * 40 + x / 8;
            const std::uint8_t bits = b.bitmap[y / 8 * 320 + x / 8 * 8 + y % 8];
            const std::uint8_t hi = screen[cell] >> 4, lo = screen[cell] & 0x0F;
            bool foreground = false;
            std::uint8_t c = 0;
            if (p.multicolor) {
                const unsigned v = bits >> (6 - (x % 8 & 6)) & 3;
                c = v == 0 ? shown_background(p, y) : v == 1 ? hi : v == 2 ? lo : (*b.color_ram)[cell] & 0x0F;
            } else {
                foreground = (bits >> (7 - x % 8) & 1) != 0;
                c = foreground ? hi : lo;
            }
            out.at(x, y) = c;
        }
    }
    for (std::size_t r = 0; r < SPRITE_BAND_COUNT; ++r) {
        const SpriteBand& band = SPRITE_BANDS[r];
        const std::size_t width = band.sprite == 0 ? 2 : 4;
        const std::array<std::uint8_t, 4> colors{0, static_cast<std::uint8_t>(p.sprite_colors & 0x0F),
                                                 static_cast<std::uint8_t>(p.band_colors[r] & 0x0F),
                                                 static_cast<std::uint8_t>(p.sprite_colors >> 8 & 0x0F)};
        for (std::int32_t y = std::max(band.first_line, 0); y < std::min(band.first_line + BAND_LINES, 200); ++y) {
            const std::size_t row = static_cast<std::size_t>(y - band.first_line) / 2;
            for (std::size_t px = 0; px < 12; ++px) {
                const unsigned v = b.sprite_blocks[r][3 * row + px / 4] >> (6 - 2 * (px % 4)) & 3;
                if (v == 0) continue;
                for (std::size_t i = 0; i < width; ++i) {
                    const std::size_t x = static_cast<std::size_t>(SPRITE_X[band.sprite]) + px * width + i;
                    const bool behind = !p.multicolor && band.sprite != 0 &&
                                        (b.bitmap[static_cast<std::size_t>(y) / 8 * 320 + x / 8 * 8 + y % 8] >>
                                             (7 - x % 8) & 1) != 0;
                    if (!behind) out.at(x, static_cast<std::size_t>(y)) = colors[v];
                }
            }
        }
    }
    return out;
}

}  // namespace kelvorin::core::testing
