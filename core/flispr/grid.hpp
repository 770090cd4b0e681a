// Per-pixel and per-band data of a multicolour FLI + sprites picture gathered onto the sprite pixel
// cells of sprites 1-6 (pixel_tables.hpp): 7,200 cells in cell order, each 2 wide pixels x 2 lines.
// The 12 wide pixels left of them (sprite 0) and the 4 right of them are in no cell.
//
// A cell's pixels are added top left, top right, bottom left, bottom right, from 0, in 32-bit floats.
#pragma once

#include "core/flispr/bands.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

// The pixel index of each of cell k's four pixels (of a picture `width` wide pixels across), in the
// order they are added.
std::array<std::size_t, 4> grid_cell_pixels(std::size_t k, std::size_t width);

// Each cell's 16 costs, one a colour: the sums of its pixels' rows (`rows` holds one a pixel of a
// picture `width` wide pixels across).
std::vector<std::array<float, 16>> grid_color_costs(std::span<const std::array<float, 16>> rows, std::size_t width);

// Each cell's sum of its pixels' values (one a pixel).
std::vector<float> grid_value_sums(std::span<const float> values, std::size_t width);

// Each cell's band colour, whether or not the cell may show it.
std::vector<std::uint8_t> grid_band_colors(const FlisprBandColors& band_colors);

}  // namespace kelvorin::core
