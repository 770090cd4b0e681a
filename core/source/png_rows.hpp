// The PNG reader's direct road for 8-bit RGB and RGBA pictures without interlacing: see
// png_rows.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core::codec {

// Reads the pixel rows of the IDAT chunks that start at `idat_at` (the first chunk's length field)
// into `rgba` as w x h 8-bit RGBA, from rows of `channels` (3 or 4) bytes a pixel. False when the
// stream is anything but whole and sound, or memory runs out; `rgba` then holds nothing of value.
bool read_png_rows(std::span<const std::uint8_t> bytes, std::size_t idat_at, std::uint32_t w, std::uint32_t h,
                   unsigned channels, std::vector<std::uint8_t>& rgba) noexcept;

}  // namespace kelvorin::core::codec
