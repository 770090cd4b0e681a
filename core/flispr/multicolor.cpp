/*
 * Chooses the colours of a 160-wide multicolour picture with sprites in front and renders it.
 * choose_mc_colors settles the background, then alternates between sprite colours and the FLI
 * layer: cells that a sprite shows more cheaply are masked out, and the layer is solved again for
 * the rest. mc_sprite_owners makes the final split, mc_pixel_masks turns it into the colours each
 * pixel may take, and solve_flispr_multicolor renders from those masks. Costs come from the
 * solver's table of colour pairs, where a colour paired with itself is the solid colour.
 */
#include "core/flispr/multicolor.hpp"

#include "core/cells/solve.hpp"
#include "core/dither/total_order.hpp"
#include "core/error.hpp"
#include "core/fli/cell_costs.hpp"
#include "core/flispr/grid.hpp"
#include "core/flispr/mc_refine.hpp"
#include "core/flispr/pair_matrix.hpp"
#include "core/flispr/pair_sums.hpp"
#include "core/flispr/pixel_tables.hpp"
#include "core/flispr/render.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <cmath>

namespace kelvorin::core {
namespace {

constexpr std::size_t WIDTH = MC_FLISPR_WIDTH, STRIP_PIXEL = 1, ROUNDS = 3, TRIAL_CANDIDATES = 4;

std::uint8_t low_color(std::uint16_t entry) { return static_cast<std::uint8_t>(entry & 0x0F); }
std::uint8_t high_color(std::uint16_t entry) { return static_cast<std::uint8_t>(entry >> 8 & 0x0F); }

// Pixels with mask 0 don't count towards the layer's error, which leaves the cell colours free to
// serve the others.
FliLayerSolution solve_layer(const FlisprSolver& solver, std::span<const std::uint8_t> line_colors,
                             std::span<const std::uint8_t> mask) {
    const FliLayerInputs inputs{line_colors, mask, [&](std::size_t p, std::uint8_t color_ram, std::span<float> totals) {
                                    pixel_cost_in_line(solver, line_colors, p, color_ram, totals);
                                }};
    return solve_fli_layer_rows(inputs, 0, FLI_CHAR_ROWS);
}

// 1 everywhere but sprite 0's pixels of every line.
std::vector<std::uint8_t> right_of_sprite0() {
    std::vector<std::uint8_t> mask(WIDTH * FLISPR_LINES, 1);
    for (std::size_t y = 0; y < FLISPR_LINES; ++y) std::fill_n(mask.begin() + y * WIDTH, MC_SPRITE0_PIXELS, 0);
    return mask;
}

// The lowest of the values, a value that is not a number passed over; infinity for none.
float lowest_number(std::initializer_list<float> values) {
    // std::min would return a leading value that is not a number, because comparisons with it are
    // false.
    float out = INFINITY;
    for (const float v : values)
        if (!std::isnan(v) && v < out) out = v;
    return out;
}

std::vector<float> grid_fli_errors(const FlisprSolver& solver, std::span<const std::uint8_t> line_colors,
                                   const FliLayerSolution& layer) {
    return grid_value_sums(mc_layer_costs(solver, line_colors, layer), WIDTH);
}

}  // namespace

float mc_pixel_layer_cost(const FlisprSolver& solver, std::span<const std::uint8_t> line_colors,
                          const FliLayerSolution& layer, std::size_t pixel) {
    const std::size_t x = pixel % WIDTH, y = pixel / WIDTH;
    ensure(solver.width == WIDTH && y < FLISPR_LINES && line_colors.size() == FLISPR_LINES,
           "mc_pixel_layer_cost: a pixel past line 199");
    // A cell entry covers 4 x 2 pixels, a colour RAM entry 4 x 8: pixel (9, 13) reads cell 6 * 40
    // + 2 = 242 and colour RAM 40 + 2 = 42.
    const std::uint16_t cell = layer.cells[y / 2 * FLISPR_COLUMNS + x / 4];
    const std::array<std::uint8_t, 4> colors{static_cast<std::uint8_t>(line_colors[y] & 0x0F), low_color(cell),
                                             high_color(cell),
                                             static_cast<std::uint8_t>(layer.color_ram[y / 8 * FLISPR_COLUMNS + x / 4] & 0x0F)};
    const std::span<const float> costs = solver.costs_of(pixel);
    const PairIndexTable& index = pair_index_table();
    float best = INFINITY;
    // Tries the four solid colours and their six mixtures; starting j at i skips the mirrored
    // pairs. A cost that is not a number never replaces the best.
    for (std::size_t i = 0; i < colors.size(); ++i)
        for (std::size_t j = i; j < colors.size(); ++j) best = std::min(best, costs[index[colors[i]][colors[j]]]);
    return best;
}

std::vector<float> mc_layer_costs(const FlisprSolver& solver, std::span<const std::uint8_t> line_colors,
                                  const FliLayerSolution& layer) {
    std::vector<float> out(solver.pixel_count());
    parallel_for(out.size(), [&](std::size_t p) { out[p] = mc_pixel_layer_cost(solver, line_colors, layer, p); }, 256);
    return out;
}

FlisprLineBackgrounds mc_line_colors(std::uint8_t background, std::span<const OptionalColor> line_backgrounds) {
    FlisprLineBackgrounds out;
    for (std::size_t y = 0; y < FLISPR_LINES; ++y) {
        // A span shorter than 200 lines is accepted: the lines past its end take the common
        // background, as unset ones do.
        const OptionalColor own = y < line_backgrounds.size() ? line_backgrounds[y] : std::nullopt;
        out[y] = static_cast<std::uint8_t>(own.value_or(background) & 0x0F);
    }
    return out;
}

std::uint8_t choose_mc_background(const FlisprSolver& solver, OptionalColor given,
                                  std::span<const OptionalColor> line_backgrounds, std::size_t* solves) {
    // A given colour outside the allowed set is passed over and the search below runs as if none
    // were given.
    if (given && (solver.allowed & color_bit(*given & 0x0F)) != 0) return static_cast<std::uint8_t>(*given & 0x0F);
    std::vector<std::uint8_t> candidates;
    // Best quality tries every allowed colour; otherwise a shortlist of at most four saves
    // whole-layer solves, the costly part of this function.
    if (solver.best)
        for (const std::size_t c : mask_colors(0, 16, solver.allowed)) candidates.push_back(static_cast<std::uint8_t>(c));
    else
        candidates = list_background_candidates(solver.target_lab, solver.palette_lab, solver.allowed, TRIAL_CANDIDATES);
    ensure(!candidates.empty(), "choose_mc_background: no candidate");
    // With every line's background set the background shows nowhere.
    const bool all_set = line_backgrounds.size() >= FLISPR_LINES &&
                         std::all_of(line_backgrounds.begin(), line_backgrounds.begin() + FLISPR_LINES,
                                     [](const OptionalColor& c) { return c.has_value(); });
    if (candidates.size() == 1 || all_set) return candidates.front();
    // Trials leave out sprite 0's columns but no other sprite cells, whose owners are not known
    // yet.
    const std::vector<std::uint8_t> mask = right_of_sprite0();
    std::optional<std::size_t> best;
    float best_error = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const FlisprLineBackgrounds lines = mc_line_colors(candidates[i], line_backgrounds);
        const float error = solve_layer(solver, lines, mask).error;
        if (solves) ++*solves;
        // The comparison is strict, so the earlier candidate wins a tie.
        if (!best || total_less(error, best_error)) {
            best = i;
            best_error = error;
        }
    }
    return candidates[*best];
}

