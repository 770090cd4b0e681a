// The simplify filter: an edge-preserving (bilateral) smoothing in Lab that turns texture and noise
// into flat areas before the hand-shaded methods, while outlines stay sharp.
#pragma once

#include "core/image.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace kelvorin::core {

// `passes` bilateral passes of range σ (a Lab distance) over a window of about 4 hires units each
// way; no pixel ends farther than σ from its own colour. With a mask, only pixels whose byte is set
// change or are used. σ <= 0 or no pass gives an exact copy.
RgbImage simplify_picture(const RgbImage& picture, std::size_t pixel_width, std::size_t pixel_height, float sigma,
                          std::size_t passes, std::optional<std::span<const std::uint8_t>> mask = std::nullopt);

}  // namespace kelvorin::core
