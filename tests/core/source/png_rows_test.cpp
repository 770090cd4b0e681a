// The PNG reader's direct road against libpng's own: the same pixels, or the same failure, for
// pictures of every colour type, depth, filter, interlace and chunking, sound and damaged.
#include "core/source/codecs.hpp"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace kelvorin::core::codec {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One PNG variant for write_png to produce. The tests fill it by position, so the order of the
// fields matters: with several bools side by side, a swapped pair still compiles.
struct Layout {
    int color_type;
    int depth;
    bool interlaced = false;
    int filters = PNG_ALL_FILTERS;  // the filters the writer may choose from
    std::size_t chunk = 8192;       // the writer's IDAT chunk size
    bool transparent_colour = false;
    bool noisy = false;             // noise compresses too badly for the stream to fit the picture's spare room
    bool smooth = false;            // a plain gradient compresses well enough to fit it
};

std::string name_of(const Layout& l) {
    return "type " + std::to_string(l.color_type) + " depth " + std::to_string(l.depth) +
           (l.interlaced ? " interlaced" : "") + " filters " + std::to_string(l.filters) + " chunk " +
           std::to_string(l.chunk) + (l.transparent_colour ? " tRNS" : "") + (l.noisy ? " noisy" : "") + (l.smooth ? " smooth" : "");
}

void append(png_structp png, png_bytep data, std::size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Nothing is buffered, so there is nothing to do, but a null callback would make libpng use its
// stdio flush on a pointer that isn't a FILE.
void flush(png_structp) {}

// A w x h picture in `l`'s layout: gradients with a pattern, or noise.
Bytes write_png(const Layout& l, std::uint32_t w, std::uint32_t h) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error callbacks given, libpng reports an error by jumping back to this point. The
    // branch frees both structs, records a test failure and returns an empty file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write " << name_of(l);
        return {};
    }
    png_set_write_fn(png, &out, append, flush);
    png_set_IHDR(png, info, w, h, l.depth, l.color_type, l.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, 0, l.filters);
    // libpng emits an IDAT chunk each time this buffer fills, so 64 spreads the stream over many
    // chunks and 1 << 20 keeps these small pictures in one.
    png_set_compression_buffer_size(png, l.chunk);
    const int max = (1 << l.depth) - 1;
    if (l.color_type == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette(std::size_t{1} << l.depth);
        for (std::size_t i = 0; i < palette.size(); ++i)
            palette[i] = {static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i * 11), static_cast<png_byte>(i * 5)};
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        if (l.transparent_colour) {
            const png_byte alpha[2] = {0, 128};
            png_set_tRNS(png, info, alpha, 2, nullptr);
        }
    } else if (l.transparent_colour) {
        png_color_16 key{};
        // max / 3 is 85 at depth 8 and 0 at depth 1; the pixel loop writes the same value so that
        // some pixels match the key.
        key.red = key.green = key.blue = key.gray = static_cast<png_uint_16>(max / 3);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    if (l.depth == 16) png_set_swap(png);  // the rows below hold 16-bit samples in this machine's order
    const int channels = png_get_channels(png, info);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    // Starts zeroed, which the packing of samples below 8 bits relies on, as it ORs them in.
    std::vector<png_byte> rows(row_bytes * h);
    std::uint32_t seed = 5;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                // A fixed seed gives the same picture on every run. The high bits are used below,
                // because the low bits of such a generator repeat after short cycles.
                seed = seed * 1664525u + 1013904223u;
                int v = l.noisy    ? static_cast<int>(seed >> 16)
                        : l.smooth ? static_cast<int>(x / 3 + y / 2 + c * 40)
                                   : static_cast<int>((x * 7 + y * 3 + c * 50 + ((x / 5) ^ (y / 3)) * 9) + (seed >> 30));
                // The condition ignores c, so all channels of the pixel take the value and an RGB
                // pixel matches the key as a whole.
                if (!l.noisy && !l.smooth && (x + y) % 13 == 0) v = max / 3;  // the transparent colour now and then
                v &= max;
                const std::size_t sample = (std::size_t{x} * channels + c);
                png_byte* row = rows.data() + y * row_bytes;
                if (l.depth == 16) {
                    const png_uint_16 s = static_cast<png_uint_16>(v);
                    std::memcpy(row + sample * 2, &s, 2);
                } else if (l.depth == 8) {
                    row[sample] = static_cast<png_byte>(v);
                } else {
                    // PNG packs the leftmost sample into the highest bits. At depth 2, sample 5
                    // starts at bit 10, so it goes into byte 1, shifted left by 8 - 2 - 2 = 4.
                    const std::size_t bit = sample * l.depth;
                    row[bit / 8] |= static_cast<png_byte>(v << (8 - l.depth - bit % 8));
                }
            }
    std::vector<png_bytep> pointers(h);
    for (std::uint32_t y = 0; y < h; ++y) pointers[y] = rows.data() + y * row_bytes;
    // png_write_image runs the Adam7 passes itself, so whole rows serve interlaced layouts too.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Both roads give the same pixels, or fail with the same message.
