// What a person sees wrong in a converted picture, as figures: the error a standard measure gives
// (CIEDE2000 after a blur of one output pixel, in linear light), dots of a colour far in hue from
// their source, textured cells drawn in one colour, lit pixels in a dark field, and lightness steps
// across a ramp. And the generated pictures that show each fault: ramps, a value-noise texture, a
// black field with bright points, stars, and a few photo-like pictures.
#pragma once

#include "core/color/metric.hpp"
#include "core/convert/prepare.hpp"
#include "core/dither/linear_light.hpp"
#include "core/formats/painted.hpp"
#include "core/formats/table.hpp"
#include "tests/core/cells/photo.hpp"
#include "tests/core/convert/source_pictures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvorin::core::quality {

using Rgb8 = std::array<std::uint8_t, 3>;

inline std::uint8_t byte_of(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0l, 255l)); }

inline SourcePicture opaque(std::uint32_t w, std::uint32_t h, const std::function<Rgb(std::uint32_t, std::uint32_t)>& f) {
    return testing_pictures::generated(w, h, [&](std::uint32_t x, std::uint32_t y) {
        const Rgb c = f(x, y);
        return std::array<std::uint8_t, 4>{byte_of(c.r), byte_of(c.g), byte_of(c.b), 255};
    });
}

inline Rgb mix(Rgb8 from, Rgb8 to, float t) {
    return {from[0] + t * (static_cast<float>(to[0]) - from[0]), from[1] + t * (static_cast<float>(to[1]) - from[1]),
            from[2] + t * (static_cast<float>(to[2]) - from[2])};
}

// A 320 x 200 ramp in sRGB bytes, across or down.
inline SourcePicture ramp(Rgb8 from, Rgb8 to, bool vertical) {
    return opaque(320, 200, [=](std::uint32_t x, std::uint32_t y) {
        return mix(from, to, vertical ? static_cast<float>(y) / 199.0f : static_cast<float>(x) / 319.0f);
    });
}

// A deterministic number in [0, 1) for a lattice point.
inline float lattice(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t v = x * 0x9e3779b1u ^ (y + 0x7f4a7c15u) * 0x85ebca6bu ^ seed * 0xc2b2ae35u;
    v ^= v >> 15;
    v *= 0x2c1b3c6du;
    v ^= v >> 12;
    v *= 0x297a2d39u;
    v ^= v >> 15;
    return static_cast<float>(v >> 8) / 16777216.0f;
}

// Value noise: lattice values every `period` pixels, smoothly interpolated; octaves halve the
// period and the weight. In [0, 1].
inline float value_noise(float x, float y, float period, int octaves, std::uint32_t seed) {
    float sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        const float u = x / period, v = y / period;
        const auto i = static_cast<std::uint32_t>(u), j = static_cast<std::uint32_t>(v);
        const float fu = u - static_cast<float>(i), fv = v - static_cast<float>(j);
        const float su = fu * fu * (3 - 2 * fu), sv = fv * fv * (3 - 2 * fv);
        const auto s = seed + static_cast<std::uint32_t>(o) * 977u;
        const float top = lattice(i, j, s) + su * (lattice(i + 1, j, s) - lattice(i, j, s));
        const float bottom = lattice(i, j + 1, s) + su * (lattice(i + 1, j + 1, s) - lattice(i, j + 1, s));
        sum += weight * (top + sv * (bottom - top));
        total += weight;
        weight *= 0.6f;
        period /= 2;
    }
    return sum / total;
}

// A 320 x 200 textured surface between two colours (orange-brown: a space suit, wood, crema).
inline SourcePicture texture(Rgb8 light = {200, 110, 40}, Rgb8 dark = {140, 60, 30}) {
    return opaque(320, 200, [=](std::uint32_t x, std::uint32_t y) {
        const float n = value_noise(static_cast<float>(x), static_cast<float>(y), 12, 4, 5);
        return mix(dark, light, std::clamp((n - 0.5f) * 2.2f + 0.5f, 0.0f, 1.0f));
    });
}

