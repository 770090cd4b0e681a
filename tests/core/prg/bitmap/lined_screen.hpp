// What the VIC-II shows of a bitmap whose border and background change line by line, worked out
// from the chip's rules and not from the builders, for holding the emulator's screen against it.
#pragma once

#include "core/image.hpp"
#include "tests/core/prg/vice_screen.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace kelvorin::core::testing {

// The 320 x 200 window of a bitmap: hires bits show the screen byte's high nybble (1) or low one
// (0); multicolour bit pairs %00 the line's background, %01 the high nybble, %10 the low one, %11
// colour RAM. `screen_of(line, column)` gives the screen byte a line shows in a column (one screen:
// line / 8 * 40 + column).
inline IndexImage bitmap_window(std::span<const std::uint8_t> bitmap,
                                const std::function<std::uint8_t(std::size_t, std::size_t)>& screen_of,
                                std::span<const std::uint8_t> color_ram, bool multicolor,
                                const std::function<std::uint8_t(std::size_t)>& background_of) {
    IndexImage out(320, 200, 0);
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t c = 0; c < 40; ++c) {
            const std::uint8_t bits = bitmap[y / 8 * 320 + c * 8 + y % 8], screen = screen_of(y, c);
            for (std::size_t x = 0; x < 8; ++x) {
                std::uint8_t color = (bits >> (7 - x) & 1) != 0 ? screen >> 4 : screen & 0x0F;
                if (multicolor) {
                    const unsigned pair = bits >> (6 - (x & 6)) & 3;
                    const std::array<std::uint8_t, 4> colors{
                        background_of(y), static_cast<std::uint8_t>(screen >> 4),
                        static_cast<std::uint8_t>(screen & 0x0F),
                        static_cast<std::uint8_t>(color_ram[y / 8 * 40 + c] & 0x0F)};
                    color = colors[pair];
                }
                out.at(c * 8 + x, y) = static_cast<std::uint8_t>(color & 0x0F);
            }
        }
    return out;
}

// The emulator's screen of a 320 x 200 window on raster lines 51-250, its border on each raster
// line `border_of(line)` (lines of the next frame counted on past the frame's end).
inline IndexImage lined_screen(const IndexImage& window, const std::function<std::uint8_t(std::size_t)>& border_of,
                               ViceModel model) {
    const ViceFrame frame = vice_frame(model);
    IndexImage out(frame.w, frame.h, 0);
    for (std::size_t row = 0; row < frame.h; ++row) {
        const std::size_t line = frame.first_line + row;
        for (std::size_t x = 0; x < frame.w; ++x) out.at(x, row) = border_of(line) & 0x0F;
        if (line < 51 || line > 250) continue;
        for (std::size_t x = 0; x < 320; ++x) out.at(frame.window_x + x, row) = window.at(x, line - 51);
    }
    return out;
}

}  // namespace kelvorin::core::testing
