// The text rasteriser: a text in one font of the font list drawn into a coverage map, one byte a
// pixel, trimmed to the ink, with the glyphs' outlines on request. Pixel fonts are drawn by
// pixel_fonts; outline fonts are laid out here character by character (advances and the `kern`
// table's pairs, no shaping), all layout arithmetic in 32-bit floats, and their coverage
// combined by maximum.
#pragma once

#include "api/text/text_request.hpp"
#include "core/error.hpp"

namespace kelvorin::api::text {

core::Result<TextCoverage> render_text_coverage(const TextRequest& request, bool shape);

}  // namespace kelvorin::api::text
