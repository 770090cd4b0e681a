// The layer split of an FLI + sprites picture: from its current pixels (hand edits included) and
// its fixed colours (the 36 band colours, $D025 and $D026, in multicolour the line backgrounds),
// every FLI cell's colours, the colour RAM and every sprite pixel, what the C64 then shows and
// which pixels it can't show. Everything that needs the C64's view of such a picture starts here.
//
// Every cost is a sum of Lab distances between palette colours, taken at each pixel's colour (its
// low four bits). Hires sprites 1-6 lie behind the bitmap: a sprite pixel can stand in for a cell's
// 0-colour, never for its 1-colour. Multicolour sprites lie in front: a sprite pixel is set only
// where all of its pixels are exactly one sprite colour, and the FLI layer is solved for the rest.
// Sprite 0 covers the FLI bug and is never transparent.
#pragma once

#include "core/color/palette.hpp"
#include "core/flispr/layers.hpp"
#include "core/flispr/pair_matrix.hpp"
#include "core/flispr/sprite_cell_layers.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

// Lines first_line to last_line - 1 of the pixels (64,000 hires or 32,000 multicolour) split,
// widened to whole row pairs (hires) or character rows (multicolour); a last line of 0 counts as 1.
// Hires: a range reaching line 197 takes lines 196-199, which share row pair 98's cells. The rest
// of the planes stays 0, but sprite 0 is chosen for every row pair. `shared_colors` holds $D025 in
// its low byte and $D026 in its high byte. Multicolour lines without backgrounds have background 0.
// Other pixel counts, and a shared, band or line colour above 15, are programming errors.
FlisprLayers split_flispr_layers(std::span<const std::uint8_t> pixels, FlisprKind kind, std::uint16_t shared_colors,
                                 const FlisprBandColors& band_colors,
                                 const std::optional<FlisprLineBackgrounds>& line_backgrounds,
                                 const PaletteColors& palette, std::size_t first_line, std::size_t last_line);

// What the FLI layer alone shows: a colour a pixel from the bitmap values and the cells (a value 0
// of multicolour shows the line's background, 0 without; 3 the colour RAM, 0 without).
IndexImage render_flispr_bitmap(const FlisprLayers& layers,
                                const std::optional<FlisprLineBackgrounds>& line_backgrounds);

// The steps of the hires split.

// A row pair's cells: bytes 0-39 the 1-colours of columns 0-39, bytes 40-79 their 0-colours.
using CellRow = std::array<std::uint8_t, 2 * FLISPR_COLUMNS>;

// Sprite pixel cell k's 8 pixels, lines 2r then 2r + 1, each left to right, each pixel costing its
// distance to the nearer colour of a pair.
PairCostMatrix split_cell_pair_matrix(std::span<const std::uint8_t> pixels, std::size_t width,
                                      const PaletteDistances& distances, std::size_t cell);

// What the cell choice of a hires split reads.
struct SplitCellContext {
    // The pair matrices of the sprite pixel cells of row pairs first_row onwards, 72 a row pair.
    std::span<const PairCostMatrix> cell_matrices;
    std::size_t first_row = 0;
    const SpriteCellLayers& layers;        // sprite_cell_layers of the picture's sprite colours
    std::span<const std::uint8_t> pixels;  // 320 wide
    const PaletteDistances& distances;
};

// Cell (row pair, column): 0 under sprite 0 (columns 0-2); at column 39, which no sprite reaches,
// its 16 pixels against the two colours; else the sum over its two sprite pixel cells of the
// cheapest of leaving the sprite transparent, $D025, $D026 and the band colour where the cell may
// show it, each beside the 1-colour.
CellCostMatrix split_cell_cost_matrix(const SplitCellContext& context, std::size_t row_pair, std::size_t column);

// Row pair 0-98's cells, each the cheapest entry (the lowest index on equal costs); row pair 98
// also counts row pair 99's matrices, since lines 196-199 share its colours.
CellRow split_row_cells(const SplitCellContext& context, std::size_t row_pair);

// Sprite 0 over every row pair: each pixel 1 ($D025), 2 (the colour of its row pair's band) or 3
// ($D026), whichever its pixels are nearest in sum: $D025 on equal sums, then the band colour.
struct Sprite0Pixels {
    std::array<std::uint8_t, SPRITE0_PIXELS> values{};
    std::array<std::uint8_t, SPRITE0_PIXELS> colors{};
};
// `pixel_width` is a sprite 0 pixel's width in the picture's pixels: 2 hires, 1 multicolour.
Sprite0Pixels split_sprite0_pixels(std::span<const std::uint8_t> pixels, const PaletteDistances& distances,
                                   std::size_t width, std::uint16_t shared_colors, const FlisprBandColors& band_colors,
                                   std::size_t pixel_width);

// The 36 band sprites from sprite 0's values (12 a row pair) and the sprite pixel cells' (7,200).
BandSprites assemble_band_sprites(std::span<const std::uint8_t> sprite0_values,
                                  std::span<const std::uint8_t> cell_values);

// The multicolour split's pixel costs: squared distances, as the solver's pair costs are.

// For one line background g: [a][p][q] at (16 a + p) * 136 + q, for colour RAM a, pixel colour p
// and screen pair q (`ColorPairTable` order): the least squared distance from p to g, a and the
// colours of q.
std::vector<float> background_pair_table(const PaletteDistances& distances, std::uint8_t background);

// What add_pixel_pair_costs reads: the tables of the line backgrounds that occur (empty for the
// others), the 200 line backgrounds and the pixels (160 wide).
struct SplitPixelCosts {
    std::array<std::vector<float>, 16> tables;
    std::span<const std::uint8_t> line_backgrounds;
    std::span<const std::uint8_t> pixels;
};

// The split's FLI layer evaluator: adds row [color_ram][pixel's colour] of its line's background
// table to the totals (at most 136).
void add_pixel_pair_costs(const SplitPixelCosts& costs, std::size_t pixel, std::uint8_t color_ram,
                          std::span<float> totals);

}  // namespace kelvorin::core
