// The two built-in pixel fonts: "builtin:3x5" (capitals, digits and signs; small letters draw as
// capitals) and "builtin:8x8" (in the manner of the C64's own characters, with small letters).
// A font pixel becomes an s × s block of 255; a character a font lacks draws its question mark.
#pragma once

#include "api/text/text_request.hpp"
#include "core/error.hpp"

#include <array>
#include <span>
#include <string_view>

namespace kelvorin::api::text {

// Five rows of three from the top, separated by single spaces; "#" is ink.
struct Glyph3x5 {
    char32_t c;
    std::string_view pattern;
};
// Eight rows from the top: 6 wide, set one pixel in, or 7 wide at the cell's left edge.
struct Glyph8x8 {
    char32_t c;
    std::array<std::string_view, 8> rows;
};

extern const std::array<Glyph3x5, 76> PIXEL_FONT_3X5;
extern const std::array<Glyph8x8, 96> PIXEL_FONT_8X8;

// The text in the request's pixel font (its px ignored). Only the rectangle the ink covers is
// drawn: a text whose trimmed map (bold counted) would pass 600,000 pixels is refused before any
// drawing, so no text asks for the canvas of the whole layout (1.7 GB at worst).
core::Result<TextCanvas> draw_pixel_font_text(const TextRequest& request);

}  // namespace kelvorin::api::text
