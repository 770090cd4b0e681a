/*
 * Works in two directions between a rotated source and a format's screen: from zoom, pan and mode
 * to the source rectangle that fills the canvas, and from such a rectangle back to where the
 * source lies on the screen. crop_rect_for_format chooses the window to frame and leaves the
 * arithmetic to crop_rect_in_source, and placement_of turns the result into screen fractions for
 * frame_tool_geometry. A free placement, once set, overrides mode, zoom, pan and aspect. The adapt
 * functions rewrite such a placement when the format or source changes. Nothing is kept between
 * calls.
 */
#include "core/frame/geometry.hpp"

#include <algorithm>
#include <cmath>

namespace kelvorin::core {
namespace {

constexpr double degrees_to_radians = 0.017453292519943295;

bool is_full_border(Format f) { return opens_side_borders(describe_format(f).screen); }

// The canvas in hires pixels and lines.
std::pair<std::size_t, std::size_t> hires_canvas(const Settings& s) {
    const PixelShape px = describe_format(s.format).px;
    return {s.w * px.w, s.h * px.h};
}

// Step 4 of framing: the box of the rotated source the canvas covers at zoom 1.
std::pair<double, double> zoom_one_box(double t, double u, double target_aspect, FrameMode mode) {
    const double source_aspect = t / u;
    const bool wider = source_aspect > target_aspect;
    // Fill keeps the box inside the source, fit keeps the source inside the box, so the same test
    // is inverted. For a 400 x 200 source and a target aspect of 1.6, fill gives 320 x 200, while
    // fit gives 400 x 250, 50 lines more than the source has.
    const bool cut_sides = mode == FrameMode::fill ? wider : !wider;
    return cut_sides ? std::pair{u * target_aspect, u} : std::pair{t, t / target_aspect};
}

// Fill mode off the right angles: the largest rectangle the turned picture covers completely.
CropRect matte_free_fill(std::size_t w, std::size_t h, double t, double u, double a, double bw, double bh,
                         const FrameSettings& frame) {
    // The angle is split into whole quarter turns and a rest of at most 45 degrees: 100 degrees
    // gives q = 1 and a rest of 10. An odd q swaps the picture's sides, so only the rest needs
    // sines below.
    const double q = std::round(a / 90);
    const double delta = (a - 90 * q) * degrees_to_radians;
    const bool odd = std::fmod(q, 2) != 0;
    const double sw = static_cast<double>(odd ? h : w), sh = static_cast<double>(odd ? w : h);
    const double c = std::fabs(std::cos(delta)), s = std::fabs(std::sin(delta));
    double hx = bw / 2, hy = bh / 2;
    // c * hx + s * hy is half the width the box spans along the picture's own axes. Shrinking both
    // sides by one factor until that span fits keeps the target aspect; the cap of 1 stops the box
    // from growing past its zoom 1 size.
    const double f = std::min({1.0, (sw / 2) / (c * hx + s * hy), (sh / 2) / (s * hx + c * hy)});
    hx = hx * f / frame.zoom;
    hy = hy * f / frame.zoom;
    // The slack left for panning along the picture's own axes, measured after the zoom. A zoom
    // below 1 can make the box outgrow the picture; the slack is then 0 and the box stays centred
    // on that axis.
    const double ex = std::max(0.0, sw / 2 - (c * hx + s * hy));
    const double ey = std::max(0.0, sh / 2 - (s * hx + c * hy));
    const auto shift = [](double pan) {
        // Pan 0 to 1 becomes -1 to 1, with 0.5 as the centre, and values beyond the ends are
        // pinned so the box cannot leave the slack.
        const double p = std::max(pan, 0.0);
        return p > 1 ? 1.0 : 2 * p - 1;
    };
    const double vx = shift(frame.pan[0]) * ex, vy = shift(frame.pan[1]) * ey;
    // The offset was worked out along the turned picture's edges, so it is turned by the rest
    // angle into the axes of the bounding box, whose centre is t / 2, u / 2.
    const double cx = t / 2 + vx * std::cos(delta) - vy * std::sin(delta);
    const double cy = u / 2 + vx * std::sin(delta) + vy * std::cos(delta);
    return {cx - hx, cy - hy, cx + hx, cy + hy};
}

// Where the rotated source lies on the screen when `rect` of it fills the canvas.
Placement placement_of(const CropRect& rect, std::size_t cw, std::size_t ch, std::size_t band, double t, double u) {
    const double sx = static_cast<double>(cw) / (rect.x1 - rect.x0), sy = static_cast<double>(ch) / (rect.y1 - rect.y0);
    // The band lies left of the canvas, so x starts after it. With a canvas of 320, a band of 24
    // and a rect spanning a 640 wide source, the picture runs from 24 to 344 of 344. The rect must
    // have a width and height other than zero.
    const double x0 = static_cast<double>(band) - rect.x0 * sx, y0 = -rect.y0 * sy;
    const double x1 = x0 + t * sx, y1 = y0 + u * sy;
    const double screen_w = static_cast<double>(cw + band), screen_h = static_cast<double>(ch);
    return {x0 / screen_w, y0 / screen_h, x1 / screen_w, y1 / screen_h};
}

bool same_placement(const Placement& a, const Placement& b) {
    // The tolerance is relative for values above 1 and absolute below; the negated <= makes a NaN
    // count as different.
    for (std::size_t i = 0; i < 4; ++i)
        if (!(std::fabs(a[i] - b[i]) <= std::max(std::fabs(a[i]), 1.0) * 1e-12)) return false;
    return true;
}

}  // namespace

double aspect_factor(PixelAspect aspect) {
    switch (aspect) {
        case PixelAspect::pal: return 0.9365;
        case PixelAspect::ntsc: return 0.75;
        case PixelAspect::square: break;
    }
    return 1.0;
}

double reduce_angle(double degrees) {
    if (!std::isfinite(degrees)) return 0;
    double a = std::fmod(degrees, 360.0);
    if (a < 0) a += 360.0;
    // A tiny negative angle plus 360 rounds to exactly 360, which would break the half-open range.
    if (a >= 360.0) a -= 360.0;
    return a;
}

RotatedSize rotated_size(std::size_t w, std::size_t h, double degrees) {
    const double a = reduce_angle(degrees);
    // Quarter turns skip the sines, whose rounding errors could make the ceil below add a pixel.
    // Elsewhere the sides round up so that the whole picture fits: 100 x 100 at 45 degrees needs
    // 141.42 and gets 142.
    if (a == 0 || std::fabs(a - 180) < 1e-9) return {w, h};
    if (std::fabs(a - 90) < 1e-9 || std::fabs(a - 270) < 1e-9) return {h, w};
    const double theta = a * degrees_to_radians;
    const double c = std::fabs(std::cos(theta)), s = std::fabs(std::sin(theta));
    const double dw = static_cast<double>(w), dh = static_cast<double>(h);
    const auto side = [](double v) { return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(v))); };
    return {side(c * dw + s * dh), side(s * dw + c * dh)};
}

