// The conversion of the framed source into a character picture: hires, multicolour or ECM characters
// as the format's catalogue row says. The shared colours and each cell's colours come from the
// target's pair costs, the pixels are dithered under them, read into character cells and, with
// `reduce` on, fitted into the allowed number of glyphs; the result is a CharsPicture.
#pragma once

#include "core/chars/picture.hpp"
#include "core/convert/conversion.hpp"

#include <optional>

namespace kelvorin::core {

// The character mode a format draws in; none for a format of another family.
std::optional<CharMode> char_mode_of(Format format);

// The charset's room under the effective settings: its capacity, the glyphs kept free, the limit.
CharLimits char_limits(const Settings& settings);

// The picture's cells read from the dithered pixels (repaired where the mode can't show them, with
// the one warning that says so), fitted into the glyph budget when `reduce` is on, and drawn back:
// fills the pixels, the outlined cells and the warnings of a picture whose set-up, limits and
// palette are set.
void draw_chars_picture(CharsPicture& picture, const IndexImage& dithered, const LabPalette& palette, bool reduce);

// The format table's solver of the character formats: the picture object is a CharsPicture.
Result<Solved> convert_chars(const ConvertContext& context);

}  // namespace kelvorin::core
