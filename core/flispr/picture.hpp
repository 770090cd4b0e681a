// The picture a hiresfli or koalafli conversion leaves behind: its pixels and the colours its
// conversion fixed. Whatever else the C64 needs is split anew from the current pixels (hand edits
// included) whenever it is asked for.
#pragma once

#include "core/color/palette.hpp"
#include "core/flispr/layers.hpp"
#include "core/image.hpp"
#include "core/settings/fields.hpp"

#include <cstdint>
#include <optional>

namespace kelvorin::core {

struct FlisprPicture {
    IndexImage image;  // 320 x 200 (hires) or 160 x 200 (multicolour) colour indices
    PaletteColors palette{};
    FlisprBandColors owns{};             // the band colours, in band order
    OptionalColor bg;                    // the single background colour, when the picture has one
    std::uint16_t shared = 0;            // $D025 in the low byte, $D026 in the high byte
    FlisprKind kind = FlisprKind::hires;
    std::optional<FlisprLineBackgrounds> bgs;  // multicolour: the background of each line
};

// The layers of `pixels` over all 200 lines, with the picture's own colours.
FlisprLayers split_flispr_picture(const FlisprPicture& picture, const IndexImage& pixels);

}  // namespace kelvorin::core
