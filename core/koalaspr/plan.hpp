// The raster multiplex plan: whether a list of placed sprites can be shown by reusing the eight
// hardware sprites down the screen, and how. Each placed sprite gets a hardware sprite; the
// register writes that reuse them are timed into the CPU cycles the VIC-II leaves each raster line:
// a chain of raster interrupts on a 320-wide canvas, or writes slotted into the side-border kernel
// on a 384-wide one. A plan that can't be made says why in one sentence and may blame the sprite to
// drop.
//
// The plan is a pure function of the sprites and the canvas. Every sprite must lie inside the canvas.
#pragma once

#include "core/koalaspr/records.hpp"
#include "core/prg/fullscreen.hpp"
#include "core/prg/raster_plan.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kelvorin::core {

struct RasterPlan {
    std::optional<std::size_t> blamed;     // set only on failure, when a sprite can be blamed
    std::string message;                   // empty when the plan succeeded
    std::vector<std::uint8_t> hardware;    // a hardware sprite a placed sprite; empty when none could be given
    std::vector<RasterHandler> handlers;   // 320-wide canvases
    std::vector<RegisterWrite> start_writes;  // 384-wide canvases
    std::vector<LineWrite> line_writes;       // 384-wide canvases
    std::size_t most = 0;                  // the most sprites on one canvas line
    std::int32_t cycles = 0;               // the raster code's cycles a frame
    bool timed = false;                    // a viewer can be built from it
};

// A sprite the assignment must give a hardware sprite: (sprite index, hardware sprite).
using ForcedPair = std::pair<std::size_t, std::uint8_t>;

// What the assignment tracks of each hardware sprite.
struct HardwareState {
    std::array<bool, 8> used{};
    std::array<std::int32_t, 8> last_y{};  // the y of the last sprite it was given
};

// The hardware sprites in each of the bitmap window's 25 character rows' first line (384-wide canvases).
using BadlineMasks = std::array<std::uint8_t, 25>;

// The hardware sprite of each placed sprite, or the index of the sprite none fits.
std::expected<std::vector<std::uint8_t>, std::size_t> assign_hardware_sprites(std::span<const PlacedSprite> sprites,
                                                                              std::span<const ForcedPair> forced,
                                                                              const CanvasGeometry& canvas);

bool hardware_sprite_fits(std::uint8_t n, const PlacedSprite& sprite, const HardwareState& state,
                          const BadlineMasks& masks, const CanvasGeometry& canvas);

// Whether hardware sprite n may show a sprite at (x, y) at all: with the side borders open, sprites
// 0 and 1 show right of some x only past the side border's kernel writes, and on PAL sprite 0 only
// in the top and bottom borders.
bool hardware_sprite_reaches(std::uint8_t n, std::int64_t x, std::int64_t y, const CanvasGeometry& canvas);

// Never fails otherwise: a plan that can't be made has timed = false.
RasterPlan plan_sprite_multiplex(std::span<const PlacedSprite> sprites, const CanvasGeometry& canvas);

// The side border's kernel built on trial; the real builder unless another is given.
using KernelBuilder = std::function<std::expected<Program, FullscreenFailure>(const FullscreenInput&)>;

// `plan_sprite_multiplex`, then on a 384-wide canvas the trial build of the side border's kernel
// from the plan's writes over a blank picture.
RasterPlan check_sprite_plan(std::span<const PlacedSprite> sprites, const CanvasGeometry& canvas,
                             const KernelBuilder& build = build_fullscreen_viewer);

// The unpinned sprite covering canvas line `line` that starts lowest (of equals the later); none
// when every sprite there is pinned or none covers it.
std::optional<std::size_t> blame_sprite_on_line(std::span<const PlacedSprite> sprites, std::int64_t line);

// The lowest allowed colour not in `taken`; else the lowest allowed colour; 0 for an empty mask.
std::uint8_t first_spare_color(ColorMask allowed, std::span<const std::uint8_t> taken);

// Whether the hardware sprites of `set` (bit n for sprite n) may all show on one badline's line with
// the side borders open: the kernel has time for the fetches of 21 such sets on PAL, 65 on NTSC.
bool allowed_on_badline(std::uint8_t set, bool ntsc);

// Whether canvas line `line` is the first line of one of the bitmap window's character rows.
bool is_badline_line(const CanvasGeometry& canvas, std::int64_t line);

// The most sprites covering one canvas line 0..h - 1.
std::size_t most_sprites_on_a_line(std::span<const PlacedSprite> sprites, const CanvasGeometry& canvas);

// ---- The timing of the register writes ----

// The CPU cycles the raster code may use on each raster line 0..311.
std::array<std::int32_t, 312> free_cycles_per_line(std::span<const PlacedSprite> sprites,
                                                   std::span<const std::uint8_t> hardware,
                                                   const CanvasGeometry& canvas);

// The handler chain of a 320-wide canvas; a 384-wide one goes to `time_border_kernel`.
RasterPlan time_raster_handlers(std::span<const PlacedSprite> sprites, std::span<const std::uint8_t> hardware,
                                const CanvasGeometry& canvas);

// The writes slotted into the side-border kernel of a 384-wide canvas.
RasterPlan time_border_kernel(std::span<const PlacedSprite> sprites, std::span<const std::uint8_t> hardware,
                              const CanvasGeometry& canvas);

}  // namespace kelvorin::core
