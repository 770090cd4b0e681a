// The source picture: the file the user opened, decoded once into 8-bit RGBA and never changed;
// and the "#rrggbb" colour texts of the settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvorin::core {

// A colour as red in bits 0-7, green in bits 8-15 and blue in bits 16-23.
using RgbTriple = std::uint32_t;

struct SourcePicture {
    std::vector<std::uint8_t> rgba;  // w * h * 4 bytes: red, green, blue, alpha
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    bool has_alpha = false;  // some pixel's alpha is not 255

    friend bool operator==(const SourcePicture&, const SourcePicture&) = default;
};

// "#rrggbb" (either case) with white space around it; anything else is no colour.
std::optional<RgbTriple> parse_hex_color_opt(std::string_view text);
// As parse_hex_color_opt, with black for anything that is not a colour.
RgbTriple parse_hex_color(std::string_view text);

}  // namespace kelvorin::core
