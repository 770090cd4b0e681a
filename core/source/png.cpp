// PNG through libpng, both ways. libpng reports failures by longjmp, so the functions that call it
// after setjmp hold nothing with a destructor of their own; the output lives in the caller's frame.
#include "core/source/codecs.hpp"
#include "core/source/png_rows.hpp"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace kelvorin::core::codec {
namespace {

struct PngState {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[256] = "";
    bool too_large = false;
    bool direct = true;  // whether the direct road may read the rows
};

void fail(png_structp png, png_const_charp text) {
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", text);
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep out, std::size_t count) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (count > state->bytes.size() - state->pos) png_error(png, "the PNG data ends too early");
    if (count > 0) std::memcpy(out, state->bytes.data() + state->pos, count);
    state->pos += count;
}

// Decodes into `out`; false with state.message (or too_large) set on failure.
bool read_png(PngState& state, Decoded& out) {
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, fail, ignore_warning);
    if (state.png == nullptr) return false;
    state.info = png_create_info_struct(state.png);
    if (state.info == nullptr) return false;
    if (setjmp(png_jmpbuf(state.png))) return false;

    png_set_read_fn(state.png, &state, read_bytes);
    // Our own size limit applies, not libpng's default of a million pixels a side.
    png_set_user_limits(state.png, 0x7fffffff, 0x7fffffff);
    png_set_chunk_malloc_max(state.png, 16 << 20);
    png_read_info(state.png, state.info);

    out.w = png_get_image_width(state.png, state.info);
    out.h = png_get_image_height(state.png, state.info);
    if (!check_size(out.w, out.h)) {
        state.too_large = true;
        return false;
    }
    png_bytep exif = nullptr;
    png_uint_32 exif_size = 0;
    if (png_get_eXIf_1(state.png, state.info, &exif_size, &exif) != 0 && exif != nullptr)
        out.orientation = exif_orientation(std::span<const std::uint8_t>(exif, exif_size));

    // libpng has read up to the first IDAT chunk's header: the direct road reads on from there.
    const int type = png_get_color_type(state.png, state.info);
    const unsigned channels = type == PNG_COLOR_TYPE_RGB ? 3 : type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 0;
    if (state.direct && channels != 0 && png_get_bit_depth(state.png, state.info) == 8 &&
        png_get_interlace_type(state.png, state.info) == PNG_INTERLACE_NONE &&
        png_get_valid(state.png, state.info, PNG_INFO_tRNS) == 0 &&
        read_png_rows(state.bytes, state.pos - 8, out.w, out.h, channels, out.rgba))
        return true;

    png_set_expand(state.png);    // palette to RGB, small greys to 8 bits, tRNS to alpha
    png_set_strip_16(state.png);  // 16-bit samples keep their high byte
    png_set_gray_to_rgb(state.png);
    png_set_add_alpha(state.png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(state.png);
    png_read_update_info(state.png, state.info);
    if (png_get_rowbytes(state.png, state.info) != std::size_t{out.w} * 4) png_error(state.png, "unexpected PNG row layout");
    if (!allocate_rgba(out.rgba, out.w, out.h)) png_error(state.png, "not enough memory for the picture");
    for (int pass = 0; pass < passes; ++pass)
        for (std::uint32_t y = 0; y < out.h; ++y)
            png_read_row(state.png, out.rgba.data() + std::size_t{y} * out.w * 4, nullptr);
    return true;
}

struct PngWriter {
    std::vector<std::uint8_t>* out = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[256] = "";
};

void write_bytes(png_structp png, png_bytep data, std::size_t count) {
    auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
    bool ok = true;
    try {
        writer->out->insert(writer->out->end(), data, data + count);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) png_error(png, "not enough memory for the PNG file");
}

void flush_nothing(png_structp) {}

void write_fail(png_structp png, png_const_charp text) {
    auto* writer = static_cast<PngWriter*>(png_get_error_ptr(png));
    std::snprintf(writer->message, sizeof writer->message, "%s", text);
    png_longjmp(png, 1);
}

