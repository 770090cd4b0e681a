/*
 * Fits sprite settings to one canvas and measures pixels against the palette. build_sprite_options
 * does the fitting: it copies the pins and gives them ids, moves each one into the canvas through
 * clamp_sprite_position and clips the zones through clip_sprite_zones. Settings out of range are
 * dropped or replaced, not refused. Coordinates are worked out in 64 bits and narrowed only once
 * they are in range.
 */
#include "core/koalaspr/records.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/error.hpp"
#include "core/parallel.hpp"
#include "core/settings/pins.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvorin::core {
namespace {

// lo must not exceed hi, or std::clamp is undefined. Clamping before the cast keeps a large value
// from wrapping.
std::int32_t clamp_to(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

// Integer division rounds toward zero, so negative values take their own path: 7 gives 6, and -3
// gives -((3 + 1) / 2) * 2 = -4.
std::int64_t floor_even(std::int64_t v) { return v >= 0 ? v / 2 * 2 : -((-v + 1) / 2) * 2; }

}  // namespace

std::array<std::int32_t, 2> clamp_sprite_position(std::int64_t x, std::int64_t y, std::int64_t largest_x,
                                                  std::int64_t largest_y) {
    // x is rounded before the clamp, so an odd largest_x can still come back as an odd x.
    return {clamp_to(floor_even(x), 0, largest_x), clamp_to(y, 0, largest_y)};
}

CanvasGeometry canvas_geometry(Format format) {
    const FormatInfo& info = describe_format(format);
    return {info.screen.w, info.screen.h, info.screen.x, info.screen.y,
            static_cast<std::uint32_t>(info.screen.first_line), info.video == "ntsc"};
}

std::uint32_t sprite_x_register(std::int64_t x, const CanvasGeometry& canvas) {
    const std::int64_t v = x - static_cast<std::int64_t>(canvas.bitmap_x) + 24;
    const std::int64_t period = canvas.ntsc ? 512 : 504;
    // % keeps the sign of its left side, so the period is added and the remainder taken again: on
    // PAL with bitmap_x 32, column 0 gives -8 and then 496.
    return static_cast<std::uint32_t>(((v % period) + period) % period);
}

SpriteOptions build_sprite_options(const KoalaSprites& settings, std::size_t w, std::size_t h) {
    // Keeps max_x and max_y from going below 0, the clamp's lower limit.
    ensure(w >= static_cast<std::size_t>(SPRITE_W) && h >= static_cast<std::size_t>(SPRITE_H),
           "build_sprite_options: a canvas smaller than a sprite");
    SpriteOptions out;
    out.pins = settings.pins;
    assign_pin_ids(out.pins);
    if (out.pins.size() > MAX_PLACED_SPRITES) out.pins.resize(MAX_PLACED_SPRITES);
    const auto max_x = static_cast<std::int64_t>(w) - SPRITE_W, max_y = static_cast<std::int64_t>(h) - SPRITE_H;
    for (Pin& pin : out.pins) {
        const auto [x, y] = clamp_sprite_position(pin.x, pin.y, max_x, max_y);
        pin.x = x;
        pin.y = y;
        // A pin with no own colour is left for choose_sprite_colors to fill.
        if (pin.own && *pin.own >= 16) pin.own.reset();
    }
    out.zones = clip_sprite_zones(settings.zones, w, h);
    out.zone_dma = settings.zone_dma;
    out.auto_ = static_cast<std::size_t>(std::min<std::uint64_t>(settings.auto_, MAX_PLACED_SPRITES));
    out.blend = std::isfinite(settings.blend) ? std::clamp(settings.blend, 0.0f, 1.0f) : 0.5f;
    if (settings.d025 && *settings.d025 < 16) out.d025 = settings.d025;
    // Compared with the accepted d025, not the one in the settings: a d025 of 20 is dropped and
    // can't rule out a d026.
    if (settings.d026 && *settings.d026 < 16 && settings.d026 != out.d025) out.d026 = settings.d026;
    out.kinds = settings.kinds;
    return out;
}

std::vector<SpriteZone> clip_sprite_zones(std::span<const Zone> zones, std::size_t w, std::size_t h) {
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    const auto W = static_cast<std::int64_t>(w), H = static_cast<std::int64_t>(h);
    std::vector<SpriteZone> out;
    out.reserve(zones.size());
    for (const Zone& zone : zones) {
        // A negative width counts as 0. At x -10 and 30 wide, a zone gets right 20 and left 0, so
        // columns 0 to 19 remain.
        const std::int64_t right = std::min<std::int64_t>(std::int64_t{zone.x} + std::max(zone.w, 0), largest);
        const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{zone.y} + std::max(zone.h, 0), largest);
        const std::int64_t left = std::clamp<std::int64_t>(zone.x, 0, W), top = std::clamp<std::int64_t>(zone.y, 0, H);
        const bool empty = right < 0 || left >= std::min(right, W) || bottom < 0 || top >= std::min(bottom, H);
        if (empty) {
            out.emplace_back();
            continue;
        }
        out.push_back({static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                       static_cast<std::int32_t>(std::min(right, W)), static_cast<std::int32_t>(std::min(bottom, H))});
    }
    return out;
}

std::vector<float> distances_to_palette(std::span<const Lab> pixels, const LabPalette& palette, ColorMask allowed) {
    const ColorMask mask = allowed == 0 ? ColorMask{0xFFFF} : allowed;
    std::vector<float> out(pixels.size() * 16);
    // Each pixel owns 16 floats of its own in the output, so ranges can be filled in parallel
    // without a lock.
    parallel_for_ranges(pixels.size(), 1024, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            for (std::size_t c = 0; c < 16; ++c) {
                if ((mask >> c & 1u) == 0) {
                    out[16 * i + c] = 10000.0f;
                    continue;
                }
                out[16 * i + c] = std::sqrt(squared_distance(pixels[i], palette[c]));
            }
    });
    return out;
}

}  // namespace kelvorin::core
