/*
 * Measures picture pixels against palette colours and turns the cheapest choices into cell colours
 * and sprite pixels. In the hires split, data runs from the pair matrices of the sprite pixel
 * cells through one cost matrix a screen cell to the two colours kept for it; sprite 0 and the
 * assembly of the band sprites work apart from that chain. For multicolour, a table for a
 * background is built first and its rows are then added to running totals. The functions keep no
 * state between calls, so callers carry each step's results to the next.
 */
#include "core/flispr/split.hpp"

#include "core/color/quantize.hpp"
#include "core/error.hpp"

#include <algorithm>

namespace kelvorin::core {
namespace {

// PAIRS is 136, the 16 * 17 / 2 unordered pairs of 16 colours, equal ones included.
constexpr std::size_t HIRES_WIDTH = 320, MC_WIDTH = 160, PAIRS = ColorPairTable::count;

// Byte `which` of the packed sprite colours: of 0x0C0B, 0 gives 11 ($D025) and 1 gives 12 ($D026).
std::uint8_t low(std::uint16_t shared, int which) { return static_cast<std::uint8_t>(shared >> (8 * which)); }

// Tests whole bytes, because these colours index the 16-entry distance rows unmasked, unlike the
// pixels.
void check_colors(std::uint16_t shared, const FlisprBandColors& bands, const char* message) {
    ensure(low(shared, 0) < 16 && low(shared, 1) < 16 &&
               std::ranges::all_of(bands, [](std::uint8_t c) { return c < 16; }),
           message);
}

}  // namespace

// The matrix is symmetric, and entry 17 * a is the cost of colour a alone. It prices sprites as
// well: a sprite colour c takes the place of the 0-colour, so add_sprite_cell_costs reads its cost
// at 16 * f + c.
PairCostMatrix split_cell_pair_matrix(std::span<const std::uint8_t> pixels, std::size_t width,
                                      const PaletteDistances& distances, std::size_t cell) {
    ensure(cell < SPRITE_CELLS && width == HIRES_WIDTH && pixels.size() == HIRES_WIDTH * FLISPR_LINES,
           "split_cell_pair_matrix: a cell outside the hires picture");
    const std::size_t r = cell / SPRITE_CELL_COLUMNS, x0 = SPRITE_CELLS_X + 4 * (cell % SPRITE_CELL_COLUMNS);
    PairCostMatrix m{};
    for (std::size_t y = 2 * r; y < 2 * r + 2; ++y)
        for (std::size_t x = x0; x < x0 + 4; ++x) {
            const std::array<float, 16>& d = distances[pixels[y * width + x] & 0x0F];
            for (std::size_t a = 0; a < 16; ++a)
                for (std::size_t b = 0; b < 16; ++b) m[16 * a + b] += std::min(d[a], d[b]);
        }
    return m;
}

CellCostMatrix split_cell_cost_matrix(const SplitCellContext& context, std::size_t row_pair, std::size_t column) {
    ensure(row_pair < FLISPR_ROW_PAIRS && column < FLISPR_COLUMNS && context.pixels.size() == HIRES_WIDTH * FLISPR_LINES,
           "split_cell_cost_matrix: a cell outside the hires picture");
    CellCostMatrix out{};
    // With all costs 0 every pair ties, so split_row_cells stores colours 0 and 0 here.
    if (column < SPRITE0_COLUMNS) return out;
    if (column == FREE_COLUMN) {
        for (std::size_t y = 2 * row_pair; y < 2 * row_pair + 2; ++y)
            for (std::size_t x = FREE_COLUMN_X; x < HIRES_WIDTH; ++x) {
                const std::array<float, 16>& d = context.distances[context.pixels[y * HIRES_WIDTH + x] & 0x0F];
                // Swapping f and z costs the same, so ties are certain here: of (2, 5) at index 37
                // and (5, 2) at 82, split_row_cells keeps 37.
                for (std::size_t f = 0; f < 16; ++f)
                    for (std::size_t z = 0; z < 16; ++z) out[16 * f + z] += std::min(d[f], d[z]);
            }
        return out;
    }
    // Two sprite pixel cells a column, counted from column 3: row pair 1, column 5 gives 72 + 2 *
    // 2 = 76, so cells 76 and 77.
    const std::size_t first = row_pair * SPRITE_CELL_COLUMNS + 2 * (column - SPRITE0_COLUMNS);
    for (std::size_t k = first; k < first + 2; ++k) {
        // The row test has to come first, since the unsigned subtraction would wrap for an earlier
        // row pair. With first_row 49, row pair 50's cells start at matrix 72.
        ensure(row_pair >= context.first_row &&
                   k - context.first_row * SPRITE_CELL_COLUMNS < context.cell_matrices.size(),
               "split_cell_cost_matrix: a row pair whose cells weren't measured");
        // The matrices are counted from first_row but the layers cover the whole picture, so k
        // itself is passed on.
        add_sprite_cell_costs(context.cell_matrices[k - context.first_row * SPRITE_CELL_COLUMNS], context.layers, k,
                              out);
    }
    return out;
}

CellRow split_row_cells(const SplitCellContext& context, std::size_t row_pair) {
    ensure(row_pair <= LAST_CELL_ROW, "split_row_cells: a row pair past 98");
    CellRow out{};
    for (std::size_t column = 0; column < FLISPR_COLUMNS; ++column) {
        CellCostMatrix m = split_cell_cost_matrix(context, row_pair, column);
        // The sum is taken before the choice, so the pair is the cheapest for all four lines even
        // where neither row pair alone would pick it. The context must hold row pair 99's matrices
        // for this.
        if (row_pair == LAST_CELL_ROW) {
            const CellCostMatrix next = split_cell_cost_matrix(context, row_pair + 1, column);
            for (std::size_t i = 0; i < m.size(); ++i) m[i] += next[i];
        }
        const std::size_t best = cheapest_entry(m);
        out[column] = static_cast<std::uint8_t>(best / 16);
        out[FLISPR_COLUMNS + column] = static_cast<std::uint8_t>(best % 16);
    }
    return out;
}

Sprite0Pixels split_sprite0_pixels(std::span<const std::uint8_t> pixels, const PaletteDistances& distances,
                                   std::size_t width, std::uint16_t shared_colors, const FlisprBandColors& band_colors,
                                   std::size_t pixel_width) {
    ensure((width == HIRES_WIDTH || width == MC_WIDTH) && pixels.size() == width * FLISPR_LINES &&
               (pixel_width == 1 || pixel_width == 2),
           "split_sprite0_pixels: pixels of another size than the picture");
    check_colors(shared_colors, band_colors, "split_sprite0_pixels: a sprite colour above 15");
    const SpritePixelTables& tables = sprite_pixel_tables();
    const std::uint8_t d025 = low(shared_colors, 0), d026 = low(shared_colors, 1);
    Sprite0Pixels out;
    for (std::size_t r = 0; r < FLISPR_ROW_PAIRS; ++r) {
        const std::uint8_t band = band_colors[tables.sprite0_band[r]];
        for (std::size_t p = 0; p < SPRITE_PIXELS_ACROSS; ++p) {
            float a = 0, b = 0, c = 0;
            for (std::size_t y = 2 * r; y < 2 * r + 2; ++y)
                for (std::size_t x = pixel_width * p; x < pixel_width * (p + 1); ++x) {
                    const std::array<float, 16>& d = distances[pixels[y * width + x] & 0x0F];
                    a += d[d025];
                    b += d[band];
                    c += d[d026];
                }
            const std::size_t i = SPRITE_PIXELS_ACROSS * r + p;
            // Strict comparisons settle the ties: sums 5, 5, 5 keep value 1, while 6, 4, 4 give
            // the band colour, value 2.
            if (std::min(a, b) > c)
                out.values[i] = 3, out.colors[i] = d026;
            else if (a > b)
                out.values[i] = 2, out.colors[i] = band;
            else
                out.values[i] = 1, out.colors[i] = d025;
        }
    }
    return out;
}

BandSprites assemble_band_sprites(std::span<const std::uint8_t> sprite0_values,
                                  std::span<const std::uint8_t> cell_values) {
    ensure(sprite0_values.size() == SPRITE0_PIXELS && cell_values.size() == SPRITE_CELLS,
           "assemble_band_sprites: sprite values of another count than the sprites");
    BandSprites out{};
    for (std::size_t i = 0; i < SPRITE_BAND_COUNT; ++i) {
        const SpriteBand& band = SPRITE_BANDS[i];
        for (std::size_t row = 0; row < BAND_SPRITE_ROWS; ++row) {
            const std::optional<std::size_t> pair = band_row_pair(band, row);
            // A sprite row without a row pair keeps its zeros, which are transparent pixels.
            if (!pair) continue;
            // Both sources hold a sprite's 12 values of a row pair side by side, so one copy fills
            // a sprite row.
            const std::span<const std::uint8_t> from =
                band.sprite == 0
                    ? sprite0_values.subspan(*pair * SPRITE_PIXELS_ACROSS, SPRITE_PIXELS_ACROSS)
                    : cell_values.subspan(sprite_cell(*pair, band.sprite, 0), SPRITE_PIXELS_ACROSS);
            std::ranges::copy(from, out[i].begin() + static_cast<std::ptrdiff_t>(row * SPRITE_PIXELS_ACROSS));
        }
    }
    return out;
}

std::vector<float> background_pair_table(const PaletteDistances& distances, std::uint8_t background) {
    ensure(background < 16, "background_pair_table: a background above 15");
    const auto q = [&](std::size_t p, std::size_t c) { return distances[p][c] * distances[p][c]; };
    std::vector<float> out(16 * 16 * PAIRS);
    for (std::size_t a = 0; a < 16; ++a)
        for (std::size_t p = 0; p < 16; ++p) {
            // The background and the colour RAM don't depend on the screen pair, so their minimum
            // is taken once for all 136 pairs.
            const float fixed = std::min(q(p, background), q(p, a));
            float* row = out.data() + (16 * a + p) * PAIRS;
            for (std::size_t k = 0; k < PAIRS; ++k) {
                const ColorPair& pair = ColorPairTable::pairs()[k];
                row[k] = std::min({fixed, q(p, pair[0]), q(p, pair[1])});
            }
        }
    return out;
}

void add_pixel_pair_costs(const SplitPixelCosts& costs, std::size_t pixel, std::uint8_t color_ram,
                          std::span<float> totals) {
    const std::size_t y = pixel / MC_WIDTH;
    ensure(y < FLISPR_LINES && costs.line_backgrounds.size() == FLISPR_LINES && pixel < costs.pixels.size(),
           "add_pixel_pair_costs: a pixel past line 199");
    ensure(color_ram < 16 && totals.size() <= PAIRS, "add_pixel_pair_costs: a colour RAM colour above 15");
    const std::vector<float>& table = costs.tables[costs.line_backgrounds[y] & 0x0F];
    ensure(!table.empty(), "add_pixel_pair_costs: no table for the line's background");
    const float* row = table.data() + (16 * color_ram + (costs.pixels[pixel] & 0x0F)) * PAIRS;
    // Totals shorter than 136 take just the first pairs of the row.
    for (std::size_t k = 0; k < totals.size(); ++k) totals[k] += row[k];
}

}  // namespace kelvorin::core