// `channels` is what each input pixel holds: 3 (RGB) or 4 (RGBA); with `alpha` false the PNG is RGB.
bool write_png(PngWriter& writer, std::span<const std::uint8_t> pixels, std::size_t channels, std::uint32_t w,
               std::uint32_t h, bool alpha) {
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, write_fail, ignore_warning);
    if (writer.png == nullptr) return false;
    writer.info = png_create_info_struct(writer.png);
    if (writer.info == nullptr) return false;
    if (setjmp(png_jmpbuf(writer.png))) return false;

    png_set_write_fn(writer.png, &writer, write_bytes, flush_nothing);
    png_set_IHDR(writer.png, writer.info, w, h, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer.png, writer.info);
    if (!alpha && channels == 4) png_set_filler(writer.png, 0, PNG_FILLER_AFTER);  // a fourth byte to drop
    for (std::uint32_t y = 0; y < h; ++y)
        png_write_row(writer.png, pixels.data() + std::size_t{y} * w * channels);
    png_write_end(writer.png, writer.info);
    return true;
}

std::uint32_t be32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
}

// Deflate gives at most 1032 bytes for one it reads (a 258-byte match in two bits).
constexpr std::uint64_t MAX_INFLATE_RATIO = 1032;

// Whether the file's compressed pixels (its IDAT chunks, as far as they are there) could hold the
// pixel bytes a w x h picture of the header's layout needs at the least, so that a tiny file that
// claims a huge picture fails before the picture is allocated and decoded from nothing.
bool holds_enough_data(std::span<const std::uint8_t> bytes, std::uint64_t w, std::uint64_t h) {
    static constexpr std::uint8_t channels[7] = {1, 0, 3, 1, 2, 0, 4};  // by colour type
    const unsigned depth = bytes[24], type = bytes[25];
    if (type > 6 || channels[type] == 0) return true;  // libpng refuses it with its own reason
    std::uint64_t compressed = 0;
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        const std::uint64_t length = be32(bytes, at);
        const std::uint64_t present = std::min<std::uint64_t>(length, bytes.size() - at - 8);
        if (std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0) compressed += present;
        if (present < length) break;
        at += 8 + length + 4;
    }
    const std::uint64_t least = (w * h * depth * channels[type] + 7) / 8;
    return least <= compressed * MAX_INFLATE_RATIO + 4096;
}

}  // namespace

namespace {

Result<Decoded> decode(std::span<const std::uint8_t> bytes, bool direct) {
    // The size stands in the first chunk; refuse a picture over the limit, or one the file can't
    // hold the data of, before libpng reads on.
    if (bytes.size() >= 29 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
        const std::uint32_t w = be32(bytes, 16), h = be32(bytes, 20);
        if (auto size = check_size(w, h); !size) return std::unexpected(size.error());
        if (!holds_enough_data(bytes, w, h))
            return std::unexpected(ImageError{"damaged PNG: the PNG data ends too early"});
    }
    PngState state;
    state.bytes = bytes;
    state.direct = direct;
    Decoded out;
    const bool ok = read_png(state, out);
    png_destroy_read_struct(&state.png, &state.info, nullptr);
    if (state.too_large) return std::unexpected(check_size(out.w, out.h).error());
    if (!ok) {
        if (state.message[0] == '\0') return std::unexpected(ImageError{"not enough memory to read the PNG"});
        return std::unexpected(ImageError{std::string("damaged PNG: ") + state.message});
    }
    return out;
}

}  // namespace

Result<Decoded> decode_png(std::span<const std::uint8_t> bytes) { return decode(bytes, true); }

Result<Decoded> decode_png_by_libpng(std::span<const std::uint8_t> bytes) { return decode(bytes, false); }

namespace {

Result<std::vector<std::uint8_t>> encode(std::span<const std::uint8_t> pixels, std::size_t channels, std::uint32_t w,
                                         std::uint32_t h, bool alpha) {
    if (auto size = check_size(w, h); !size) return std::unexpected(size.error());
    ensure(pixels.size() == std::size_t{w} * h * channels, "encode_png: pixel count differs from the size");
    std::vector<std::uint8_t> out;
    PngWriter writer;
    writer.out = &out;
    const bool ok = write_png(writer, pixels, channels, w, h, alpha);
    png_destroy_write_struct(&writer.png, &writer.info);
    if (!ok) return std::unexpected(ImageError{std::string("couldn't write the PNG: ") + writer.message});
    return out;
}

}  // namespace

Result<std::vector<std::uint8_t>> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t w, std::uint32_t h,
                                             bool alpha) {
    return encode(rgba, 4, w, h, alpha);
}

Result<std::vector<std::uint8_t>> encode_png_rgb(std::span<const std::uint8_t> rgb, std::uint32_t w, std::uint32_t h) {
    return encode(rgb, 3, w, h, false);
}

}  // namespace kelvorin::core::codec
