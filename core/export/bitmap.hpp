// The C64's two bitmap layouts, and the encoders and decoders of the plain bitmap formats.
//
// The screen is 40 x 25 cells, cell index row x 40 + column. The bitmap holds a cell's 8 bytes at
// cell x 8, byte k its pixel row k. Hires (320 x 200, 8 x 8 cells): bit 7 the leftmost pixel, a 1
// bit the screen byte's high nybble, a 0 bit its low one. Multicolour (160 x 200, 4 x 8 cells of
// double-wide pixels): bit pairs from bits 7-6 down, %00 the background ($D021), %01 the screen
// byte's high nybble, %10 its low one, %11 the colour RAM byte's low nybble.
//
// Hires data is 9,000 bytes (bitmap, screen); multicolour data 10,001 (bitmap, screen, colour RAM,
// background). The encoders also give the picture exactly as the C64 will show it: a pixel its cell
// can't hold takes the nearest colour the cell has, nearer meaning the smaller squared distance of
// the palette's 8-bit components. Every pixel is read as its low four bits.
#pragma once

#include "core/color/palette.hpp"
#include "core/image.hpp"
#include "core/settings/fields.hpp"
#include "core/settings/lines.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

struct Conversion;
struct Settings;

inline constexpr std::size_t BITMAP_BYTES = 8000;
inline constexpr std::size_t CELL_BYTES = 1000;  // a screen or the colour RAM, one byte a cell
inline constexpr std::size_t HIRES_DATA_BYTES = BITMAP_BYTES + CELL_BYTES;
inline constexpr std::size_t MULTICOLOR_DATA_BYTES = BITMAP_BYTES + 2 * CELL_BYTES + 1;

// Where the pieces lie in the data.
inline constexpr std::size_t DATA_SCREEN = BITMAP_BYTES;
inline constexpr std::size_t DATA_COLOR_RAM = BITMAP_BYTES + CELL_BYTES;
inline constexpr std::size_t DATA_BACKGROUND = BITMAP_BYTES + 2 * CELL_BYTES;

struct HiresBitmap {
    std::vector<std::uint8_t> data;  // 9,000 bytes
    IndexImage shown;                // 320 x 200
};

struct MulticolorBitmap {
    std::vector<std::uint8_t> data;  // 10,001 bytes, the last the background
    IndexImage shown;                // 160 x 200
    std::uint8_t background = 0;     // the one the encoder used
};

// A 320 x 200 picture (else Panic "a hires bitmap is 320 x 200"). Each cell's most frequent colour
// takes the 0 bits and the next the 1 bits; equal counts rank the lower colour first.
HiresBitmap encode_hires_bitmap(const IndexImage& picture, const PaletteColors& palette);

// A 160 x 200 picture (else Panic "a multicolor bitmap is 160 x 200"). The background is the given
// one or the picture's most frequent colour; a reserved colour fills every colour RAM byte; with
// per-line backgrounds (at least 200) each line's own counts as its background.
MulticolorBitmap encode_multicolor_bitmap(const IndexImage& picture, OptionalColor background, OptionalColor reserve,
                                          const PaletteColors& palette, const std::optional<LineList>& line_backgrounds);

// The multicolour encoder fed from a conversion: its background, the settings' reserved colour, its
// palette, and for koala the per-line backgrounds when the settings set any.
MulticolorBitmap encode_koala_data(const Conversion& conversion, const IndexImage& pixels);
MulticolorBitmap encode_koala_data(const Settings& settings, OptionalColor background, const PaletteColors& palette,
                                   const IndexImage& pixels);

// At least 8,000 bitmap and 1,000 screen (and colour RAM) bytes, else Panic; more are not read.
IndexImage decode_hires_bitmap(std::span<const std::uint8_t> bitmap, std::span<const std::uint8_t> screen);
IndexImage decode_multicolor_bitmap(std::span<const std::uint8_t> bitmap, std::span<const std::uint8_t> screen,
                                    std::span<const std::uint8_t> color_ram, std::uint8_t background);
// Multicolour data of at least 10,001 bytes, its last the background.
IndexImage decode_koala_data(std::span<const std::uint8_t> data);

}  // namespace kelvorin::core
