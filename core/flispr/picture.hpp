// The picture a hiresfli or koalafli conversion leaves behind: its pixels and the colours its
// conversion fixed. Whatever else the C64 needs is split anew from the current pixels (hand edits
// included) whenever it is asked for, so what is shown, exported and run always matches them.
#pragma once

#include "core/color/palette.hpp"
#include "core/convert/conversion.hpp"
#include "core/flispr/layers.hpp"
#include "core/image.hpp"
#include "core/settings/fields.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kelvorin::core {

class FlisprPicture final : public Picture {
public:
    IndexImage image;  // 320 x 200 (hires) or 160 x 200 (multicolour) colour indices
    PaletteColors palette{};
    FlisprBandColors owns{};             // the band colours, in band order
    OptionalColor bg;                    // the single background colour, when the picture has one
    std::uint16_t shared = 0;            // $D025 in the low byte, $D026 in the high byte
    FlisprKind kind = FlisprKind::hires;
    std::optional<FlisprLineBackgrounds> bgs;  // multicolour: the background of each line

    std::any as_any() const override { return this; }
    const IndexImage& base() const override { return image; }
    OptionalColor background() const override { return bg; }
    // What the C64 shows, the cells (8 x 2 hires, 4 x 2 multicolour) holding a pixel it can't show,
    // sorted by column, then row pair, and the report.
    PictureView show(const IndexImage& pixels) const override;
    // The data file: 14,342 bytes hires, 15,543 multicolour.
    Result<std::vector<std::uint8_t>> data(const IndexImage& pixels) const override;
    // The viewer; without a border colour the border is black.
    Result<Program> program(const IndexImage& pixels, OptionalColor border) const override;
};

// The layers of `pixels` over all 200 lines, with the picture's own colours.
FlisprLayers split_flispr_picture(const FlisprPicture& picture, const IndexImage& pixels);

// The viewer's processor use, which depends on the picture's variant alone: (0) hiresfli, (1)
// koalafli with one background for every line, (2) koalafli with a background a line. Each is the
// viewer of a blank picture of its variant measured on the timing model, as JSON, or null when that
// viewer fails to build; the first reader, from any thread, measures all three, the others wait.
struct FlisprFrameUse {
    static constexpr std::size_t variants = 3;
    const json::Value& operator[](std::size_t variant) const;
};
inline constexpr FlisprFrameUse FLISPR_FRAME_USE{};

// The variant of FLISPR_FRAME_USE a picture reports.
std::size_t flispr_frame_use_variant(const FlisprPicture& picture);

}  // namespace kelvorin::core
