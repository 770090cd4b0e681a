/*
 * Prepares the Lab data once, then runs a body once for each candidate dither method, each time
 * with freshly built pair costs. With several candidates the finished pixels are scored against
 * the target, and the winner is either returned or run again with the extras on.
 */
#include "core/flispr/solve.hpp"

#include "core/cells/solve.hpp"
#include "core/color/to_lab.hpp"
#include "core/error.hpp"
#include "core/fli/cell_costs.hpp"
#include "core/flispr/hires.hpp"
#include "core/flispr/multicolor.hpp"
#include "core/optimize/cell_solver.hpp"

#include <optional>

namespace kelvorin::core {

// The solver context has no field for the fixed background or the line backgrounds, so the
// multicolour body gets them through the lambda.
FlisprSolution solve_flispr(const FlisprSolveInput& input) {
    if (input.kind == FlisprKind::hires) return solve_flispr_with(input, solve_hires_flispr);
    return solve_flispr_with(input, [&](const FlisprSolver& solver) {
        return solve_flispr_multicolor(solver, input.background, input.line_backgrounds);
    });
}

FlisprSolution solve_flispr_with(const FlisprSolveInput& input, const FlisprBody& body) {
    const std::size_t width = flispr_width(input.kind);
    ensure(input.target.w == width && input.target.h == FLISPR_LINES,
           "solve_flispr: the target isn't the FLI + sprites picture's size");
    ensure(!input.edges || input.edges->size() >= input.target.data.size(), "solve_flispr: an edge entry is missing");
    const std::vector<Lab> target_lab = to_lab(input.target);
    const LabPalette palette_lab = palette_to_lab(input.palette);
    // From here on the mask is never empty, which count_nearest_allowed needs.
    const ColorMask allowed = input.allowed == 0 ? ALL_COLORS : input.allowed;
    const std::size_t pixel_width = 320 / width;

    // The pair costs live only as long as their trial.
    const auto run = [&](DitherMethod method, bool best) {
        // A hires table has 64,000 x 136 floats, about 35 MB, so only one exists at a time. The
        // context merely views it, so a solution must own whatever it returns.
        const std::vector<float> costs =
            flispr_pair_costs(target_lab, palette_lab, input.dither, method, pixel_width, allowed);
        return body({.target = input.target,
                     .target_lab = target_lab,
                     .pair_costs = costs,
                     .width = width,
                     .pixel_width = pixel_width,
                     .pixel_height = 1,
                     .edges = input.edges,
                     .palette = input.palette,
                     .palette_lab = palette_lab,
                     .dither = input.dither,
                     .fli = input.fli,
                     .allowed = allowed,
                     .dither_on = true,
                     .best = best});
    };
    const bool best = input.level >= 2;
    const std::vector<DitherMethod> methods = candidate_dither_kinds(input.dither.method);
    // With a single candidate there is nothing to compare, so scoring is skipped and the extras
    // run straight away.
    if (methods.size() == 1) return run(methods.front(), best);

    // The first trial is kept unless a later one scores strictly lower.
    std::optional<FlisprSolution> kept;
    std::optional<float> kept_score;
    DitherMethod kept_method = methods.front();
    for (const DitherMethod method : methods) {
        // Trials leave the extras off even at Best; only the winner pays for them.
        FlisprSolution solution = run(method, false);
        const float score = cell_solver::score_indexed_pixels(input.target, solution.pixels.data, input.palette,
                                                              pixel_width, 1);
        // On equal scores the earlier method stays.
        if (kept_score && !(score < *kept_score)) continue;
        kept = std::move(solution);
        kept_score = score;
        kept_method = method;
    }
    // The winner's costs went with its trial, so this run builds them again.
    if (best) return run(kept_method, true);
    return std::move(*kept);
}

std::vector<float> flispr_pair_costs(std::span<const Lab> target, const LabPalette& palette, const Dither& dither,
                                     DitherMethod method, std::size_t pixel_width, ColorMask allowed) {
    const MixPlan plan = drawn_mix_plan(palette, dither, method, pixel_width, 1);
    std::vector<float> costs = cell_solver::mix_plan_pair_costs(target, palette, plan, dither.spread);
    // Runs last, since it overwrites prices the mix plan has already computed.
    price_disallowed_pairs(costs, allowed);
    return costs;
}

}  // namespace kelvorin::core
