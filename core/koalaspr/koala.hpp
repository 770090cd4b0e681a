// The Koala + sprites solver: a multicolour bitmap (one background, three more colours a 4 x 8
// cell of wide pixels) with sprites in front of it.
//
// In order: the background and every cell's colours (one trial per candidate dither kind, the one
// the eye sees closer to the target kept), the shared sprite colours $D025 and $D026, the greedy
// placement of the sprites, the cells again under the sprites with the sprites' own colours, and
// two clean-ups that drop the sprites that don't pay off and those the raster plan can't show.
// Which layer shows each pixel is the layer split's to say, later.
#pragma once

#include "core/color/palette.hpp"
#include "core/image.hpp"
#include "core/koalaspr/layers.hpp"
#include "core/koalaspr/records.hpp"
#include "core/settings/tone_dither.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

// What one solve did, beside its result.
struct KoalaSolveCounts {
    DitherMethod kind = DitherMethod::none;  // the candidate kind kept
    std::size_t kinds = 0;                   // the candidate kinds tried
    std::size_t error_maps = 0;              // the error maps measured
    std::size_t solves = 0;                  // the renderings under sprites
};

struct KoalaSpritesSolution {
    IndexImage pixels;  // the canvas; a wide pixel's halves differ only where a hires sprite splits them
    std::vector<PlacedSprite> sprites;  // in placement order, pins first
    std::vector<PinFailure> pin_failures;
    SharedColors shared{};  // $D025, $D026
    std::uint8_t background = 0;
    KoalaSolveCounts counts;
};

// `target` is the canvas's, `wide_target` its width halved; `allowed` 0 allows every colour;
// `edges` marks the wide pixels the dither keeps unmixed.
KoalaSpritesSolution solve_koala_sprites(const RgbImage& target, const RgbImage& wide_target,
                                         const PaletteColors& palette_bytes, const LabPalette& palette,
                                         ColorMask allowed, const Dither& dither, OptionalColor background,
                                         OptionalColor reserve, const SpriteOptions& options,
                                         const CanvasGeometry& canvas, std::optional<std::vector<std::uint8_t>> edges);

// Every pair holding a colour outside `allowed` costs infinity (136 costs a pixel).
void block_disallowed_pairs(std::span<float> costs, ColorMask allowed);

// What each colour would save over canvas line `line` as a shared sprite colour beside the cells'
// colours (`masks`, a cell each) and the other shared colour when it is set, in Lab distance.
std::array<double, 16> shared_color_gains_of_row(std::size_t line, std::size_t wide_w, std::span<const ColorMask> masks,
                                                 std::span<const float> costs, std::optional<std::uint8_t> other);

}  // namespace kelvorin::core
