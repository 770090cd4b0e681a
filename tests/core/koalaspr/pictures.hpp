// Bitmap-with-sprites pictures made by hand for the picture's tests: sprites placed and planned on a
// format's canvas over generated pixels, as a conversion would leave them.
#pragma once

#include "core/catalogue/catalogue.hpp"
#include "core/color/palette.hpp"
#include "core/koalaspr/picture.hpp"

#include <cstdint>
#include <vector>

namespace kelvorin::core::testing {

// Pixels of a small generator, every colour; `colors` limits them to the first n.
inline IndexImage generated_pixels(const CanvasGeometry& canvas, std::uint32_t seed, std::uint8_t colors = 16) {
    IndexImage out(canvas.w, canvas.h, 0);
    std::uint32_t state = seed;
    for (auto& p : out.data) {
        state = state * 1103515245u + 12345u;
        p = static_cast<std::uint8_t>((state >> 16) % colors);
    }
    return out;
}

inline KoalasprPicture picture_of(Format format, std::vector<PlacedSprite> sprites, IndexImage pixels,
                                  OptionalColor bg = std::uint8_t{6}, OptionalColor reserve = std::nullopt) {
    KoalasprPicture p;
    p.geometry = canvas_geometry(format);
    p.hires = describe_format(format).bitmap == BitmapMode::hires;
    p.sprites = std::move(sprites);
    p.plan = check_sprite_plan(p.sprites, p.geometry);
    p.palette = palette_to_lab(builtin_palette("colodore"));
    p.shared = {1, 7};
    if (!p.hires) {
        p.bg = bg;
        p.reserve = reserve;
    }
    p.base_pixels = std::move(pixels);
    return p;
}

// Sprites in two rows, hires and multicolour in turn, the second one pinned.
inline std::vector<PlacedSprite> mixed_sprites(const CanvasGeometry& canvas, std::size_t n) {
    std::vector<PlacedSprite> out;
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<std::int32_t>(4 + 30 * (i % 8) + (canvas.w > 320 ? 30 : 0));
        const auto y = static_cast<std::int32_t>(10 + 40 * (i / 8) + 2 * (i % 8));
        out.push_back({i == 1 ? std::optional<std::size_t>(0) : std::nullopt, x, y, i % 2 == 1,
                       static_cast<std::uint8_t>(2 + i % 13)});
    }
    return out;
}

}  // namespace kelvorin::core::testing
