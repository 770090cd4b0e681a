// The C64 program of a converted picture: which viewer a format gets, the data each viewer builder
// takes, and the border colour.
//
// Hires and Koala get the plain bitmap viewer, or the per-line colour viewer when the settings give
// lines their own colours; the 16-colour formats, mixed and Hires 240 the raced viewers, the full
// screens the packed full-screen viewer; every other format the program of its picture object. All
// data comes from the painted picture (the conversion's pixels with the hand edits), never from the
// conversion's own pixels.
#pragma once

#include "core/convert/conversion.hpp"
#include "core/error.hpp"
#include "core/image.hpp"
#include "core/pack16/layout.hpp"
#include "core/prg/program.hpp"
#include "core/settings/lines.hpp"

#include <cstdint>
#include <span>

namespace kelvorin::core {

// The raced viewers' delay before a line's first write (the same on PAL and NTSC), by clock and by
// the width of the picture the builder is handed.
inline constexpr std::uint64_t D1_64MHZ_WIDE = 436, D1_64MHZ = 744;
inline constexpr std::uint64_t D1_48MHZ_WIDE = 240, D1_48MHZ = 484;

// The program of any format: the export's "prg" and a run's program.
Result<Program> export_program(const Conversion& conversion, const IndexImage& painted);

// The program of the formats the export builds from their pixels (hires, koala, hires16 to
// hires240). Fails when the painted picture isn't the conversion's size.
Result<Program> build_picture_program(const Conversion& conversion, const IndexImage& painted);

// 9,000 bytes of hires data (bitmap, screen) or more: the plain viewer without line lists, else the
// per-line colour viewer.
Result<Program> build_hires_viewer(std::span<const std::uint8_t> data, const ResolvedLines& lines, std::uint8_t border);

// 10,000 bytes of multicolour data (bitmap, screen, colour RAM) or more, shown over `background`.
Result<Program> build_koala_viewer(std::span<const std::uint8_t> data, std::uint8_t background,
                                   const ResolvedLines& lines, std::uint8_t border);

// A full-screen 16-colour picture, 384 wide and the layout's lines high, packed and shown by the
// full-screen viewer; the packer's failure comes back unchanged.
Result<Program> build_fullraced_viewer(const IndexImage& picture, const FullScreenLayout& frame);

// The hires band of a mixed picture of `h` lines as its viewer takes it: rows [top, end).
struct MixedBandRows {
    std::size_t top = 0, end = 0;
    friend bool operator==(const MixedBandRows&, const MixedBandRows&) = default;
};
MixedBandRows mixed_band_rows(std::size_t h, const Mixed& mixed);

// The program slot of the formats whose picture object is the plain one; a given border stands in
// for the settings' border.
Result<Program> plain_format_program(const Picture& picture, const IndexImage& pixels, OptionalColor border);

}  // namespace kelvorin::core
