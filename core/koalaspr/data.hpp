// The C64 data of a bitmap-with-sprites picture, from its layer split: the bitmap, screen and colour
// memory, the 64-byte sprite blocks, and the sprite section of the raw data (the shared colours,
// the count, a 6-byte record and the block of each sprite).
#pragma once

#include "core/color/palette.hpp"
#include "core/koalaspr/layers.hpp"
#include "core/koalaspr/records.hpp"
#include "core/prg/sprite_viewer.hpp"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace kelvorin::core {

inline constexpr std::size_t SPRITE_RECORD_BYTES = 6;

// 9,000 bytes: the bitmap of the 320 x 200 window's bits (bit 7 the leftmost) and the screen, a
// cell's (foreground, background) in its high and low nybbles.
std::vector<std::uint8_t> pack_hires_bitmap(std::span<const std::uint8_t> pixel_bits,
                                            std::span<const std::pair<std::uint8_t, std::uint8_t>> cell_colors);

// 10,001 bytes, a Koala Painter file without its load address, from the 160 x 200 window's colours.
std::vector<std::uint8_t> pack_koala_bitmap(std::span<const std::uint8_t> wide_pixels, std::uint8_t background,
                                            OptionalColor reserve, const LabPalette& palette);

// One block a sprite, for as many sprites as both lists have.
std::vector<SpriteBlock> pack_sprite_blocks(std::span<const PlacedSprite> sprites,
                                            std::span<const std::vector<std::uint8_t>> sprite_pixels);

// Appends $D025, $D026, the count, a record a sprite (X, Y, own colour, flags, hardware sprite from
// `slots`, 0 for one without) and the blocks.
void append_sprite_section(std::vector<std::uint8_t>& data, std::span<const PlacedSprite> sprites,
                           std::span<const std::vector<std::uint8_t>> sprite_pixels, SharedColors shared,
                           std::span<const std::uint8_t> slots, bool hires, const CanvasGeometry& canvas);

}  // namespace kelvorin::core
