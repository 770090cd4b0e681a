/*
 * Runs one picture through a fixed chain: build the target, simplify it, mask its edges, solve,
 * then gather the solver's colours and pixels into a FlisprPicture. The simplified copy feeds the
 * edge mask and the solver, while the target as first built leaves with the result. A context
 * without a source takes two detours: the line backgrounds are painted into the copy before the
 * mask and the solve, and the pixels are afterwards replaced by what a split of full-width bars
 * shows.
 */
#include "core/flispr/convert.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/convert/steps.hpp"
#include "core/convert/target.hpp"
#include "core/dither/edges.hpp"
#include "core/flispr/picture.hpp"
#include "core/flispr/solve.hpp"
#include "core/flispr/split.hpp"
#include "core/settings/lines.hpp"

#include <algorithm>
#include <memory>

namespace kelvorin::core {

unsigned flispr_solver_level(const Settings& eff) {
    const bool smoothed = is_hand(eff.dither.method) && eff.frame.filter != ResampleFilter::majority;
    return eff.quality == Quality::best && !smoothed ? 2 : 1;
}

OptionalColor flispr_given_background(const Settings& eff, bool multicolor) {
    return multicolor && !eff.cells.bg ? eff.fli.bg : eff.cells.bg;
}

Result<Solved> convert_flispr(const ConvertContext& context) {
    const Settings& eff = context.settings;
    const FormatInfo& info = describe_format(eff.format);
    if (info.family != FormatFamily::fli_sprites) return std::unexpected(EngineError::msg("not an FLI + sprites format"));
    // koalafli is the one of wide pixels.
    const FlisprKind kind = info.px.w == 2 ? FlisprKind::multicolor : FlisprKind::hires;
    const bool mc = kind == FlisprKind::multicolor;
    const std::size_t width = flispr_width(kind);

    // Stays empty for hiresfli and when no line sets a background, and the loops and tests below
    // take empty as "no line backgrounds". Otherwise it's brought to 200 entries, so that it can
    // be indexed by picture line.
    std::vector<OptionalColor> line_bgs;
    if (mc && std::ranges::any_of(eff.lines.bg, [](const OptionalColor& c) { return c.has_value(); })) {
        line_bgs = pair_koalafli_backgrounds(eff.lines.bg);
        line_bgs.resize(FLISPR_LINES);
    }

    RgbImage target = build_target_picture(context, width, FLISPR_LINES);
    RgbImage picture = simplify_for_hand(context, target, info.px.w, info.px.h);
    // Without a source each line with a background of its own shows it across the whole width.
    if (context.no_source)
        for (std::size_t y = 0; y < line_bgs.size(); ++y)
            if (const OptionalColor c = line_bgs[y]) std::ranges::fill(picture.row(y), palette_rgb(context.palette, *c & 0x0F));
    // Built after the bars are painted, so the mask follows the picture the solver is given.
    std::optional<std::vector<std::uint8_t>> edges =
        build_edge_mask(picture, eff.edges.protect, eff.edges.grow);

    FlisprSolution solved = solve_flispr({.kind = kind,
                                          .target = picture,
                                          .palette = context.palette,
                                          .allowed = context.allowed,
                                          .dither = eff.dither,
                                          .fli = eff.fli,
                                          .background = flispr_given_background(eff, mc),
                                          .line_backgrounds = line_bgs,
                                          .edges = edges_of(edges),
                                          .level = flispr_solver_level(eff)});

    // The split further down reads its colours from *out, so they are filled in before it; the
    // pixels come last because the split may replace them.
    auto out = std::make_shared<FlisprPicture>();
    out->palette = context.palette;
    out->owns = solved.band_colors;
    out->bg = solved.background;
    out->shared = solved.shared;
    out->kind = kind;
    out->bgs = solved.line_colors;
    // Without a source the line colours are the picture: what the layers show of bars of them.
    if (context.no_source && mc && !line_bgs.empty() && solved.line_colors) {
        // Each line is filled with the colour the solver settled on, not the one the settings
        // asked for.
        IndexImage bars(width, FLISPR_LINES, 0);
        for (std::size_t y = 0; y < FLISPR_LINES; ++y)
            std::fill_n(bars.row(y).begin(), width, (*solved.line_colors)[y]);
        solved.pixels = split_flispr_picture(*out, bars).shown;
    }
    out->image = std::move(solved.pixels);
    return Solved{std::move(out), std::move(target), std::move(edges), std::nullopt};
}

}  // namespace kelvorin::core
