// The display image: the whole visible screen of a PAL or NTSC C64 as colour indices, border
// included, with the picture where its viewer puts it, the per-line border colours, the band the
// FLI formats leave at their left and the edge column of the SuperCPU format.
#pragma once

#include "core/image.hpp"
#include "core/settings/enums.hpp"
#include "core/settings/fields.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

namespace kelvorin::core {

struct Conversion;

// The visible screen of one chip: its size and the raster line of its top row.
struct DisplayGeometry {
    std::string_view label;
    std::size_t w = 0;
    std::size_t h = 0;
    std::size_t top_line = 0;
};
inline constexpr DisplayGeometry PAL_DISPLAY{"PAL", 384, 272, 16};
inline constexpr DisplayGeometry NTSC_DISPLAY{"NTSC", 384, 247, 28};
// The display column of the left edge of the 320-pixel window a standard picture lies in; the 32
// columns on either side are the side borders.
inline constexpr std::size_t DISPLAY_WINDOW_LEFT = 32;

// Whether a format's display is the PAL screen: the formats made for one chip show on it; the
// others on NTSC when `ntsc` says yes, PAL when it says no, and otherwise on NTSC exactly when the
// framing's pixel aspect is ntsc.
bool display_is_pal(Format format, PixelAspect frame_aspect, std::optional<bool> ntsc);

struct DisplayImage {
    IndexImage image;      // colour indices 0-15, 384 wide
    std::size_t x = 0;     // the picture's top-left pixel
    std::size_t y = 0;
    bool pal = true;
    const DisplayGeometry& geometry() const { return pal ? PAL_DISPLAY : NTSC_DISPLAY; }
};

// The display of the shown picture (`shown`, the picture as its data shows it) of the conversion.
// `pixels` are the current pixels with the hand edits, from which the SuperCPU picture reports its
// edge column. The border is `border` when given, else the format's (14 for the formats without
// one of their own, the settings' border, a multicolour bitmap's background, or 0); for koala
// without a background of its own `data_background`, the background its data is encoded with.
DisplayImage render_display(const Conversion& conversion, const IndexImage& pixels, const IndexImage& shown,
                            OptionalColor border, std::optional<bool> ntsc,
                            OptionalColor data_background = std::nullopt);

}  // namespace kelvorin::core
