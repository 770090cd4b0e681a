#include "core/convert/driver.hpp"

#include "core/hires16/fit.hpp"
#include "core/hires16/packer.hpp"
#include "core/convert/solvers.hpp"
#include "core/convert/target.hpp"
#include "core/dither/dispatch.hpp"
#include "core/dither/edges.hpp"
#include "core/dither/simplify.hpp"
#include "core/hires240/hires240.hpp"
#include "core/mixed/mixed.hpp"
#include "core/color/metric.hpp"
#include "core/optimize/refine.hpp"
#include "core/optimize/refine_diffused.hpp"
#include "core/parallel.hpp"
#include "core/settings/lines.hpp"
#include "core/source/source.hpp"
#include "core/color/to_lab.hpp"

#include <algorithm>
#include <utility>

namespace kelvorin::core {
namespace {

std::optional<FullScreenLayout> full_screen_layout(Format format) {
    if (format == Format::hires16full) return HIRES16FULL_LAYOUT;
    if (format == Format::hires16pal) return HIRES16PAL_LAYOUT;
    return std::nullopt;
}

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

GenericResult convert_majority(const ConvertContext& context, const FormatInfo& info) {
    const Settings& eff = context.settings;
    const std::size_t w = eff.w, h = eff.h, pw = info.px.w, ph = info.px.h;
    GenericResult out;
    MajorityVote vote = build_majority_picture(context, w, h);
    out.target = RgbImage(indices_to_rgb(vote.colors.data, context.palette), w, h);
    std::vector<std::uint8_t> pixels;
    if (info.cells.kind != CellRule::Kind::none) {
        const std::vector<Lab> lab = to_lab(out.target);
        MajorityMasks masks =
            majority_cell_masks(lab, w, h, context.lab, info.cells, eff, context.allowed, pw, ph);
        out.background = masks.background;
        pixels = quantize_nearest(out.target, context.lab, std::span<const ColorMask>(masks.masks));
    } else {
        pixels = std::move(vote.colors.data);
    }
    if (const auto layout = full_screen_layout(eff.format))
        pixels = simplify_to_pack(std::move(pixels), w, h, *layout, out.target, context.lab, out.note);
    out.pixels = IndexImage(std::move(pixels), w, h);
    return out;
}

GenericResult convert_dithered(const ConvertContext& context, const FormatInfo& info) {
    const Settings& eff = context.settings;
    const std::size_t w = eff.w, h = eff.h, pw = info.px.w, ph = info.px.h;
    GenericResult out;
    out.target = build_target_picture(context, w, h);
    const RgbImage picture = simplify_for_hand(context, out.target, pw, ph);
    out.edges = build_edge_mask(picture, eff.edges.protect, eff.edges.grow);
    const OptionalEdges edges =
        out.edges ? OptionalEdges(std::span<const std::uint8_t>(*out.edges)) : OptionalEdges(std::nullopt);

    const DitherMethod method = eff.dither.method;
    const bool refine = !is_hand(method) && eff.quality == Quality::best;
    const std::size_t keep = refine ? 32 : 1;
    std::vector<DitherMethod> kinds;
    if (info.cells.kind != CellRule::Kind::none) {
        kinds.push_back(method);
        if (is_ordered(method)) kinds.push_back(DitherMethod::none);
    }

    std::optional<CellSolution> best;
    std::vector<std::uint8_t> best_rendering;
    if (!kinds.empty()) {
        const std::vector<Lab> lab = to_lab(picture);
        const CellOptions options = CellOptions::of(eff);
        for (const DitherMethod kind : kinds) {
            std::optional<CellSolution> s =
                solve_cells(lab, w, h, context.lab, info.cells, options, context.allowed, kind, pw, ph, keep);
            if (!s) continue;
            std::vector<std::uint8_t> r =
                render_candidate(context.allowed, w, h, picture, context.lab, eff.dither, edges, pw, ph, &*s);
            float e = 0;
            if (kinds.size() == 2)
                e = mean_indexed_error(picture, IndexImage(r, w, h), context.palette, PixelShape{pw, ph});
            if (!best || e < out.error) {
                best = std::move(s);
                best_rendering = std::move(r);
                out.error = e;
            }
        }
    }

    IndexImage pixels;
    if (!best) {
        pixels = IndexImage(
            render_candidate(context.allowed, w, h, picture, context.lab, eff.dither, edges, pw, ph, nullptr), w, h);
    } else {
        out.background = best->background;
        pixels = IndexImage(std::move(best_rendering), w, h);
        if (refine) {
            const DitherContext dctx(eff.dither, context.lab, pw, ph);
            if (std::holds_alternative<DitherContext::Diffusion>(dctx.variant()))
                out.error = refine_cells_diffused(picture, pixels, *best, eff.dither, context.palette, context.lab,
                                                  pw, ph, edges, 3);
            else
                out.error = refine_cells(picture, pixels, *best, dctx, context.palette, context.lab, pw, ph, edges, 3);
        }
    }

    if (const auto layout = full_screen_layout(eff.format)) {
        std::optional<std::vector<ColorMask>> masks;
        if (context.allowed != 0xFFFF) masks = uniform_pixel_masks(context.allowed, w, h);
        const OptionalMasks mask_view =
            masks ? OptionalMasks(std::span<const ColorMask>(*masks)) : OptionalMasks(std::nullopt);
        pixels.data = fit_packed_data(std::move(pixels.data), w, h, *layout, picture, context.lab, eff.dither,
                                      mask_view, edges, out.note);
    }
    out.pixels = std::move(pixels);
    return out;
}

}  // namespace

RgbImage simplify_for_hand(const ConvertContext& context, const RgbImage& target, std::size_t pixel_width,
                           std::size_t pixel_height) {
    const Settings& eff = context.settings;
    if (!is_hand(eff.dither.method) || eff.frame.filter == ResampleFilter::majority) return target;
    return simplify_picture(target, pixel_width, pixel_height, eff.dither.simplify_sigma(), 2);
}

std::vector<ColorMask> uniform_pixel_masks(ColorMask mask, std::size_t w, std::size_t h) {
    return std::vector<ColorMask>(w * h, mask);
}

std::vector<std::uint8_t> render_candidate(ColorMask mask, std::size_t w, std::size_t h, const RgbImage& picture,
                                           const LabPalette& palette, const Dither& dither, OptionalEdges edges,
                                           std::size_t pixel_width, std::size_t pixel_height,
                                           const CellSolution* solution) {
    std::optional<std::vector<ColorMask>> masks;
    if (solution)
        masks = expand_cell_masks_with_lines(solution->masks, w, h, solution->cell_w, solution->cell_h,
                                             solution->lines);
    else if (mask != 0xFFFF)
        masks = uniform_pixel_masks(mask, w, h);
    const OptionalMasks view =
        masks ? OptionalMasks(std::span<const ColorMask>(*masks)) : OptionalMasks(std::nullopt);
    return dither_picture(picture, palette, dither, view, edges, pixel_width, pixel_height);
}

MajorityMasks majority_cell_masks(std::span<const Lab> pixels, std::size_t w, std::size_t h,
                                  const LabPalette& palette, const CellRule& cells, const Settings& eff,
                                  ColorMask mask, std::size_t pixel_width, std::size_t pixel_height) {
    const std::optional<CellSolution> s = solve_cells(pixels, w, h, palette, cells, CellOptions::of(eff), mask,
                                                      DitherMethod::none, pixel_width, pixel_height, 1);
    if (!s) return {uniform_pixel_masks(mask, w, h), std::nullopt};
    return {expand_cell_masks_with_lines(s->masks, w, h, s->cell_w, s->cell_h, s->lines), s->background};
}

GenericResult convert_generic(const ConvertContext& context, const FormatInfo& info) {
    GenericResult out = context.settings.frame.filter == ResampleFilter::majority ? convert_majority(context, info)
                                                                                  : convert_dithered(context, info);
    show_line_backgrounds(context, info, out);
    return out;
}

Result<SharedPicture> convert_sprite_overlay(const ConvertContext& context) {
    const Settings& eff = context.settings;
    std::size_t w = 320, h = 200;
    switch (eff.format) {
        case Format::hiresbdr: case Format::koalabdr: w = 320; h = 264; break;
        case Format::hiresfull: case Format::koalafull: w = 384; h = 264; break;
        case Format::hiresbdr_ntsc: case Format::koalabdr_ntsc: w = 320; h = 232; break;
        case Format::hiresfull_ntsc: case Format::koalafull_ntsc: w = 384; h = 232; break;
        default: break;
    }
    RgbImage picture = build_target_picture(context, w, h);
    if (is_hand(eff.dither.method) && eff.frame.filter != ResampleFilter::majority)
        picture = simplify_picture(picture, 1, 1, eff.dither.simplify_sigma(), 2);
    return convert_koalaspr(eff, picture, context.palette, context.allowed);
}

Result<Conversion> convert_picture(const Settings& settings, const PreparedSource* source) {
    const Settings eff = settings.effective();
    const FormatInfo& info = describe_format(eff.format);
    const std::size_t pw = info.px.w, ph = info.px.h;
    const PaletteColors& palette = conversion_palette(eff);
    const Rgb matte = matte_rgb(parse_hex_color(eff.frame.matte));

    std::optional<RgbImage> canvas;
    if (!source) canvas = RgbImage(eff.w * pw, eff.h * ph, matte);
    const RgbImage& pixels_in = source ? *source->picture : *canvas;
    ensure(!source || source->picture != nullptr, "prepared source without a picture");
    const CropRect frame = source ? prepared_crop_rect(*source, eff)
                                  : crop_rect_for_format(canvas->w, canvas->h, eff.w, eff.h, eff.format, eff.frame);
    const ConvertContext context{eff,
                                 pixels_in,
                                 palette,
                                 source ? source->alpha.get() : nullptr,
                                 source ? source->shrunk_w : canvas->w,
                                 source ? source->shrunk_h : canvas->h,
                                 frame,
                                 palette_to_lab(palette),
                                 eff.allowed_mask(),
                                 source == nullptr};

    const auto place = [&](Conversion& c, const CropRect& rect) {
        if (source) {
            c.frame = crop_rect_to_source(*source, rect);
            c.source_size = {source->rotated_w, source->rotated_h};
        } else {
            c.frame = rect;
            c.source_size = {canvas->w, canvas->h};
        }
    };

    if (eff.format == Format::mixed || eff.format == Format::hires240) {
        Result<Conversion> finished = eff.format == Format::mixed
                                          ? convert_mixed(context, pixels_in.w, pixels_in.h)
                                          : convert_hires240_picture(context, pixels_in.w, pixels_in.h);
        if (!finished) return finished;
        place(*finished, finished->frame);
        return finished;
    }

    Conversion c;
    c.settings = eff;
    c.palette = palette;
    const auto generic = [&] {
        GenericResult g = convert_generic(context, info);
        c.pixels = std::move(g.pixels);
        c.target = std::move(g.target);
        c.edges = std::move(g.edges);
        c.note = std::move(g.note);
        c.background = g.background;
    };
    const auto solved = [&](Result<SharedPicture> picture) -> Result<void> {
        if (!picture) return std::unexpected(std::move(picture.error()));
        c.picture = std::move(*picture);
        c.pixels = c.picture->base();
        c.target = build_target_picture(context, eff.w, eff.h);
        c.background = c.picture->background();
        return {};
    };
    Result<void> done;
    switch (eff.format) {
        case Format::hires: case Format::koala: case Format::hires16: case Format::hires16full:
        case Format::hires16pal: case Format::chunky160: case Format::chunky80:
            generic();
            break;
        case Format::hiresfli: case Format::koalafli: done = solved(convert_flispr(context)); break;
        case Format::afli: case Format::fli: done = solved(convert_fli(context)); break;
        case Format::ecm: done = solved(convert_charset_logo(context)); break;
        case Format::hireschars: case Format::mcchars: case Format::ecmchars: done = solved(convert_chars(context)); break;
        case Format::sprites: done = solved(convert_sprite_sheet(context)); break;
        case Format::koalascpu: done = solved(convert_koalascpu(context)); break;
        default: done = solved(convert_sprite_overlay(context)); break;
    }
    if (!done) return std::unexpected(std::move(done.error()));
    place(c, frame);
    return c;
}

}  // namespace kelvorin::core
