// The records every part of the bitmap-with-sprites formats works on: the canvas's geometry, the
// placed sprites, the sprite settings fitted to the canvas, the pins the placement refused, the
// per-pixel sprite gains and the target's distances to the palette.
//
// A sprite's box is 24 canvas pixels across (12 wide pixels of a multicolour sprite) and 21 lines
// down, with an even x; a picture holds at most 64 sprites, pins included.
#pragma once

#include "core/catalogue/format.hpp"
#include "core/color/palette.hpp"
#include "core/color/quantize.hpp"
#include "core/settings/fields.hpp"
#include "core/settings/koala_sprites.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvorin::core {

inline constexpr std::int32_t SPRITE_W = 24, SPRITE_H = 21;
inline constexpr std::size_t MAX_PLACED_SPRITES = 64;

// Where the canvas lies on the screen.
struct CanvasGeometry {
    std::size_t w = 320, h = 200;              // the canvas
    std::size_t bitmap_x = 0, bitmap_y = 0;    // the 320 x 200 bitmap window's top-left in it
    std::uint32_t first_line = 51;             // the raster line that shows canvas line 0
    bool ntsc = false;

    // A canvas not 200 lines high has the top and bottom borders open; one 384 wide the sides too.
    bool bordered() const { return h != 200; }
    bool side_borders() const { return w == 384; }
    friend bool operator==(const CanvasGeometry&, const CanvasGeometry&) = default;
};

// The canvas of `format`, from its catalogue row.
CanvasGeometry canvas_geometry(Format format);

// A sprite's X register value for canvas column x: x - bitmap_x + 24, wrapped as the chip counts
// (modulo 504 on PAL, its low 9 bits on NTSC).
std::uint32_t sprite_x_register(std::int64_t x, const CanvasGeometry& canvas);

// Whether sprite boxes at (ax, ay) and (bx, by) overlap: less than a box apart both ways.
inline bool sprite_boxes_meet(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
    return ax - bx < SPRITE_W && bx - ax < SPRITE_W && ay - by < SPRITE_H && by - ay < SPRITE_H;
}

// A sprite position moved into 0..largest_x, 0..largest_y, x first made even (rounded down).
std::array<std::int32_t, 2> clamp_sprite_position(std::int64_t x, std::int64_t y, std::int64_t largest_x,
                                                  std::int64_t largest_y);

// One sprite of a picture; lists of them run in placement order, pins first.
struct PlacedSprite {
    std::optional<std::size_t> pin;  // index into the options' pins; none for a sprite placed by the converter
    std::int32_t x = 0, y = 0;       // the box's left column and top line on the canvas
    bool multicolor = true;
    std::uint8_t own = 0;            // the sprite's own colour

    bool pinned() const { return pin.has_value(); }
    friend bool operator==(const PlacedSprite&, const PlacedSprite&) = default;
};

// A sprite-free rectangle on the canvas, right and bottom exclusive; an empty one is all zeros.
struct SpriteZone {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const SpriteZone&, const SpriteZone&) = default;
};

// The sprite settings fitted to one canvas.
struct SpriteOptions {
    std::vector<Pin> pins;  // at most 64, with unique ids, even x, inside the canvas
    std::vector<SpriteZone> zones;
    bool zone_dma = true;
    std::size_t auto_ = MAX_PLACED_SPRITES;  // sprites the converter places itself
    float blend = 0.5f;                      // 0..1
    OptionalColor d025, d026;                // a d026 equal to the d025 is dropped
    SpriteKinds kinds = SpriteKinds::both;
    friend bool operator==(const SpriteOptions&, const SpriteOptions&) = default;
};

// A pin the placement refused, with the sentence that says why.
struct PinFailure {
    std::size_t pin = 0;
    std::string message;
    friend bool operator==(const PinFailure&, const PinFailure&) = default;
};

// The gain of a sprite of each kind with own colour k over each wide pixel (W/2 x H, row by row),
// at 16 x pixel + k; every gain is 0 or more.
struct SpriteGainMaps {
    std::vector<float> hires, multicolor;
};

SpriteOptions build_sprite_options(const KoalaSprites& settings, std::size_t w, std::size_t h);

// The settings' zones clipped to a w x h canvas, in order; a zone that misses it becomes all zeros.
std::vector<SpriteZone> clip_sprite_zones(std::span<const Zone> zones, std::size_t w, std::size_t h);

// For each pixel, 16 values: its Lab distance to each palette colour, 10000 for a colour outside
// the allowed mask (0 allows all).
std::vector<float> distances_to_palette(std::span<const Lab> pixels, const LabPalette& palette, ColorMask allowed);

}  // namespace kelvorin::core
