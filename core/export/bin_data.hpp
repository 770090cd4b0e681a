// Raw .bin data, read back by the tag in its name and by its size alone.
//
// The export writes a format's data under "{stem}{tag}.bin"; the tag names the format and its
// sizes, and where it says nothing the size decides. Where one size fits two formats one is chosen
// and the note says how to name the file to get the other.
#pragma once

#include "core/error.hpp"
#include "core/export/open.hpp"
#include "core/fli/data.hpp"
#include "core/image.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelvorin::core {

// The picture of the data; none when neither the tag nor the size is a kind this reader knows (the
// caller goes on with its other tests); a failure when the tag names a kind the data doesn't fit.
Result<std::optional<OpenedFile>> open_bin_data(std::span<const std::uint8_t> data, std::string_view tag);

// One byte a pixel stored column by column: pixel (x, y) is byte x * h + y, its low nybble. The
// caller guarantees w * h bytes.
IndexImage chunky_from_columns(std::span<const std::uint8_t> data, std::size_t w, std::size_t h);

// The per-line backgrounds of decoded FLI data, set where a line's colour differs from the
// background; none without a background or a list.
std::optional<LineColors> fli_line_colors(const FliData& data);

// Decoded FLI data opened as an AFLI or multicolour FLI picture: the picture it shows right of the
// FLI bug's columns, its background and its line colours.
OpenedFile open_fli_data(const FliData& data, std::string read_as);

}  // namespace kelvorin::core
