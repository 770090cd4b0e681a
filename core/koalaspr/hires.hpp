// The hires + sprites solver: a hires bitmap of 8 x 8 cells of two colours with the sprites behind
// it, a sprite pixel showing wherever its cell's bit is 0.
//
// The bitmap is solved first alone (`build_hires_solve_context`, one trial per candidate dither
// kind); its result, with the target's distances and each cell's summed pair costs, is the context
// every later solve reads. Once sprites are placed, `solve_hires_sprites` chooses each cell's pair
// and background again knowing which sprite colours can show under it, chooses the sprites' own
// colours again, dithers the target with the colours each pixel can really show and returns the
// picture as the C64 shows it.
#pragma once

#include "core/cells/pairs.hpp"
#include "core/color/palette.hpp"
#include "core/image.hpp"
#include "core/koalaspr/blend.hpp"
#include "core/koalaspr/error_map.hpp"
#include "core/koalaspr/hires_cells.hpp"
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

struct HiresSolveContext {
    std::vector<Lab> lab;                    // the target, a canvas pixel each
    std::vector<float> distances;            // 16 a canvas pixel; 10000 for a colour not allowed
    IndexImage current;                      // the bitmap solved alone
    AllowedPairs allowed_pairs{};
    std::vector<ColorMask> pixel_masks;      // the colours the bitmap alone could show, a canvas pixel each
    std::vector<std::vector<std::uint32_t>> border_pixels;  // a list a cell
    std::vector<BorderStats> border_stats;   // a cell each
    std::vector<PairSums> cell_sums;         // under `plan`, no sprites
    std::vector<ColorMask> start_masks;      // each cell's pair
    std::vector<std::uint8_t> start_backgrounds;
    std::optional<MixPlan> plan;             // the chosen dither kind's
    CanvasGeometry geometry;
    SpriteOptions options;
    Dither dither;
    LabPalette palette{};
    RgbImage target;
    std::optional<std::vector<std::uint8_t>> edges;  // a canvas pixel each
    ColorMask allowed = ALL_COLORS;
};

// The bitmap solved alone: the target's distances, the border statistics, and for each candidate
// kind the cells' pair sums, pairs and backgrounds and the dithered picture, the one whose error
// map against `placement` sums lowest kept (the first on a tie; not measured with one kind).
HiresSolveContext build_hires_solve_context(const RgbImage& target, const PlacementTarget& placement,
                                            const LabPalette& palette, ColorMask allowed, const Dither& dither,
                                            std::optional<std::vector<std::uint8_t>> edges,
                                            const SpriteOptions& options, const CanvasGeometry& canvas);

// Each cell's 136 pair-cost sums of its 64 pixels under `plan`, no sprites.
std::vector<PairSums> cell_pair_cost_sums(std::span<const Lab> lab, const CanvasGeometry& canvas,
                                          const LabPalette& palette, const MixPlan& plan, float spread);

// The 64 x 136 pair costs of each cell inside the window that holds a wide pixel a sprite shows
// on; none for the others.
std::vector<std::optional<std::vector<float>>> cell_pixel_pair_costs(const HiresSolveContext& context,
                                                                      std::span<const std::optional<SpriteOwner>> owners);

// What one solve's sprites cover.
struct HiresSpriteCover {
    std::span<const PlacedSprite> sprites;
    SharedColors shared{};
    std::span<const std::optional<SpriteOwner>> owners;            // a wide pixel each
    std::span<const std::optional<std::vector<float>>> pixel_costs;  // a cell each
};

// A cell's pair under the sprites: at a pixel a sprite shows on, a pair also costs no more than a
// mix of either of its colours with an allowed sprite colour, or that colour alone.
ColorMask choose_cell_pair_with_sprites(const HiresSolveContext& context, const HiresSpriteCover& cover,
                                        std::span<const BorderStats> stats, std::size_t cell);

// What a sprite pixel of each colour would gain at one canvas pixel over the bitmap's colours
// `bitmap` there, in Lab distance; `pair_costs` are the pixel's 136 under the context's plan.
std::array<float, 16> pixel_sprite_gains(const HiresSolveContext& context, ColorMask bitmap, std::size_t pixel,
                                         std::span<const float, ColorPairTable::count> pair_costs);

// The hires gains of every wide pixel, its two canvas pixels' added; with `in_box`, a flag a wide
// pixel, 0 outside every sprite box.
std::vector<float> compute_hires_sprite_gains(const HiresSolveContext& context, std::span<const ColorMask> masks,
                                              std::span<const std::uint8_t> backgrounds,
                                              std::optional<std::span<const std::uint8_t>> in_box);

// $D025, then $D026, from the bitmap's hires gains (16 a wide pixel), each unless `d025` or `d026`
// fixes it: the allowed colour that gains most over the picture (beyond the other shared colour's
// gain once that is set, and never that colour), the lower on equal sums; the first spare colour
// when none can be had, and for $D026 when the two would be one.
SharedColors choose_hires_shared_colors(std::span<const float> gains, OptionalColor d025, OptionalColor d026,
                                        ColorMask allowed);

// The picture as the C64 shows it under `sprites`, whose own colours are chosen again.
IndexImage solve_hires_sprites(const HiresSolveContext& context, std::vector<PlacedSprite>& sprites,
                               SharedColors shared);

}  // namespace kelvorin::core
