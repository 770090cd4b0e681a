// The four picture exports of every converted picture: the PNG one pixel a picture pixel, the PNG
// as shown on a screen, and the whole C64 display as a PNG or a GIF. The PNGs carry the note that
// opens them again exactly; the GIF carries nothing but its pixels.
#pragma once

#include "core/error.hpp"
#include "core/export/options.hpp"
#include "core/export/png/writer.hpp"
#include "core/image.hpp"
#include "core/settings/fields.hpp"

#include <cstdint>
#include <vector>

namespace kelvorin::core {

struct Conversion;

// What each picture export starts from.
struct PictureExport {
    const Conversion& conversion;  // its settings, palette, background and picture object
    const IndexImage& pixels;      // the current pixels, hand edits included
    const IndexImage& shown;       // those pixels as the exported data shows them
    // For koala, the background its data is encoded with: the notes record it and the display's
    // border follows it when the conversion has no background. None has the writers encode it.
    OptionalColor data_background;
};

// "png": one PNG pixel a picture pixel, the note's view "native".
Result<std::vector<std::uint8_t>> write_native_png(const PictureExport& input);
// "png-screen": the screen image at the options' scale (0 as 1, at most 8) and aspect, view "screen".
Result<std::vector<std::uint8_t>> write_screen_png(const PictureExport& input, const ExportOptions& options);
// "png-display": the display with the options' border and screen, view "display" with `at`, and
// the pixels' shape.
Result<std::vector<std::uint8_t>> write_display_png(const PictureExport& input, const ExportOptions& options);
// "gif-display": the same display as one GIF frame.
Result<std::vector<std::uint8_t>> write_display_gif(const PictureExport& input, const ExportOptions& options);

// The scale "png-screen" draws at.
std::uint64_t screen_png_scale(std::uint64_t scale);
// The pixels' shape a display PNG records: square (1, 1) when the framing's aspect is square,
// else NTSC's (4, 3) or PAL's (10000, 9365).
PngPixelShape display_pixel_shape(PixelAspect frame_aspect, bool pal);

}  // namespace kelvorin::core
