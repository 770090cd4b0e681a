// The picture codecs behind SourcePicture, one small function per library, so no codec header is
// seen outside their own .cpp files. Each decoder gives the pixels as stored, 8-bit RGBA, with the
// orientation the file asks for still to be applied (1 = as stored, the EXIF values 1-8).
#pragma once

#include "core/error.hpp"
#include "core/source/source.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core::codec {

struct Decoded {
    std::vector<std::uint8_t> rgba;
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    unsigned orientation = 1;
};

// Fails with the limit's message unless a w x h RGBA picture has pixels and fits MAX_DECODED_BYTES.
Result<void> check_size(std::uint64_t w, std::uint64_t h);
// Sizes `rgba` for w x h pixels; false when memory runs out. Never throws, so decoders that leave
// by longjmp can call it.
bool allocate_rgba(std::vector<std::uint8_t>& rgba, std::uint32_t w, std::uint32_t h) noexcept;
// Sizes `bytes` to `size` zero bytes, a new buffer on large pages where the system has them; false
// when memory runs out.
bool allocate_bytes(std::vector<std::uint8_t>& bytes, std::size_t size) noexcept;

// The orientation tag (0x0112) of an EXIF block (a TIFF header, with or without "Exif\0\0" before
// it); 1 when there is none or it cannot be read.
unsigned exif_orientation(std::span<const std::uint8_t> exif) noexcept;

Result<Decoded> decode_png(std::span<const std::uint8_t> bytes);
// As decode_png with every row read by libpng itself: the road the direct one is checked against.
Result<Decoded> decode_png_by_libpng(std::span<const std::uint8_t> bytes);
Result<Decoded> decode_jpeg(std::span<const std::uint8_t> bytes);
Result<Decoded> decode_gif(std::span<const std::uint8_t> bytes);
Result<Decoded> decode_webp(std::span<const std::uint8_t> bytes);
Result<Decoded> decode_tiff(std::span<const std::uint8_t> bytes);
Result<Decoded> decode_bmp(std::span<const std::uint8_t> bytes);
Result<Decoded> decode_tga(std::span<const std::uint8_t> bytes);

// 8-bit RGBA rows in; with `alpha` false the alpha bytes are dropped and the PNG is RGB.
Result<std::vector<std::uint8_t>> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t w, std::uint32_t h,
                                             bool alpha);
// 8-bit RGB rows in, an RGB PNG out.
Result<std::vector<std::uint8_t>> encode_png_rgb(std::span<const std::uint8_t> rgb, std::uint32_t w, std::uint32_t h);
// w x h palette indices in, one byte each, and a PNG of the palette's colours (1 to 256) out, each
// index a block of shape.w x shape.h pixels: 4 bits a pixel for up to 16 colours, else 8, the rows
// unfiltered. An index past the palette fails as an Image error.
Result<std::vector<std::uint8_t>> encode_png_indexed(std::span<const std::uint8_t> indices, std::uint32_t w,
                                                     std::uint32_t h, PixelShape shape,
                                                     std::span<const std::array<std::uint8_t, 3>> palette);
// 8-bit RGB rows in, one GIF frame out, its colour table the picture's own colours (at most 256).
Result<std::vector<std::uint8_t>> encode_gif(std::span<const std::uint8_t> rgb, std::uint32_t w, std::uint32_t h);

}  // namespace kelvorin::core::codec
