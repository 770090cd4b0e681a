/*
 * Works out which wide pixels each sprite covers, thinning it with an ordered dither towards sides
 * that border on the bitmap, and then records which sprite lies on each wide pixel of the canvas.
 * `blend_sprite_edges` marks all boxes before it looks at any edge, so a side that wholly adjoins
 * other sprites stays solid. `map_sprite_owners` takes its masks in the order of the sprites. Both
 * stop at a box that leaves the canvas or starts at an odd x.
 */
#include "core/koalaspr/blend.hpp"

#include "core/dither/threshold.hpp"
#include "core/error.hpp"

#include <algorithm>
#include <cmath>

namespace kelvorin::core {
namespace {

// In wide pixels across and lines down, so 12 stands for 24 canvas pixels.
constexpr std::size_t BOX_W = 12, BOX_H = 21;

void check_inside(const PlacedSprite& s, std::size_t w, std::size_t h) {
    // The sign tests come first, so the casts to an unsigned type see no negative number.
    ensure(s.x >= 0 && s.y >= 0 && s.x % 2 == 0 && static_cast<std::size_t>(s.x) + SPRITE_W <= w &&
               static_cast<std::size_t>(s.y) + SPRITE_H <= h,
           "sprite coverage: a sprite box outside the canvas");
}

}  // namespace

std::vector<CoverageMask> blend_sprite_edges(std::span<const PlacedSprite> sprites, float blend,
                                             const CanvasGeometry& canvas) {
    ensure(blend >= 0.0f && blend <= 1.0f, "blend_sprite_edges: a blend outside 0..1");
    const std::size_t wide_w = canvas.w / 2, h = canvas.h;
    std::vector<std::uint8_t> occupied(wide_w * h, 0);
    for (const PlacedSprite& s : sprites) {
        check_inside(s, canvas.w, h);
        for (std::size_t j = 0; j < BOX_H; ++j)
            std::fill_n(occupied.begin() + static_cast<std::ptrdiff_t>((s.y + j) * wide_w + s.x / 2), BOX_W, 1);
    }
    const auto bitmap_at = [&](std::size_t u, std::size_t v) { return occupied[v * wide_w + u] == 0; };
    // The depth of the fade: a blend of 0.5 gives 2 wide pixels and 3 lines, a blend of 1 gives 4
    // and 6. At 0 no side is marked below, so nothing is divided by zero.
    const auto across = static_cast<std::size_t>(std::ceil(4.0f * blend));
    const auto down = static_cast<std::size_t>(std::ceil(6.0f * blend));
    const ThresholdMatrix bayer = bayer_matrix(4);

    std::vector<CoverageMask> masks;
    masks.reserve(sprites.size());
    for (const PlacedSprite& s : sprites) {
        const auto c0 = static_cast<std::size_t>(s.x / 2), y = static_cast<std::size_t>(s.y);
        // One neighbouring bitmap pixel is enough to fade a whole side. A side on the canvas edge
        // doesn't fade, and the same test keeps the lookup inside the grid.
        bool left = false, right = false, top = false, bottom = false;
        for (std::size_t j = 0; j < BOX_H; ++j) {
            left = left || (across > 0 && s.x >= 2 && bitmap_at(c0 - 1, y + j));
            right = right || (across > 0 && c0 + BOX_W < wide_w && bitmap_at(c0 + BOX_W, y + j));
        }
        for (std::size_t k = 0; k < BOX_W; ++k) {
            top = top || (down > 0 && y > 0 && bitmap_at(c0 + k, y - 1));
            bottom = bottom || (down > 0 && y + BOX_H < h && bitmap_at(c0 + k, y + BOX_H));
        }
        CoverageMask mask{};
        for (std::size_t j = 0; j < BOX_H; ++j)
            for (std::size_t k = 0; k < BOX_W; ++k) {
                const float fk = static_cast<float>(k), fj = static_cast<float>(j);
                float g = 1.0f;
                // With `across` at 4 the columns from the left get 0.125, 0.375, 0.625 and 0.875,
                // and from the fifth on the limit of 1 holds. In a corner the smaller value
                // counts.
                if (left) g = std::min(g, (fk + 0.5f) / static_cast<float>(across));
                if (right) g = std::min(g, (12.0f - fk - 0.5f) / static_cast<float>(across));
                if (top) g = std::min(g, (fj + 0.5f) / static_cast<float>(down));
                if (bottom) g = std::min(g, (21.0f - fj - 0.5f) / static_cast<float>(down));
                const std::size_t line = y + j, column = 2 * (c0 + k);
                const bool in_window = line >= canvas.bitmap_y && line < canvas.bitmap_y + 200 &&
                                       column >= canvas.bitmap_x && column < canvas.bitmap_x + 320;
                // Outside the 320 by 200 bitmap window the sprite stays solid. The threshold is
                // read at canvas coordinates, so the pattern runs on from one sprite to the next.
                mask[j * BOX_W + k] = !in_window || g > bayer.threshold(c0 + k, line);
            }
        masks.push_back(mask);
    }
    return masks;
}

std::vector<std::optional<SpriteOwner>> map_sprite_owners(std::span<const PlacedSprite> sprites,
                                                          std::span<const CoverageMask> masks, std::size_t w,
                                                          std::size_t h) {
    const std::size_t wide_w = w / 2, count = std::min(sprites.size(), masks.size());
    // The index is stored in a byte, so 256 sprites use 0 to 255.
    ensure(count <= 256, "map_sprite_owners: more sprites than a byte can name");
    std::vector<std::optional<SpriteOwner>> owners(wide_w * h);
    for (std::size_t i = 0; i < count; ++i) {
        const PlacedSprite& s = sprites[i];
        check_inside(s, w, h);
        // Where boxes overlap, the later sprite replaces the earlier one. Pixels that the mask
        // leaves out still get an owner, with coverage false, unlike pixels outside all boxes.
        for (std::size_t j = 0; j < BOX_H; ++j)
            for (std::size_t k = 0; k < BOX_W; ++k)
                owners[(static_cast<std::size_t>(s.y) + j) * wide_w + static_cast<std::size_t>(s.x / 2) + k] =
                    SpriteOwner{static_cast<std::uint8_t>(i), masks[i][j * BOX_W + k]};
    }
    return owners;
}

}  // namespace kelvorin::core