CropRect crop_rect_in_source(std::size_t w, std::size_t h, std::size_t cw, std::size_t ch, std::size_t fx,
                             std::size_t fy, std::size_t band, const FrameSettings& frame) {
    const RotatedSize rotated = rotated_size(w, h, frame.rotate);
    const double t = static_cast<double>(rotated.w), u = static_cast<double>(rotated.h);
    const double dcw = static_cast<double>(cw), dch = static_cast<double>(ch), db = static_cast<double>(band);
    // The inverse of placement_of: the placement's edges become canvas pixels, then the canvas
    // edges are expressed in source pixels. Rotation still counts, through t and u. The
    // placement's opposite edges must differ, as their distance is divided by.
    if (frame.place) {
        const Placement& p = *frame.place;
        const double sw = dcw + db;
        const double X0 = p[0] * sw, X1 = p[2] * sw, Y0 = p[1] * dch, Y1 = p[3] * dch;
        const double sx = t / (X1 - X0), sy = u / (Y1 - Y0);
        return {(db - X0) * sx, -Y0 * sy, (db + dcw - X0) * sx, (dch - Y0) * sy};
    }
    // The pixel shape enters here, so 160 pixels of width 2 and 320 of width 1 over the same lines
    // ask for the same aspect.
    const double target_aspect = aspect_factor(frame.aspect) * static_cast<double>(fx) * dcw / (static_cast<double>(fy) * dch);
    const auto [box_w, box_h] = zoom_one_box(t, u, target_aspect, frame.mode);

    const double a = reduce_angle(frame.rotate);
    const double q = std::round(a / 90);
    const double delta = (a - 90 * q) * degrees_to_radians;
    // Off the right angles the bounding box has empty corners, which a plain fill would show as
    // matte. Within 1e-9 of a right angle, the same tolerance as in rotated_size, the box is the
    // picture itself and the plain path serves.
    if (frame.mode == FrameMode::fill && std::isfinite(delta) && std::fabs(delta) >= 1e-9 && std::isfinite(frame.zoom) &&
        frame.zoom > 0)
        return matte_free_fill(w, h, t, u, a, box_w, box_h, frame);

    const double bw = box_w / frame.zoom, bh = box_h / frame.zoom;
    // Pan shares out the difference between source and box: 0 aligns the left or top edges, 1 the
    // opposite ones. In fit mode the difference can be negative: 200 lines in a box of 250 at pan
    // 0.5 start at -25, leaving 25 lines of matte on either side.
    const double x0 = frame.pan[0] * (t - bw), y0 = frame.pan[1] * (u - bh);
    return {x0, y0, x0 + bw, y0 + bh};
}

