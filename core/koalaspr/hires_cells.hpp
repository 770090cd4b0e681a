// The cell rules of a hires bitmap with sprites behind it: which colour pair each 8 x 8 cell takes,
// which of its two colours is the background (the colour of its 0 bits, where the sprites show),
// and what the bitmap can show at each canvas pixel.
//
// With the side borders open the border shows, on each line, the background of the window's last
// cell on that line (left of the window, of the line before), so that cell's background is chosen
// for its border pixels too: their statistics are kept a cell each, and a colour the border wants
// forces the cell's pair to hold it.
#pragma once

#include "core/color/quantize.hpp"
#include "core/koalaspr/records.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kelvorin::core {

// A cell's summed cost of each colour pair, in ColorPairTable order.
using PairSums = std::array<double, ColorPairTable::count>;
// A byte each colour pair, in ColorPairTable order: set when both its colours are allowed.
using AllowedPairs = std::array<std::uint8_t, ColorPairTable::count>;

AllowedPairs allowed_pairs_of(ColorMask allowed);

// The lowest and the highest colour of a cell's pair mask (the same colour for a mask of one).
std::pair<std::uint8_t, std::uint8_t> lowest_and_highest(ColorMask mask);

// What a cell's border pixels want.
struct BorderStats {
    std::array<std::int32_t, 16> nearest_counts{};  // the border pixels whose nearest colour each colour is
    std::array<float, 16> distance_sums{};          // the border pixels' summed distance to each colour
    friend bool operator==(const BorderStats&, const BorderStats&) = default;
};

// The canvas pixels of the open side borders, a list each cell (empty on a 320-wide canvas and for
// every cell but the window's last on each line).
std::vector<std::vector<std::uint32_t>> border_pixel_lists(const CanvasGeometry& canvas);

// Each cell's statistics of its border pixels under the palette distances (16 a canvas pixel).
std::vector<BorderStats> border_stats_of(std::span<const std::vector<std::uint32_t>> lists,
                                         std::span<const float> distances);

// A border pixel a sprite covers: it now costs at most `sprite` for every colour.
void update_border_stats(BorderStats& stats, std::span<const float, 16> distances, float sprite);

// The colour the border wants: of the two colours nearest to the most border pixels (on equal
// counts the smaller distance sum first), the one with the smaller distance sum; none without
// border pixels.
std::optional<std::uint8_t> best_border_color(const BorderStats& stats);

// The cell's pair as a mask: colour 0 alone outside the window; else the allowed pair of the lowest
// finite sum, of those holding the border's colour when it has one, the first on equal sums;
// (0, 0) when none qualifies.
ColorMask pick_cell_pair(std::size_t cell, const PairSums& sums, const AllowedPairs& allowed,
                         const BorderStats& stats, const CanvasGeometry& canvas);

// Each cell's background: the border's colour when the pair holds it (else the pair's colour nearer
// the border), the previous background when the pair still holds it, else the pair's lower colour.
std::vector<std::uint8_t> pick_cell_backgrounds(std::span<const ColorMask> masks, std::span<const BorderStats> stats,
                                                std::optional<std::span<const std::uint8_t>> previous);

// The colours the bitmap can show at canvas pixel (x, y): the cell's pair in the window, the
// background of the side border's cell beside it, colour 0 elsewhere.
ColorMask bitmap_color_mask_at(const CanvasGeometry& canvas, std::span<const ColorMask> masks,
                               std::span<const std::uint8_t> backgrounds, std::size_t x, std::size_t y);

}  // namespace kelvorin::core
