// BMP and TGA through stb_image, with only those two loaders compiled in. The size is read from
// the header first, so nothing is allocated for a picture over the limit, nor for one whose file is
// too short for the size it claims: stb_image would decode all of it from zeros first.
#include "core/source/codecs.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace kelvorin::core::codec {
namespace {

// stb_image reads zeros past the end of its data without a word; through these callbacks a file
// cut short is noticed and refused.
struct StbSource {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
    bool ran_out = false;
};

int read_bytes(void* user, char* out, int size) {
    auto& source = *static_cast<StbSource*>(user);
    const std::size_t n = std::min<std::size_t>(size < 0 ? 0 : size, source.bytes.size() - source.pos);
    if (n == 0 && size > 0) source.ran_out = true;
    if (n > 0) std::memcpy(out, source.bytes.data() + source.pos, n);
    source.pos += n;
    return static_cast<int>(n);
}

void skip_bytes(void* user, int n) {
    auto& source = *static_cast<StbSource*>(user);
    const std::size_t left = source.bytes.size() - source.pos;
    if (n < 0) {
        const std::size_t back = std::min<std::size_t>(source.pos, static_cast<std::size_t>(-static_cast<long long>(n)));
        source.pos -= back;
    } else if (static_cast<std::size_t>(n) > left) {
        source.ran_out = true;
        source.pos = source.bytes.size();
    } else {
        source.pos += static_cast<std::size_t>(n);
    }
}

int at_end(void* user) {
    auto& source = *static_cast<StbSource*>(user);
    return source.pos >= source.bytes.size() ? 1 : 0;
}

constexpr stbi_io_callbacks CALLBACKS{read_bytes, skip_bytes, at_end};

std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) { return b[at] | std::uint32_t{b[at + 1]} << 8; }
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// The fewest bytes a w x h picture can take in this file, as far as its header says. stb_image
// reads only uncompressed BMPs (any other compression it refuses, and one it can't name it reads
// as none), so their rows are exact, and it reads four bytes a pixel for any count of bits above
// 32; a TGA's run-length packet holds at most 128 pixels and takes a header byte and at least one
// pixel's bytes. A header cut short needs more than the file holds.
std::uint64_t least_bytes(std::span<const std::uint8_t> bytes, bool bmp, std::uint64_t w, std::uint64_t h) {
    constexpr std::uint64_t TGA_HEADER = 18, BMP_FILE_HEADER = 14;
    if (bmp) {
        if (bytes.size() < BMP_FILE_HEADER + 4) return BMP_FILE_HEADER + 4;
        const std::uint32_t header = le32(bytes, 14);
        const std::uint64_t bits_at = header == 12 ? 24 : 28;
        if (header != 12 && header < 40) return 0;  // stb_image refuses it
        if (bytes.size() < bits_at + 2) return bits_at + 2;
        const std::uint32_t bits = std::min<std::uint32_t>(le16(bytes, bits_at), 32);
        if (bits == 0) return 0;
        return BMP_FILE_HEADER + header + (w * bits + 31) / 32 * 4 * h;
    }
    if (bytes.size() < TGA_HEADER) return TGA_HEADER;
    const std::uint64_t pixel = (bytes[16] + 7u) / 8, type = bytes[2];
    if (type == 1 || type == 2 || type == 3) return TGA_HEADER + w * h * pixel;
    if (type == 9 || type == 10 || type == 11) return TGA_HEADER + (w * h + 127) / 128 * (1 + pixel);
    return 0;
}

Result<Decoded> decode_with_stb(std::span<const std::uint8_t> bytes, const char* format) {
    const auto damaged = [&](const char* reason) {
        return ImageError{std::string("damaged ") + format + ": " + (reason != nullptr ? reason : "unreadable")};
    };
    // stb_image decodes whichever of the two it finds, and only a BMP begins with "BM": holding
    // each decoder to its own kind keeps the bound below the one of the picture being decoded.
    const bool bmp_bytes = bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
    if (bmp_bytes != (std::string_view(format) == "BMP")) return std::unexpected(damaged("not such a file"));
    StbSource header;
    header.bytes = bytes;
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_callbacks(&CALLBACKS, &header, &w, &h, &channels))
        return std::unexpected(damaged(stbi_failure_reason()));
    if (w <= 0 || h <= 0) return std::unexpected(damaged("no pixels"));
    if (auto size = check_size(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h)); !size)
        return std::unexpected(size.error());
    if (least_bytes(bytes, bmp_bytes, static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h)) > bytes.size())
        return std::unexpected(damaged("the data ends too early"));

    struct StbFree {
        void operator()(stbi_uc* p) const { stbi_image_free(p); }
    };
    StbSource source;
    source.bytes = bytes;
    std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_callbacks(&CALLBACKS, &source, &w, &h, &channels, 4));
    if (!pixels) return std::unexpected(damaged(stbi_failure_reason()));
    if (source.ran_out) return std::unexpected(damaged("the data ends too early"));
    Decoded out;
    out.w = static_cast<std::uint32_t>(w);
    out.h = static_cast<std::uint32_t>(h);
    if (!allocate_rgba(out.rgba, out.w, out.h)) return std::unexpected(ImageError{"not enough memory for the picture"});
    std::copy(pixels.get(), pixels.get() + out.rgba.size(), out.rgba.begin());
    return out;
}

}  // namespace

Result<Decoded> decode_bmp(std::span<const std::uint8_t> bytes) { return decode_with_stb(bytes, "BMP"); }

Result<Decoded> decode_tga(std::span<const std::uint8_t> bytes) { return decode_with_stb(bytes, "TGA"); }

}  // namespace kelvorin::core::codec
