// The picture an AFLI or multicolour FLI conversion leaves behind: its pixels and the colours of
// its conversion. Every operation encodes the document's current pixels (hand edits included)
// anew, so what is shown, exported and run always matches them.
#pragma once

#include "core/convert/conversion.hpp"
#include "core/fli/encode.hpp"
#include "core/settings/lines.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

class FliPicture final : public Picture {
public:
    IndexImage image;                         // 296 x 200 hires or 148 x 200 multicolour
    std::vector<OptionalColor> line_borders;  // the settings' own border a line, unchanged; empty for none
    ResolvedLines lines;                      // the line colours resolved for the picture's background
    PaletteColors palette{};
    OptionalColor bg;                         // the multicolour background; none for hires
    bool mc = false;

    std::any as_any() const override { return this; }
    const IndexImage& base() const override { return image; }
    OptionalColor background() const override { return bg; }
    // What the C64 shows, the 8 x 1 (hires) or 4 x 1 cells of every line holding a pixel it can't
    // show, and the report.
    PictureView show(const IndexImage& pixels) const override;
    // The FLI memory image: 16,383 bytes hires, 17,472 multicolour.
    Result<std::vector<std::uint8_t>> data(const IndexImage& pixels) const override;
    // The FLI viewer; without a border colour the border is black.
    Result<Program> program(const IndexImage& pixels, OptionalColor border) const override;
};

// The picture's encoding of `pixels`.
FliEncoding encode_fli_picture(const FliPicture& picture, const IndexImage& pixels);

// What the viewer is built from: the encoded data with every line's border set (the picture's own
// where the settings set one, else `border`), and the border colour (0 when none is given).
struct FliViewerInput {
    FliData data;
    std::uint8_t border = 0;
};
FliViewerInput fli_viewer_input(const FliPicture& picture, const IndexImage& pixels, OptionalColor border);

// The render reply's report: {kind, bg, unshown, bytes, frame_use}.
json::Value describe_fli_picture(const FliPicture& picture, std::span<const std::uint8_t> unshown);

}  // namespace kelvorin::core
