// Export: how a converted picture leaves the program.
//
// Every format has one native form of its picture, its data in the C64 layout its viewer works from,
// without a load address: the plain bitmaps their encoded bitmaps, the 16-colour formats their
// column-packed pixels, and every other format what its picture object makes. `picture_as_shown`
// is the picture as that data shows it, where the data can't hold every pixel.
#pragma once

#include "core/catalogue/format.hpp"
#include "core/convert/conversion.hpp"
#include "core/error.hpp"
#include "core/image.hpp"

#include <cstdint>
#include <vector>

namespace kelvorin::core {

// The formats whose data and program the export makes itself from their pixels (hires, koala and
// the 16-colour formats, mixed and Hires 240); every other format's come from its picture object.
bool exports_from_pixels(Format format);

// The data of the conversion's format for `pixels` (the picture being exported, hand edits laid
// over it), or the picture object's failure; a format that needs one and has none fails with "this
// picture has no data of its own to export".
Result<std::vector<std::uint8_t>> native_data(const Conversion& conversion, const IndexImage& pixels);

// What the exported data shows of `pixels`: the plain bitmaps re-encoded (a clashing cell's pixels
// as the C64 shows them), every other format the pixels unchanged.
IndexImage picture_as_shown(const Conversion& conversion, const IndexImage& pixels);

// One byte a pixel, its colour in the low nybble, column by column from the left, each from the top:
// byte x * h + y is pixel (x, y).
std::vector<std::uint8_t> chunky_to_columns(const IndexImage& pixels);

// The data slot of the formats whose picture object is the plain one.
Result<std::vector<std::uint8_t>> plain_format_data(const Picture& picture, const IndexImage& pixels);

}  // namespace kelvorin::core