std::vector<std::optional<std::uint8_t>> mc_sprite_owners(std::span<const std::array<float, 16>> grid_costs,
                                                          std::span<const float> grid_fli_errors,
                                                          std::uint16_t shared, const FlisprBandColors& band_colors) {
    ensure(grid_costs.size() == SPRITE_CELLS && grid_fli_errors.size() == SPRITE_CELLS,
           "mc_sprite_owners: not a value a sprite pixel cell");
    const SpritePixelTables& tables = sprite_pixel_tables();
    const std::vector<std::uint8_t> bands = grid_band_colors(band_colors);
    const auto d025 = static_cast<std::uint8_t>(shared & 0x0F), d026 = static_cast<std::uint8_t>(shared >> 8 & 0x0F);
    std::vector<std::optional<std::uint8_t>> out(SPRITE_CELLS);
    for (std::size_t k = 0; k < SPRITE_CELLS; ++k) {
        const std::array<float, 16>& cost = grid_costs[k];
        // Ties go to the low shared colour. The band colour has to beat both shared colours and
        // needs a usable cell.
        std::uint8_t color = cost[d026] < cost[d025] ? d026 : d025;
        if (tables.usable[k] != 0 && cost[bands[k]] < cost[d025] && cost[bands[k]] < cost[d026]) color = bands[k];
        // A sprite takes the cell just when it is strictly cheaper: with an FLI error of 5 and a
        // sprite cost of 3 it does, at 3 against 3 the cell stays with the FLI layer.
        if (grid_fli_errors[k] > cost[color]) out[k] = color;
    }
    return out;
}

