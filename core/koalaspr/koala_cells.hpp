// The Koala + sprites solver's work per wide pixel and per cell: what a sprite of each kind and own
// colour would gain over each wide pixel given the cells' colours, and the picture rendered under a
// set of placed sprites, with the colours of every cell a sprite touches chosen again knowing what
// the sprite can show over each of its pixels.
//
// Wide pixels are two canvas pixels across, one line down; the multicolour cells 4 x 8 of them,
// numbered row by row over the canvas, a cell's 32 pixels row by row. Pair costs are squared Lab
// distances, 136 a wide pixel grouped by cell; their square roots are Lab distances.
#pragma once

#include "core/color/palette.hpp"
#include "core/color/quantize.hpp"
#include "core/image.hpp"
#include "core/koalaspr/blend.hpp"
#include "core/koalaspr/layers.hpp"
#include "core/koalaspr/records.hpp"
#include "core/settings/tone_dither.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kelvorin::core {

inline constexpr std::size_t KOALA_CELL_W = 4, KOALA_CELL_H = 8, KOALA_CELL_PIXELS = 32;

struct KoalaSolveContext {
    std::vector<std::uint8_t> fixed;       // the background, then the reserve colour when it differs
    std::vector<float> distances;          // 16 a canvas pixel; 10000 for a colour not allowed
    std::vector<float> pair_costs;         // 136 a wide pixel by cell; a pair with a colour not allowed infinite
    std::vector<std::uint8_t> split;       // a wide pixel each: its two canvas pixels lie more than 20 apart
    std::vector<float> split_errors;       // a wide pixel each: a quarter of their squared distance
    std::vector<ColorMask> start_masks;    // a cell each, as the background choice left them
    CanvasGeometry geometry;
    SpriteOptions options;
    Dither dither;
    LabPalette palette{};
    RgbImage wide_target;
    std::size_t free_count = 3;            // the colours a cell picks beside the fixed ones
    std::optional<std::vector<std::uint8_t>> edges;  // a wide pixel each
    ColorMask allowed = ALL_COLORS;
    SharedColors shared{};                 // $D025, $D026
};

// The 136 pair costs of wide pixel (u, v) among the costs of a canvas `wide_w` wide pixels across.
std::span<const float> wide_pixel_costs(std::span<const float> costs, std::size_t wide_w, std::size_t u, std::size_t v);

// The split flag and split error of every wide pixel, from the target's Lab pixels (w x h).
std::pair<std::vector<std::uint8_t>, std::vector<float>> measure_split_pixels(std::span<const Lab> lab, std::size_t w,
                                                                              std::size_t h);

struct WidePixelGains {
    std::array<float, 16> hires{}, multicolor{};
};

// What a sprite of each kind and own colour saves over wide pixel `wide` (row by row) whose cell
// holds `masks`' colours: twice the wide pixel's saving, or on a split pixel a hires sprite's
// saving over its two halves.
WidePixelGains sprite_gains_at(const KoalaSolveContext& context, std::span<const ColorMask> masks, std::size_t wide);

SpriteGainMaps compute_sprite_gain_maps(const KoalaSolveContext& context, std::span<const ColorMask> masks);

// A cell's colours under the sprites: the start mask for a cell outside the window or one no
// sprite touches, else the fixed colours and the free ones that cost least with each covered
// pixel's costs lowered to what its sprite can show.
ColorMask resolve_cell_under_sprites(const KoalaSolveContext& context, std::span<const ColorMask> start,
                                     std::span<const std::uint8_t> touched,
                                     std::span<const std::optional<SpriteOwner>> owners,
                                     std::span<const PlacedSprite> sprites, std::span<const std::uint8_t> free,
                                     std::size_t cell);

struct KoalaCellsSolution {
    IndexImage pixels;             // the canvas, a colour a canvas pixel
    std::vector<ColorMask> masks;  // a cell each
};

// The picture under `sprites`, whose own colours are chosen again (twice, each time after the
// cells); where a hires sprite lies over a split pixel its halves may differ.
KoalaCellsSolution solve_koala_cells_with_sprites(const KoalaSolveContext& context, std::vector<PlacedSprite>& sprites);

}  // namespace kelvorin::core
