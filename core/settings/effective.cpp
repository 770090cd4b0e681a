// Fitting a settings record to its format: what a conversion really uses.
//
// The steps run in a fixed order, each on the copy as fitted so far. Every fitted value is one that
// the same step leaves alone, so fitting twice gives the record fitting once gives. No number that
// is not finite survives: such a value takes its field's default, so a record saved from a fitted
// one always reads back.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "core/catalogue/catalogue.hpp"
#include "core/settings/pins.hpp"
#include "core/settings/settings.hpp"
#include "core/source/source.hpp"

namespace kelvorin::core {
namespace {

// One dimension of a canvas: a value of 0 takes `fallback`, is rounded down to a multiple of `step`
// and held to [step, maximum]. A fixed size is the axis whose step, maximum and fallback are all it.
struct CanvasAxis {
    std::uint64_t step, maximum, fallback;

    std::uint64_t fit(std::uint64_t value) const {
        if (value == 0) value = fallback;
        value = value / step * step;
        return std::clamp(value, step, maximum);
    }
};

// Raised to `lo` when below, then lowered to `hi` when above: never above `hi`, even should
// rounding put `lo` past it.
template <class T>
T hold(T value, T lo, T hi) {
    return std::min(std::max(value, lo), hi);
}

// A float held to its range, or its default when it is not a number at all.
template <class T>
T hold_finite(T value, T lo, T hi, T fallback) {
    return std::isfinite(value) ? hold(value, lo, hi) : fallback;
}

template <class T>
T finite_or(T value, T fallback) {
    return std::isfinite(value) ? value : fallback;
}

// A colour number of 16 or more is no colour.
void drop_above_15(OptionalColor& colour) {
    if (colour && *colour >= 16) colour.reset();
}

bool any_present(const std::vector<OptionalColor>& list) {
    return std::any_of(list.begin(), list.end(), [](const OptionalColor& c) { return c.has_value(); });
}

// The catalogue's canvas: its size when fixed, else its steps and maxima around its default.
void fit_canvas(Settings& s) {
    const FormatInfo& info = describe_format(s.format);
    const bool fixed = info.size.kind == CanvasSize::Kind::fixed;
    const CanvasAxis w = fixed ? CanvasAxis{info.w, info.w, info.w} : CanvasAxis{info.size.step_w, info.size.max_w, info.w};
    const CanvasAxis h = fixed ? CanvasAxis{info.h, info.h, info.h} : CanvasAxis{info.size.step_h, info.size.max_h, info.h};
    s.w = w.fit(s.w);
    s.h = h.fit(s.h);
    // The mixed format is either the screen's width or the full width.
    if (info.family == FormatFamily::mixed) s.w = s.w <= 320 ? 320 : 384;
}

void fit_mixed_band(Settings& s) {
    const std::uint64_t b = chunky_block_height(s.mixed.chunky);
    const std::uint64_t stored_y0 = s.mixed.y0;
    std::uint64_t y0 = stored_y0 < s.h ? stored_y0 / b * b : s.h;
    std::uint64_t y1 = s.mixed.y1 < std::min(s.h, stored_y0) ? stored_y0 : s.mixed.y1;
    y1 = y1 < s.h ? std::max(y1 / b * b, y0) : s.h;
    s.mixed.y0 = y0;
    s.mixed.y1 = y1;
}

void fit_clock(Settings& s) {
    const FormatClocks clocks = FormatClocks::of(s.format);
    if (clocks.count == 1) {
        // The user's clock is remembered for a format that offers a choice again.
        if (!s.clock_choice) s.clock_choice = s.clock;
        s.clock = clocks.clocks[0];
    } else if (clocks.count == 2) {
        const Clock chosen = s.clock_choice.value_or(s.clock);
        s.clock_choice.reset();
        s.clock = clocks.offers(chosen) ? chosen : clocks.clocks[0];
    }
}

// The raced viewers' picture data bounds the height of the free sizes: at most 45056 / ⌈u / 2⌉
// lines of u distinct pixels, and 200.
void fit_turbo_height(Settings& s) {
    const FormatInfo& info = describe_format(s.format);
    if (!info.raced || info.size.kind != CanvasSize::Kind::free) return;
    const std::uint64_t u = info.family == FormatFamily::hires240 ? s.w - s.w / 4 : s.w;
    const std::uint64_t n = std::max<std::uint64_t>(1, (u + 1) / 2);
    const std::uint64_t by_memory = n > 45056 ? 0 : 45056 / n;
    s.h = std::min({s.h, by_memory, std::uint64_t{200}});
}

void fit_frame(FrameSettings& f, const Settings& s) {
    f.zoom = hold_finite(f.zoom, 0.001, 1000.0, 1.0);
    for (double& pan : f.pan) pan = hold_finite(pan, -1.0, 2.0, 0.5);
    f.rotate = finite_or(f.rotate, 0.0);
    if (f.place) {
        auto& [x0, y0, x1, y1] = *f.place;
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
            f.place.reset();
        } else {
            // A placement may reach into the FLI bug columns left of the canvas.
            std::uint64_t screen_w = s.w + describe_format(s.format).band;
            const double W = static_cast<double>(screen_w == 0 ? 1 : screen_w);
            const double H = static_cast<double>(s.h == 0 ? 1 : s.h);
            // Never empty, never inverted.
            x0 = hold(x0, -1000.0, 1000.0 - 1.0 / W);
            y0 = hold(y0, -1000.0, 1000.0 - 1.0 / H);
            x1 = hold(x1, x0 + 1.0 / W, 1000.0);
            y1 = hold(y1, y0 + 1.0 / H, 1000.0);
        }
    }
    const RgbTriple matte = parse_hex_color(f.matte);
    f.matte = fmt::format("#{:02x}{:02x}{:02x}", matte & 0xff, (matte >> 8) & 0xff, (matte >> 16) & 0xff);
}

void fit_tone(Tone& t) {
    const Tone neutral;
    t.brightness = finite_or(t.brightness, neutral.brightness);
    t.saturation = finite_or(t.saturation, neutral.saturation);
    t.hue = finite_or(t.hue, neutral.hue);
    t.sharpen = finite_or(t.sharpen, neutral.sharpen);
    t.black = hold_finite(t.black, 0.0f, 0.95f, neutral.black);
    t.curve = normalize_curve_points(std::move(t.curve));
    t.contrast = hold_finite(t.contrast, 0.0f, 10.0f, neutral.contrast);
    t.gamma = hold_finite(t.gamma, 0.05f, 10.0f, neutral.gamma);
}

void fit_dither(Dither& d) {
    const Dither defaults;
    d.strength = hold_finite(d.strength, 0.0f, 4.0f, defaults.strength);
    d.spread = hold_finite(d.spread, 0.0f, 4.0f, defaults.spread);
    d.simplify = hold_finite(d.simplify, 0.0f, 1.0f, defaults.simplify);
}

void fit_chars(Chars& c) {
    for (OptionalColor& colour : c.colors) drop_above_15(colour);
    c.reserved = std::min<std::uint64_t>(c.reserved, 255);
    c.limit = c.limit == 0 ? 1 : std::min<std::uint64_t>(c.limit, 256);
}

void fit_koala_sprites(KoalaSprites& ks) {
    ks.blend = hold_finite(ks.blend, 0.0f, 1.0f, KoalaSprites{}.blend);
    drop_above_15(ks.d025);
    drop_above_15(ks.d026);
    if (ks.d025 && ks.d026 == ks.d025) ks.d026.reset();
    assign_pin_ids(ks.pins);
}

void fit_fli(Fli& fli, const Cells& cells) {
    drop_above_15(fli.d025);
    drop_above_15(fli.d026);

    fli.owns.resize(Fli::band_slots);
    for (OptionalColor& colour : fli.owns) drop_above_15(colour);
    if (!any_present(fli.owns)) fli.owns.clear();

    // A fixed colour leaves nothing for the tools to pick.
    fli.picked.resize(Fli::slots);
    for (std::size_t slot = 0; slot < Fli::slots; ++slot) {
        const bool fixed = slot < Fli::band_slots ? slot < fli.owns.size() && fli.owns[slot].has_value()
                           : slot == Fli::d025_slot ? fli.d025.has_value()
                                                    : fli.d026.has_value();
        if (fixed) fli.picked[slot].reset();
        drop_above_15(fli.picked[slot]);
    }
    if (!any_present(fli.picked)) fli.picked.clear();

    // The background fixed for every cell wins over a picked one.
    if (cells.bg)
        fli.bg.reset();
    else
        drop_above_15(fli.bg);
}

// A list that sets some line within the picture becomes one entry a line, each masked to four
// bits; any other list becomes empty, so a fitted list is either empty or sets a line.
void fit_line_list(std::vector<OptionalColor>& list, std::uint64_t h) {
    const auto lines = static_cast<std::size_t>(h);
    list.resize(std::min(list.size(), lines));
    if (!any_present(list)) {
        list.clear();
        return;
    }
    list.resize(lines);
    for (OptionalColor& colour : list)
        if (colour) *colour &= 15;
}

}  // namespace

Settings Settings::effective() const {
    Settings s = *this;
    fit_canvas(s);
    if (describe_format(s.format).family == FormatFamily::mixed) fit_mixed_band(s);
    fit_clock(s);
    fit_turbo_height(s);
    fit_frame(s.frame, s);
    fit_tone(s.tone);
    fit_dither(s.dither);
    s.edges.grow = std::min<std::uint32_t>(s.edges.grow, 8);
    drop_above_15(s.cells.bg);
    drop_above_15(s.cells.reserve);
    s.ecm.cut = hold_finite(s.ecm.cut, 0.01f, 0.99f, Ecm{}.cut);
    s.edges.protect = hold_finite(s.edges.protect, 0.0f, 1.0f, Edges{}.protect);
    fit_chars(s.chars);
    fit_koala_sprites(s.ks);
    fit_fli(s.fli, s.cells);
    fit_line_list(s.lines.bg, s.h);
    fit_line_list(s.lines.border, s.h);
    if (s.border) *s.border &= 15;
    return s;
}

}  // namespace kelvorin::core
