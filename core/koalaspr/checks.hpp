// The sprite tool's spot checks: may a sprite sit at a spot? Each answers nothing when it may, and
// a sentence for the user when it may not. They change nothing.
#pragma once

#include "core/koalaspr/plan.hpp"
#include "core/koalaspr/records.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kelvorin::core {

// Whether a sprite box at (x, y) touches a sprite-free zone; with `zone_dma` also the line above
// it, whose data the VIC fetches for the sprite's first line. Zones are numbered from 1.
std::optional<std::string> check_sprite_zones(std::span<const SpriteZone> zones, bool zone_dma, std::int64_t x,
                                              std::int64_t y);

// Whether a new sprite (`moving` false), or the sprite `moved` moved, may sit at (x, y): the spot is
// made even and kept inside the canvas, must not overlap another sprite, and the raster code must
// still show every sprite with it.
std::optional<std::string> try_sprite_at(std::span<const PlacedSprite> sprites, bool moving, std::size_t moved,
                                         std::int64_t x, std::int64_t y, const CanvasGeometry& canvas);

}  // namespace kelvorin::core