CropRect crop_rect_for_format(std::size_t w, std::size_t h, std::size_t cw, std::size_t ch, Format format,
                              const FrameSettings& frame) {
    const FormatInfo& info = describe_format(format);
    const ScreenDescriptor& screen = info.screen;
    // When the canvas is the whole bordered screen, zoom and pan frame the inner 320 x 200 window,
    // and the rectangle is then extended outwards at the same scale. A free placement is given in
    // fractions of the whole screen, so it goes the direct way.
    if (opens_borders(screen) && !frame.place && cw == screen.w && ch == screen.h) {
        const CropRect r = crop_rect_in_source(w, h, 320, 200, 1, 1, 0, frame);
        const double tx = (r.x1 - r.x0) / 320, ty = (r.y1 - r.y0) / 200;
        const double X = static_cast<double>(screen.x), Y = static_cast<double>(screen.y);
        const double SW = static_cast<double>(screen.w), SH = static_cast<double>(screen.h);
        // Each side grows by its border in canvas pixels times the source pixels per canvas pixel.
        // With a screen 384 wide and x at 32, left and right both gain 32 * tx.
        return {r.x0 - X * tx, r.y0 - Y * ty, r.x1 + (SW - X - 320) * tx, r.y1 + (SH - Y - 200) * ty};
    }
    return crop_rect_in_source(w, h, cw, ch, info.px.w, info.px.h, info.band, frame);
}

FrameGeometry frame_geometry(std::size_t w, std::size_t h, const Settings& settings) {
    const FormatInfo& info = describe_format(settings.format);
    const RotatedSize rotated = rotated_size(w, h, settings.frame.rotate);
    return {static_cast<double>(info.px.w) * static_cast<double>(settings.w + info.band) * aspect_factor(settings.frame.aspect),
            static_cast<double>(info.px.h) * static_cast<double>(settings.h), static_cast<double>(rotated.w),
            static_cast<double>(rotated.h)};
}

bool carries_edits_by_border_shift(const Settings& old_settings, const Settings& new_settings) {
    // The conditions below matter only if a full-border format takes part; then both settings need
    // a canvas that covers their screen exactly, without a band.
    if (!is_full_border(old_settings.format) && !is_full_border(new_settings.format)) return true;
    for (const Settings* s : {&old_settings, &new_settings}) {
        const FormatInfo& info = describe_format(s->format);
        if (info.band > 0) return false;
        if (hires_canvas(*s) != std::pair{info.screen.w, info.screen.h}) return false;
    }
    return true;
}