// A near-black sky (L* about 3.6, with a little grain) with small bright points, as a night photo
// gives.
inline SourcePicture dark_with_points() {
    return opaque(320, 200, [](std::uint32_t x, std::uint32_t y) {
        const std::uint32_t cx = x / 24, cy = y / 24;
        const auto px = static_cast<std::uint32_t>(2 + lattice(cx, cy, 11) * 20);
        const auto py = static_cast<std::uint32_t>(2 + lattice(cx, cy, 12) * 20);
        const std::uint32_t dx = x % 24, dy = y % 24;
        if ((dx == px || dx == px + 1) && (dy == py || dy == py + 1)) {
            const float b = 170 + 80 * lattice(cx, cy, 13);
            return Rgb{b, b, b * 0.9f};
        }
        const float grain = (lattice(x, y, 14) - 0.5f) * 8;
        return Rgb{13 + grain, 13 + grain, 13 + grain};
    });
}

// Bright stars of a few tints and sizes on black.
inline SourcePicture stars() {
    constexpr std::array<Rgb8, 4> tints{{{255, 255, 255}, {200, 215, 255}, {255, 235, 190}, {255, 210, 200}}};
    return opaque(320, 200, [&](std::uint32_t x, std::uint32_t y) {
        const std::uint32_t cx = x / 32, cy = y / 25;
        const float sx = 6 + lattice(cx, cy, 21) * 20, sy = 5 + lattice(cx, cy, 22) * 15;
        const float radius = 0.6f + 2.0f * lattice(cx, cy, 23);
        const Rgb8 tint = tints[static_cast<std::size_t>(lattice(cx, cy, 24) * 4) % 4];
        const float dx = static_cast<float>(x % 32) - sx, dy = static_cast<float>(y % 25) - sy;
        const float glow = std::exp(-(dx * dx + dy * dy) / (2 * radius * radius));
        return Rgb{tint[0] * glow, tint[1] * glow, tint[2] * glow};
    });
}

// A landscape: sky, a sun and a dark hill, with noise.
inline SourcePicture landscape() {
    std::uint32_t seed = 12345;
    std::vector<Rgb> pixels(400 * 300);
    for (std::uint32_t y = 0; y < 300; ++y)
        for (std::uint32_t x = 0; x < 400; ++x) {
            seed = (seed * 1103515245u + 12345u) & 0x7FFFFFFFu;
            const float noise = static_cast<float>((seed >> 16) % 24) - 12;
            const float sky = 1.0f - static_cast<float>(y) / 300.0f, fx = static_cast<float>(x), fy = static_cast<float>(y);
            float r = 60 + 150 * sky + 40 * std::sin(fx / 23), g = 90 + 100 * sky + 50 * std::cos(fy / 17 + fx / 41),
                  b = 120 + 120 * sky;
            if ((fx - 290) * (fx - 290) + (fy - 80) * (fy - 80) < 1600) r = 250, g = 220, b = 90;
            if (fy > 200 + 30 * std::sin(fx / 50)) r = 40 + fx / 8, g = 90 + static_cast<float>(x % 37), b = 30;
            pixels[y * 400 + x] = {r + noise, g + noise, b + noise};
        }
    return opaque(400, 300, [&](std::uint32_t x, std::uint32_t y) { return pixels[y * 400 + x]; });
}

// A face: a shaded skin oval with eyes, brows and lips, hair of textured brown, on a dim blue-grey
// background, with a little grain.
inline SourcePicture portrait() {
    return opaque(320, 200, [](std::uint32_t x, std::uint32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        const float grain = (lattice(x, y, 31) - 0.5f) * 8;
        Rgb c = mix({40, 48, 62}, {90, 100, 120}, fx / 319.0f);
        const float ex = (fx - 160) / 62, ey = (fy - 108) / 82;
        const float hx = (fx - 160) / 74, hy = (fy - 80) / 78;
        if (hx * hx + hy * hy < 1 && fy < 110) {
            const float n = value_noise(fx, fy, 6, 3, 32);
            c = mix({50, 30, 20}, {120, 80, 50}, n);
        }
        if (ex * ex + ey * ey < 1) {
            const float light = std::clamp(0.75f - 0.45f * ex - 0.25f * ey + 0.1f * value_noise(fx, fy, 10, 2, 33), 0.0f, 1.0f);
            c = mix({110, 66, 48}, {242, 196, 170}, light);
            const auto near = [&](float px, float py, float rx, float ry) {
                const float u = (fx - px) / rx, v = (fy - py) / ry;
                return u * u + v * v < 1;
            };
            if (near(136, 96, 10, 5) || near(184, 96, 10, 5)) c = {70, 50, 40};
            if (near(136, 96, 4, 4) || near(184, 96, 4, 4)) c = {30, 25, 25};
            if (near(136, 84, 13, 2.5f) || near(184, 84, 13, 2.5f)) c = {80, 50, 35};
            if (near(160, 150, 20, 6)) c = {170, 70, 70};
        }
        return Rgb{c.r + grain, c.g + grain, c.b + grain};
    });
}

