// What the C64 really shows of a converted picture with the user's hand edits laid over it, and the
// cells whose pixels it cannot all show: the edits laid as the format shows them (a mixed picture's
// chunky blocks, Hires 240's paired columns), then the picture object's own view.
#pragma once

#include "core/convert/conversion.hpp"
#include "core/layers/edits.hpp"

namespace kelvorin::core {

PictureView resolve_painted_pixels(const Conversion& conversion, const EditLayer* edits);

}  // namespace kelvorin::core
