// The source picture as the float pictures framing works on: its colours laid over a matte, and its
// alpha as a picture of its own so it can be turned and resampled exactly like the colours.
#pragma once

#include "core/image.hpp"
#include "core/source.hpp"

namespace kelvorin::core {

// Every pixel laid over `matte` on the 0-255 values, (1 - a) x matte + a x colour with a = alpha / 255,
// not linearised and not rounded.
RgbImage flatten_on(const SourcePicture& source, RgbTriple matte);

// All three values of every pixel its alpha byte (0-255).
RgbImage alpha_image(const SourcePicture& source);

// The matte's three channels as floats on the 0-255 scale.
Rgb matte_rgb(RgbTriple matte);

}  // namespace kelvorin::core
