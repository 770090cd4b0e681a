// The greedy sprite placement: the user's pins first, then automatic sprites one at a time, each at
// the best remaining candidate by the gain maps, accepted only when it overlaps no sprite, keeps
// every line within the sprite limits, stays out of the sprite-free zones and leaves the raster
// plan possible. And the two prunings the converters run after it: sprites that didn't pay off
// once the picture was rendered with them, and sprites the full plan can't show.
//
// The raster plan is the dear step, so the placement keeps candidates it can rule out beforehand
// from it: the row table and the overlap flags, a cache of the trial keys that failed this cycle and,
// on the bordered canvases, each failure spread along its row to the candidates that would fail alike.
#pragma once

#include "core/image.hpp"
#include "core/koalaspr/error_map.hpp"
#include "core/koalaspr/gains.hpp"
#include "core/koalaspr/plan.hpp"
#include "core/koalaspr/records.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kelvorin::core {

// What one placement cost: the raster plans it ran and the failures it counted against its limit.
struct PlacementCounts {
    std::size_t plan_runs = 0, failures = 0;
};

struct PlacementResult {
    std::vector<PlacedSprite> sprites;  // the pins in their order, then the automatic sprites as placed
    std::vector<PinFailure> pin_failures;
    PlacementCounts counts;
};

// The least an automatic sprite of a conversion must gain.
inline constexpr double CONVERSION_MIN_GAIN = 20.0;

// A placement ends after this many counted failures.
inline constexpr std::size_t PLACEMENT_FAILURE_LIMIT = 400;

// The working state of one placement.
struct PlacementState {
    CanvasGeometry canvas;
    PlacementMaps maps;
    double min_gain = 0;
    bool assist = false;
    std::vector<std::uint8_t> allowed;      // a candidate each; a cleared flag is never set again
    std::vector<std::uint8_t> usable_rows;  // a candidate row each, for the current cycle
    std::vector<std::uint32_t> line_counts;  // the sprites whose span covers each canvas line
    std::array<std::uint32_t, 25> badline_counts{};  // the sprites on each character row's badline (side borders open)
    std::int32_t extra = 2;                 // a span's lines after the sprite's 21
    std::uint32_t badline_limit = 2;        // the sprites a badline's line has time for, side borders open

    std::size_t candidate_at(std::int32_t x, std::int32_t y) const;
};

PlacementState start_placement(PlacementMaps maps, const CanvasGeometry& canvas, double min_gain, bool assist);

PlacementResult place_sprites_greedy(const SpriteOptions& options, const CanvasGeometry& canvas,
                                     const SpriteGainMaps& gains, ColorMask allowed, std::uint8_t d025,
                                     std::uint8_t d026, double min_gain, bool assist);

// Books a sprite at canvas (x, y): no candidate may overlap it, its lines and badlines count it, its
// box leaves the weight maps and the candidates around it are scored again.
void commit_sprite(PlacementState& state, std::int32_t x, std::int32_t y);

// Whether a candidate moved from the selected one while snapping still does: allowed, on a usable
// row, gaining at least the minimum, its box sum of the `remembered` kind and colour at least 0.95
// times `selected_base`, the selected candidate's.
bool candidate_still_good(const PlacementState& state, std::int32_t x, std::int32_t y, SpriteChoice remembered,
                          double selected_base);

// Drops sprites until the full plan, side border's kernel included, can be made: the blamed sprite
// when it isn't pinned, else the last unpinned one. A list of pins alone comes back as it is.
std::vector<PlacedSprite> drop_sprites_until_plannable(std::span<const PlacedSprite> sprites,
                                                       const CanvasGeometry& canvas);

// The sprites that paid off: every pin, and each automatic sprite whose window (its box grown by 2
// pixels each way) has a mean error in `current` more than 0.05 below that in `reference`.
std::vector<PlacedSprite> drop_unhelpful_sprites(std::span<const PlacedSprite> sprites,
                                                 std::span<const float> reference, std::span<const float> current,
                                                 std::size_t width);

// The converters' two clean-ups after a placement, on `pixels`, the picture solved under `sprites`:
// at most 3 rounds dropping the sprites that don't pay off against `alone`, the picture solved
// without sprites, then at most 8 dropping those the full plan can't show. Each round that drops a
// sprite solves again with `solve`, which reads `sprites`; the rounds end when one drops none.
// Gives the last solve's picture and counts the error maps it made in `error_maps`.
IndexImage drop_sprites_in_rounds(std::vector<PlacedSprite>& sprites, IndexImage pixels, const IndexImage& alone,
                                  const PlacementTarget& placement, const CanvasGeometry& canvas,
                                  const std::function<IndexImage()>& solve, std::size_t& error_maps);

}  // namespace kelvorin::core
