// What the text command asks the rasteriser for, and what it gets back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin::api::text {

// The arguments after the command's clamps.
struct TextRequest {
    std::string text;                    // at most 400 characters; "\n" starts a line
    std::string font = "builtin:3x5";    // an id of the font list
    std::int32_t size = 8;               // 4-200
    std::int32_t spacing = 0;            // -4..16
    bool bold = false;
    std::array<std::uint32_t, 2> px{1, 1};  // the picture's pixel shape, each 1-8
};

// A closed polyline x0, y0, x1, y1, … of at least three points, in pixels of the map.
using TextContour = std::vector<float>;

// One byte a pixel, trimmed to the ink; contours only for an outline font when asked.
struct TextCoverage {
    std::vector<std::uint8_t> coverage;
    std::uint32_t w = 1;
    std::uint32_t h = 1;
    std::optional<std::vector<TextContour>> contours;
};

// A canvas before finishing: w × h bytes, row by row.
struct TextCanvas {
    std::vector<std::uint8_t> bytes;
    std::size_t w = 0;
    std::size_t h = 0;
};

inline constexpr std::uint64_t MAX_TEXT_MAP_PIXELS = 600'000;
inline constexpr std::uint64_t MAX_TEXT_CANVAS_PIXELS = 2'400'000;

}  // namespace kelvorin::api::text
