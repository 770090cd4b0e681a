// The source picture: the file the user opened, decoded once into 8-bit RGBA and never changed;
// and the "#rrggbb" colour texts of the settings.
//
// The file format is told by the first bytes, never by a name; the one exception is TGA, which has
// no signature and is read only when the content says nothing and the caller's extension is "tga".
// Every decoder checks the size its header claims against MAX_DECODED_BYTES before it allocates.
#pragma once

#include "core/error.hpp"
#include "core/image.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core {

// A colour as red in bits 0-7, green in bits 8-15 and blue in bits 16-23.
using RgbTriple = std::uint32_t;

// The most memory a decoded picture may take: 512 MiB of RGBA bytes.
inline constexpr std::uint64_t MAX_DECODED_BYTES = 512ull << 20;
// The largest picture file read: room for an uncompressed file of the largest picture, at 16 bits
// a channel.
inline constexpr std::uint64_t MAX_SOURCE_FILE_BYTES = 2 * MAX_DECODED_BYTES + (1ull << 20);

// A source picture's width and height.
struct SourceSize {
    std::size_t w = 0;
    std::size_t h = 0;
    friend bool operator==(const SourceSize&, const SourceSize&) = default;
};

struct SourcePicture {
    std::vector<std::uint8_t> rgba;  // w * h * 4 bytes: red, green, blue, alpha
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    bool has_alpha = false;  // some pixel's alpha is not 255

    friend bool operator==(const SourcePicture&, const SourcePicture&) = default;

    // Decodes PNG, JPEG, GIF (its first frame), WebP, TIFF and BMP, recognised by content, with
    // the EXIF orientation applied; `extension` (with or without its dot, any case) only matters
    // for TGA. Failures are EngineError::Image.
    static Result<SourcePicture> decode(std::span<const std::uint8_t> bytes, std::string_view extension = {});
    // Reads the whole file and decodes it; a file that cannot be read is EngineError::Io.
    static Result<SourcePicture> load(const std::string& path);

    // 8-bit RGBA when has_alpha, else 8-bit RGB; no text chunks.
    Result<std::vector<std::uint8_t>> encode_png() const;
    // Each pixel's alpha byte in all three channels, so the alpha plane can be framed like colours.
    RgbImage alpha_image() const;
    // Every pixel laid over the matte: (1 - a) * matte + a * pixel with a = alpha / 255, not rounded.
    RgbImage flatten_on(RgbTriple matte) const;
};

// "#rrggbb" (either case) with white space around it; anything else is no colour.
std::optional<RgbTriple> parse_hex_color_opt(std::string_view text);
// As parse_hex_color_opt, with black for anything that is not a colour.
RgbTriple parse_hex_color(std::string_view text);

// The colour's three channels as floats on the 0-255 scale.
Rgb matte_rgb(RgbTriple matte);

}  // namespace kelvorin::core
