// Framing geometry: which rectangle of the mirrored and turned source fills a format's canvas, where
// the source lies on the screen for the Frame tool, and how a free placement follows a change of
// format or source.
#pragma once

#include "core/catalogue/catalogue.hpp"
#include "core/settings/settings.hpp"

#include <array>
#include <cstddef>
#include <optional>

namespace kelvorin::core {

// A rectangle of the rotated source, in its pixels; it may reach beyond the source, where the matte
// shows.
struct CropRect {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    friend bool operator==(const CropRect&, const CropRect&) = default;
};

// Where the whole rotated source lies on the screen: x as fractions of the screen width (canvas plus
// FLI band), y of the canvas height.
using Placement = std::array<double, 4>;

// The width of a hires pixel on the display in units of its height.
double aspect_factor(PixelAspect aspect);

// Degrees reduced to [0, 360); anything not finite counts as no rotation.
double reduce_angle(double degrees);

// The bounding box of a w x h picture turned by `degrees`, at least 1 x 1; exact for quarter turns.
struct RotatedSize {
    std::size_t w;
    std::size_t h;
};
RotatedSize rotated_size(std::size_t w, std::size_t h, double degrees);

CropRect crop_rect_in_source(std::size_t w, std::size_t h, std::size_t cw, std::size_t ch, std::size_t fx,
                             std::size_t fy, std::size_t band, const FrameSettings& frame);
CropRect crop_rect_for_format(std::size_t w, std::size_t h, std::size_t cw, std::size_t ch, Format format,
                              const FrameSettings& frame);

// Display width and height of the screen, and the rotated size of the source.
struct FrameGeometry {
    double display_w, display_h, rotated_w, rotated_h;
    friend bool operator==(const FrameGeometry&, const FrameGeometry&) = default;
};
FrameGeometry frame_geometry(std::size_t w, std::size_t h, const Settings& settings);

// The placement carried from old settings to new ones so the picture keeps its place; none when the
// new settings hold a placement of their own or nothing about the screen changed.
std::optional<Placement> adapt_placement_to_format(const Settings& old_settings, const Settings& new_settings,
                                                   std::size_t w, std::size_t h);
// A placement kept centred and as high when a source of another shape replaces the old one.
Placement adapt_placement_to_source(const Placement& place, std::size_t w, std::size_t h, std::size_t new_w,
                                    std::size_t new_h, double rotation);

// Whether hand edits carry over a change between these settings by shifting with the border.
bool carries_edits_by_border_shift(const Settings& old_settings, const Settings& new_settings);

// The framing facts the Frame tool draws.
struct FrameLayout {
    std::array<std::size_t, 2> screen;
    std::size_t band;
    Placement place;
    Placement fill;
    Placement fit;
};
FrameLayout frame_tool_geometry(const Settings& settings, std::size_t w, std::size_t h);

}  // namespace kelvorin::core
