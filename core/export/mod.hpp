// Export: how a converted picture leaves the program.
//
// `export_picture` turns one export target of the picture's list (core/export/targets.hpp) into
// the bytes of its file, after checking that the picture and its settings agree and that the
// picture offers the target; `export_file_name` names the file.
//
// Every format has one native form of its picture, its data in the C64 layout its viewer works from,
// without a load address: the plain bitmaps their encoded bitmaps, the 16-colour formats their
// column-packed pixels, and every other format what its picture object makes. `picture_as_shown`
// is the picture as that data shows it, where the data can't hold every pixel.
#pragma once

#include "core/catalogue/format.hpp"
#include "core/convert/conversion.hpp"
#include "core/error.hpp"
#include "core/export/options.hpp"
#include "core/image.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// The file of target `id` of the picture `shown` (as the C64 shows it, hand edits laid over it).
Result<std::vector<std::uint8_t>> export_picture(const Conversion& conversion, const IndexImage& shown,
                                                 std::string_view id, const ExportOptions& options);

// The file name of target `id` from `stem`. Only "bin" reads `data` (formats 2-11 name their sprite
// count); the extension of any other target is the one `shown`'s list gives it, "bin" when it has none.
std::string export_file_name(const Conversion& conversion, const IndexImage& shown, std::string_view id,
                             std::string_view stem, std::span<const std::uint8_t> data = {});

// What a raw-data file's name records of its data, so it opens again by name and size; may be empty.
std::string bin_file_tag(const Conversion& conversion, std::span<const std::uint8_t> data);

}  // namespace kelvorin::core