McColors choose_mc_colors(const FlisprSolver& solver, OptionalColor given,
                          std::span<const OptionalColor> line_backgrounds) {
    ensure(solver.width == WIDTH, "choose_mc_colors: a picture that isn't 160 wide");
    const std::size_t pixels = solver.pixel_count();
    const PairIndexTable& index = pair_index_table();
    std::vector<std::array<float, 16>> single(pixels);
    parallel_for(pixels, [&](std::size_t p) {
        const std::span<const float> costs = solver.costs_of(p);
        for (std::size_t c = 0; c < 16; ++c) single[p][c] = costs[index[c][c]];
    }, 256);

    McColors out;
    out.background = choose_mc_background(solver, given, line_backgrounds);
    out.line_colors = mc_line_colors(out.background, line_backgrounds);
    const std::vector<std::array<float, 16>> grid_costs = grid_color_costs(single, WIDTH);
    // The first layer is solved as if there were no sprites, which gives the first round errors to
    // compare sprite colours with.
    std::vector<std::uint8_t> mask(pixels, 1);
    out.layer = solve_layer(solver, out.line_colors, mask);
    const std::vector<float> strip = sprite0_pair_sums(solver, STRIP_PIXEL);
    const SpritePixelTables& tables = sprite_pixel_tables();

    for (std::size_t round = 0; round < ROUNDS; ++round) {
        const std::vector<float> errors = grid_fli_errors(solver, out.line_colors, out.layer);
        // The shared colours are chosen once, from the sprite-free layer and sprite 0's costs;
        // later rounds change just the band colours and the layer around them.
        if (round == 0) {
            const Sprite0BandCosts sprite0 = sprite0_band_costs(solver, strip);
            out.shared = solver.choose_shared_colors({errors, grid_costs}, {sprite0.current, sprite0.costs},
                                                     out.background);
            // Both bytes index the 16-colour cost arrays below.
            ensure((out.shared & 0xFF) < 16 && (out.shared >> 8) < 16, "choose_mc_colors: a shared colour above 15");
        }
        const auto d025 = static_cast<std::size_t>(out.shared & 0xFF), d026 = static_cast<std::size_t>(out.shared >> 8);
        std::vector<std::array<float, 16>> gains(SPRITE_CELLS);
        for (std::size_t k = 0; k < SPRITE_CELLS; ++k) {
            // m is the cell's cost without a band colour, so a gain is what colour c would save
            // there. With an error of 6 and shared costs of 4 and 5, a colour costing 1 gains 3
            // and one costing 7 gains 0.
            const float m = lowest_number({errors[k], grid_costs[k][d025], grid_costs[k][d026]});
            for (std::size_t c = 0; c < 16; ++c) gains[k][c] = std::max(0.0f, m - grid_costs[k][c]);
        }
        solver.choose_band_colors(gains, out.shared, out.band_colors, out.background);
        const std::vector<std::uint8_t> bands = grid_band_colors(out.band_colors);
        mask.assign(pixels, 1);
        for (std::size_t k = 0; k < SPRITE_CELLS; ++k) {
            const std::array<float, 16>& cost = grid_costs[k];
            // Infinity keeps the band colour from winning in a cell where the sprite can't show
            // it. The test below must stay strict like the one in mc_sprite_owners, so that ties
            // fall the same way in both.
            const float sprite = std::min({cost[d025], cost[d026], tables.usable[k] != 0 ? cost[bands[k]] : INFINITY});
            if (errors[k] > sprite)
                for (const std::size_t p : grid_cell_pixels(k, WIDTH)) mask[p] = 0;
        }
        // The first solve counted sprite 0's columns; from here on they no longer pull on the cell
        // colours.
        for (std::size_t y = 0; y < FLISPR_LINES; ++y) std::fill_n(mask.begin() + y * WIDTH, MC_SPRITE0_PIXELS, 0);
        out.layer = solve_layer(solver, out.line_colors, mask);
    }
    // This needs the shared colours but not the layer, so it can wait until the rounds are over.
    solver.choose_sprite0_band_colors(strip, out.shared, out.band_colors, out.background);
    // The errors are computed again because the last round solved the layer after its own
    // comparison. Owners judged by the older errors could disagree with the layer returned here.
    out.owners = mc_sprite_owners(grid_costs, grid_fli_errors(solver, out.line_colors, out.layer), out.shared,
                                  out.band_colors);
    return out;
}

