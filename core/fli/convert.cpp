/*
 * Runs a plain FLI conversion from context to finished picture in one straight pass: the target
 * picture is built at the format's size, the dither input is derived from it, the cell solver
 * picks the pixels and a background, and both go into a shared picture with the line colours and
 * palette. A format of another family ends in an error before any of that work.
 */
#include "core/fli/convert.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/convert/steps.hpp"
#include "core/convert/target.hpp"
#include "core/fli/picture.hpp"
#include "core/fli/solve.hpp"
#include "core/settings/lines.hpp"

#include <memory>

namespace kelvorin::core {

Result<Solved> convert_fli(const ConvertContext& context) {
    const Settings& eff = context.settings;
    const FormatInfo& info = describe_format(eff.format);
    if (info.family != FormatFamily::fli) return std::unexpected(EngineError::msg("not a plain FLI format"));
    // Multicolour FLI is the one of wide pixels.
    const bool mc = info.px.w == 2;
    RgbImage target = build_target_picture(context, info.w, info.h);
    DitherInput input = dither_input(context, target, info.px.w, info.px.h);
    // A smoothed picture is never refined.
    const bool smoothed = is_hand(eff.dither.method) && eff.frame.filter != ResampleFilter::majority;
    // The solver gets an edge view into `input`, so `input.edges` may be moved out only after the
    // solve.
    const FliSolveInput solve{mc,
                              input.picture,
                              context.palette,
                              context.allowed,
                              eff.dither,
                              eff.cells.bg,
                              eff.lines.bg,
                              input.edge_view(),
                              eff.quality == Quality::best && !smoothed};
    FliSolution solved = solve_fli_cells(solve);

    auto picture = std::make_shared<FliPicture>();
    // Line colours are resolved against the background the solver chose, so this can't run before
    // it; with no background chosen, 0 stands in.
    picture->lines = LineColors::resolve(eff, solved.background.value_or(0), 0);
    // Without a source each line shows its own background alone.
    if (context.no_source && picture->lines.bg)
        for (std::size_t y = 0; y < solved.pixels.h; ++y)
            std::fill_n(solved.pixels.row(y).begin(), solved.pixels.w, (*picture->lines.bg).at(y));
    // The move empties `solved.pixels`, so the fill with line backgrounds has to come first.
    picture->image = std::move(solved.pixels);
    picture->line_borders = eff.lines.border;
    picture->palette = context.palette;
    picture->bg = solved.background;
    picture->mc = mc;
    return Solved{std::move(picture), std::move(target), std::move(input.edges), std::nullopt};
}

}  // namespace kelvorin::core
