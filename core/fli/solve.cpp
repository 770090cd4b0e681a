/*
 * Chooses the colours each FLI cell may show, dithers the target within them and keeps the
 * best-scoring picture. Control runs from the choice of a dither kind, through the hires or
 * multicolour solver, to a shared rendering step that takes one colour mask a pixel. All steps
 * read one context that holds the Lab conversions, so these are made once a solve. The refinement
 * is passed into the rendering step as a callback, because it must run after the dither but before
 * the final comparison of scores.
 */
#include "core/fli/solve.hpp"

#include "core/cells/solve.hpp"
#include "core/color/to_lab.hpp"
#include "core/dither/dispatch.hpp"
#include "core/error.hpp"
#include "core/fli/blocks.hpp"
#include "core/fli/refine.hpp"
#include "core/optimize/cell_solver.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <optional>

namespace kelvorin::core {
namespace {

constexpr std::size_t LINES = 200, HIRES_WIDTH = 296;

// The target is dithered with the settings' method; `kind` only shapes the cells.
FliSolution solve_hires(const FliContext& context, DitherMethod kind, bool refine) {
    // Without refinement only the first pair of each cell is used, so ranking more would be wasted
    // work.
    const std::vector<std::vector<ColorPair>> pairs = rank_fli_hires_pairs(context, kind, refine ? FLI_KEPT_PAIRS : 1);
    std::vector<ColorMask> sets = fli_pair_sets(pairs);
    FliRefinement refinement;
    if (refine)
        refinement = [&](IndexImage& pixels, std::vector<ColorMask>& s) {
            // Captures by reference are enough, as the callback is called only inside the
            // rendering below, while `pairs` is still alive.
            refine_hires_fli_cells(context, pixels, s, pairs);
        };
    return {render_with_cell_colors(context, sets, refinement), std::nullopt, {}};
}

// The background candidates: the fixed one when it is allowed; at Best every allowed colour; else
// the four colours nearest most pixels.
std::vector<std::uint8_t> background_candidates(const FliContext& context, bool refine) {
    const OptionalColor fixed = context.input.background;
    // A fixed background outside the allowed colours is passed over, and the candidates are then
    // picked as if none were set.
    if (fixed && (context.allowed >> (*fixed & 15) & 1)) return {static_cast<std::uint8_t>(*fixed & 15)};
    if (!refine) return list_background_candidates(context.target_lab, context.palette_lab, context.allowed, 4);
    std::vector<std::uint8_t> out;
    for (const std::size_t c : mask_colors(0, 16, context.allowed)) out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

// Every line's background under the candidate `c`: the line's own where the settings set one.
std::vector<std::uint8_t> line_backgrounds_of(const FliContext& context, std::uint8_t c) {
    std::vector<std::uint8_t> out(LINES, c);
    const auto own = context.input.line_backgrounds;
    for (std::size_t y = 0; y < LINES && y < own.size(); ++y)
        if (own[y]) out[y] = *own[y] & 15;
    return out;
}

// Solves all 925 blocks once for each background candidate and keeps the candidate with the lowest
// summed cost. The pair costs don't depend on the background, so one table serves every candidate
// and later the refinement too.
FliSolution solve_multicolor(const FliContext& context, DitherMethod kind, bool refine) {
    const FliSolveInput& in = context.input;
    const MixPlan plan = drawn_mix_plan(context.palette_lab, in.dither, kind, 2, 1);
    std::vector<float> costs =
        cell_solver::mix_plan_pair_costs(context.target_lab, context.palette_lab, plan, in.dither.spread);
    // Must come before any block is solved, since the block solver is given only the costs and not
    // the allowed colours.
    price_disallowed_pairs(costs, context.allowed);

    std::vector<std::uint8_t> candidates = background_candidates(context, refine);
    const auto own = in.line_backgrounds;
    const bool every_line = own.size() >= LINES && std::all_of(own.begin(), own.begin() + LINES,
                                                               [](const OptionalColor& c) { return c.has_value(); });
    // With every line's own background the picture's shows nowhere.
    if (every_line) candidates.resize(1);

    // The first candidate of lowest total wins.
    std::optional<float> best_total;
    std::uint8_t background = 0;
    std::vector<std::uint8_t> lines;
    std::vector<std::vector<ColorRamCandidate>> blocks;
    for (const std::uint8_t c : candidates) {
        std::vector<std::uint8_t> tried = line_backgrounds_of(context, c);
        std::vector<std::vector<ColorRamCandidate>> choices(FLI_BLOCKS);
        parallel_for(FLI_BLOCKS, [&](std::size_t i) {
            choices[i] = solve_fli_block(costs, tried, i / FLI_CELLS_ACROSS, i % FLI_CELLS_ACROSS);
        });
        float total = 0;
        // A block's choices are ordered cheapest first, so the front one is its best cost under
        // this background.
        for (const auto& block : choices) total += block.front().cost;
        // With totals of 50, 40 and 40 the second candidate is kept: the third isn't strictly
        // lower.
        if (best_total && !(total < *best_total)) continue;
        best_total = total;
        background = c;
        // Lines and blocks are replaced together, because the masks and the refinement combine
        // them and both must belong to the same background.
        lines = std::move(tried);
        blocks = std::move(choices);
    }

    std::vector<ColorMask> sets = fli_block_sets(blocks, lines, context.allowed);
    FliRefinement refinement;
    if (refine)
        refinement = [&](IndexImage& pixels, std::vector<ColorMask>& s) {
            refine_multicolor_fli(context, blocks, costs, lines, pixels, s);
        };
    return {render_with_cell_colors(context, sets, refinement), background, std::move(candidates)};
}

// Lower is better. The score is taken on colour indices against the target, so renderings made
// under different masks can be compared.
float score(const FliContext& context, const IndexImage& pixels) {
    return cell_solver::score_indexed_pixels(context.input.target, pixels.data, context.input.palette,
                                             context.pixel_width(), 1);
}

}  // namespace

// Keeps a reference to the input rather than a copy, so the input, and the picture, palette and
// dither it refers to, must outlive the context. From here on `allowed` is never 0.
FliContext::FliContext(const FliSolveInput& in)
    : input(in),
      target_lab(to_lab(in.target)),
      palette_lab(palette_to_lab(in.palette)),
      allowed(in.allowed == 0 ? ALL_COLORS : in.allowed) {
    ensure(in.target.w == (in.mc ? FLI_MC_WIDTH : HIRES_WIDTH) && in.target.h == LINES,
           "solve_fli_cells: the target isn't the FLI picture's size");
    ensure(!in.edges || in.edges->size() >= in.target.data.size(), "solve_fli_cells: an edge entry is missing");
}

std::vector<std::vector<ColorPair>> rank_fli_hires_pairs(const FliContext& context, DitherMethod kind,
                                                         std::size_t keep) {
    const FliSolveInput& in = context.input;
    ensure(!in.mc, "rank_fli_hires_pairs: a multicolour picture");
    const MixPlan plan = drawn_mix_plan(context.palette_lab, in.dither, kind, 1, 1);
    const std::span<const Lab> lab = context.target_lab;
    // `TOP` counts pixels, 196 * 296 = 58,016, while `BOTTOM` counts lines and is 4.
    constexpr std::size_t TOP = FLI_LAST_COLOR_LINE * HIRES_WIDTH, BOTTOM = LINES - FLI_LAST_COLOR_LINE;
    // Lines 0-195 a line at a time; lines 196-199 share line 196's colours.
    std::vector<std::vector<ColorPair>> pairs =
        rank_cell_pairs(lab.first(TOP), HIRES_WIDTH, FLI_LAST_COLOR_LINE, context.palette_lab, context.allowed, plan,
                        in.dither.spread, 8, 1, keep);
    std::vector<std::vector<ColorPair>> bottom =
        rank_cell_pairs(lab.subspan(TOP), HIRES_WIDTH, BOTTOM, context.palette_lab, context.allowed, plan,
                        in.dither.spread, 8, BOTTOM, keep);
    // The bottom cells have to go last: they take indices 7,252 to 7,288.
    std::move(bottom.begin(), bottom.end(), std::back_inserter(pairs));
    return pairs;
}

std::vector<ColorMask> fli_pair_sets(std::span<const std::vector<ColorPair>> pairs) {
    ensure(pairs.size() == (FLI_LAST_COLOR_LINE + 1) * FLI_CELLS_ACROSS, "fli_pair_sets: a pair list a cell");
    std::vector<ColorMask> sets(HIRES_WIDTH * LINES);
    for (std::size_t y = 0; y < LINES; ++y)
        for (std::size_t x = 0; x < HIRES_WIDTH; ++x) {
            const std::vector<ColorPair>& cell = pairs[std::min(y, FLI_LAST_COLOR_LINE) * FLI_CELLS_ACROSS + x / 8];
            ensure(!cell.empty(), "fli_pair_sets: a cell without a pair");
            sets[y * HIRES_WIDTH + x] = static_cast<ColorMask>(color_bit(cell.front()[0]) | color_bit(cell.front()[1]));
        }
    return sets;
}

FliSolution solve_fli_kind(const FliContext& context, DitherMethod kind, bool refine) {
    return context.input.mc ? solve_multicolor(context, kind, refine) : solve_hires(context, kind, refine);
}

// `sets` is changed in place when a refinement is given, so a caller that needs the original masks
// must keep a copy.
IndexImage render_with_cell_colors(const FliContext& context, std::vector<ColorMask>& sets,
                                   const FliRefinement& refinement) {
    const FliSolveInput& in = context.input;
    const Dither& dither = in.dither;
    const RgbImage& target = in.target;
    ensure(sets.size() == target.data.size(), "render_with_cell_colors: a colour set a pixel");
    std::optional<IndexImage> rival;
    // The rival is drawn before the refinement runs, while `sets` still holds the masks the cells
    // were solved with.
    if (tries_unscaled_rival(dither))
        rival = IndexImage(dither_picture_unscaled(target, context.palette_lab, dither, OptionalMasks(sets), in.edges),
                           target.w, target.h);
    IndexImage pixels(
        dither_picture(target, context.palette_lab, dither, OptionalMasks(sets), in.edges, context.pixel_width(), 1),
        target.w, target.h);
    if (refinement) refinement(pixels, sets);
    // The comparison uses the refined picture, so the rival has to beat the refinement's result
    // and not just the plain dither. Without a rival nothing is scored.
    if (rival && score(context, *rival) < score(context, pixels)) return std::move(*rival);
    return pixels;
}

// With a single kind there is nothing to compare, so it is solved once, refined or not. Otherwise
// each kind is solved without refinement first, which keeps the costly step to one run.
FliSolution solve_fli_cells(const FliSolveInput& input) {
    const FliContext context(input);
    const std::vector<DitherMethod> kinds = candidate_dither_kinds(input.dither.method);
    if (kinds.size() == 1) return solve_fli_kind(context, kinds.front(), input.refine);
    // The candidates unrefined; the lowest score wins, the first on a tie, and is refined at Best.
    std::optional<FliSolution> kept;
    std::optional<float> kept_score;
    DitherMethod kind = kinds.front();
    for (const DitherMethod candidate : kinds) {
        FliSolution solution = solve_fli_kind(context, candidate, false);
        const float e = score(context, solution.pixels);
        // The first kind is always kept, so `kept` holds a solution once the loop ends.
        if (kept_score && !(e < *kept_score)) continue;
        kept = std::move(solution);
        kept_score = e;
        kind = candidate;
    }
    // The winner is solved again from the start instead of refining `kept`, since a refined solve
    // ranks more hires pairs and, with no usable fixed background, tries every allowed one.
    if (input.refine) return solve_fli_kind(context, kind, true);
    return std::move(*kept);
}

}  // namespace kelvorin::core
