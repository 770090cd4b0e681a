/*
 * Solves a picture for the SuperCPU format by scoring whole solutions and keeping the lowest. Each
 * row first gets ranked candidates, whose best ones form a state (cell colours, backgrounds,
 * candidate lists); the state yields a mask a pixel, and the dither picks pixels within the masks.
 * A refined solve then improves cells, strips and badlines in turn, and each pass builds its
 * options from what the last one left. State, mask plane and rendering describe the same picture
 * and have to change together. The encoder finally turns pixels and state into the format's data.
 */
#include "core/scpu/solve.hpp"

#include "core/color/to_lab.hpp"
#include "core/convert/target.hpp"
#include "core/dither/dispatch.hpp"
#include "core/dither/total_order.hpp"
#include "core/error.hpp"
#include "core/optimize/cell_solver.hpp"
#include "core/parallel.hpp"
#include "core/scpu/encode.hpp"
#include "core/scpu/masks.hpp"
#include "core/scpu/multicolor.hpp"
#include "core/scpu/picture.hpp"

#include <algorithm>
#include <memory>

namespace kelvorin::core {
namespace {

using cell_solver::SolverCell;

// The pair costs hold this many entries for each pixel, so it is also the stride from one pixel to
// the next.
constexpr std::size_t PAIRS = ColorPairTable::count;
constexpr cell_solver::CellGrid CELL_GRID{4, 8, 4, 8};
constexpr cell_solver::CellGrid STRIP_GRID{4, 1, 4, 1};
// One line out of every eight: the blocks start eight lines apart but are a single line high.
constexpr cell_solver::CellGrid BADLINE_GRID{SCPU_WIDTH, 8, SCPU_WIDTH, 1};

ColorMask bit(std::uint8_t colour) { return static_cast<ColorMask>(1u << (colour & 15)); }
ColorMask bits(const ScpuCell& cell) { return static_cast<ColorMask>(bit(cell[0]) | bit(cell[1]) | bit(cell[2])); }

// Adds a block to the options unless one of them holds it already; whether it was added.
bool add_option(SolverCell& cell, std::vector<ColorMask> block) {
    // Blocks are compared by their masks, so two colour choices that allow the same colours at
    // every pixel count as one option. Callers that keep a colour list beside the options append
    // to it only on true, or the two would drift apart.
    if (std::ranges::find(cell.candidates, block) != cell.candidates.end()) return false;
    cell.candidates.push_back(std::move(block));
    return true;
}

// Lower is better. The 2 and 1 are the pixel's width and height, as a multicolour pixel is twice
// as wide as it is high.
float score_of(const ScpuSolveContext& context, std::span<const std::uint8_t> pixels) {
    return cell_solver::score_indexed_pixels(context.target, pixels, context.palette, 2, 1);
}

// The rendering and the mask plane are passed to be changed in place. Each pass afterwards writes
// the choices into the state, which this call doesn't see.
cell_solver::CellSolution solve_pass(const ScpuSolveContext& context, IndexImage& rendering,
                                     std::vector<ColorMask>& mask_plane, std::span<const SolverCell> cells,
                                     const cell_solver::CellGrid& grid) {
    return cell_solver::solve_cells_with_metric(context.target, rendering, mask_plane, cells, grid, context.dither,
                                                context.palette, 2, 1, context.edges);
}

std::vector<std::uint8_t> dither_under(const ScpuSolveContext& context, std::span<const ColorMask> masks) {
    return dither_picture(context.target, context.palette_lab, context.dither, masks, context.edges, 2, 1);
}

}  // namespace

ScpuConversionInput scpu_conversion_input(const ConvertContext& context) {
    const Settings& eff = context.settings;
    const bool majority = eff.frame.filter == ResampleFilter::majority;
    ScpuConversionInput out;
    if (majority) {
        // The majority picture is dithered as it is, with no edges, so target and dither input are
        // the same image.
        out.target = majority_picture(context, SCPU_WIDTH, SCPU_HEIGHT).target;
        out.input = DitherInput{out.target, std::nullopt};
    } else {
        out.target = build_target_picture(context, SCPU_WIDTH, SCPU_HEIGHT);
        out.input = dither_input(context, out.target, 2, 1);
    }
    // A hand-shaded picture keeps its shading plan: refining would mix what the plan holds apart.
    out.refine = eff.quality == Quality::best && (!is_hand(eff.dither.method) || majority);
    return out;
}

Result<Solved> convert_koalascpu(const ConvertContext& context) {
    const Settings& eff = context.settings;
    ScpuConversionInput input = scpu_conversion_input(context);
    // The solver gets a view of the edges, so they are moved into the result only after it has
    // returned.
    ScpuSolution solution = solve_scpu(input.input.picture, context.palette, context.allowed, eff.dither,
                                       eff.cells.reserve, input.input.edge_view(), input.refine, eff.scpu.vic);
    auto picture = std::make_shared<ScpuPicture>();
    picture->pixels = IndexImage(std::move(solution.pixels), SCPU_WIDTH, SCPU_HEIGHT);
    picture->solved_data = std::move(solution.data);
    picture->palette = context.palette;
    picture->vic = eff.scpu.vic;
    return Solved{std::move(picture), std::move(input.target), std::move(input.input.edges), std::nullopt};
}

ScpuSolution solve_scpu(const RgbImage& target, const PaletteColors& palette, ColorMask allowed, const Dither& dither,
                        std::optional<std::uint8_t> reserve, OptionalEdges edges, bool refine, VicModel vic) {
    ensure(target.w == SCPU_WIDTH && target.h == SCPU_HEIGHT, "solve_scpu: the target is not 160 x 200");
    // Colours are 0-15; a larger reserve counts as none.
    if (reserve && *reserve >= 16) reserve.reset();
    // An empty set of allowed colours stands for all sixteen.
    const ScpuSolveContext context{target, to_lab(target), palette, palette_to_lab(palette), dither,
                                   allowed == 0 ? ALL_COLORS : allowed, reserve, refine, vic, edges};
    const std::vector<DitherMethod> methods = candidate_dither_kinds(dither.method);
    std::vector<ScpuTry> tries;
    std::optional<ScpuSolution> kept;
    DitherMethod kept_method = methods.front();
    // The unrefined solves choose the dither method. A refined solve with a single method has
    // nothing to choose and skips them; without refinement they always run, because their winner
    // is the result.
    if (!refine || methods.size() > 1)
        for (const DitherMethod method : methods) {
            ScpuSolution solution = solve_scpu_method(context, method, false);
            tries.push_back({ScpuTry::Kind::method, method, solution.score});
            // Strictly less, so on a tie the earlier method stays.
            if (!kept || solution.score < kept->score) {
                kept = std::move(solution);
                kept_method = method;
            }
        }
    if (refine) {
        // The refined solve stands, even where an unrefined one scored better.
        ScpuSolution solution = solve_scpu_method(context, kept_method, true);
        tries.push_back({ScpuTry::Kind::refined, kept_method, solution.score});
        solution.tries = std::move(tries);
        return solution;
    }
    // The empty state is enough of a hint here: its candidate lists are needed only by the
    // refining passes, which this branch doesn't run.
    MulticolorCells single = solve_multicolor_cells(context, kept_method, false, ScpuState{});
    const std::vector<ColorMask> masks = scpu_state_masks(single.state, vic);
    ScpuSolution alternative = finish_scpu_solution(context, std::move(single.pixels), single.state, masks);
    tries.push_back({ScpuTry::Kind::single_background, kept_method, alternative.score});
    // The single background has to score strictly better; on a tie the solution with a background
    // a strip stays.
    if (alternative.score < kept->score) kept = std::move(alternative);
    kept->tries = std::move(tries);
    return std::move(*kept);
}

ScpuSolution solve_scpu_method(const ScpuSolveContext& context, DitherMethod method, bool refine) {
    const ScpuPricing pricing = scpu_pricing(context, method, refine);
    std::vector<RowCandidates> rows(SCPU_ROWS);
    // An unrefined solve uses just the first candidate of each cell, so one is enough. The twelve
    // of a refined solve are the options of the cells pass.
    const std::size_t keep = refine ? 12 : 1;
    // Each row writes only its own slot, so the rows can be solved in parallel.
    parallel_for(SCPU_ROWS, [&](std::size_t r) { rows[r] = scpu_row_candidates(context, pricing, keep, r); });
    ScpuState state = first_scpu_state(rows);
    std::vector<ColorMask> mask_plane = scpu_state_masks(state, context.vic);
    std::vector<std::uint8_t> pixels = dither_under(context, mask_plane);
    if (!refine) return finish_scpu_solution(context, std::move(pixels), state, mask_plane);

    // The state goes along as the hint so that its candidate lists are carried over: if the single
    // background wins, the passes below still have options to try.
    MulticolorCells single = solve_multicolor_cells(context, method, true, state);
    if (score_of(context, single.pixels) < score_of(context, pixels)) {
        state = std::move(single.state);
        pixels = std::move(single.pixels);
        // The old plane describes the state just replaced, and the passes take each block's
        // present masks from it.
        mask_plane = scpu_state_masks(state, context.vic);
    }
    IndexImage rendering(std::move(pixels), SCPU_WIDTH, SCPU_HEIGHT);
    // The cells go first, with the badline colours fixed. The strips then choose for the settled
    // cell colours, and the badlines come last, as each of their choices spans forty cells.
    scpu_cells_pass(context, state, rendering, mask_plane);
    scpu_strips_pass(context, pricing, state, rendering, mask_plane);
    scpu_badlines_pass(context, state, rendering, mask_plane);
    return finish_scpu_solution(context, std::move(rendering.data), state, mask_plane);
}

cell_solver::CellSolution scpu_cells_pass(const ScpuSolveContext& context, ScpuState& state, IndexImage& rendering,
                                          std::vector<ColorMask>& mask_plane) {
    std::vector<SolverCell> cells(SCPU_CELLS);
    parallel_for(SCPU_CELLS, [&](std::size_t j) { cells[j] = scpu_cell_options(state, mask_plane, context, j); });
    const cell_solver::CellSolution chosen = solve_pass(context, rendering, mask_plane, cells, CELL_GRID);
    for (std::size_t j = 0; j < SCPU_CELLS; ++j) {
        const std::size_t k = chosen.choices[j];
        // Option 0 is the block as it stands, so the state already holds it.
        if (k == 0) continue;
        const std::vector<ScpuCandidate>& list = state.candidates[j];
        // The option number can't index the candidate list, since duplicates were dropped: if the
        // first candidate equals the present block, option 1 is the second candidate. The masks
        // are rebuilt and compared instead. They read only the badline backgrounds from the state,
        // which this loop doesn't write, so they come out as they did when the options were made.
        const auto found = std::ranges::find_if(list, [&](const ScpuCandidate& candidate) {
            return scpu_candidate_masks(state, context, j, candidate) == cells[j].candidates[k];
        });
        ensure(found != list.end(), "solve_scpu_method: a chosen option no candidate gives");
        const std::size_t r = j / SCPU_COLUMNS, c = j % SCPU_COLUMNS;
        state.cells[j] = found->colors;
        for (std::size_t line = 1; line < 8; ++line)
            state.backgrounds[(8 * r + line) * SCPU_COLUMNS + c] = found->backgrounds[line];
    }
    return chosen;
}

cell_solver::CellSolution scpu_strips_pass(const ScpuSolveContext& context, const ScpuPricing& pricing,
                                           ScpuState& state, IndexImage& rendering, std::vector<ColorMask>& mask_plane) {
    std::vector<std::size_t> strips;
    // Badline strips are left out: they share one colour along the line and are chosen together in
    // the badlines pass.
    for (std::size_t y = 0; y < SCPU_HEIGHT; ++y)
        if (!is_scpu_badline(y))
            for (std::size_t s = 0; s < SCPU_COLUMNS; ++s) strips.push_back(y * SCPU_COLUMNS + s);
    std::vector<ScpuStripOptions> options(strips.size());
    parallel_for(strips.size(), [&](std::size_t n) {
        options[n] = scpu_strip_options(state, mask_plane, context, pricing, strips[n] / SCPU_COLUMNS,
                                        strips[n] % SCPU_COLUMNS);
    });
    std::vector<SolverCell> cells(options.size());
    // Only the solver's half is moved out; the colours stay behind to translate the choices below.
    for (std::size_t n = 0; n < options.size(); ++n) cells[n] = std::move(options[n].cell);
    const cell_solver::CellSolution chosen = solve_pass(context, rendering, mask_plane, cells, STRIP_GRID);
    // Choice 0 needs no special case, as the first colour is the strip's present background.
    for (std::size_t n = 0; n < strips.size(); ++n) state.backgrounds[strips[n]] = options[n].colors[chosen.choices[n]];
    return chosen;
}

cell_solver::CellSolution scpu_badlines_pass(const ScpuSolveContext& context, ScpuState& state, IndexImage& rendering,
                                             std::vector<ColorMask>& mask_plane) {
    std::vector<ScpuStripOptions> options(SCPU_ROWS);
    for (std::size_t r = 0; r < SCPU_ROWS; ++r) options[r] = scpu_badline_options(state, mask_plane, context, r);
    std::vector<SolverCell> cells(SCPU_ROWS);
    for (std::size_t r = 0; r < SCPU_ROWS; ++r) cells[r] = std::move(options[r].cell);
    const cell_solver::CellSolution chosen = solve_pass(context, rendering, mask_plane, cells, BADLINE_GRID);
    for (std::size_t r = 0; r < SCPU_ROWS; ++r)
        std::fill_n(state.backgrounds.begin() + static_cast<std::ptrdiff_t>(8 * r * SCPU_COLUMNS), SCPU_COLUMNS,
                    options[r].colors[chosen.choices[r]]);
    return chosen;
}

ScpuState first_scpu_state(std::span<RowCandidates> rows) {
    ensure(rows.size() == SCPU_ROWS, "first_scpu_state: not 25 rows");
    ScpuState state;
    state.cells.resize(SCPU_CELLS);
    state.backgrounds.resize(SCPU_STRIPS);
    state.candidates.resize(SCPU_CELLS);
    for (std::size_t r = 0; r < SCPU_ROWS; ++r) {
        ensure(!rows[r].badline_colors.empty(), "first_scpu_state: a row with no badline colour");
        for (std::size_t c = 0; c < SCPU_COLUMNS; ++c) {
            // The lists are taken over, not copied, so the caller's rows are spent afterwards. The
            // front candidate is read before its list is moved.
            std::vector<ScpuCandidate>& list = rows[r].cells[c];
            ensure(!list.empty(), "first_scpu_state: a cell with no candidate");
            const std::size_t j = r * SCPU_COLUMNS + c;
            state.cells[j] = list.front().colors;
            for (std::size_t k = 1; k < 8; ++k)
                state.backgrounds[(8 * r + k) * SCPU_COLUMNS + c] = list.front().backgrounds[k];
            state.backgrounds[8 * r * SCPU_COLUMNS + c] = rows[r].badline_colors.front();
            state.candidates[j] = std::move(list);
        }
        // Moved only after the last cell, since each cell reads the first colour.
        state.row_colors[r] = std::move(rows[r].badline_colors);
    }
    return state;
}

std::vector<ColorMask> scpu_state_masks(const ScpuState& state, VicModel vic) {
    return scpu_pixel_color_masks(state.cells, state.backgrounds, vic);
}

ScpuSolution finish_scpu_solution(const ScpuSolveContext& context, std::vector<std::uint8_t> pixels,
                                  const ScpuState& state, std::span<const ColorMask> mask_plane) {
    ScpuSolution out;
    out.score = score_of(context, pixels);
    const DitherMethod method = context.dither.method;
    // For these dithers the picture is also dithered as if its pixels were square, under the same
    // masks. The state stays valid whichever wins, and the square version has to score strictly
    // better, even against a refined rendering.
    if (!is_hand(method) && (!is_diffusion(method) || context.dither.pattern == DitherPattern::off)) {
        std::vector<std::uint8_t> square =
            dither_picture_unscaled(context.target, context.palette_lab, context.dither, mask_plane, context.edges);
        const float score = score_of(context, square);
        if (score < out.score) {
            out.score = score;
            pixels = std::move(square);
        }
    }
    // The codes are placeholders, as the encoder doesn't read a hint's codes. The state's cells
    // and backgrounds allow the pixels as dithered, so the hint leaves no error.
    const ScpuData hint{std::vector<std::uint8_t>(SCPU_PIXELS, 0), state.cells, state.backgrounds};
    out.data = encode_scpu(pixels, hint, context.palette, context.vic).data;
    out.pixels = std::move(pixels);
    return out;
}

std::vector<ColorMask> scpu_candidate_masks(const ScpuState& state, const ScpuSolveContext& context, std::size_t cell,
                                            const ScpuCandidate& candidate) {
    const std::size_t r = cell / SCPU_COLUMNS, c = cell % SCPU_COLUMNS;
    const ColorMask own = bits(candidate.colors);
    std::vector<ColorMask> block(32);
    for (std::size_t k = 0; k < 32; ++k) {
        const std::size_t line = k / 4, x = 4 * c + k % 4, y = 8 * r + line;
        const std::uint8_t background = line == 0 ? state.backgrounds[8 * r * SCPU_COLUMNS + c] : candidate.backgrounds[line];
        block[k] = is_grey_dot_pixel(x, y, context.vic) ? own : static_cast<ColorMask>(own | bit(background));
    }
    return block;
}

SolverCell scpu_cell_options(const ScpuState& state, std::span<const ColorMask> mask_plane,
                             const ScpuSolveContext& context, std::size_t cell) {
    const std::size_t r = cell / SCPU_COLUMNS, c = cell % SCPU_COLUMNS;
    // The first option is copied from the mask plane, so the solver can always leave the cell as
    // it is.
    SolverCell out{{cell_solver::copy_u16_block(mask_plane, SCPU_WIDTH, 4 * c, 8 * r, 4, 8)}, 4 * c, 8 * r, 4, 8, c, r};
    for (const ScpuCandidate& candidate : state.candidates.at(cell))
        add_option(out, scpu_candidate_masks(state, context, cell, candidate));
    return out;
}

// Ranks the allowed backgrounds by how well they serve the strip's four pixels beside the cell's
// fixed colours, and offers the cheapest after the present one.
ScpuStripOptions scpu_strip_options(const ScpuState& state, std::span<const ColorMask> mask_plane,
                                    const ScpuSolveContext& context, const ScpuPricing& pricing, std::size_t line,
                                    std::size_t strip) {
    const ScpuCell& colors = state.cells.at(line / 8 * SCPU_COLUMNS + strip);
    const auto [c1, c2, c3] = colors;
    std::array<float, 16> cost{};
    for (std::size_t px = 0; px < 4; ++px) {
        const std::size_t x = 4 * strip + px;
        const float* p = pricing.pair_costs.data() + (line * SCPU_WIDTH + x) * PAIRS;
        // A colour paired with itself stands for that colour alone, so the minima below cover
        // single colours as well as mixes of two.
        const auto at = [&](std::uint8_t a, std::uint8_t b) { return p[ColorPairTable::index(a, b)]; };
        // The best the cell's colours do without a background. It doesn't depend on the
        // background, so it is worked out once a pixel.
        const float s = std::min({at(c1, c1), at(c2, c2), at(c3, c3), at(c1, c2), at(c1, c3), at(c2, c3)});
        const bool dot = is_grey_dot_pixel(x, line, context.vic);
        for (std::uint8_t g = 0; g < 16; ++g)
            cost[g] += dot ? s : std::min({s, at(g, g), at(g, c1), at(g, c2), at(g, c3)});
    }
    std::vector<std::uint8_t> allowed;
    for (std::uint8_t g = 0; g < 16; ++g)
        if (context.allowed >> g & 1) allowed.push_back(g);
    // Stable, so equal costs keep the lower colour index first and the result is repeatable.
    std::stable_sort(allowed.begin(), allowed.end(), [&](std::uint8_t a, std::uint8_t b) { return total_less(cost[a], cost[b]); });
    if (allowed.size() > 6) allowed.resize(6);

    ScpuStripOptions out;
    out.cell = {{cell_solver::copy_u16_block(mask_plane, SCPU_WIDTH, 4 * strip, line, 4, 1)}, 4 * strip, line, 4, 1,
                strip, line};
    // Entry n of the colours belongs to option n of the cell, which is why both start with the
    // present state.
    out.colors = {state.backgrounds.at(line * SCPU_COLUMNS + strip)};
    const ColorMask own = bits(colors);
    for (const std::uint8_t g : allowed) {
        std::vector<ColorMask> block(4, static_cast<ColorMask>(own | bit(g)));
        if (is_grey_dot_pixel(4 * strip + 3, line, context.vic)) block[3] = own;
        // In a cell of (2, 5, 7), backgrounds 2 and 5 both add nothing and give the same block;
        // only the cheaper is kept.
        if (add_option(out.cell, std::move(block))) out.colors.push_back(g);
    }
    return out;
}

ScpuStripOptions scpu_badline_options(const ScpuState& state, std::span<const ColorMask> mask_plane,
                                      const ScpuSolveContext& context, std::size_t row) {
    const std::size_t y = 8 * row;
    ScpuStripOptions out;
    // The last value is the character row, not the line, since the badline grid steps eight lines
    // at a time.
    out.cell = {{cell_solver::copy_u16_block(mask_plane, SCPU_WIDTH, 0, y, SCPU_WIDTH, 1)}, 0, y, SCPU_WIDTH, 1, 0, row};
    out.colors = {state.backgrounds.at(y * SCPU_COLUMNS)};
    for (const std::uint8_t g : state.row_colors.at(row)) {
        std::vector<ColorMask> block(SCPU_WIDTH);
        for (std::size_t x = 0; x < SCPU_WIDTH; ++x) {
            // The cell colours change every four pixels while the background is the same along the
            // line, so one option covers all 160 pixels.
            const ColorMask own = bits(state.cells[row * SCPU_COLUMNS + x / 4]);
            block[x] = is_grey_dot_pixel(x, y, context.vic) ? own : static_cast<ColorMask>(own | bit(g));
        }
        if (add_option(out.cell, std::move(block))) out.colors.push_back(g);
    }
    return out;
}

}  // namespace kelvorin::core
