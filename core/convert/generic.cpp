// The generic cell-and-dither path: the plain bitmaps and the 16-colour formats, converted by
// the steps of the generic road.
#include "core/convert/generic.hpp"

#include "core/cells/borrow.hpp"
#include "core/cells/solve.hpp"
#include "core/cells/texture.hpp"
#include "core/color/metric.hpp"
#include "core/color/to_lab.hpp"
#include "core/convert/memo.hpp"
#include "core/convert/plain_picture.hpp"
#include "core/convert/steps.hpp"
#include "core/convert/target.hpp"
#include "core/dither/diffusion.hpp"
#include "core/dither/dispatch.hpp"
#include "core/optimize/seen_check.hpp"
#include "core/parallel.hpp"
#include "core/settings/lines.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

namespace kelvorin::core {
namespace {

// Without a source and with per-line backgrounds, each line shows its own background rather than
// the dithered matte.
void show_line_backgrounds(const ConvertContext& context, const FormatInfo& info, GenericResult& out) {
    const Settings& eff = context.settings;
    if (!context.no_source || !info.line_bg) return;
    if (std::none_of(eff.lines.bg.begin(), eff.lines.bg.end(), [](const OptionalColor& c) { return c.has_value(); }))
        return;
    const std::vector<std::uint8_t> lines = line_backgrounds(eff, out.background.value_or(0));
    const std::size_t w = out.pixels.w;
    for (std::size_t i = 0; i < out.pixels.data.size(); ++i) {
        const std::size_t line = i / w;
        ensure(line < lines.size(), "line backgrounds shorter than the picture");
        out.pixels.data[i] = lines[line];
    }
}

GenericResult convert_majority(const ConvertContext& context, const FormatInfo& info, const GenericFit* fit) {
    const Settings& eff = context.settings;
    const std::size_t w = eff.w, h = eff.h, pw = info.px.w, ph = info.px.h;
    GenericResult out;
    MajorityPicture majority = majority_picture(context, w, h);
    out.target = std::move(majority.target);
    std::vector<std::uint8_t> pixels;
    if (info.cells.kind != CellRule::Kind::none) {
        const std::vector<Lab> lab = to_lab(out.target);
        MajorityMasks masks =
            majority_cell_masks(lab, w, h, context.lab, info.cells, eff, context.allowed, pw, ph);
        out.background = masks.background;
        pixels = quantize_nearest(out.target, context.lab, std::span<const ColorMask>(masks.masks));
    } else {
        pixels = std::move(majority.indices.data);
    }
    out.pixels = IndexImage(std::move(pixels), w, h);
    if (fit) fit->undithered(context, out.pixels, out.target, out.note);
    return out;
}

// Lends a solution's flat textured cells their texture's colours, where the dither draws them;
// `lab` is the dither input's.
void lend_texture(const ConvertContext& context, const FormatInfo& info, std::span<const Lab> lab,
                  CellSolution& solution) {
    if (solution.lines || !draws_texture(context.settings.dither)) return;
    // A shared-background cell holds the background beside its own colours.
    const std::size_t slots = info.cells.colors + (info.cells.kind == CellRule::Kind::background ? 1 : 0);
    lend_texture_colors(lab, context.settings.w, context.lab, context.allowed, slots, solution);
}

// The shared-background cells of a smooth field borrow the colours beside them that bring their
// mean within reach, where a diffusion draws them; `picture` is the dither input. Best's refinement
// starts from them too: from its own cells it draws the ramp's lines Fast no longer does.
void borrow_colors(const ConvertContext& context, const FormatInfo& info, const RgbImage& picture,
                   CellSolution& solution) {
    if (solution.lines || info.cells.kind != CellRule::Kind::background ||
        !is_diffusion(context.settings.dither.method))
        return;
    // The background beside the cell's own colours.
    borrow_neighbour_colors(picture, context.lab, info.cells.colors + 1, solution);
}

// The target, the dither's input and, `with_lab`, the input's Lab.
std::shared_ptr<FramedTarget> framed_target(const ConvertContext& context, const FormatInfo& info, bool with_lab) {
    const Settings& eff = context.settings;
    auto framed = std::make_shared<FramedTarget>();
    framed->target = build_target_picture(context, eff.w, eff.h);
    // The Lab's memory is fresh, and touching it takes as long as finding the Lab does on eight
    // workers: it is laid out while the input is made, whose size is the target's.
    parallel_invoke([&] { framed->input = dither_input(context, framed->target, info.px.w, info.px.h); },
                    [&] {
                        if (with_lab) framed->lab.resize(framed->target.data.size());
                    });
    if (with_lab) find_lab(framed->input.picture, 0, framed->lab.size(), framed->lab);
    return framed;
}

// Whether a cell solution is drawn by the scan Fast shows: best's refinement starts from, and is
// judged against, the scan its block walks model.
bool leads_by_lightness(const Settings& eff) { return eff.quality != Quality::best; }

// Whether the cells can be solved a band of cell rows at a time while the dither draws the rows
// above: cells of their own colours (no choice made for the whole picture) under a diffusion, the
// one dither whose scan runs on a single thread.
bool solves_while_dithering(const FormatInfo& info, const Dither& dither) {
    return info.cells.kind == CellRule::Kind::free && is_diffusion(dither.method);
}

// The free cells solved, lent their texture and dithered at once: each band of cell rows on the
// workers while the diffusion's scan draws the rows above. The picture is the one render_candidate
// draws under the whole solution. With `lab_to_find`, the input's Lab is not found yet: it is found
// there a band at a time as well, each band's rows once, by the first band that reads them (a cell's
// plan may look at the cell rows beside its own).
std::vector<std::uint8_t> solve_while_dithering(const ConvertContext& context, const FormatInfo& info,
                                                const FramedTarget& framed, std::vector<Lab>* lab_to_find,
                                                DitherMethod kind, std::size_t keep, CellSolution& solution) {
    const Settings& eff = context.settings;
    const std::size_t w = eff.w, h = eff.h, pw = info.px.w, ph = info.px.h, cw = info.cells.cw,
                      ch = info.cells.ch;
    const RgbImage& picture = framed.input.picture;
    if (lab_to_find) lab_to_find->resize(picture.data.size());
    const std::size_t bands = (h + ch - 1) / ch;
    const auto lab_found = lab_to_find ? std::make_unique<std::once_flag[]>(bands) : nullptr;
    const std::span<const Lab> lab = lab_to_find ? std::span<const Lab>(*lab_to_find) : framed.lab;
    const FreeCells cells(lab, w, h, context.lab, info.cells, CellOptions::of(eff), context.allowed, kind, pw, ph,
                          keep);
    const std::size_t across = w / cw, cells_total = across * (h / ch);
    solution.cell_w = cw;
    solution.cell_h = ch;
    solution.masks.resize(cells_total);
    solution.candidates.resize(cells_total);
    std::vector<std::optional<TexturedCell>> textured(cells_total);
    const MasksOfBand fill_band = [&](std::size_t row, std::span<ColorMask> masks) {
        // Its own rows first: bands made side by side then find their own at once, and seldom wait
        // on another's. The first band's row - 1 wraps past the last band, and is left out.
        if (lab_to_find)
            for (const std::size_t b : {row, row - 1, row + 1})
                if (b < bands)
                    std::call_once(lab_found[b], [&] {
                        find_lab(picture, b * ch * w, std::min(h, (b + 1) * ch) * w, *lab_to_find);
                    });
        CellSolution band = cells.solve_rows(row, row + 1);
        lend_texture(context, info, lab.subspan(row * ch * w), band);
        const std::size_t first = row * across;
        for (std::size_t c = 0; c < across; ++c) {
            solution.masks[first + c] = band.masks[c];
            solution.candidates[first + c] = std::move(band.candidates[c]);
            if (!band.textured.empty()) textured[first + c] = band.textured[c];
        }
        const std::vector<ColorMask> pixels = expand_cell_masks(band.masks, w, ch, cw, ch);
        std::copy(pixels.begin(), pixels.end(), masks.begin());
    };
    // A free cell holds a pair, or a flat colour and the one it is lent: never three colours, and
    // the pre-pass reads no Lab.
    const std::vector<ColorMask> prepass = diffusion_prepass_for(picture, context.lab, 2, lab);
    const Dither& dither = eff.dither;
    DiffusionKernel kernel = get_diffusion_kernel(dither, pw, ph);
    kernel.lightness_led = leads_by_lightness(eff);
    std::vector<std::uint8_t> out =
        diffuse_error_in_bands(picture, context.lab, ch, fill_band, framed.input.edge_view(), kernel,
                               dither.strength, dither.serpentine, true, prepass, lab)
            .indices;
    if (std::any_of(textured.begin(), textured.end(), [](const auto& t) { return t.has_value(); }))
        solution.textured = std::move(textured);
    draw_textured_cells(picture, context.lab, solution, framed.input.edge_view(), out);
    return out;
}

// The framed target and the cell solutions of each kind in `kinds`, from the memo when it holds
// them for these settings. Where the cells are solved while the picture is dithered, `rendering`
// gets the picture.
std::shared_ptr<const GenericSteps> generic_steps(const ConvertContext& context, const FormatInfo& info,
                                                  std::span<const DitherMethod> kinds, std::size_t keep,
                                                  std::optional<std::vector<std::uint8_t>>& rendering) {
    const Settings& eff = context.settings;
    if (context.memo)
        if (auto kept = context.memo->find(eff)) return kept;
    const std::size_t w = eff.w, h = eff.h, pw = info.px.w, ph = info.px.h;
    auto steps = std::make_shared<GenericSteps>();
    if (context.memo) steps->framed = context.memo->find_framed(eff);
    const bool banded = kinds.size() == 1 && solves_while_dithering(info, eff.dither);
    // Solved while dithering, the cells find the Lab they read a band at a time.
    std::shared_ptr<FramedTarget> fresh;
    if (!steps->framed) steps->framed = fresh = framed_target(context, info, !kinds.empty() && !banded);
    const std::vector<Lab>& lab = steps->framed->lab;
    if (banded) {
        CellSolution s;
        rendering = solve_while_dithering(context, info, *steps->framed, fresh ? &fresh->lab : nullptr, kinds.front(),
                                          keep, s);
        steps->solutions.push_back(std::move(s));
    } else {
        const CellOptions options = CellOptions::of(eff);
        for (const DitherMethod kind : kinds) {
            std::optional<CellSolution> s =
                solve_cells(lab, w, h, context.lab, info.cells, options, context.allowed, kind, pw, ph, keep);
            if (s) borrow_colors(context, info, steps->framed->input.picture, *s);
            if (s) lend_texture(context, info, lab, *s);
            steps->solutions.push_back(std::move(s));
        }
    }
    if (context.memo) context.memo->keep(eff, steps);
    return steps;
}

GenericResult convert_dithered(const ConvertContext& context, const FormatInfo& info, const GenericFit* fit) {
    const Settings& eff = context.settings;
    const std::size_t w = eff.w, h = eff.h, pw = info.px.w, ph = info.px.h;
    const DitherMethod method = eff.dither.method;
    const bool refine = !is_hand(method) && eff.quality == Quality::best;
    const std::size_t keep = refine ? 32 : 1;
    std::vector<DitherMethod> kinds;
    if (info.cells.kind != CellRule::Kind::none) kinds = candidate_dither_kinds(method);

    std::optional<std::vector<std::uint8_t>> rendering;
    const std::shared_ptr<const GenericSteps> steps = generic_steps(context, info, kinds, keep, rendering);
    GenericResult out;
    const FramedTarget& framed = *steps->framed;
    out.target = framed.target;
    const DitherInput& input = framed.input;
    const RgbImage& picture = input.picture;
    const OptionalEdges edges = input.edge_view();

    std::optional<CellSolution> best;
    std::vector<std::uint8_t> best_rendering;
    for (const std::optional<CellSolution>& s : steps->solutions) {
        if (!s) continue;
        std::vector<std::uint8_t> r =
            rendering ? std::move(*rendering)
                      : render_candidate(context.allowed, w, h, picture, context.lab, eff.dither, edges, pw, ph, &*s,
                                         framed.lab, leads_by_lightness(eff));
        float e = 0;
        if (kinds.size() == 2)
            e = mean_indexed_error(picture, IndexImage(r, w, h), context.palette, PixelShape{pw, ph});
        if (!best || e < out.error) {
            best = s;
            best_rendering = std::move(r);
            out.error = e;
        }
    }

    IndexImage pixels;
    if (!best) {
        pixels = IndexImage(
            render_candidate(context.allowed, w, h, picture, context.lab, eff.dither, edges, pw, ph, nullptr, framed.lab),
            w, h);
    } else {
        out.background = best->background;
        pixels = IndexImage(std::move(best_rendering), w, h);
        if (refine) {
            // Fast's picture, when best starts from it.
            std::optional<IndexImage> start;
            if (!best->fast) start = pixels;
            out.error = refine_candidate(picture, pixels, *best, eff.dither, context.palette, context.lab, pw, ph, edges);
            // The refinement draws the cells it keeps as the dither does and makes some lent cells flat
            // again: those are lent anew, and every lent cell is drawn by lightness again.
            lend_texture(context, info, framed.lab, *best);
            if (!best->textured.empty()) {
                draw_textured_cells(picture, context.lab, *best, edges, pixels.data);
                out.error = mean_indexed_error(picture, pixels, context.palette, PixelShape{pw, ph});
            } else {
                start.reset();
            }
            // Refining only ever lowers the standard measure from where it starts; started from another
            // background than fast's, or with its lent cells drawn by lightness again, it must still look
            // no worse than the fast picture.
            std::optional<decltype(out.background)> fast_background;
            if (best->fast) {
                CellSolution fast = *best;
                fast.masks = best->fast->masks;
                fast.background = best->fast->background;
                fast.candidates.clear();
                fast.textured.clear();
                lend_texture(context, info, framed.lab, fast);
                start = IndexImage(
                    render_candidate(context.allowed, w, h, picture, context.lab, eff.dither, edges, pw, ph, &fast, framed.lab),
                    w, h);
                fast_background = fast.background;
            }
            if (start) {
                SeenCheck seen(picture, *start, context.palette, SeenCheck::Hues::unchecked);
                const double fast_seen = seen.mean_error();
                seen.set_rendering(pixels);
                if (fast_seen <= seen.mean_error()) {
                    pixels = std::move(*start);
                    if (fast_background) out.background = *fast_background;
                    out.error = mean_indexed_error(picture, pixels, context.palette, PixelShape{pw, ph});
                }
            }
        }
    }

    if (fit) fit->dithered(context, pixels, picture, edges, out.note);
    out.pixels = std::move(pixels);
    out.edges = input.edges;
    return out;
}

}  // namespace

GenericResult convert_generic(const ConvertContext& context, const FormatInfo& info, const GenericFit* fit) {
    GenericResult out = context.settings.frame.filter == ResampleFilter::majority
                            ? convert_majority(context, info, fit)
                            : convert_dithered(context, info, fit);
    show_line_backgrounds(context, info, out);
    return out;
}

Result<Solved> solve_generic_fitted(const ConvertContext& context, const GenericFit* fit) {
    GenericResult g = convert_generic(context, describe_format(context.settings.format), fit);
    return Solved{plain_picture(context, std::move(g.pixels), g.background), std::move(g.target), std::move(g.edges),
                  std::move(g.note)};
}

Result<Solved> solve_generic(const ConvertContext& context) { return solve_generic_fitted(context, nullptr); }

}  // namespace kelvorin::core
