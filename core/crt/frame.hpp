// The screen the VIC-II sends to the television: one colour index a pixel of the chip's dot clock,
// one row a raster line, with the border, the blanked parts of each line and frame, per-line border
// colours and the picture placed where the chip shows it.
//
// Row r shows raster line topRaster + r, counted modulo the chip's lines a frame, so the NTSC
// frame's last rows are the first raster lines of the next frame.
#pragma once

#include "core/crt/chip.hpp"
#include "core/image.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace kelvorin::core {

// The byte of a blanked pixel: the chip sends no picture there.
inline constexpr std::uint8_t CRT_BLANK = 16;

// [x, y, w, h] in frame pixels; may reach outside the frame.
using CrtRect = std::array<std::int32_t, 4>;

struct CrtFrame {
    IndexImage pixels;  // the standard's frame size; colours 0-15 and CRT_BLANK
    VicChip chip;

    // The empty screen: every unblanked pixel in `border` & 15.
    CrtFrame(VicChip chip, std::uint8_t border);

    // Each picture line's border colour over the unblanked pixels of that line's rows. `scale_y` 0
    // counts as 1; `top` is in raster lines from line 51, none to centre the picture vertically.
    void paint_line_borders(std::span<const std::uint8_t> borders, std::size_t scale_y, std::optional<std::int32_t> top,
                            std::size_t picture_h);

    // The picture (colour indices) copied in at the chip's position, each pixel `scale` frame
    // pixels (a 0 counts as 1); centred on the 320 × 200 display window unless `top` is given.
    // Returns the whole scaled rectangle, also where it is clipped.
    CrtRect place_picture(const IndexImage& picture, PixelShape scale, std::optional<std::int32_t> top);
};

}  // namespace kelvorin::core
