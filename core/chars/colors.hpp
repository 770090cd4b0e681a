// The colours of a character picture, chosen before any pixel is dithered: the screen's shared
// colours and each cell's colour mask, from the per-pixel pair costs of the target.
//
// Costs come 136 a pixel (ColorPairTable order), pixels grouped by cell: cells row by row, a cell's
// 64 (hires, ECM) or 32 (multicolour) pixels consecutive. Every search scans its candidates in a
// stated order and keeps the earlier of equal totals; floats compare by their total order and sums
// over cells are added in cell order, so no result depends on the number of workers.
#pragma once

#include "core/chars/glyph.hpp"
#include "core/color/quantize.hpp"
#include "core/settings/fields.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

// The shared colours (slots the mode does not use hold 0) and one mask a cell, in cell order.
struct CharColors {
    std::array<std::uint8_t, 4> shared{};
    std::vector<ColorMask> masks;
};

// The fixed shared colours by slot; slots beyond the mode's count as unset.
using FixedCharColors = std::array<OptionalColor, 4>;

CharColors choose_char_colors(CharMode mode, const FixedCharColors& fixed, std::span<const std::uint8_t> allowed,
                              std::span<const float> costs, const std::array<std::uint32_t, 16>& histogram);

// The colours of the mask, ascending; [0] for an empty mask.
std::vector<std::uint8_t> allowed_color_list(ColorMask mask);

// 136 costs a cell: for the pair (a, b), the sum over the cell's pixels of the least of their costs
// of (a, b), (a, a) and (b, b).
std::vector<float> sum_cell_pair_costs(std::span<const float> costs, std::size_t pixels_per_cell);

// One cost a cell with background `bg`: the least of (bg, bg) and (bg, g) over the allowed g.
std::vector<float> hires_cell_costs(std::span<const float> cell_costs, std::uint8_t bg,
                                    std::span<const std::uint8_t> allowed);

// A cell's cost with one colour as its ECM background, and the ink it takes beside it.
struct BackgroundCost {
    float cost = 0;
    std::uint8_t fg = 0;
};
// Each cell's 16 records, one for each colour as background.
std::vector<std::array<BackgroundCost, 16>> ecm_background_costs(std::span<const float> cell_costs,
                                                                 std::span<const std::uint8_t> allowed);

// Four ECM backgrounds in one word, slot 0 in the low byte.
constexpr std::uint32_t pack_backgrounds(const std::array<std::uint8_t, 4>& slots) {
    return std::uint32_t{slots[0]} | std::uint32_t{slots[1]} << 8 | std::uint32_t{slots[2]} << 16 |
           std::uint32_t{slots[3]} << 24;
}

// The combination whose total (over cells, of the least of its four backgrounds' costs) is lowest,
// the earlier on a tie; none for no combinations. `by_background[b]` holds every cell's cost with
// background b.
std::optional<std::uint32_t> best_ecm_backgrounds(std::span<const std::uint32_t> combinations,
                                                  const std::array<std::vector<float>, 16>& by_background);

// A multicolour cell's cost under the shared triple, and the own colour that lowered it, if any.
struct CellColor {
    float cost = 0;
    std::optional<std::uint8_t> color;
};
CellColor best_cell_color(std::span<const float> cell_costs, const std::array<std::uint8_t, 3>& triple,
                          std::span<const std::uint8_t> candidates);

// The allowed colours below 8 that are none of the triple, in list order.
std::vector<std::uint8_t> cell_color_candidates(std::span<const std::uint8_t> allowed,
                                                const std::array<std::uint8_t, 3>& triple);

// The score of a multicolour triple: every cell's best_cell_color cost, summed in cell order.
float shared_colors_cost(std::span<const float> costs, const std::array<std::uint8_t, 3>& triple,
                         std::span<const std::uint8_t> allowed);

// Each multicolour cell's mask: the triple and its best own colour.
std::vector<ColorMask> multicolor_cell_masks(std::span<const float> costs, const std::array<std::uint8_t, 3>& triple,
                                             std::span<const std::uint8_t> allowed);

// The multicolour combination stage: the best of every way to fill the free slots with the most
// frequent candidates, before any refinement; the triple and its score.
struct ScoredTriple {
    std::array<std::uint8_t, 3> triple{};
    float score = 0;
};
ScoredTriple best_multicolor_combination(const FixedCharColors& fixed, std::span<const std::uint8_t> allowed,
                                         std::span<const float> costs, const std::array<std::uint32_t, 16>& histogram);

}  // namespace kelvorin::core