void expect_same_roads(const Bytes& file, const std::string& name) {
    const Result<Decoded> direct = decode_png(file);
    const Result<Decoded> reference = decode_png_by_libpng(file);
    ASSERT_EQ(direct.has_value(), reference.has_value()) << name;
    if (!reference) {
        EXPECT_EQ(direct.error().display(), reference.error().display()) << name;
        return;
    }
    EXPECT_EQ(direct->w, reference->w) << name;
    EXPECT_EQ(direct->h, reference->h) << name;
    EXPECT_TRUE(direct->rgba == reference->rgba) << name;
}

// Builds 92 layouts: 15 type and depth pairs, plain and interlaced, make 30; the 11 pairs without
// an alpha channel add 22 with transparency; and 2 types x 5 filters x 2 chunk sizes x 2 noise
// settings add 40.
std::vector<Layout> layouts() {
    std::vector<Layout> all;
    const std::pair<int, std::vector<int>> types[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}}, {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
        {PNG_COLOR_TYPE_RGB, {8, 16}},           {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},
    };
    for (const auto& [type, depths] : types)
        for (const int depth : depths)
            for (const bool interlaced : {false, true}) {
                all.push_back({type, depth, interlaced});
                // PNG forbids tRNS in the colour types that carry a full alpha channel.
                if (type != PNG_COLOR_TYPE_GRAY_ALPHA && type != PNG_COLOR_TYPE_RGB_ALPHA)
                    all.push_back({type, depth, interlaced, PNG_ALL_FILTERS, 8192, true});
            }
    // The layouts the direct road reads: every filter alone, one chunk or many, gathered in the
    // picture's spare room or in a buffer of their own.
    for (const int type : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA})
        for (const int filter : {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH})
            for (const std::size_t chunk : {std::size_t{64}, std::size_t{1} << 20})
                for (const bool noisy : {false, true}) all.push_back({type, 8, false, filter, chunk, false, noisy});
    return all;
}

TEST(PngRows, EveryLayoutDecodesAsLibpngDecodesIt) {
    // A width of 61 leaves a partly used last byte at depths 1, 2 and 4: at depth 1 a row takes 8
    // bytes with 3 bits spare.
    for (const Layout& l : layouts()) expect_same_roads(write_png(l, 61, 37), name_of(l));
}

TEST(PngRows, AWellCompressedStreamInManyChunks) {
    for (const int filter : {PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH, PNG_ALL_FILTERS}) {
        const Layout l{PNG_COLOR_TYPE_RGB, 8, false, filter, 64, false, false, true};
        expect_same_roads(write_png(l, 300, 200), name_of(l));
    }
}

TEST(PngRows, AOnePixelWidePictureAndAOneRowPicture) {
    for (const int type : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA}) {
        // With one column there is no left neighbour and with one row none above, so the filters
        // must take those bytes as zero.
        const Layout l{type, 8};
        expect_same_roads(write_png(l, 1, 29), name_of(l) + " 1 x 29");
        expect_same_roads(write_png(l, 29, 1), name_of(l) + " 29 x 1");
    }
}

