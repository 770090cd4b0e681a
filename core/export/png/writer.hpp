// The PNG writer of the picture exports: the pixels encoded as 8-bit RGB, and right after IHDR the
// note's text chunk and the pixels' shape, so a reader walking the chunks meets the note before
// any image data. It works in memory.
#pragma once

#include "core/error.hpp"
#include "core/export/png/note.hpp"
#include "core/image.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kelvorin::core {

// The shape of a PNG's pixels as its pHYs chunk records it: pixels per unit across and down, the
// unit unknown, so only their ratio counts.
struct PngPixelShape {
    std::uint32_t x = 1;
    std::uint32_t y = 1;
    friend bool operator==(const PngPixelShape&, const PngPixelShape&) = default;
};

// One chunk: the data's length (32 bits, big-endian), the four-letter type, the data, and the
// CRC-32 of type and data (big-endian).
std::vector<std::uint8_t> png_chunk(std::string_view type, std::span<const std::uint8_t> data);

// A PNG of w x h RGB pixels (exactly w * h * 3 bytes, rows from the top), with the note and the
// pixel shape when given. A size without pixels fails as an Image error.
Result<std::vector<std::uint8_t>> write_png_with_note(std::size_t w, std::size_t h, std::span<const std::uint8_t> rgb,
                                                      const std::optional<Meta>& note,
                                                      std::optional<PngPixelShape> shape);

// The picture as RGB bytes, three a pixel in row order, each pixel's low four bits looked up in
// the palette.
std::vector<std::uint8_t> palette_rgb_bytes(const IndexImage& image, const PaletteColors& palette);

}  // namespace kelvorin::core
