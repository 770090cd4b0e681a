// The screen image: a picture as a screen shows it, each pixel the shape it has on a C64 screen,
// enlarged by a whole scale and squeezed to a PAL or NTSC television's pixel aspect, no border.
#pragma once

#include "core/color/palette.hpp"
#include "core/image.hpp"
#include "core/settings/enums.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvorin::core {

// The width of a shown pixel relative to its height: 1.0 square, 0.9365 PAL, 0.75 NTSC.
double pixel_aspect_factor(PixelAspect aspect);

struct ScreenImage {
    std::vector<std::uint8_t> rgb;  // three bytes a pixel, rows from the top
    std::size_t w = 0;
    std::size_t h = 0;
};

// The picture (colour indices, low four bits used) in the palette's colours, each pixel pw x ph
// screen pixels times `scale` (0 counts as 1), then the width times the aspect's factor. Output
// columns mix the picture columns they overlap by their share, on the palette's 8-bit values.
ScreenImage screen_image(const IndexImage& shown, const PaletteColors& palette, std::size_t pw, std::size_t ph,
                         std::uint64_t scale, PixelAspect aspect);

}  // namespace kelvorin::core