std::uint32_t be32(const Bytes& b, std::size_t at) {
    // The shifted bytes are widened first: as a plain int, a byte of 128 or more shifted by 24
    // would not fit. The caller makes sure that four bytes exist at the offset.
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

void put_be32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// The offsets of the file's IDAT chunks (their length fields).
std::vector<std::size_t> idat_offsets(const Bytes& file) {
    std::vector<std::size_t> at;
    // Past the 8-byte signature, a chunk is length, type, data and CRC, so the next one starts 12
    // bytes plus the length further on. The offsets come out in file order, which lets callers
    // take front and back as first and last.
    for (std::size_t i = 8; i + 12 <= file.size(); i += 12 + be32(file, i))
        if (std::memcmp(file.data() + i + 4, "IDAT", 4) == 0) at.push_back(i);
    return at;
}

// Recomputes the CRC of the chunk at this offset. The CRC covers type and data but not the length,
// yet the length is read to find it, so the length must be right and the four CRC bytes must exist
// before the call.
void fix_crc(Bytes& file, std::size_t chunk) {
    const std::uint32_t length = be32(file, chunk);
    put_be32(file, chunk + 8 + length, static_cast<std::uint32_t>(crc32(0, file.data() + chunk + 4, length + 4)));
}

TEST(PngRows, DamagedStreamsFailOrReadAsLibpngReadsThem) {
    for (const std::size_t chunk : {std::size_t{100}, std::size_t{1} << 20})
        for (const bool noisy : {false, true}) {
            const Bytes sound = write_png({PNG_COLOR_TYPE_RGB, 8, false, PNG_ALL_FILTERS, chunk, false, noisy}, 40, 30);
            const std::vector<std::size_t> idats = idat_offsets(sound);
            ASSERT_FALSE(idats.empty());
            const std::size_t first = idats.front(), last = idats.back();
            const std::string name = "chunk " + std::to_string(chunk) + (noisy ? " noisy" : "");

            Bytes bad_crc = sound;
            // Skips length and type and changes the sixth byte of stream data, past the two-byte
            // zlib header.
            bad_crc[first + 8 + 5] ^= 0x40;
            expect_same_roads(bad_crc, name + ": a changed byte under a stale CRC");

            Bytes bad_data = bad_crc;
            fix_crc(bad_data, first);
            expect_same_roads(bad_data, name + ": a changed byte with its CRC mended");

            // The stream's own checksum is its last four bytes.
            Bytes bad_checksum = sound;
            // end is where the last chunk's CRC starts, so end - 1 is the final byte of the zlib
            // checksum.
            const std::size_t end = last + 8 + be32(sound, last);
            bad_checksum[end - 1] ^= 1;
            fix_crc(bad_checksum, last);
            expect_same_roads(bad_checksum, name + ": a wrong stream checksum");

            Bytes cut(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(end - 3));
            expect_same_roads(cut, name + ": cut inside the last chunk");

            // The stream stopped short: the last chunk shortened, its CRC mended, IEND after it.
            Bytes short_stream(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(last));
            const std::uint32_t kept = be32(sound, last) / 2;
            short_stream.insert(short_stream.end(), sound.begin() + static_cast<std::ptrdiff_t>(last),
                                sound.begin() + static_cast<std::ptrdiff_t>(last + 8 + kept));
            // The copied header still holds the old length; it must be replaced before fix_crc,
            // which locates the CRC by it.
            put_be32(short_stream, last, kept);
            short_stream.resize(short_stream.size() + 4);
            fix_crc(short_stream, last);
            // IEND has no data, so it is exactly the file's last 12 bytes.
            short_stream.insert(short_stream.end(), sound.end() - 12, sound.end());
            expect_same_roads(short_stream, name + ": a stream that stops short");
        }
}

TEST(PngRows, AnUnknownFilterTypeFailsAsInLibpng) {
    // Stored (uncompressed) deflate blocks put the filter bytes where a test can reach them.
    Bytes file = write_png({PNG_COLOR_TYPE_RGB_ALPHA, 8, false, PNG_FILTER_NONE}, 5, 4);
    const std::size_t idat = idat_offsets(file).front();
    Bytes raw;
    for (int y = 0; y < 4; ++y) {
        // PNG defines filter types 0 to 4, so 7 is invalid. A row is this byte plus 5 x 4 = 20
        // bytes of pixels, 84 bytes for the four rows.
        raw.push_back(y == 2 ? 7 : 0);
        for (int i = 0; i < 20; ++i) raw.push_back(static_cast<std::uint8_t>(y * 20 + i));
    }
    Bytes z(compressBound(raw.size()));
    uLongf size = z.size();
    ASSERT_EQ(compress2(z.data(), &size, raw.data(), raw.size(), 0), Z_OK);
    z.resize(size);
    Bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(idat));
    out.resize(out.size() + 4);
    put_be32(out, idat, static_cast<std::uint32_t>(z.size()));
    out.insert(out.end(), {'I', 'D', 'A', 'T'});
    out.insert(out.end(), z.begin(), z.end());
    out.resize(out.size() + 4);
    fix_crc(out, idat);
    out.insert(out.end(), file.end() - 12, file.end());
    expect_same_roads(out, "filter type 7");
    // The comparison above would also pass if both decoders accepted the file, so the failure is
    // required separately.
    EXPECT_FALSE(decode_png(out));
}

}  // namespace
}  // namespace kelvorin::core::codec
