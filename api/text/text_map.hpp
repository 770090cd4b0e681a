// Finishing a drawn canvas into the text command's map, the same for every font: bold, then the
// trim to the ink, then the size limit.
#pragma once

#include "api/text/text_request.hpp"
#include "core/error.hpp"

#include <cstdint>
#include <string>

namespace kelvorin::api::text {

struct TextMap {
    std::vector<std::uint8_t> coverage;
    std::uint32_t w = 1;
    std::uint32_t h = 1;
    std::size_t left = 0;  // where the map lay in the canvas (bold counted)
    std::size_t top = 0;
};

// "That text is {w} × {h} pixels: too big (a smaller size or shorter text)."
core::EngineError map_too_big(std::uint64_t w, std::uint64_t h);

// Bold inks every pixel's right neighbour too (the canvas one column wider); the trim keeps the
// smallest rectangle holding every non-zero byte, or the 1 × 1 map [0] when there is none.
core::Result<TextMap> finish_text_map(TextCanvas canvas, bool bold);

}  // namespace kelvorin::api::text
