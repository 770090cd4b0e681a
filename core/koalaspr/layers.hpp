// The layer split of a bitmap-with-sprites picture: for a canvas picture and its placed sprites,
// which pixels each sprite shows, which colours each bitmap cell holds, what the C64 then really
// shows, and which pixels of the picture it can't show.
//
// A multicolour (Koala) bitmap has its sprites in front: a set sprite pixel always shows, and the
// picture's colours stay, each cell only cut down to the colours it may hold. A hires bitmap has its
// sprites behind: a sprite pixel shows only on a 0 bit, so every bit and every sprite pixel is
// decided again by what its colour costs.
#pragma once

#include "core/color/palette.hpp"
#include "core/image.hpp"
#include "core/koalaspr/records.hpp"
#include "core/settings/fields.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace kelvorin::core {

// $D025 and $D026.
using SharedColors = std::array<std::uint8_t, 2>;

// The bitmap layer as the C64 data needs it.
struct HiresLayer {
    std::vector<std::uint8_t> pixel_bits;  // a canvas pixel each: 1 for the cell's foreground
    std::vector<std::pair<std::uint8_t, std::uint8_t>> cell_colors;  // (foreground, background) an 8 x 8 cell of the canvas
};
struct KoalaLayer {
    std::vector<std::uint8_t> wide_pixels;  // (w / 2) x h: the bitmap's colour at each wide pixel
};
using BitmapLayerData = std::variant<HiresLayer, KoalaLayer>;

struct SpriteLayers {
    IndexImage shown;                  // what the C64 shows
    IndexImage bitmap;                 // the bitmap layer alone
    std::vector<std::uint8_t> unshown;  // 1 where `shown` differs from the picture
    // A sprite each: multicolour 252 codes (21 lines of 12: 0 clear, 1 $D025, 2 own, 3 $D026),
    // hires 504 bits (21 lines of 24).
    std::vector<std::vector<std::uint8_t>> sprite_pixels;
    BitmapLayerData bitmap_data;
};

// What showing colour k at a canvas pixel costs in the hires split: 16 costs a pixel from the hires
// solver, or the Lab distances between the palette's colours.
struct PerPixelCosts {
    std::span<const float> costs;  // 16 a canvas pixel
};
struct PaletteCosts {
    LabPalette palette;
};
using ColorCosts = std::variant<PerPixelCosts, PaletteCosts>;

SpriteLayers split_koala_sprite_layers(const IndexImage& picture, std::span<const PlacedSprite> sprites,
                                       SharedColors shared, std::uint8_t background, OptionalColor reserve,
                                       const LabPalette& palette, const CanvasGeometry& canvas);

SpriteLayers split_hires_sprite_layers(const IndexImage& picture, std::span<const PlacedSprite> sprites,
                                       SharedColors shared, const ColorCosts& costs, const CanvasGeometry& canvas);

// The (foreground, background) the hires bitmap shows at canvas pixel (x, y): its cell's inside the
// window; beside a 384-wide window the background of the window's last cell on the line (the left
// border shows the previous line's); black elsewhere.
std::pair<std::uint8_t, std::uint8_t> bitmap_colors_at(
    std::size_t x, std::size_t y, const CanvasGeometry& canvas,
    std::span<const std::pair<std::uint8_t, std::uint8_t>> cell_colors);

// The 16 colours by count, largest first, equal counts in colour order.
std::array<std::uint8_t, 16> colors_by_count(const std::array<std::uint32_t, 16>& counts);

// Whether the 8 x 8 cell at cell column `c`, cell row `r` of the canvas lies in the bitmap window.
bool cell_in_window(std::size_t c, std::size_t r, const CanvasGeometry& canvas);

}  // namespace kelvorin::core
