/*
 * Runs one conversion from settings to finished result. The picture to convert is either the
 * prepared source's or, with a null source, a canvas filled with the matte colour, and the crop,
 * sizes and alpha follow that same choice. These go into one context for the solver slot of the
 * format's row. An error from the solver ends the run; otherwise its parts are moved into the
 * result.
 */
#include "core/convert/driver.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/convert/target.hpp"
#include "core/source/source.hpp"

#include <utility>

namespace kelvorin::core {

Result<Conversion> drive_conversion(const Settings& eff, const PreparedSource* source, const FormatCode& code) {
    // The solver comes from the row but the pixel shape from the settings' format, so the two must
    // name the same format.
    ensure(code.format == eff.format, "drive_conversion: the code of another format");
    const FormatInfo& info = describe_format(eff.format);
    const std::size_t pw = info.px.w, ph = info.px.h;
    const PaletteColors& palette = conversion_palette(eff);
    const Rgb matte = matte_rgb(parse_hex_color(eff.frame.matte));

    std::optional<RgbImage> canvas;
    // Sized in picture pixels times the pixel shape: 160 by 200 with 2 by 1 pixels gives a 320 by
    // 200 canvas.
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
                                 source == nullptr,
                                 source ? source->memo.get() : nullptr,
                                 &code};

    if (!code.solve) return std::unexpected(not_built(Work::convert, eff.format));
    Result<Solved> solved = code.solve(context);
    if (!solved) return std::unexpected(std::move(solved.error()));
    ensure(solved->picture != nullptr, "a solver gave no picture object");

    Conversion c;
    c.settings = eff;
    c.picture = std::move(solved->picture);
    // Read through `c.picture`, because the move above has emptied the solver's pointer.
    c.pixels = c.picture->base();
    c.target = std::move(solved->target);
    c.edges = std::move(solved->edges);
    c.note = std::move(solved->note);
    c.palette = palette;
    c.background = c.picture->background();
    if (source) {
        c.frame = crop_rect_to_source(*source, frame);
        c.source_size = {source->rotated_w, source->rotated_h};
    } else {
        // Without a source the crop is already in canvas pixels, so nothing is mapped back.
        c.frame = frame;
        c.source_size = {canvas->w, canvas->h};
    }
    return c;
}

}  // namespace kelvorin::core
