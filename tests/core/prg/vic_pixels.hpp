// One pixel of a bitmap and one of a sprite as the VIC-II draws them, worked out from the chip's
// rules for the screen tests of the bitmap-with-sprites viewers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kelvorin::core::testing {

// A colour, and whether a sprite behind the foreground hides there.
struct BitmapPixel {
    std::uint8_t colour = 0;
    bool foreground = false;
};

// Pixel (x, y) of the 320 x 200 bitmap: hires 1 bits the screen byte's high nybble, 0 bits its low
// one; multicolour pairs %00 $D021, %01 and %10 the screen byte's nybbles, %11 colour RAM, the
// last two the foreground.
inline BitmapPixel bitmap_pixel(std::span<const std::uint8_t> bitmap, std::span<const std::uint8_t> screen,
                                std::span<const std::uint8_t> colors, std::uint8_t background, bool multicolor,
                                std::size_t x, std::size_t y) {
    const std::size_t cell = y / 8 * 40 + x / 8;
    const std::uint8_t bits = bitmap[cell * 8 + y % 8], sc = screen[cell];
    if (!multicolor) {
        const bool set = (bits >> (7 - x % 8) & 1) != 0;
        return {static_cast<std::uint8_t>(set ? sc >> 4 : sc & 15), set};
    }
    const unsigned code = bits >> (6 - x % 8 / 2 * 2) & 3;
    const std::uint8_t colours[] = {static_cast<std::uint8_t>(background & 15), static_cast<std::uint8_t>(sc >> 4),
                                    static_cast<std::uint8_t>(sc & 15), static_cast<std::uint8_t>(colors[cell] & 15)};
    return {colours[code], code >= 2};
}

// Pixel sx (0-23) of a sprite's row (its three bytes), or nothing where it is clear: hires 1 bits
// its own colour; multicolour pairs %01 $D025, %10 its own colour, %11 $D026.
inline std::optional<std::uint8_t> sprite_pixel(const std::uint8_t* row, int sx, bool multicolour, std::uint8_t own,
                                                std::uint8_t d025, std::uint8_t d026) {
    if (!multicolour) {
        if ((row[sx / 8] >> (7 - sx % 8) & 1) == 0) return std::nullopt;
        return own;
    }
    const unsigned code = row[sx / 8] >> (6 - sx % 8 / 2 * 2) & 3;
    if (code == 0) return std::nullopt;
    const std::uint8_t colours[] = {0, static_cast<std::uint8_t>(d025 & 15), own, static_cast<std::uint8_t>(d026 & 15)};
    return colours[code];
}

}  // namespace kelvorin::core::testing
