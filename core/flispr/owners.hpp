// The pixel owner map of an FLI + sprites picture: for every pixel, whether the FLI layer shows it
// or a sprite, and in which of the sprites' colour slots.
#pragma once

#include "core/flispr/layers.hpp"

#include <cstdint>
#include <vector>

namespace kelvorin::core {

// The owner of a pixel the FLI layer shows; a sprite's pixel has its slot (0-35 its band's own
// colour, SLOT_D025, SLOT_D026).
inline constexpr std::uint8_t FLI_OWNER = 255;

// One owner a pixel, row by row (320 x 200 or 160 x 200). Hires sprites 1-6 lie behind the
// bitmap's 1 bits; sprite 0, and every multicolour sprite, lies in front.
std::vector<std::uint8_t> map_flispr_pixel_owners(const FlisprLayers& layers);

}  // namespace kelvorin::core
