/*
 * Copies a toolkit's picture row by row into tightly packed RGBA, giving an opaque alpha to
 * pictures without one. The checks come first and keep each row's read inside the span, so a
 * refusal never leaves a partial picture.
 */
#include "app/clipboard_pixels.hpp"

namespace kelvorin::app {

std::expected<api::ClipboardPicture, api::ClipboardError> rgba_picture(const PixelBuffer& b) {
    const auto damaged = [] { return std::unexpected(api::ClipboardError{false, "the picture's pixels are incomplete"}); };
    if (b.width <= 0 || b.height <= 0 || (b.channels != 3 && b.channels != 4)) return damaged();
    const auto width = static_cast<std::size_t>(b.width);
    const auto height = static_cast<std::size_t>(b.height);
    const auto channels = static_cast<std::size_t>(b.channels);
    if (b.rowstride < 0 || static_cast<std::size_t>(b.rowstride) < width * channels) return damaged();
    // The last row need not carry its padding.
    const auto stride = static_cast<std::size_t>(b.rowstride);
    // Needs (height - 1) strides and one bare row, written as a division because stride * height
    // could overflow. Width 3, 3 channels, stride 12, height 2: 21 bytes give 12 / 12 + 1 = 2
    // rows, 20 bytes give 1 and fail.
    if (b.pixels.size() < width * channels || height > (b.pixels.size() - width * channels) / stride + 1)
        return damaged();
    api::ClipboardPicture picture{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
    picture.rgba.resize(width * height * 4);
    for (std::size_t y = 0; y < height; ++y) {
        const auto row = b.pixels.subspan(y * stride, width * channels);
        for (std::size_t x = 0; x < width; ++x) {
            std::uint8_t* out = picture.rgba.data() + (y * width + x) * 4;
            for (std::size_t c = 0; c < 3; ++c) out[c] = row[x * channels + c];
            out[3] = channels == 4 ? row[x * channels + 3] : 255;
        }
    }
    return picture;
}

}  // namespace kelvorin::app
