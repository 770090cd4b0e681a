// Which pixels under each sprite the sprite shows. Where a sprite's side meets plain bitmap a hard
// edge would show as a seam, so its coverage fades out over a few wide pixels across and a few lines
// down in a 4 x 4 ordered pattern; sides against another sprite or the canvas edge stay hard, and
// in the open borders, where there is no bitmap, the sprite always shows.
#pragma once

#include "core/koalaspr/records.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

// 12 wide pixels x 21 lines, row by row: 1 where the sprite shows, 0 where the bitmap shows through.
using CoverageMask = std::array<std::uint8_t, 252>;

// A mask a sprite, in list order; `blend` (0..1) sets the fade's width: ceil(4 x blend) wide pixels
// across, ceil(6 x blend) lines down.
std::vector<CoverageMask> blend_sprite_edges(std::span<const PlacedSprite> sprites, float blend,
                                             const CanvasGeometry& canvas);

// The sprite covering a wide pixel and whether it shows there.
struct SpriteOwner {
    std::uint8_t sprite = 0;  // index in the sprite list
    std::uint8_t shows = 0;   // the mask's value
    friend bool operator==(const SpriteOwner&, const SpriteOwner&) = default;
};

// For each wide pixel of a w x h canvas ((w / 2) x h, row by row) the sprite whose box covers it,
// the later where boxes meet; as many sprites as there are both sprites and masks.
std::vector<std::optional<SpriteOwner>> map_sprite_owners(std::span<const PlacedSprite> sprites,
                                                          std::span<const CoverageMask> masks, std::size_t w,
                                                          std::size_t h);

}  // namespace kelvorin::core