std::optional<Placement> adapt_placement_to_format(const Settings& old_settings, const Settings& new_settings,
                                                   std::size_t w, std::size_t h) {
    const auto& old_place = old_settings.frame.place;
    const auto& new_place = new_settings.frame.place;
    if (!old_place || !new_place || !same_placement(*old_place, *new_place)) return std::nullopt;

    const FormatInfo& old_info = describe_format(old_settings.format);
    const FormatInfo& new_info = describe_format(new_settings.format);
    const ScreenDescriptor& old_screen = old_info.screen;
    const ScreenDescriptor& new_screen = new_info.screen;
    if (old_screen != new_screen) {
        const double O = static_cast<double>(old_info.px.w * (old_settings.w + old_info.band));
        const double Q = static_cast<double>(new_info.px.w * (new_settings.w + new_info.band));
        // O and Q are the old and new screen widths in hires pixels, band included. If this test
        // fails, the placement is rescaled about its centre further down instead.
        if ((old_screen.w == 384 || new_screen.w == 384 || O == Q) &&
            carries_edits_by_border_shift(old_settings, new_settings)) {
            const double S = static_cast<double>(old_settings.h * old_info.px.h);
            const double V = static_cast<double>(new_settings.h * new_info.px.h);
            const double dy = static_cast<double>(new_screen.y) - static_cast<double>(old_screen.y);
            const double dx = static_cast<double>(new_screen.x) - static_cast<double>(old_screen.x);
            Placement p = *old_place;
            // Fractions become lines, move with the window's origin and become fractions of the
            // new height. If the origin goes down 36 lines and the height from 200 to 272, 0
            // becomes 36 / 272 and 1 becomes 236 / 272.
            p[1] = (dy + p[1] * S) / V;
            p[3] = (dy + p[3] * S) / V;
            // With the same origin and width, x is left untouched, which spares it a rounding.
            if (old_screen.x != new_screen.x || O != Q) {
                p[0] = (dx + p[0] * O) / Q;
                p[2] = (dx + p[2] * O) / Q;
            }
            return p;
        }
    }
    const FrameGeometry old_geometry = frame_geometry(w, h, old_settings);
    const FrameGeometry new_geometry = frame_geometry(w, h, new_settings);
    if (old_geometry == new_geometry) return std::nullopt;
    const Placement& p = *old_place;
    const double cx = (p[0] + p[2]) / 2, cy = (p[1] + p[3]) / 2;
    // Keeps the display size of a source pixel: the old fraction times display_w / rotated_w is
    // that size, and the new ratio turns it back into a fraction. Doubling display_w alone halves
    // the fraction, while the centre stays at the same fraction of the screen.
    const double hx = (p[2] - p[0]) / 2 * (old_geometry.display_w / old_geometry.rotated_w) *
                      (new_geometry.rotated_w / new_geometry.display_w);
    const double hy = (p[3] - p[1]) / 2 * (old_geometry.display_h / old_geometry.rotated_h) *
                      (new_geometry.rotated_h / new_geometry.display_h);
    return Placement{cx - hx, cy - hy, cx + hx, cy + hy};
}

Placement adapt_placement_to_source(const Placement& place, std::size_t w, std::size_t h, std::size_t new_w,
                                    std::size_t new_h, double rotation) {
    const RotatedSize old_size = rotated_size(w, h, rotation), new_size = rotated_size(new_w, new_h, rotation);
    const double old_aspect = static_cast<double>(old_size.w) / static_cast<double>(old_size.h);
    const double new_aspect = static_cast<double>(new_size.w) / static_cast<double>(new_size.h);
    const double cx = (place[0] + place[2]) / 2;
    // Only the width follows the new shape. Going from 300 x 200 to 600 x 200 unrotated doubles
    // it, so x from 0.2 to 0.6 becomes 0 to 0.8.
    const double hx = (place[2] - place[0]) / 2 * new_aspect / old_aspect;
    return {cx - hx, place[1], cx + hx, place[3]};
}

FrameLayout frame_tool_geometry(const Settings& settings, std::size_t w, std::size_t h) {
    const std::size_t band = describe_format(settings.format).band;
    const RotatedSize rotated = rotated_size(w, h, settings.frame.rotate);
    const double t = static_cast<double>(rotated.w), u = static_cast<double>(rotated.h);
    const auto place_for = [&](const FrameSettings& frame) {
        return placement_of(crop_rect_for_format(w, h, settings.w, settings.h, settings.format, frame), settings.w,
                            settings.h, band, t, u);
    };
    FrameSettings standard = settings.frame;
    // The placement must go, or crop_rect_in_source would return it for fill and fit alike.
    // Rotation and aspect stay as set, so both previews match the current picture.
    standard.place.reset();
    standard.zoom = 1;
    standard.pan = {0.5, 0.5};
    FrameSettings fill = standard, fit = standard;
    fill.mode = FrameMode::fill;
    fit.mode = FrameMode::fit;
    return {{settings.w + band, settings.h}, band,
            settings.frame.place ? *settings.frame.place : place_for(settings.frame), place_for(fill), place_for(fit)};
}

}  // namespace kelvorin::core
