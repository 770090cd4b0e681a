// The sketch layer: a free colour drawing over the picture, one RGBA value a pixel, never converted;
// and its run-length text.
//
// A value read as a little-endian 32-bit number is A << 24 | B << 16 | G << 8 | R, so the bytes in
// memory are R, G, B, A. Alpha 0 is an empty pixel, always stored as 0.
#pragma once

#include "core/error.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core {

// A value with alpha 0 becomes 0; any other stays.
constexpr std::uint32_t canonical_sketch_value(std::uint32_t rgba) { return (rgba >> 24) == 0 ? 0 : rgba; }

constexpr std::uint32_t sketch_rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(b) << 16 |
           static_cast<std::uint32_t>(g) << 8 | r;
}

struct SketchLayer {
    std::vector<std::uint32_t> data;  // w * h values, row by row
    std::size_t w = 0;
    std::size_t h = 0;

    SketchLayer() = default;
    // An empty (all transparent) layer.
    SketchLayer(std::size_t width, std::size_t height) : data(width * height, 0), w(width), h(height) {}
    SketchLayer(std::vector<std::uint32_t> values, std::size_t width, std::size_t height);

    // Some pixel has alpha above 0.
    bool any_visible() const;

    std::string to_text() const;
    static Result<SketchLayer> from_text(std::size_t w, std::size_t h, std::string_view text);

    friend bool operator==(const SketchLayer&, const SketchLayer&) = default;
};

}  // namespace kelvorin::core
