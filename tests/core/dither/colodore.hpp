// The palette the dither tests measure against.
#pragma once

#include "core/color/palette.hpp"

namespace kelvorin::core {

inline const LabPalette& colodore_lab() {
    static const LabPalette lab = palette_to_lab(BUILTIN_PALETTES[0].rgb);
    return lab;
}

}  // namespace kelvorin::core
