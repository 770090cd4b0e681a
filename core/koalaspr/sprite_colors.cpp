/*
 * Picks each placed sprite's own colour from tables that hold 16 gains per wide pixel.
 * multicolor_sprite_gains turns a hires table into a multicolour one of the same layout, and
 * choose_sprite_colors sums the table of the sprite's kind over its box and writes the winner into
 * the sprite. Sprites are handled one by one, and none of them looks at its neighbours' choices.
 */
#include "core/koalaspr/sprite_colors.hpp"

#include "core/dither/total_order.hpp"
#include "core/error.hpp"
#include "core/koalaspr/plan.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace kelvorin::core {
namespace {

constexpr std::size_t BOX_W = 12, BOX_H = 21;

}  // namespace

std::vector<std::uint8_t> sprite_colors_of(const PlacedSprite& sprite, SharedColors shared) {
    if (sprite.multicolor) return {shared[0], shared[1], sprite.own};
    return {sprite.own};
}

std::vector<float> multicolor_sprite_gains(std::span<const float> hires, SharedColors shared) {
    ensure(hires.size() % 16 == 0 && shared[0] < 16 && shared[1] < 16, "multicolor_sprite_gains: gains or colours out of shape");
    std::vector<float> out(hires.size());
    parallel_for_ranges(hires.size() / 16, 4096, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const float* g = hires.data() + 16 * i;
            // With shared gains of 3 and 5, own colours worth 2 and 9 end up at 5 and 9.
            const float either = std::max(g[shared[0]], g[shared[1]]);
            for (std::size_t k = 0; k < 16; ++k) out[16 * i + k] = std::max(g[k], either);
        }
    });
    return out;
}

void choose_sprite_colors(std::span<const Pin> pins, std::span<PlacedSprite> sprites, const SpriteGainMaps& gains,
                          ColorMask allowed, SharedColors shared, std::size_t wide_w) {
    const ColorMask mask = allowed == 0 ? ALL_COLORS : allowed;
    for (PlacedSprite& s : sprites) {
        if (s.pin) {
            ensure(*s.pin < pins.size(), "choose_sprite_colors: a sprite of a pin that isn't there");
            if (pins[*s.pin].own) continue;
        }
        const std::vector<float>& list = s.multicolor ? gains.multicolor : gains.hires;
        // The sums below index the table without further checks. At wide_w 160 and y 179 the box
        // ends at row 200, so the table needs 16 * 160 * 200 = 512000 values.
        ensure(s.x >= 0 && s.y >= 0 && static_cast<std::size_t>(s.x / 2) + BOX_W <= wide_w &&
                   16 * (wide_w * (static_cast<std::size_t>(s.y) + BOX_H)) <= list.size(),
               "choose_sprite_colors: a sprite box outside the gains");
        std::array<double, 16> sums{};
        for (std::size_t j = 0; j < BOX_H; ++j)
            for (std::size_t k = 0; k < BOX_W; ++k) {
                const float* g = list.data() + 16 * ((static_cast<std::size_t>(s.y) + j) * wide_w +
                                                     static_cast<std::size_t>(s.x / 2) + k);
                for (std::size_t c = 0; c < 16; ++c) sums[c] += g[c];
            }
        std::optional<std::uint8_t> best;
        for (std::uint8_t c = 0; c < 16; ++c) {
            if ((mask >> c & 1u) == 0) continue;
            // A shared colour is already open to each pixel, so as own colour it would add
            // nothing.
            if (s.multicolor && (c == shared[0] || c == shared[1])) continue;
            // Only a strictly greater sum replaces the best, so going upward leaves the lower
            // colour on a tie.
            if (!best || total_less(sums[*best], sums[c])) best = c;
        }
        if (best) {
            s.own = *best;
            continue;
        }
        const std::span<const std::uint8_t> excluded =
            s.multicolor ? std::span<const std::uint8_t>(shared) : std::span<const std::uint8_t>();
        // Reached when no colour qualified, as when the mask allows only 2 and 6 and a multicolour
        // sprite shares both.
        s.own = first_spare_color(mask, excluded);
    }
}

}  // namespace kelvorin::core
