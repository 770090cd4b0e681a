// The AFLI, FLI Designer and Blackmail FLI files: recognising an opened file as one of them, reading
// it and the FLI memory image into FLI data, writing FLI data as a file of a kind, and the picture
// FLI data shows.
//
// A file is its load address (low byte first) and the memory image from that address on: AFLI the
// hires image whole ($4000), Blackmail the multicolour image whole ($3B00), FLI Designer the
// multicolour image from its colour RAM on ($3C00, so without line backgrounds), padded with 191
// zero bytes. The readers take bytes from outside: any length, any content.
#pragma once

#include "core/error.hpp"
#include "core/fli/data.hpp"
#include "core/fli/file_kind.hpp"
#include "core/image.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kelvorin::core {

// The kind of an opened file, or null. `ext` is the file name's extension in lower case without
// the dot. Each kind is recognised by its load address and its exact size under any name; under
// its own extension also from the load address and every byte up to the bitmap's end, up to 256
// bytes longer than its size.
const FliFileKind* detect_fli_file(std::span<const std::uint8_t> bytes, std::string_view ext);

// The data of a file of `kind`: its bytes after the load address laid into a zero memory image
// (bytes past the image ignored, a shorter file leaving zeros), then decoded.
Result<FliData> read_fli_file(const FliFileKind& kind, std::span<const std::uint8_t> bytes);

// The data of a memory image: fails with "plain FLI data is N bytes, not M" when it is shorter than
// 17,472 (multicolour) or 16,383 (hires) bytes; bytes past that are ignored. Multicolour data takes
// the most common line background (the lowest on equal counts) as its background, and the 200
// line backgrounds as its list only when they differ from it.
Result<FliData> decode_fli_memory(std::span<const std::uint8_t> image, bool mc);

// The file of `data` as `kind`, exactly the kind's size. A kind of the other colour mode than the
// data is a programming error.
std::vector<std::uint8_t> write_fli_file(const FliFileKind& kind, const FliData& data);

// The kinds' labels in table order, as the open dialog lists them.
std::vector<std::string_view> list_fli_file_kinds();

// The picture the data shows right of the FLI-bug band: 296 x 200 or 148 x 200 colours.
IndexImage picture_from_fli_data(const FliData& data);

}  // namespace kelvorin::core
