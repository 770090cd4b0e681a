// The koalafli body of the FLI + sprites solver: a 160 x 200 target of wide pixels turned into the
// background and line colours, the FLI layer (each 4 x 2 cell's two screen colours, each 4 x 8
// character cell's colour RAM), $D025 and $D026, the 36 band colours, the sprite pixel cells the
// sprites take over (they lie in front) and the dithered pixels.
//
// The background is tried against the FLI layer alone where the settings leave it open; then three
// rounds of band colours, each taking the sprite pixel cells a sprite colour shows more cheaply than
// the FLI layer and solving the layer anew for the rest, sprite 0's bands last. The target is
// rendered under a mask a pixel (the owning sprite colour, else the pixel's four FLI colours),
// refined at Best quality, and the better of that and the rendering without dither kept.
#pragma once

#include "core/color/quantize.hpp"
#include "core/flispr/fli_layer.hpp"
#include "core/flispr/solver.hpp"
#include "core/settings/fields.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

inline constexpr std::size_t MC_FLISPR_WIDTH = 160;
// The wide pixels under sprite 0, where the FLI bug shows, and the first past sprites 1-6.
inline constexpr std::size_t MC_SPRITE0_PIXELS = 12, MC_SPRITES_END = 156;

// Pixel `pixel`'s cost under the FLI layer: the least of its pair costs over the ten pairs its
// line's colour, its cell's two screen colours and its character cell's colour RAM form.
float mc_pixel_layer_cost(const FlisprSolver& solver, std::span<const std::uint8_t> line_colors,
                          const FliLayerSolution& layer, std::size_t pixel);
// Every pixel's, in parallel.
std::vector<float> mc_layer_costs(const FlisprSolver& solver, std::span<const std::uint8_t> line_colors,
                                  const FliLayerSolution& layer);

// The background: a given one the settings allow, else the candidate (every allowed colour at Best,
// else the four most pixels are nearest; only the first when the list sets all 200 lines) whose FLI
// layer alone, right of sprite 0, costs least, the earlier on equal costs. `solves` counts the
// layers solved for the trials.
std::uint8_t choose_mc_background(const FlisprSolver& solver, OptionalColor given,
                                  std::span<const OptionalColor> line_backgrounds, std::size_t* solves = nullptr);

// The 200 line colours: the list's where it sets a line, else the background.
FlisprLineBackgrounds mc_line_colors(std::uint8_t background, std::span<const OptionalColor> line_backgrounds);

// What the sprites show at each sprite pixel cell: among $D025, $D026 and (where the cell may show
// it) its band colour the cheapest (the band colour only when strictly cheaper than both, $D026
// only when strictly cheaper than $D025), when that is strictly cheaper than the FLI layer there.
std::vector<std::optional<std::uint8_t>> mc_sprite_owners(std::span<const std::array<float, 16>> grid_costs,
                                                          std::span<const float> grid_fli_errors,
                                                          std::uint16_t shared, const FlisprBandColors& band_colors);

// The body's choices, before the renderings.
struct McColors {
    std::uint8_t background = 0;
    FlisprLineBackgrounds line_colors{};
    FliLayerSolution layer;
    std::uint16_t shared = 0;  // $D025 low, $D026 high
    FlisprBandColors band_colors{};
    std::vector<std::optional<std::uint8_t>> owners;  // a sprite pixel cell each
};

McColors choose_mc_colors(const FlisprSolver& solver, OptionalColor given,
                          std::span<const OptionalColor> line_backgrounds);

// 1 where the FLI layer shows a pixel: right of sprite 0 and outside the owned sprite pixel cells.
std::vector<std::uint8_t> mc_fli_visible(std::span<const std::optional<std::uint8_t>> owners);

// One mask a pixel: an owned sprite pixel cell's colour, else the pixel's four FLI colours; each
// limited to the allowed colours.
std::vector<ColorMask> mc_pixel_masks(const McColors& colors, ColorMask allowed);

FlisprSolution solve_flispr_multicolor(const FlisprSolver& solver, OptionalColor given,
                                       std::span<const OptionalColor> line_backgrounds);

}  // namespace kelvorin::core
