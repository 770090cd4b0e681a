/*
 * Turns the bytes of a picture file into upright 8-bit RGBA, reads colour texts, and derives float
 * images from the result. Loading takes the file's bytes and the path's extension to decoding,
 * which picks a decoder from the first bytes, checks the pixel count, applies the orientation and
 * only then looks for transparency. The size check and the allocators in the codec namespace are
 * shared with the decoders. Failures travel back as error results, while a pixel count that
 * contradicts the size goes to ensure.
 */
#include "core/source/source.hpp"

#include "core/parallel.hpp"
#include "core/source/codecs.hpp"
#include "platform/large_pages.hpp"
#include "platform/whole_file.hpp"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace kelvorin::core {

namespace codec {

// The limit is 134,217,728 pixels, since each takes 4 bytes: 16384 x 8192 is exactly that and
// passes, 16384 x 8193 is refused. It runs on the sizes a header claims, so it belongs before any
// allocation made from them.
Result<void> check_size(std::uint64_t w, std::uint64_t h) {
    if (w == 0 || h == 0) return std::unexpected(ImageError{fmt::format("the image has no pixels ({} x {})", w, h)});
    // Once both fit in 32 bits their product cannot overflow 64.
    if (w > 0xffffffffu || h > 0xffffffffu || w * h > MAX_DECODED_BYTES / 4)
        return std::unexpected(ImageError{fmt::format(
            "the image is too large: {} x {} pixels would take more than the 512 MiB allowed", w, h)});
    return {};
}

// Applies no limit of its own, so a size taken from a file must have passed check_size first. The
// width is widened before multiplying, so the product is formed in size_t and not in 32 bits.
bool allocate_rgba(std::vector<std::uint8_t>& rgba, std::uint32_t w, std::uint32_t h) noexcept {
    return allocate_bytes(rgba, std::size_t{w} * h * 4);
}

// On success the vector holds exactly `size` zero bytes; on false its former contents may already
// be gone. Only bad_alloc becomes false: the function is noexcept, so any other exception would
// end the program.
bool allocate_bytes(std::vector<std::uint8_t>& bytes, std::size_t size) noexcept {
    try {
        if (bytes.capacity() < size) {
            // Emptied before growing, so there are no old bytes to carry over into the new
            // storage.
            bytes = {};
            platform::reserve_prepared(bytes, size);
        }
        // Also clears storage that was already large enough, so nothing from an earlier use shows
        // through where a decoder writes no pixel.
        bytes.assign(size, 0);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace codec

namespace {

// What the first bytes say. The rows are tried in order and the first whose pattern fits wins;
// -1 in a pattern matches any byte.
enum class Detected { png, jpeg, gif, webp, tiff, bmp, refused };

// Patterns are held as int so that -1 can stand apart from the byte 0xff. Only the first `length`
// entries count; the rest are zero and are not compared.
struct Signature {
    std::array<int, 16> pattern;
    std::size_t length;
    Detected format;
    const char* refused_name;  // for the formats that are recognised but not read
};

// Takes the length from the array itself. The table is constexpr, so a pattern of more than 16
// entries would index past the array during constant evaluation and fail to compile.
template <std::size_t N>
constexpr Signature signature(const int (&bytes)[N], Detected format, const char* refused = nullptr) {
    Signature s{{}, N, format, refused};
    for (std::size_t i = 0; i < N; ++i) s.pattern[i] = bytes[i];
    return s;
}

// Order matters where two rows can fit the same bytes: 00 00 01 00 followed by "ftypavif" fits
// both Ico and Avif, and Ico, being earlier, is reported. A refused row needs its name, because
// the error message prints it.
constexpr Signature SIGNATURES[] = {
    signature({0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a}, Detected::png),
    signature({0xff, 0xd8, 0xff}, Detected::jpeg),
    signature({'G', 'I', 'F', '8', '9', 'a'}, Detected::gif),
    signature({'G', 'I', 'F', '8', '7', 'a'}, Detected::gif),
    signature({'R', 'I', 'F', 'F', -1, -1, -1, -1, 'W', 'E', 'B', 'P'}, Detected::webp),
    signature({'M', 'M', 0x00, '*'}, Detected::tiff),
    signature({'I', 'I', '*', 0x00}, Detected::tiff),
    signature({'D', 'D', 'S', ' '}, Detected::refused, "Dds"),
    signature({'B', 'M'}, Detected::bmp),
    signature({0x00, 0x00, 0x01, 0x00}, Detected::refused, "Ico"),
    signature({'#', '?', 'R', 'A', 'D', 'I', 'A', 'N', 'C', 'E'}, Detected::refused, "Hdr"),
    signature({0x00, 0x00, -1, -1, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f'}, Detected::refused, "Avif"),
    signature({0x76, 0x2f, 0x31, 0x01}, Detected::refused, "OpenExr"),
    signature({'q', 'o', 'i', 'f'}, Detected::refused, "Qoi"),
    signature({'P', '1'}, Detected::refused, "Pnm"),
    signature({'P', '2'}, Detected::refused, "Pnm"),
    signature({'P', '3'}, Detected::refused, "Pnm"),
    signature({'P', '4'}, Detected::refused, "Pnm"),
    signature({'P', '5'}, Detected::refused, "Pnm"),
    signature({'P', '6'}, Detected::refused, "Pnm"),
    signature({'P', '7'}, Detected::refused, "Pnm"),
    signature({'f', 'a', 'r', 'b', 'f', 'e', 'l', 'd'}, Detected::refused, "Farbfeld"),
};

// The result points into the static table, so it stays valid for the whole run. Null means that no
// row fits, which is also the answer for empty input.
const Signature* detect_format(std::span<const std::uint8_t> bytes) {
    for (const Signature& s : SIGNATURES) {
        // Must come before the comparison, which indexes `bytes` up to the row's length without a
        // check of its own.
        if (bytes.size() < s.length) continue;
        bool fits = true;
        for (std::size_t i = 0; i < s.length && fits; ++i) fits = s.pattern[i] < 0 || bytes[i] == s.pattern[i];
        if (fits) return &s;
    }
    return nullptr;
}

bool is_tga_extension(std::string_view extension) {
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    if (extension.size() != 3) return false;
    constexpr std::string_view tga = "tga";
    // Setting bit 0x20 lowers an ASCII letter: 'T' is 0x54 and becomes 0x74, 't'. For these three
    // letters no other byte than the two cases gives a match.
    for (std::size_t i = 0; i < 3; ++i)
        if ((extension[i] | 0x20) != tga[i]) return false;
    return true;
}

// The pixel of the stored picture that lands at (x, y) of the shown one, for EXIF orientations 2-8.
// `sw`, `sh` are the stored size.
std::size_t stored_index(unsigned orientation, std::size_t x, std::size_t y, std::size_t sw, std::size_t sh) {
    // For orientations 5 to 8 the shown picture is sh wide and sw high, so x stays below sh and y
    // below sw. Example with 6 and a stored size of 3 x 2: shown (0, 0) takes sx = 0, sy = 1,
    // index 3, the stored bottom left pixel.
    std::size_t sx = x, sy = y;
    switch (orientation) {
        case 2: sx = sw - 1 - x; break;                       // mirrored left to right
        case 3: sx = sw - 1 - x; sy = sh - 1 - y; break;      // half turn
        case 4: sy = sh - 1 - y; break;                       // mirrored top to bottom
        case 5: sx = y; sy = x; break;                        // mirrored along the main diagonal
        case 6: sx = y; sy = sh - 1 - x; break;               // stored a quarter turn anticlockwise
        case 7: sx = sw - 1 - y; sy = sh - 1 - x; break;      // mirrored along the other diagonal
        case 8: sx = sw - 1 - y; sy = x; break;               // stored a quarter turn clockwise
        default: break;
    }
    return sy * sw + sx;
}

// Turns into a second buffer of the same size, so both are held for a while. If that buffer can't
// be had, the picture is left as it was.
Result<void> apply_orientation(codec::Decoded& picture) {
    const unsigned o = picture.orientation;
    if (o < 2 || o > 8) return {};
    const std::size_t sw = picture.w, sh = picture.h;
    const bool turned = o >= 5;
    const std::uint32_t w = turned ? picture.h : picture.w, h = turned ? picture.w : picture.h;
    std::vector<std::uint8_t> out;
    if (!codec::allocate_rgba(out, w, h))
        return std::unexpected(ImageError{"Not enough memory to turn the picture upright"});
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x)
            std::memcpy(&out[(y * w + x) * 4], &picture.rgba[stored_index(o, x, y, sw, sh) * 4], 4);
    picture.rgba = std::move(out);
    picture.w = w;
    picture.h = h;
    // The pixels are upright now; keeping the old value would make a second call turn them again.
    picture.orientation = 1;
    return {};
}

// Whether some pixel's alpha is not 255; an opaque picture is read to its end, so in slices.
bool any_transparent(std::span<const std::uint8_t> rgba) {
    // The flag guards no other data, so relaxed access is enough. Once it is set, slices that
    // start later return without reading their pixels.
    std::atomic<bool> found = false;
    parallel_for_ranges(rgba.size() / 4, 1 << 18, [&](std::size_t begin, std::size_t end) {
        if (found.load(std::memory_order_relaxed)) return;
        for (std::size_t i = begin; i < end; ++i)
            if (rgba[i * 4 + 3] != 255) {
                found.store(true, std::memory_order_relaxed);
                return;
            }
    });
    return found.load();
}

// The length of the Unicode white-space character that starts `text`, 0 when there is none.
std::size_t leading_space(std::string_view text) {
    if (text.empty()) return 0;
    // Plain char may be signed, and then a byte such as 0xc2 would be negative and match none of
    // the comparisons below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(0);
    if ((c >= 0x09 && c <= 0x0d) || c == 0x20) return 1;
    if (text.size() >= 2 && c == 0xc2 && (byte(1) == 0x85 || byte(1) == 0xa0)) return 2;  // U+0085, U+00A0
    if (text.size() >= 3) {
        const unsigned c1 = byte(1), c2 = byte(2);
        if (c == 0xe1 && c1 == 0x9a && c2 == 0x80) return 3;                                   // U+1680
        if (c == 0xe2 && c1 == 0x80 && (c2 <= 0x8a || c2 == 0xa8 || c2 == 0xa9 || c2 == 0xaf))  // U+2000-200A, 2028, 2029, 202F
            return 3;
        if (c == 0xe2 && c1 == 0x81 && c2 == 0x9f) return 3;  // U+205F
        if (c == 0xe3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
    }
    return 0;
}

// The length of the Unicode white-space character that ends `text`, 0 when there is none.
std::size_t trailing_space(std::string_view text) {
    // The match has to cover the whole suffix. For a text ending in c2 a0, n = 1 sees only a0 and
    // finds nothing, then n = 2 finds the two-byte space.
    for (std::size_t n = 1; n <= 3 && n <= text.size(); ++n)
        if (leading_space(text.substr(text.size() - n)) == n) return n;
    return 0;
}

// Returns a view into the caller's text, which must outlive it. Each round removes at least one
// byte, and an empty text gives length 0, so both loops end.
std::string_view trim_unicode(std::string_view text) {
    while (std::size_t n = leading_space(text)) text.remove_prefix(n);
    while (std::size_t n = trailing_space(text)) text.remove_suffix(n);
    return text;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<RgbTriple> parse_hex_color_opt(std::string_view text) {
    text = trim_unicode(text);
    // The length is counted in bytes after trimming, so short forms such as "#fff" are refused.
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    RgbTriple value = 0;
    for (std::size_t channel = 0; channel < 3; ++channel) {
        const int high = hex_digit(text[1 + 2 * channel]), low = hex_digit(text[2 + 2 * channel]);
        if (high < 0 || low < 0) return std::nullopt;
        // The first pair lands in the lowest byte: "#ff8000" gives 0xff, then 0x80 << 8, then 0,
        // together 0x0080ff.
        value |= static_cast<RgbTriple>(high * 16 + low) << (8 * channel);
    }
    return value;
}

// A result of 0 can also mean a real "#000000"; callers that must tell the two apart need
// parse_hex_color_opt.
RgbTriple parse_hex_color(std::string_view text) { return parse_hex_color_opt(text).value_or(0); }

Result<SourcePicture> SourcePicture::decode(std::span<const std::uint8_t> bytes, std::string_view extension) {
    const Signature* format = detect_format(bytes);
    // This error stands unless a branch below replaces it, which covers content that fits no
    // signature and has no TGA extension.
    Result<codec::Decoded> decoded = std::unexpected(ImageError{"The image format could not be determined"});
    if (format == nullptr) {
        if (is_tga_extension(extension)) decoded = codec::decode_tga(bytes);
    } else {
        switch (format->format) {
            case Detected::png: decoded = codec::decode_png(bytes); break;
            case Detected::jpeg: decoded = codec::decode_jpeg(bytes); break;
            case Detected::gif: decoded = codec::decode_gif(bytes); break;
            case Detected::webp: decoded = codec::decode_webp(bytes); break;
            case Detected::tiff: decoded = codec::decode_tiff(bytes); break;
            case Detected::bmp: decoded = codec::decode_bmp(bytes); break;
            case Detected::refused:
                decoded = std::unexpected(
                    ImageError{fmt::format("The image format {} is not supported", format->refused_name)});
                break;
        }
    }
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    // Checked before the steps below, which index the pixels by width and height.
    ensure(decoded->rgba.size() == std::size_t{decoded->w} * decoded->h * 4, "decoder gave the wrong pixel count");
    if (auto turned = apply_orientation(*decoded); !turned) return std::unexpected(std::move(turned.error()));

    SourcePicture picture;
    picture.rgba = std::move(decoded->rgba);
    picture.w = decoded->w;
    picture.h = decoded->h;
    // Judged by the pixels, not by the file's channels: a file with an alpha channel that is 255
    // throughout counts as opaque.
    picture.has_alpha = any_transparent(picture.rgba);
    return picture;
}

Result<SourcePicture> SourcePicture::load(const std::string& path) {
    const auto read = platform::read_whole_file(path, MAX_SOURCE_FILE_BYTES);
    if (!read) return std::unexpected(EngineError(read.error()));
    // Only a view of the buffer in `read`, which lives until decode has returned a picture with
    // its own pixels.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(read->data()), read->size());
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    std::string_view extension;
    // A dot before the last slash belongs to a directory: "/a.tga/photo" has no extension.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        extension = std::string_view(path).substr(dot + 1);
    return decode(bytes, extension);
}

Result<std::vector<std::uint8_t>> SourcePicture::encode_png() const {
    ensure(rgba.size() == std::size_t{w} * h * 4, "SourcePicture: pixel count differs from its size");
    return codec::encode_png(rgba, w, h, has_alpha);
}

// Undoes the packing of parse_hex_color_opt: 0x0080ff becomes {255, 128, 0}. Bits 24 to 31 are
// ignored.
Rgb matte_rgb(RgbTriple matte) {
    return {static_cast<float>(matte & 0xff), static_cast<float>((matte >> 8) & 0xff),
            static_cast<float>((matte >> 16) & 0xff)};
}

RgbImage SourcePicture::alpha_image() const {
    ensure(rgba.size() == std::size_t{w} * h * 4, "SourcePicture: pixel count differs from its size");
    RgbImage out(w, h);
    for (std::size_t i = 0; i < out.data.size(); ++i) {
        const float a = rgba[i * 4 + 3];
        out.data[i] = {a, a, a};
    }
    return out;
}

RgbImage SourcePicture::flatten_on(RgbTriple matte) const {
    ensure(rgba.size() == std::size_t{w} * h * 4, "SourcePicture: pixel count differs from its size");
    const Rgb m = matte_rgb(matte);
    RgbImage out(w, h);
    const bool alpha = has_alpha;
    // Slices of 64 Ki pixels: a picture of a screen's size is flattened at once, by this thread,
    // without waiting for the pool, which a program's first picture may still be starting.
    parallel_for_ranges(out.data.size(), 1 << 16, [&](std::size_t begin, std::size_t end) {
        // Each slice writes only its own range of the output, so no locking is needed.
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint8_t* p = &rgba[i * 4];
            const float r = p[0], g = p[1], b = p[2];
            // An alpha of 255 would give the same colours through the blend, so the shortcut only
            // saves work. It relies on has_alpha matching the pixels.
            if (!alpha) {
                out.data[i] = {r, g, b};
                continue;
            }
            // Example: alpha 51 gives a = 0.2, so a red of 100 over a matte red of 255 becomes 0.8
            // * 255 + 0.2 * 100 = 224.
            const float a = static_cast<float>(p[3]) / 255.0f;
            const float rest = 1.0f - a;
            out.data[i] = {rest * m.r + a * r, rest * m.g + a * g, rest * m.b + a * b};
        }
    });
    return out;
}

}  // namespace kelvorin::core
