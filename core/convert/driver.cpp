#include "core/convert/driver.hpp"

#include "core/convert/generic.hpp"
#include "core/convert/solvers.hpp"
#include "core/convert/steps.hpp"
#include "core/convert/target.hpp"
#include "core/hires240/hires240.hpp"
#include "core/mixed/mixed.hpp"
#include "core/source/source.hpp"

#include <utility>

namespace kelvorin::core {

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
    const RgbImage picture = simplify_for_hand(context, build_target_picture(context, w, h), 1, 1);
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
