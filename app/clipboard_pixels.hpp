// A toolkit's picture buffer (rows with padding, 3 or 4 channels) as the clipboard reader's RGBA.
#pragma once

#include "api/clipboard_source.hpp"

#include <cstddef>
#include <expected>
#include <span>

namespace kelvorin::app {

struct PixelBuffer {
    int width = 0;
    int height = 0;
    int rowstride = 0;
    int channels = 0;  // 3 (RGB) or 4 (RGBA), 8 bits each
    std::span<const std::uint8_t> pixels;
};

// Fails when the sizes don't fit the bytes or the layout isn't 8-bit RGB or RGBA.
std::expected<api::ClipboardPicture, api::ClipboardError> rgba_picture(const PixelBuffer& buffer);

}  // namespace kelvorin::app
