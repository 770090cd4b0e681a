/*
 * Turns one converted picture into the bytes of a PNG or a GIF. Pixel indices become RGB through
 * the conversion's palette, and each PNG also gets a note naming its view. Both display writers
 * draw through the same renderer with the same options, so they start from the same image. The
 * koala background is worked out in one place for the note and the display alike, so the two
 * agree.
 */
#include "core/export/pictures.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/convert/conversion.hpp"
#include "core/export/bitmap.hpp"
#include "core/export/display/display.hpp"
#include "core/export/display/screen.hpp"
#include "core/export/png/note.hpp"
#include "core/source/codecs.hpp"

#include <algorithm>

namespace kelvorin::core {
namespace {

constexpr std::uint64_t MAX_SCREEN_SCALE = 8;

// For koala, the background its data is encoded with: the caller's when it encoded the data
// already, else encoded here.
OptionalColor data_background(const PictureExport& input) {
    // Any other format gives none, even if the caller filled in `data_background`; `note_of` then
    // keeps the `bg` that `Meta::from_document` chose.
    if (!is_plain_multicolor_bitmap(input.conversion.settings.format)) return std::nullopt;
    if (input.data_background) return input.data_background;
    // This runs on each call, and `write_display_png` needs the background twice, for the note and
    // for the border. A caller that has already encoded the data saves that work by passing the
    // background in.
    return encode_koala_data(input.conversion, input.pixels).background;
}

Meta note_of(const PictureExport& input, std::string_view view) {
    Meta note = Meta::from_document(input.conversion, view);
    if (const OptionalColor background = data_background(input)) note.bg = background;
    return note;
}

DisplayImage display_of(const PictureExport& input, const ExportOptions& options) {
    return render_display(input.conversion, input.pixels, input.shown, options.border, options.ntsc,
                          data_background(input));
}

}  // namespace

// So 0 gives 1, 5 stays 5 and 20 gives 8.
std::uint64_t screen_png_scale(std::uint64_t scale) { return std::clamp<std::uint64_t>(scale, 1, MAX_SCREEN_SCALE); }

PngPixelShape display_pixel_shape(PixelAspect frame_aspect, bool pal) {
    if (frame_aspect == PixelAspect::square) return {1, 1};
    return pal ? PngPixelShape{10000, 9365} : PngPixelShape{4, 3};
}

Result<std::vector<std::uint8_t>> write_native_png(const PictureExport& input) {
    const auto rgb = palette_rgb_bytes(input.shown, input.conversion.palette);
    return write_png_with_note(input.shown.w, input.shown.h, rgb, note_of(input, VIEW_NATIVE), std::nullopt);
}

Result<std::vector<std::uint8_t>> write_screen_png(const PictureExport& input, const ExportOptions& options) {
    const PixelShape px = describe_format(input.conversion.settings.format).px;
    // The aspect goes into the drawing itself, so the writer below gets no separate pixel shape.
    const ScreenImage screen = screen_image(input.shown, input.conversion.palette, px.w, px.h,
                                            screen_png_scale(options.scale), options.aspect);
    return write_png_with_note(screen.w, screen.h, screen.rgb, note_of(input, VIEW_SCREEN), std::nullopt);
}

Result<std::vector<std::uint8_t>> write_display_png(const PictureExport& input, const ExportOptions& options) {
    const DisplayImage display = display_of(input, options);
    Meta note = note_of(input, VIEW_DISPLAY);
    // `Meta::from_document` leaves `at` empty, because the picture's place is known only once the
    // display is rendered.
    note.at = std::array<std::uint64_t, 2>{display.x, display.y};
    const auto rgb = palette_rgb_bytes(display.image, input.conversion.palette);
    // The screen is taken from the rendered display, not from `options.ntsc`, which may be none.
    return write_png_with_note(display.image.w, display.image.h, rgb, note,
                               display_pixel_shape(input.conversion.settings.frame.aspect, display.pal));
}

Result<std::vector<std::uint8_t>> write_display_gif(const PictureExport& input, const ExportOptions& options) {
    const DisplayImage display = display_of(input, options);
    const auto rgb = palette_rgb_bytes(display.image, input.conversion.palette);
    return codec::encode_gif(rgb, static_cast<std::uint32_t>(display.image.w),
                             static_cast<std::uint32_t>(display.image.h));
}

}  // namespace kelvorin::core
