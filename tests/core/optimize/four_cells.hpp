// Four 8 x 8 cells of a 16 x 16 picture of hires pixels, each a checker of two palette colours.
// Every cell shows black and white now (candidate 0); candidate 1 holds its true colours, so it
// shows the target exactly under any dither.
#pragma once

#include "core/color/palette.hpp"
#include "core/image.hpp"
#include "core/optimize/cell_choices.hpp"

#include <array>
#include <vector>

namespace kelvorin::core {

inline constexpr cell_solver::CellGrid FOUR_CELLS_GRID{8, 8, 8, 8};
inline constexpr std::array<std::array<std::uint8_t, 2>, 4> FOUR_CELLS_COLORS{{{2, 7}, {6, 14}, {5, 13}, {11, 12}}};
inline constexpr ColorMask BLACK_AND_WHITE = 0b11;

struct FourCells {
    RgbImage target{16, 16};
    std::vector<ColorMask> masks = std::vector<ColorMask>(256, BLACK_AND_WHITE);
    std::vector<cell_solver::SolverCell> cells;
};

inline FourCells four_cells(const PaletteColors& palette) {
    FourCells out;
    for (std::size_t n = 0; n < 4; ++n) {
        const std::size_t x0 = 8 * (n % 2), y0 = 8 * (n / 2);
        const auto [a, b] = FOUR_CELLS_COLORS[n];
        for (std::size_t y = y0; y < y0 + 8; ++y)
            for (std::size_t x = x0; x < x0 + 8; ++x) out.target.at(x, y) = palette_rgb(palette, (x + y) % 2 ? b : a);
        const std::vector<ColorMask> current(64, BLACK_AND_WHITE), truth(64, static_cast<ColorMask>(1u << a | 1u << b));
        out.cells.push_back({{current, truth}, x0, y0, 8, 8, n % 2, n / 2});
    }
    return out;
}

}  // namespace kelvorin::core
