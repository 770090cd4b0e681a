// The colours a placed sprite shows and how the solvers choose its own colour again once the
// bitmap under it has changed: by the gain each colour would bring over the sprite's box.
#pragma once

#include "core/color/quantize.hpp"
#include "core/koalaspr/layers.hpp"
#include "core/koalaspr/records.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

// The colours a sprite's set pixels can take: its own, and a multicolour sprite's two shared ones
// ($D025, $D026, own).
std::vector<std::uint8_t> sprite_colors_of(const PlacedSprite& sprite, SharedColors shared);

// A multicolour sprite pixel can take its own colour or either shared one: per wide pixel, each
// colour's gain is at least the better shared colour's.
std::vector<float> multicolor_sprite_gains(std::span<const float> hires, SharedColors shared);

// Gives every sprite the allowed own colour (a multicolour one neither shared colour) with the
// greatest gain summed over its box, the lower colour on equal sums; a pin's own colour stays.
// `wide_w` is the canvas's width in wide pixels.
void choose_sprite_colors(std::span<const Pin> pins, std::span<PlacedSprite> sprites, const SpriteGainMaps& gains,
                          ColorMask allowed, SharedColors shared, std::size_t wide_w);

}  // namespace kelvorin::core
