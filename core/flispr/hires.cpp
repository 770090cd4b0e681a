/*
 * Chooses the colours of a hires picture, turns them into a mask a pixel, and renders under those
 * masks. Cells and band colours depend on each other, so they are chosen in turn, each from the
 * costs the other's last choice leaves. The finished choices then fix what the 0 bits show, which
 * the masks are built from. Refinement works on the dithered rendering and the masks only, so the
 * shared and band colours returned are the ones chosen before it.
 */
#include "core/flispr/hires.hpp"

#include "core/error.hpp"
#include "core/fli/cell_costs.hpp"
#include "core/flispr/hires_refine.hpp"
#include "core/flispr/pair_sums.hpp"
#include "core/flispr/render.hpp"

#include <algorithm>

namespace kelvorin::core {
namespace {

constexpr std::size_t WIDTH = 320, STRIP_PIXEL = 2, BAND_ROUNDS = 3;

// The strict comparison keeps the earlier colour on equal counts; with no allowed colour the
// result is 0.
std::uint8_t dominant_color(const FlisprSolver& solver) {
    const std::array<std::uint64_t, 16> counts = count_nearest_allowed(solver);
    std::optional<std::size_t> best;
    for (const std::size_t c : mask_colors(0, 16, solver.allowed))
        if (!best || counts[c] > counts[*best]) best = c;
    return static_cast<std::uint8_t>(best.value_or(0));
}

// What band colour x saves at each sprite pixel cell over the best of leaving it transparent and
// the shared colours.
std::vector<std::array<float, 16>> band_gains(const HiresGridCosts& grid, std::uint16_t shared) {
    // The two shared colours are packed in one value: 0x0B06 is $D025 = 6 and $D026 = 11.
    const auto d025 = static_cast<std::size_t>(shared & 0xFF), d026 = static_cast<std::size_t>(shared >> 8);
    std::vector<std::array<float, 16>> gains(SPRITE_CELLS);
    for (std::size_t k = 0; k < SPRITE_CELLS; ++k) {
        const std::array<float, 16>& cost = grid.costs[k];
        // With the 0-colour at 10, $D025 at 8 and $D026 at 12 the base is 8: a band colour costing
        // 5 gains 3, one costing 9 gains 0. Without the floor at 0, cells that would never take
        // the band colour would count against it.
        const float base = std::min({grid.current[k], cost[d025], cost[d026]});
        for (std::size_t x = 0; x < 16; ++x) {
            const float gain = base - cost[x];
            gains[k][x] = gain > 0 ? gain : 0.0f;
        }
    }
    return gains;
}

}  // namespace

HiresColors choose_hires_colors(const FlisprSolver& solver, const HiresPairMatrices& matrices) {
    ensure(solver.width == WIDTH, "choose_hires_colors: a picture that isn't 320 wide");
    HiresColors out;
    // The sprite costs are read under each cell's 1-colour, so cells must exist before any sprite
    // colour can be scored; this first set assumes no sprites.
    out.cells = choose_hires_cells(matrices, no_sprite_cell_layers());
    const HiresGridCosts first = hires_grid_costs(matrices, out.cells);
    const std::vector<float> strip = sprite0_pair_sums(solver, STRIP_PIXEL);
    const Sprite0BandCosts sprite0 = sprite0_band_costs(solver, strip);
    out.dominant = dominant_color(solver);
    out.shared = solver.choose_shared_colors({first.current, first.costs}, {sprite0.current, sprite0.costs},
                                             out.dominant);

    // Each round measures the costs afresh, because the previous round may have moved the
    // 1-colours. It ends on the cells, so they fit the last band colours of sprites 1-6.
    for (std::size_t round = 0; round < BAND_ROUNDS; ++round) {
        const HiresGridCosts grid = hires_grid_costs(matrices, out.cells);
        solver.choose_band_colors(band_gains(grid, out.shared), out.shared, out.band_colors, out.dominant);
        out.cells = choose_hires_cells(matrices, sprite_cell_layers(out.shared, out.band_colors));
    }
    // Sprite 0's bands can wait until here: the cell tables count nothing in columns 0-2, so these
    // colours can't alter a cell choice.
    solver.choose_sprite0_band_colors(strip, out.shared, out.band_colors, out.dominant);

    const SpriteCellLayers layers = sprite_cell_layers(out.shared, out.band_colors);
    out.shown.resize(SPRITE_CELLS);
    for (std::size_t k = 0; k < SPRITE_CELLS; ++k) {
        const std::size_t cell = cell_over_sprite_cell(k);
        const std::uint8_t f = out.cells.one[cell], z = out.cells.zero[cell];
        // No layer means that no sprite colour beats the 0-colour, which then shows through.
        const std::optional<std::size_t> layer = sprite_cell_layer(matrices.sprite_cells[k], f, z, layers, k);
        out.shown[k] = layer ? layers.colors[*layer][k] : z;
    }
    return out;
}

std::vector<ColorMask> hires_pixel_masks(const HiresColors& colors, ColorMask allowed) {
    ensure(colors.shown.size() == SPRITE_CELLS, "hires_pixel_masks: a colour a sprite pixel cell");
    std::vector<ColorMask> masks(WIDTH * FLISPR_LINES);
    for (std::size_t y = 0; y < FLISPR_LINES; ++y)
        for (std::size_t x = 0; x < WIDTH; ++x) {
            // Pixel (30, 5) is in row pair 2: its cell is 2 * 40 + 3 = 83, and its sprite pixel
            // cell 2 * 72 + (30 - 24) / 4 = 145. Left of x 24 and from the free column on there is
            // no sprite pixel cell to index, so the 0-colour is used.
            const std::size_t cell = y / 2 * FLISPR_COLUMNS + x / 8;
            const std::uint8_t behind = x >= SPRITE_CELLS_X && x < FREE_COLUMN_X
                                            ? colors.shown[y / 2 * SPRITE_CELL_COLUMNS + (x - SPRITE_CELLS_X) / 4]
                                            : colors.cells.zero[cell];
            masks[y * WIDTH + x] =
                within_allowed(static_cast<ColorMask>(color_bit(colors.cells.one[cell]) | color_bit(behind)), allowed);
        }
    return masks;
}

FlisprSolution solve_hires_flispr(const FlisprSolver& solver) {
    const HiresPairMatrices matrices = sprite_cell_pair_matrices(solver);
    const HiresColors colors = choose_hires_colors(solver, matrices);
    std::vector<ColorMask> masks = hires_pixel_masks(colors, solver.allowed);
    const std::vector<std::uint8_t> strip = render_sprite0_strip(solver, colors.shared, colors.band_colors, STRIP_PIXEL);
    // Rendered before the refinement, which changes the masks in place; the undithered picture
    // therefore keeps to the masks of the first choice.
    std::optional<IndexImage> plain = render_without_dither(solver, strip, STRIP_PIXEL, masks);
    IndexImage main = render_with_masks(solver, strip, STRIP_PIXEL, masks);
    if (solver.best) refine_hires_flispr(solver, matrices, colors, main, masks);
    return {keep_better_rendering(solver, std::move(main), std::move(plain)), colors.band_colors, std::nullopt,
            colors.shared, std::nullopt};
}

}  // namespace kelvorin::core
