// The indexed PNG of a picture of a few colours, as the C64 shows it: the signature, IHDR, PLTE,
// one IDAT and IEND written here rather than by libpng, since the whole pixel stream is at hand and
// is deflated in one call by libdeflate at its fastest level; for a screen's 32 KB of rows that
// takes a fraction of what zlib's stream takes to start, which libpng would drive.
#include "core/source/codecs.hpp"

#include <fmt/format.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace kelvorin::core::codec {
namespace {

constexpr std::uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

void put_be32(std::uint8_t* at, std::uint64_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// Appends a chunk whose data `write` lays at the pointer it is given, `room` bytes at most; it
// returns how many it laid.
template <class Write>
void put_chunk(std::vector<std::uint8_t>& out, std::string_view type, std::size_t room, const Write& write) {
    const std::size_t start = out.size();
    out.resize(start + 12 + room);
    std::memcpy(out.data() + start + 4, type.data(), 4);
    const std::size_t length = write(out.data() + start + 8);
    put_be32(out.data() + start, length);
    put_be32(out.data() + start + 8 + length, libdeflate_crc32(0, out.data() + start + 4, 4 + length));
    out.resize(start + 12 + length);
}

}  // namespace

Result<std::vector<std::uint8_t>> encode_png_indexed(std::span<const std::uint8_t> indices, std::uint32_t w,
                                                     std::uint32_t h, PixelShape shape,
                                                     std::span<const std::array<std::uint8_t, 3>> palette) {
    ensure(!palette.empty() && palette.size() <= 256, "encode_png_indexed: a palette holds 1 to 256 colours");
    ensure(indices.size() == std::size_t{w} * h, "encode_png_indexed: index count differs from the size");
    const std::uint64_t out_w = std::uint64_t{w} * shape.w, out_h = std::uint64_t{h} * shape.h;
    if (auto size = check_size(out_w, out_h); !size) return std::unexpected(size.error());
    const unsigned depth = palette.size() <= 16 ? 4 : 8;
    // A row is its filter byte (0: none, as flat colours deflate best) and its packed pixels.
    const std::size_t row_bytes = 1 + (out_w * depth + 7) / 8;
    try {
        std::vector<std::uint8_t> rows(row_bytes * out_h);
        std::uint8_t largest = 0;
        for (std::size_t y = 0; y < h; ++y) {
            const std::uint8_t* in = indices.data() + y * w;
            std::uint8_t* row = rows.data() + y * shape.h * row_bytes + 1;
            std::size_t at = 0;  // screen pixels laid so far
            for (std::size_t x = 0; x < w; ++x) {
                const std::uint8_t v = in[x];
                largest = std::max(largest, v);
                for (std::size_t k = 0; k < shape.w; ++k, ++at) {
                    if (depth == 8) row[at] = v;
                    else row[at / 2] |= static_cast<std::uint8_t>(at % 2 == 0 ? v << 4 : v);
                }
            }
            // The screen rows of one picture row are alike.
            for (std::size_t k = 1; k < shape.h; ++k) std::memcpy(row - 1 + k * row_bytes, row - 1, row_bytes);
        }
        if (largest >= palette.size())
            return std::unexpected(ImageError{
                fmt::format("couldn't write the PNG: index {} is past the palette's {} colours", largest, palette.size())});

        const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> deflater(
            libdeflate_alloc_compressor(1), libdeflate_free_compressor);
        if (!deflater) throw std::bad_alloc();
        const std::size_t bound = libdeflate_zlib_compress_bound(deflater.get(), rows.size());
        ensure(bound <= 0x7fffffffu, "encode_png_indexed: the pixel stream is too long for one chunk");

        std::vector<std::uint8_t> out;
        out.reserve(sizeof SIGNATURE + 25 + 12 + palette.size() * 3 + 12 + bound + 12);
        out.assign(std::begin(SIGNATURE), std::end(SIGNATURE));
        put_chunk(out, "IHDR", 13, [&](std::uint8_t* data) {
            put_be32(data, out_w);
            put_be32(data + 4, out_h);
            const std::uint8_t rest[5] = {static_cast<std::uint8_t>(depth), 3, 0, 0, 0};  // palette, no interlace
            std::memcpy(data + 8, rest, 5);
            return std::size_t{13};
        });
        put_chunk(out, "PLTE", palette.size() * 3, [&](std::uint8_t* data) {
            for (const auto& c : palette) data = std::copy(c.begin(), c.end(), data);
            return palette.size() * 3;
        });
        put_chunk(out, "IDAT", bound, [&](std::uint8_t* data) {
            return libdeflate_zlib_compress(deflater.get(), rows.data(), rows.size(), data, bound);
        });
        put_chunk(out, "IEND", 0, [](std::uint8_t*) { return std::size_t{0}; });
        return out;
    } catch (const std::bad_alloc&) {
        return std::unexpected(ImageError{"couldn't write the PNG: not enough memory for the PNG file"});
    }
}

}  // namespace kelvorin::core::codec
