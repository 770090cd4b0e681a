// Carrying hand edits, the sketch and saved selections from one canvas to another when a settings
// change alters the canvas: the range maps from new pixels to old ones, the resampling of layers,
// the clipping of sprite-free zones, and the report and note of what a change did.
#pragma once

#include "core/layers/edits.hpp"
#include "core/layers/savedsel.hpp"
#include "core/settings/settings.hpp"
#include "core/source/source.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvorin::core {

// Where a picture's top-left pixel lies on the C64 screen.
struct ScreenPosition {
    std::int64_t top = 0;   // raster line
    std::int64_t left = 0;  // hires pixels from the left edge of the 320-pixel window
};
// The conversion pipeline's placement of a format's picture of w × h on the screen.
using ScreenPlacer = std::function<ScreenPosition(Format format, std::size_t w, std::size_t h)>;

// The old pixels [start, end) one new column or row takes; empty when start == end.
struct PixelRange {
    std::size_t start = 0;
    std::size_t end = 0;
    bool empty() const { return start >= end; }
    friend bool operator==(const PixelRange&, const PixelRange&) = default;
};

struct LayerMap {
    std::vector<PixelRange> columns;  // one per new column
    std::vector<PixelRange> rows;     // one per new row
    bool scaled = false;              // scaled through the source picture
};

// What a settings change did to what the user placed on the old canvas.
struct CarryOverReport {
    bool scaled = false;
    std::size_t edited_before = 0;  // with `scaled`
    std::size_t edited_after = 0;   // with `scaled`
    std::optional<std::string> imported_name;
    std::size_t edits_cut = 0;
    std::size_t sketch_cut = 0;
    std::size_t pins_moved = 0;
    std::size_t zones_cut = 0;
    friend bool operator==(const CarryOverReport&, const CarryOverReport&) = default;
};

// The note shown after a settings change, or none when nothing needs saying.
std::optional<std::string> describe_carry_over(const CarryOverReport& report);
// "{n} hand-edited pixel(s)", or "{n} pixel(s) of {file}" for a document opened from a C64 file.
std::string describe_hand_edited(const CarryOverReport& report, std::size_t count);

// Which old pixels each new pixel takes. `place` may be empty; the 16-colour full-screen formats
// then fall back to the pixel-shape map.
LayerMap layer_scale_map(const Settings& old_settings, const Settings& new_settings,
                         std::optional<SourceSize> source, const ScreenPlacer& place = {});

// Each new pixel whose row and column ranges are both non-empty takes the old pixel at their starts.
std::vector<std::uint8_t> resample_layer(const LayerMap& map, std::span<const std::uint8_t> layer, std::size_t old_w,
                                         std::size_t new_w, std::size_t new_h, std::uint8_t fill);

// A picture in the edit coding moved from the old settings' canvas to the new one's.
EditLayer rescale_edit_layer(const EditLayer& picture, const Settings& old_settings, const Settings& new_settings);

// Moves a zone by (dx, dy) and clips it to the new canvas; `cut` counts a zone that lost part of
// itself. False when nothing of the zone is left.
bool clip_zone_to_canvas(Zone& zone, std::int32_t dx, std::int32_t dy, std::int32_t old_w, std::int32_t old_h,
                         std::int32_t new_w, std::int32_t new_h, std::size_t& cut);

}  // namespace kelvorin::core
