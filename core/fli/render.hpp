// What FLI data shows: the colours of its full rows, and the picture right of the FLI-bug band.
//
// The band is the leftmost three character columns (24 pixels, 12 wide pixels), where the C64
// fetches no colours; it is drawn as light grey (15), and in multicolour as the line's background
// where the value is 0, and is never part of a picture.
#pragma once

#include "core/fli/data.hpp"
#include "core/image.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace kelvorin::core {

// The FLI-bug band's width in pixels of the full row: 24 hires, 12 multicolour.
inline constexpr std::size_t fli_bug_width(bool mc) { return mc ? 12 : 24; }
// A full row's pixels: 320 hires, 160 multicolour.
inline constexpr std::size_t fli_row_width(bool mc) { return mc ? 160 : 320; }
// The picture right of the band: 296 or 148.
inline constexpr std::size_t fli_picture_width(bool mc) { return fli_row_width(mc) - fli_bug_width(mc); }

// The colours row `y` shows, into `out` (a full row). Hires values count modulo 2 and multicolour
// values modulo 4, as the bitmap's bytes hold them.
void render_fli_row(const FliData& data, std::size_t y, std::span<std::uint8_t> out);

// Every row, in parallel: 320 x 200 or 160 x 200 colours. Data of the wrong size is a programming
// error.
IndexImage render_fli_rows(const FliData& data);

// The rows without their first 24 (hires) or 12 (multicolour) pixels: 296 x 200 or 148 x 200.
IndexImage cut_fli_bug_columns(bool mc, const IndexImage& rows);

}  // namespace kelvorin::core
