/*
 * Encodes RGB pixels as a PNG in memory, then splices the optional chunks in at a fixed offset
 * behind IHDR. The chunks are gathered in one buffer first, so the image data is moved only once,
 * and with neither chunk the encoder's bytes stay as they are. Indexed pictures are turned into
 * the three-byte pixels the encoder takes by a separate lookup.
 */
#include "core/export/png/writer.hpp"

#include "core/source/codecs.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace kelvorin::core {
namespace {

// Where the first chunk after IHDR starts: the signature (8 bytes) and IHDR (13 bytes of data
// and 12 of length, type and CRC).
constexpr std::size_t AFTER_IHDR = 33;

void put_big_endian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // `shift` must be signed: it runs 24, 16, 8, 0 and ends the loop at -8. The value 258 is
    // written as 0, 0, 1, 2.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

std::vector<std::uint8_t> png_chunk(std::string_view type, std::span<const std::uint8_t> data) {
    ensure(type.size() == 4, "png_chunk: a chunk type is four letters");
    // The limit also keeps the casts to 32 bits below from losing anything.
    ensure(data.size() <= 0x7fffffffu, "png_chunk: a chunk holds at most 2^31 - 1 bytes");
    std::vector<std::uint8_t> out;
    out.reserve(12 + data.size());
    put_big_endian32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    // The offset of 4 skips the length field, which a PNG chunk's CRC doesn't cover.
    crc = crc32(crc, out.data() + 4, static_cast<uInt>(4 + data.size()));
    put_big_endian32(out, static_cast<std::uint32_t>(crc));
    return out;
}

Result<std::vector<std::uint8_t>> write_png_with_note(std::size_t w, std::size_t h, std::span<const std::uint8_t> rgb,
                                                      const std::optional<Meta>& note,
                                                      std::optional<PngPixelShape> shape) {
    if (auto size = codec::check_size(w, h); !size) return std::unexpected(size.error());
    auto png = codec::encode_png_rgb(rgb, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    if (!png) return png;
    // Bytes 8 to 11 hold the first chunk's length and 12 to 15 its type. The insertion at
    // AFTER_IHDR relies on that chunk being IHDR, or it would cut another one in two.
    ensure(png->size() > AFTER_IHDR && std::memcmp(png->data() + 12, "IHDR", 4) == 0,
           "write_png_with_note: the encoder's PNG doesn't start with IHDR");

    std::vector<std::uint8_t> extra;
    if (note) {
        const std::string text = note->to_json();
        std::vector<std::uint8_t> data(NOTE_KEYWORD.begin(), NOTE_KEYWORD.end());
        // A tEXt chunk separates keyword and text by one zero byte.
        data.push_back(0);
        data.insert(data.end(), text.begin(), text.end());
        const auto chunk = png_chunk("tEXt", data);
        extra.insert(extra.end(), chunk.begin(), chunk.end());
    }
    if (shape) {
        std::vector<std::uint8_t> data;
        put_big_endian32(data, shape->x);
        put_big_endian32(data, shape->y);
        data.push_back(0);  // unit unknown: the pair is an aspect ratio
        const auto chunk = png_chunk("pHYs", data);
        extra.insert(extra.end(), chunk.begin(), chunk.end());
    }
    png->insert(png->begin() + AFTER_IHDR, extra.begin(), extra.end());
    return png;
}

std::vector<std::uint8_t> palette_rgb_bytes(const IndexImage& image, const PaletteColors& palette) {
    std::vector<std::uint8_t> out(image.data.size() * 3);
    for (std::size_t i = 0; i < image.data.size(); ++i)
        std::copy_n(palette[image.data[i] & 15].begin(), 3, out.begin() + static_cast<std::ptrdiff_t>(i * 3));
    return out;
}

}  // namespace kelvorin::core