std::vector<std::uint8_t> mc_fli_visible(std::span<const std::optional<std::uint8_t>> owners) {
    ensure(owners.size() == SPRITE_CELLS, "mc_fli_visible: not an owner a sprite pixel cell");
    std::vector<std::uint8_t> out = right_of_sprite0();
    for (std::size_t k = 0; k < SPRITE_CELLS; ++k)
        if (owners[k])
            for (const std::size_t p : grid_cell_pixels(k, WIDTH)) out[p] = 0;
    return out;
}

std::vector<ColorMask> mc_pixel_masks(const McColors& colors, ColorMask allowed) {
    ensure(colors.owners.size() == SPRITE_CELLS, "mc_pixel_masks: not an owner a sprite pixel cell");
    std::vector<ColorMask> masks(WIDTH * FLISPR_LINES);
    for (std::size_t y = 0; y < FLISPR_LINES; ++y)
        for (std::size_t x = 0; x < WIDTH; ++x) {
            // Sprite 0's columns and those past the sprites have no owner entry, so they fall
            // through to the layer's four colours.
            const std::optional<std::uint8_t> owner =
                x >= MC_SPRITE0_PIXELS && x < MC_SPRITES_END
                    ? colors.owners[y / 2 * SPRITE_CELL_COLUMNS + (x - MC_SPRITE0_PIXELS) / 2]
                    : std::nullopt;
            ColorMask mask = 0;
            if (owner) {
                mask = color_bit(*owner);
            } else {
                const std::uint16_t cell = colors.layer.cells[y / 2 * FLISPR_COLUMNS + x / 4];
                mask = static_cast<ColorMask>(color_bit(colors.line_colors[y]) | color_bit(low_color(cell)) |
                                              color_bit(high_color(cell)) |
                                              color_bit(colors.layer.color_ram[y / 8 * FLISPR_COLUMNS + x / 4]));
            }
            // The layer's colours are limited to the allowed set here, once for every pixel, as
            // the refinement does for its candidate blocks.
            masks[y * WIDTH + x] = within_allowed(mask, allowed);
        }
    return masks;
}

FlisprSolution solve_flispr_multicolor(const FlisprSolver& solver, OptionalColor given,
                                       std::span<const OptionalColor> line_backgrounds) {
    McColors colors = choose_mc_colors(solver, given, line_backgrounds);
    std::vector<ColorMask> masks = mc_pixel_masks(colors, solver.allowed);
    const std::vector<std::uint8_t> strip = render_sprite0_strip(solver, colors.shared, colors.band_colors, STRIP_PIXEL);
    // The undithered version is optional and is made from the masks before the refinement changes
    // them.
    std::optional<IndexImage> plain = render_without_dither(solver, strip, STRIP_PIXEL, masks);
    IndexImage main = render_with_masks(solver, strip, STRIP_PIXEL, masks);
    // Owned cells end up as exactly the sprite's colour, whatever the renderer put there, and the
    // refinement starts from that picture.
    for (std::size_t k = 0; k < SPRITE_CELLS; ++k)
        if (colors.owners[k])
            for (const std::size_t p : grid_cell_pixels(k, WIDTH)) main.data[p] = *colors.owners[k];
    // Changes main and masks in place and leaves colors as they are, so the band, shared and line
    // colours returned below are those chosen before it.
    if (solver.best) refine_mc_flispr(solver, colors, main, masks);
    return {keep_better_rendering(solver, std::move(main), std::move(plain)), colors.band_colors, colors.background,
            colors.shared, colors.line_colors};
}

}  // namespace kelvorin::core
