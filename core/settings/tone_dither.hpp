// The tone and dither records: the adjustments applied to the source before any colour is chosen,
// and the dither method with its options.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "core/json/fwd.hpp"
#include "core/settings/enums.hpp"
#include "core/settings/fields.hpp"
#include "core/color/tone.hpp"

namespace kelvorin::core {

// Neutral by default: applying it leaves the picture unchanged.
struct Tone {
    float brightness = 0;  // 1 moves lightness by 50 L units
    float contrast = 1;    // around mid-grey L 50
    float gamma = 1;       // midtones, keeping black and white
    float saturation = 1;  // chroma factor
    float hue = 0;         // degrees around the colour wheel
    float sharpen = 0;     // sharpening of lightness
    float black = 0;       // black point, a fraction of the lightness range
    std::vector<CurvePoint> curve;  // over lightness; empty is no curve

    static constexpr std::array<std::string_view, 8> keys{"brightness", "contrast", "gamma", "saturation",
                                                          "hue",        "sharpen",  "black", "curve"};
    static constexpr std::size_t field_index(std::string_view key) { return key_index(keys, key); }
    friend bool operator==(const Tone&, const Tone&) = default;
};

struct Dither {
    DitherMethod method = DitherMethod::pair2;
    float strength = 1.0f;   // how strongly dithering acts; 0 is none
    float spread = 0.15f;    // how far apart the colours of one mix may be
    bool serpentine = true;  // error diffusion turns round every row
    WidePixels wide = WidePixels::diagonal;   // the pattern family on pixels twice as wide as tall
    DitherPattern pattern = DitherPattern::off;  // the pattern error diffusion follows
    float simplify = 0.5f;   // hand methods: how much texture is smoothed away first

    // The smoothing width the hand methods simplify the picture with first, from `simplify`.
    float simplify_sigma() const { return std::clamp(simplify, 0.0f, 1.0f) * 20.0f; }

    static constexpr std::array<std::string_view, 7> keys{"method", "strength", "spread",  "serpentine",
                                                          "wide",   "pattern",  "simplify"};
    static constexpr std::size_t field_index(std::string_view key) { return key_index(keys, key); }
    // The value of `dither` (core/settings/json.hpp).
    static json::JsonResult<Dither> from_json_value(const json::Value& value);
    friend bool operator==(const Dither&, const Dither&) = default;
};

}  // namespace kelvorin::core
