// Small FLI + sprites pictures for the painting tools' tests: columns two pixels wide of black and
// white, which every cell shows and sprite 0 shows in $D025 and $D026, so a third colour painted
// into a cell clashes unless a sprite shows it.
#pragma once

#include "core/color/palette.hpp"
#include "core/convert/conversion.hpp"
#include "core/flispr/picture.hpp"

#include <memory>

namespace kelvorin::core::testing {

inline FlisprPicture striped_flispr_picture(FlisprKind kind) {
    FlisprPicture p;
    p.kind = kind;
    p.palette = builtin_palette("colodore");
    p.image = IndexImage(flispr_width(kind), FLISPR_LINES);
    for (std::size_t i = 0; i < p.image.data.size(); ++i) p.image.data[i] = static_cast<std::uint8_t>(i / 2 % 2);
    p.owns.fill(2);
    p.shared = 0 | 1 << 8;
    if (kind == FlisprKind::multicolor) p.bgs.emplace().fill(0);
    return p;
}

inline Conversion conversion_of(const FlisprPicture& picture) {
    Conversion c;
    c.pixels = picture.image;
    c.palette = picture.palette;
    c.picture = std::make_shared<FlisprPicture>(picture);
    return c;
}

}  // namespace kelvorin::core::testing
