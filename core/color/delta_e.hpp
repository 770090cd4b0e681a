// CIEDE2000, the standard colour difference: how far apart two colours look, with lightness,
// chroma and hue each weighed as the eye weighs them where the colours lie.
#pragma once

#include "core/color/palette.hpp"

namespace kelvorin::core {

float ciede2000(const Lab& reference, const Lab& sample);

}  // namespace kelvorin::core