// Wood: brown grain along x, with rings, and a blue cup before it.
inline SourcePicture wood() {
    return opaque(320, 200, [](std::uint32_t x, std::uint32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        const float n = value_noise(fx * 0.25f, fy * 2, 8, 4, 41);
        const float rings = 0.5f + 0.5f * std::sin(fy / 7 + 6 * n);
        Rgb c = mix({90, 50, 25}, {190, 130, 70}, 0.3f * n + 0.7f * rings);
        const float cx = (fx - 230) / 45, cy = (fy - 100) / 55;
        if (cx * cx + cy * cy < 1) c = mix({30, 50, 120}, {110, 150, 220}, std::clamp(0.5f - 0.6f * cx, 0.0f, 1.0f));
        return c;
    });
}

// The cell and refinement tests' photo-like picture.
inline SourcePicture gradients() {
    const RgbImage p = photo_like(320, 200);
    return opaque(320, 200, [&](std::uint32_t x, std::uint32_t y) { return p.at(x, y); });
}

struct Fixture {
    std::string_view name;
    SourcePicture picture;
};

// The photo-like pictures the measures are judged on.
inline const std::vector<Fixture>& photo_fixtures() {
    static const std::vector<Fixture> fixtures{
        {"gradients", gradients()}, {"landscape", landscape()}, {"portrait", portrait()}, {"wood", wood()},
        {"texture", texture()},     {"night", dark_with_points()}, {"stars", stars()},
    };
    return fixtures;
}

struct Converted {
    Conversion conversion;
    IndexImage shown;
};

inline std::optional<Converted> convert(const SourcePicture& source, std::string_view format, std::string_view quality,
                                        std::string_view method) {
    Settings s;
    s.format = *Format::from_name(format);
    s.dither.method = *DitherMethod::from_name(method);
    s.quality = *Quality::from_name(quality);
    s = s.effective();
    auto prepared = prepare_source(source, s, std::nullopt);
    if (!prepared) return std::nullopt;
    auto c = convert_picture(s, &*prepared);
    if (!c) return std::nullopt;
    IndexImage shown = resolve_painted_pixels(*c, nullptr).shown;
    return Converted{std::move(*c), std::move(shown)};
}

