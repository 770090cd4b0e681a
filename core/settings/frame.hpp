// The framing record: how the source is laid onto the format's canvas.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/enums.hpp"
#include "core/settings/fields.hpp"

namespace kelvorin::core {

struct FrameSettings {
    FrameMode mode = FrameMode::fill;  // no part while `place` is present
    double zoom = 1.0;                 // above 1 a smaller part of the source, shown larger
    std::array<double, 2> pan{0.5, 0.5};  // where the frame sits across and down the source; 0.5 centred
    // A free placement x0, y0, x1, y1: the screen rectangle the whole source is stretched onto, x as
    // fractions of the screen width (canvas plus the FLI bug columns), y of the canvas height.
    std::optional<std::array<double, 4>> place;
    double rotate = 0;  // degrees, taken modulo 360
    bool flip_h = false;
    bool flip_v = false;
    PixelAspect aspect = PixelAspect::square;
    ResampleFilter filter = ResampleFilter::lanczos;
    std::string matte = "#000000";  // as read; fitting rewrites it as lower-case "#rrggbb"

    static constexpr std::array<std::string_view, 10> keys{"mode",   "zoom",   "pan",    "place",  "rotate",
                                                           "flip_h", "flip_v", "aspect", "filter", "matte"};
    static constexpr std::size_t field_index(std::string_view key) { return key_index(keys, key); }
    friend bool operator==(const FrameSettings&, const FrameSettings&) = default;
};

}  // namespace kelvorin::core
