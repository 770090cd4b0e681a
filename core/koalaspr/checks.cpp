/*
 * Tests a spot for one sprite against the sprite-free zones and against the sprites already
 * placed, and words the refusal. The two tests are independent: the zone test takes the position
 * as given, while the placing test clamps it first and doesn't look at zones, so a caller that
 * needs both must ask both.
 */
#include "core/koalaspr/checks.hpp"

#include "core/error.hpp"

#include <fmt/format.h>

#include <vector>

namespace kelvorin::core {

std::optional<std::string> check_sprite_zones(std::span<const SpriteZone> zones, bool zone_dma, std::int64_t x,
                                              std::int64_t y) {
    const std::int64_t top_line = zone_dma ? y - 1 : y;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const SpriteZone& z = zones[i];
        const bool across = x < z.right && z.left < x + SPRITE_W && z.top < y + SPRITE_H;
        if (!across || top_line >= z.bottom) continue;
        if (zone_dma && y >= z.bottom)
            return fmt::format("the VIC would fetch its first line's data on line {}, in sprite-free zone {} (lines "
                               "{}-{}): it starts a line further down at least",
                               y - 1, i + 1, z.top, z.bottom - 1);
        return fmt::format("it would be in sprite-free zone {} ({} × {} at {}, {})", i + 1, z.right - z.left,
                           z.bottom - z.top, z.left, z.top);
    }
    return std::nullopt;
}

std::optional<std::string> try_sprite_at(std::span<const PlacedSprite> sprites, bool moving, std::size_t moved,
                                         std::int64_t x, std::int64_t y, const CanvasGeometry& canvas) {
    ensure(!moving || moved < sprites.size(), "try_sprite_at: moving a sprite the picture doesn't have");
    const auto [at_x, at_y] = clamp_sprite_position(x, y, static_cast<std::int64_t>(canvas.w) - SPRITE_W,
                                                    static_cast<std::int64_t>(canvas.h) - SPRITE_H);

    std::vector<PlacedSprite> trial;
    trial.reserve(sprites.size() + 1);
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        // The moved sprite's old spot is left out, or a short move would collide with itself.
        if (moving && i == moved) continue;
        const PlacedSprite& other = sprites[i];
        if (sprite_boxes_meet(other.x, other.y, at_x, at_y)) return "it overlaps another sprite";
        trial.push_back(other);
    }
    PlacedSprite placed = moving ? sprites[moved] : PlacedSprite{std::nullopt, 0, 0, true, 0};
    placed.x = at_x;
    placed.y = at_y;
    trial.push_back(placed);
    const RasterPlan plan = check_sprite_plan(trial, canvas);
    if (plan.timed) return std::nullopt;
    return plan.message;
}

}  // namespace kelvorin::core
