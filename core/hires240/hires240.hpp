// The Hires 240 picture of the 48 MHz raced viewer: in every group of four hires columns the last
// two show one pixel, so a line of w columns holds w - w / 4 distinct pixels. Also the hires band
// of a mixed picture at 48 MHz.
#pragma once

#include "core/convert/conversion.hpp"
#include "core/image.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

struct Hires240Result {
    IndexImage indices;  // w x h, obeying the column rule
    RgbImage target;     // what each canvas pixel was meant to show
    std::size_t w = 0, h = 0;
    std::optional<std::vector<std::uint8_t>> edges;
};

inline std::size_t hires240_distinct_width(std::size_t w) { return w - w / 4; }

// The context's framing rectangle converted at w x h.
Hires240Result convert_hires240(const ConvertContext& context, std::size_t w, std::size_t h);

// The format's solver: the canvas of the effective settings converted.
Result<Solved> convert_hires240_picture(const ConvertContext& context);

// Distinct pixel k of a line is the canvas pixel at column k + k / 3.
IndexImage squeeze_hires240_columns(const IndexImage& picture);
// Canvas column x takes distinct pixel 3 (x / 4) + min(x mod 4, 2); data holds h lines of the distinct width.
IndexImage expand_hires240_columns(std::span<const std::uint8_t> data, std::size_t w, std::size_t h);
IndexImage decode_hires240_data(std::span<const std::uint8_t> data, std::size_t w, std::size_t h);

}  // namespace kelvorin::core
