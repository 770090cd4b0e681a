/*
 * Turns a drawn canvas into the smallest map that holds its ink, thickening the strokes first when
 * bold is asked. The limit is tested after the trim, so blank margins never count against it.
 */
#include "api/text/text_map.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kelvorin::api::text {

core::EngineError map_too_big(std::uint64_t w, std::uint64_t h) {
    return core::EngineError::msg(
        fmt::format("That text is {} \u00D7 {} pixels: too big (a smaller size or shorter text).", w, h));
}

core::Result<TextMap> finish_text_map(TextCanvas canvas, bool bold) {
    ensure(canvas.bytes.size() == canvas.w * canvas.h, "finish_text_map: canvas of the wrong size");
    if (bold) {
        const std::size_t w = canvas.w + 1;
        std::vector<std::uint8_t> wider(w * canvas.h, 0);
        for (std::size_t y = 0; y < canvas.h; ++y) {
            const std::uint8_t* row = canvas.bytes.data() + y * canvas.w;
            std::uint8_t* out = wider.data() + y * w;
            for (std::size_t x = 0; x < w; ++x) {
                const std::uint8_t here = x < canvas.w ? row[x] : 0;
                const std::uint8_t left = x > 0 ? row[x - 1] : 0;
                // Reading from the untouched row keeps the smear to one pixel: 0 9 0 becomes 0 9 9
                // 0.
                out[x] = std::max(here, left);
            }
        }
        canvas.bytes = std::move(wider);
        canvas.w = w;
    }
    // Starts inverted, so the first inked pixel sets all four edges, and a canvas with pixels but
    // no ink leaves left past right.
    std::size_t left = canvas.w, right = 0, top = canvas.h, bottom = 0;
    for (std::size_t y = 0; y < canvas.h; ++y) {
        const std::uint8_t* row = canvas.bytes.data() + y * canvas.w;
        for (std::size_t x = 0; x < canvas.w; ++x) {
            if (row[x] == 0) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    if (left > right || top > bottom) return TextMap{{0}, 1, 1, 0, 0};
    // Both edges are inclusive: columns 2 to 5 make a width of 4.
    const std::uint64_t w = right - left + 1, h = bottom - top + 1;
    if (w * h > MAX_TEXT_MAP_PIXELS) return std::unexpected(map_too_big(w, h));
    TextMap map{std::vector<std::uint8_t>(w * h), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), left, top};
    for (std::size_t y = 0; y < h; ++y)
        std::copy_n(canvas.bytes.data() + (top + y) * canvas.w + left, w, map.coverage.data() + y * w);
    return map;
}

}  // namespace kelvorin::api::text