// CIEDE2000 between two Lab colours.
inline double ciede2000(const Lab& p, const Lab& q) {
    constexpr double pi = std::numbers::pi, deg = pi / 180;
    const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b), cm = (c1 + c2) / 2;
    const double cm7 = std::pow(cm, 7), g = 0.5 * (1 - std::sqrt(cm7 / (cm7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
    const double cp1 = std::hypot(a1, static_cast<double>(p.b)), cp2 = std::hypot(a2, static_cast<double>(q.b));
    const auto hue = [&](double a, double b) {
        if (a == 0 && b == 0) return 0.0;
        const double h = std::atan2(b, a);
        return h < 0 ? h + 2 * pi : h;
    };
    const double h1 = hue(a1, p.b), h2 = hue(a2, q.b);
    const double dl = q.l - p.l, dc = cp2 - cp1;
    double dh = 0;
    if (cp1 * cp2 != 0) {
        dh = h2 - h1;
        if (dh > pi) dh -= 2 * pi;
        if (dh < -pi) dh += 2 * pi;
    }
    const double dhh = 2 * std::sqrt(cp1 * cp2) * std::sin(dh / 2);
    const double lm = (p.l + q.l) / 2.0, cpm = (cp1 + cp2) / 2;
    double hm = h1 + h2;
    if (cp1 * cp2 != 0) {
        if (std::abs(h1 - h2) > pi) hm += h1 + h2 < 2 * pi ? 2 * pi : -2 * pi;
        hm /= 2;
    }
    const double t = 1 - 0.17 * std::cos(hm - 30 * deg) + 0.24 * std::cos(2 * hm) + 0.32 * std::cos(3 * hm + 6 * deg) -
                     0.20 * std::cos(4 * hm - 63 * deg);
    const double dtheta = 30 * deg * std::exp(-std::pow((hm / deg - 275) / 25, 2));
    const double cpm7 = std::pow(cpm, 7), rc = 2 * std::sqrt(cpm7 / (cpm7 + std::pow(25.0, 7)));
    const double sl = 1 + 0.015 * (lm - 50) * (lm - 50) / std::sqrt(20 + (lm - 50) * (lm - 50));
    const double sc = 1 + 0.045 * cpm, sh = 1 + 0.015 * cpm * t, rt = -std::sin(2 * dtheta) * rc;
    const double l = dl / sl, c = dc / sc, h = dhh / sh;
    return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

// The picture blurred by a Gaussian of one output pixel in linear light, back in Lab.
inline std::vector<Lab> blurred_lab(std::size_t w, std::size_t h, const std::function<LinearRgb(std::size_t)>& linear) {
    const Kernel k = gaussian_kernel(1.0f, 1.0f);
    std::array<Plane, 3> planes;
    for (auto& p : planes) p.resize(w * h);
    for (std::size_t i = 0; i < w * h; ++i) {
        const LinearRgb c = linear(i);
        for (std::size_t k3 = 0; k3 < 3; ++k3) planes[k3][i] = c[k3];
    }
    for (auto& p : planes) p = convolve_separable(p, w, h, k, k);
    std::vector<Lab> out(w * h);
    for (std::size_t i = 0; i < w * h; ++i) out[i] = linear_to_lab({planes[0][i], planes[1][i], planes[2][i]});
    return out;
}

inline double hue_degrees(const Lab& c) {
    double h = std::atan2(c.b, c.a) * 180 / std::numbers::pi;
    return h < 0 ? h + 360 : h;
}

struct Figures {
    double blurred_de2000 = 0;    // mean CIEDE2000 after a blur of one output pixel, in linear light
    double off_hue = 0;           // share of pixels of a colour (C* >= 10) more than 60° in hue from a source of C* >= 6
    std::size_t textured = 0;     // cells whose source's Lab standard deviation is above 4
    std::size_t flat_textured = 0;  // of those, the cells drawn in one colour
    std::size_t lit_blocks = 0;   // cells drawn in one colour other than the darkest where most of the source is below L* 20
    std::size_t dark = 0;         // pixels of the dark field: no source lighter than L* 10 within 3 pixels
    double dark_lit = 0;          // share of them not drawn in the palette's darkest colour
    double worst_step = 0;        // the largest lightness step between neighbouring lines, across or down
    double step_limit = 0;        // twice the source's own largest step, plus 3 L*
    std::size_t worst_line = 0;   // the later line of the worst step
    std::vector<double> line_l, source_line_l;  // each line's lightness, drawn and in the source
    std::array<std::size_t, 16> used{};
};

// `vertical` says which way the lines' steps are read (rows when set, columns otherwise).
inline Figures measure(const Converted& converted, bool vertical = false) {
    const Conversion& c = converted.conversion;
    const IndexImage& shown = converted.shown;
    const std::size_t w = shown.w, h = shown.h, n = w * h;
    Figures f;
    if (c.target.data.size() != n || n == 0) return f;
    const LabPalette lab = palette_to_lab(c.palette);
    std::array<LinearRgb, 16> palette_linear;
    for (std::size_t v = 0; v < 16; ++v) palette_linear[v] = to_linear(palette_rgb(c.palette, v));
    std::vector<Lab> target_lab(n);
    for (std::size_t i = 0; i < n; ++i) target_lab[i] = rgb_to_lab(c.target.data[i]);

    const std::vector<Lab> seen = blurred_lab(w, h, [&](std::size_t i) { return palette_linear[shown.data[i] & 15]; });
    const std::vector<Lab> meant = blurred_lab(w, h, [&](std::size_t i) { return to_linear(c.target.data[i]); });
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += ciede2000(meant[i], seen[i]);
    f.blurred_de2000 = sum / static_cast<double>(n);

    std::size_t off = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t v = shown.data[i] & 15;
        ++f.used[v];
        const Lab& s = target_lab[i];
        if (std::hypot(s.a, s.b) < 6 || std::hypot(lab[v].a, lab[v].b) < 10) continue;
        double d = std::abs(hue_degrees(s) - hue_degrees(lab[v]));
        if (d > 180) d = 360 - d;
        if (d > 60) ++off;
    }
    f.off_hue = static_cast<double>(off) / static_cast<double>(n);

    float darkest_l = lab[0].l;
    for (const Lab& v : lab) darkest_l = std::min(darkest_l, v.l);
    const bool wide = c.settings.format == Format::koala;
    const std::size_t cw = wide ? 4 : 8, ch = 8;
    for (std::size_t cy = 0; cy + ch <= h; cy += ch)
        for (std::size_t cx = 0; cx + cw <= w; cx += cw) {
            double ml = 0, ma = 0, mb = 0;
            bool one = true;
            for (std::size_t y = cy; y < cy + ch; ++y)
                for (std::size_t x = cx; x < cx + cw; ++x) {
                    const Lab& s = target_lab[y * w + x];
                    ml += s.l, ma += s.a, mb += s.b;
                    one = one && (shown.at(x, y) & 15) == (shown.at(cx, cy) & 15);
                }
            const double k = static_cast<double>(cw * ch);
            ml /= k, ma /= k, mb /= k;
            double var = 0;
            for (std::size_t y = cy; y < cy + ch; ++y)
                for (std::size_t x = cx; x < cx + cw; ++x) {
                    const Lab& s = target_lab[y * w + x];
                    var += (s.l - ml) * (s.l - ml) + (s.a - ma) * (s.a - ma) + (s.b - mb) * (s.b - mb);
                }
            std::size_t dark_pixels = 0;
            for (std::size_t y = cy; y < cy + ch; ++y)
                for (std::size_t x = cx; x < cx + cw; ++x) dark_pixels += target_lab[y * w + x].l < 20;
            if (one && lab[shown.at(cx, cy) & 15].l > darkest_l && 2 * dark_pixels > cw * ch) ++f.lit_blocks;
            if (std::sqrt(var / k) <= 4) continue;
            ++f.textured;
            if (one) ++f.flat_textured;
        }

    std::size_t darkest = 0;
    for (std::size_t v = 1; v < 16; ++v)
        if (lab[v].l < lab[darkest].l) darkest = v;
    std::size_t lit = 0;
    constexpr std::size_t reach = 3;
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            bool dark = true;
            for (std::size_t yy = y >= reach ? y - reach : 0; yy <= std::min(h - 1, y + reach) && dark; ++yy)
                for (std::size_t xx = x >= reach ? x - reach : 0; xx <= std::min(w - 1, x + reach); ++xx)
                    if (target_lab[yy * w + xx].l >= 10) dark = false;
            if (!dark) continue;
            ++f.dark;
            if ((shown.at(x, y) & 15) != darkest) ++lit;
        }
    f.dark_lit = f.dark ? static_cast<double>(lit) / static_cast<double>(f.dark) : 0;

    // Each line's lightness is that of its mean luminance: what the eye sees of a dithered line.
    const auto lines = [&](const std::function<float(std::size_t)>& lightness) {
        const std::size_t count = vertical ? h : w, along = vertical ? w : h;
        std::vector<double> out(count);
        for (std::size_t line = 0; line < count; ++line) {
            double y = 0;
            for (std::size_t j = 0; j < along; ++j)
                y += luminance_of_lightness(lightness(vertical ? line * w + j : j * w + line));
            out[line] = lightness_of_luminance(static_cast<float>(y / static_cast<double>(along)));
        }
        return out;
    };
    const auto shown_l = lines([&](std::size_t i) { return lab[shown.data[i] & 15].l; });
    const auto source_l = lines([&](std::size_t i) { return target_lab[i].l; });
    double source_step = 0;
    for (std::size_t i = 1; i < shown_l.size(); ++i) {
        source_step = std::max(source_step, std::abs(source_l[i] - source_l[i - 1]));
        const double step = std::abs(shown_l[i] - shown_l[i - 1]);
        if (step > f.worst_step) f.worst_step = step, f.worst_line = i;
    }
    f.step_limit = 2 * source_step + 3;
    f.line_l = shown_l;
    f.source_line_l = source_l;
    return f;
}

}  // namespace kelvorin::core::quality
