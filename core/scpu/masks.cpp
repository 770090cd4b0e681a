/*
 * Looks up, for each pixel, the cell and the strip that cover it and joins their colours into one
 * mask.
 */
#include "core/scpu/masks.hpp"

namespace kelvorin::core {

std::vector<ColorMask> scpu_pixel_color_masks(std::span<const ScpuCell> cells, std::span<const std::uint8_t> backgrounds,
                                              VicModel vic) {
    ensure(cells.size() >= SCPU_CELLS && backgrounds.size() >= SCPU_STRIPS,
           "scpu_pixel_color_masks: fewer cells or backgrounds than the picture has");
    const auto bit = [](std::uint8_t colour) { return static_cast<ColorMask>(1u << (colour & 15)); };
    std::vector<ColorMask> out(SCPU_PIXELS);
    for (std::size_t y = 0; y < SCPU_HEIGHT; ++y)
        for (std::size_t x = 0; x < SCPU_WIDTH; ++x) {
            // Pixel (5, 9) lies in cell 1 * 40 + 1 = 41 and, below, in strip 9 * 40 + 1 = 361.
            const ScpuCell& cell = cells[y / 8 * SCPU_COLUMNS + x / 4];
            ColorMask mask = bit(cell[0]) | bit(cell[1]) | bit(cell[2]);
            // A grey-dot pixel keeps the three cell colours alone.
            if (!is_grey_dot_pixel(x, y, vic)) mask |= bit(backgrounds[y * SCPU_COLUMNS + x / 4]);
            out[y * SCPU_WIDTH + x] = mask;
        }
    return out;
}

}  // namespace kelvorin::core
