/*
 * Applies a tone to a picture and derives a starting tone from one. `apply_tone` converts to Lab,
 * sharpens and curves a separate lightness plane, then does the remaining steps pixel by pixel and
 * converts back to sRGB. The curve is sampled into a table first, from tangents that must belong
 * to the same points. `derive_auto_tone` changes no pixels: it measures lightness and chroma
 * quantiles and passes its two curve points through the same normalization as any other curve.
 */
#include "core/color/tone.hpp"

#include "core/parallel.hpp"
#include "core/settings/tone_dither.hpp"
#include "core/color/to_lab.hpp"

#include <algorithm>
#include <cmath>

namespace kelvorin::core {
namespace {

// `apply_tone` returns the picture untouched when this holds, so a field of Tone that alters
// pixels has to be tested here or it does nothing on its own.
bool is_neutral(const Tone& t) {
    return t.sharpen == 0 && t.hue == 0 && t.black == 0 && t.brightness == 0 && t.contrast == 1 && t.gamma == 1 &&
           t.saturation == 1 && t.curve.empty();
}

// The curve at 1025 evenly spaced lightness values, as L 0-100.
std::array<float, 1025> curve_table(std::span<const CurvePoint> curve) {
    const std::vector<float> tangents = curve_tangents(curve);
    std::array<float, 1025> table{};
    for (std::size_t k = 0; k < 1024; ++k)
        table[k] = 100.0f * eval_tone_curve(curve, tangents, static_cast<float>(k) / 1024.0f);
    table[1024] = 100.0f * eval_tone_curve(curve, tangents, 1.0f);
    return table;
}

float through_table(const std::array<float, 1025>& table, float l) {
    // 10.24 is 1024 / 100, so L 50 lands on entry 512. At L 100 the cap of 1023 keeps k + 1 inside
    // the table, and the weight of about 1 then gives the last entry.
    const float p = std::clamp(l, 0.0f, 100.0f) * 10.24f;
    // Clamping lets NaN through, and converting NaN to an integer is undefined, so it has to leave
    // here.
    if (!(p >= 0)) return table[0];  // NaN
    const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(p), 1023);
    return table[k] + (p - static_cast<float>(k)) * (table[k + 1] - table[k]);
}

// Round half away from zero.
float nearest(float v) { return std::round(v); }

// The k-th smallest of the values, k = nearest(fraction * (n - 1)).
float quantile(std::vector<float> values, float fraction) {
    // Needs at least one value, since size() - 1 wraps on none. With 64 values, fraction 0.001
    // gives position 0.063 and so the smallest; 0.999 gives 62.937 and so the largest.
    const float position = nearest(fraction * static_cast<float>(values.size() - 1));
    const std::size_t k = std::min(values.size() - 1, static_cast<std::size_t>(std::max(0.0f, position)));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
    return values[k];
}

float chroma(const Lab& c) { return std::sqrt(c.a * c.a + c.b * c.b); }

}  // namespace

std::vector<CurvePoint> normalize_curve_points(std::vector<CurvePoint> points) {
    // Goes before the sort, as a NaN x would break the ordering the sort relies on.
    std::erase_if(points, [](const CurvePoint& p) { return !std::isfinite(p.x) || !std::isfinite(p.y); });
    for (CurvePoint& p : points) {
        p.x = std::clamp(p.x, 0.0f, 1.0f);
        p.y = std::clamp(p.y, 0.0f, 1.0f);
    }
    std::stable_sort(points.begin(), points.end(), [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
    std::vector<CurvePoint> kept;
    // The gap is measured from the last point kept, not the last one seen: of x 0, 0.006 and 0.012
    // the second goes and the third stays. Among points of equal x the stable sort lets the first
    // given win.
    for (const CurvePoint& p : points)
        if (kept.empty() || p.x - kept.back().x >= 0.0099f) kept.push_back(p);
    if (kept.size() > 16) kept.resize(16);
    // Tested after clamping and thinning, so a curve that only becomes the identity through them
    // also turns empty, which `is_neutral` counts as no curve.
    const bool identity = kept.size() == 2 && kept[0] == CurvePoint{0, 0} && kept[1] == CurvePoint{1, 1};
    if (kept.size() < 2 || identity) return {};
    return kept;
}

std::vector<float> curve_tangents(std::span<const CurvePoint> curve) {
    const std::size_t n = curve.size();
    if (n < 2) return std::vector<float>(n, 0.0f);
    std::vector<float> d(n - 1), m(n);
    // Divides by the gap in x, so two points at the same x must not reach this.
    for (std::size_t k = 0; k + 1 < n; ++k) d[k] = (curve[k + 1].y - curve[k].y) / (curve[k + 1].x - curve[k].x);
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    // A point where the slope changes sign, or meets a flat segment, gets tangent 0, so the curve
    // does not overshoot there.
    for (std::size_t k = 1; k + 1 < n; ++k) m[k] = d[k - 1] * d[k] > 0 ? (d[k - 1] + d[k]) * 0.5f : 0.0f;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (d[k] == 0) {
            m[k] = 0;
            m[k + 1] = 0;
            continue;
        }
        const float alpha = m[k] / d[k], beta = m[k + 1] / d[k];
        const float sum = alpha * alpha + beta * beta;
        // Keeping alpha and beta within a circle of radius 3 keeps the segment monotone. For
        // (0,0), (0.5,0.1), (1,1) the slopes are 0.2 and 1.8 and the middle tangent starts at 1.0;
        // the first segment has alpha 1, beta 5, sum 26, so tau is about 0.588 and its tangents
        // shrink to about 0.118 and 0.588. The next segment starts from that reduced value.
        if (sum > 9) {
            const float tau = 3.0f / std::sqrt(sum);
            m[k] = tau * alpha * d[k];
            m[k + 1] = tau * beta * d[k];
        }
    }
    return m;
}

float eval_tone_curve(std::span<const CurvePoint> curve, std::span<const float> tangents, float x) {
    if (curve.size() < 2) return std::clamp(x, 0.0f, 1.0f);
    ensure(tangents.size() == curve.size(), "eval_tone_curve: one tangent per point");
    // Outside its end points the curve is flat: one from (0.1,0) to (0.9,1) sends 0.05 to 0 and
    // 0.95 to 1.
    if (x <= curve.front().x) return curve.front().y;
    if (x >= curve.back().x) return curve.back().y;
    std::size_t k = 0;
    while (!(x < curve[k + 1].x)) ++k;
    const float h = curve[k + 1].x - curve[k].x, t = (x - curve[k].x) / h;
    const float t2 = t * t, t3 = t2 * t;
    // The tangents are slopes per unit of x while t runs 0-1 over the segment, hence the factor h
    // on both.
    const float y = (2 * t3 - 3 * t2 + 1) * curve[k].y + (t3 - 2 * t2 + t) * h * tangents[k] +
                    (3 * t2 - 2 * t3) * curve[k + 1].y + (t3 - t2) * h * tangents[k + 1];
    return std::clamp(y, 0.0f, 1.0f);
}

std::vector<float> blur_lightness(std::span<const float> plane, std::size_t w, std::size_t h, float sigma) {
    ensure(plane.size() == w * h, "blur_lightness: the plane is not w x h");
    const float reach = std::ceil(4 * sigma);
    // Checked before the cast, because a NaN or huge float has no defined integer value. Sigma 1
    // gives a reach of 4, so 9 taps.
    ensure(reach >= 0 && reach < 1e6f, "blur_lightness: sigma out of range");
    const std::ptrdiff_t r = static_cast<std::ptrdiff_t>(reach);
    std::vector<float> taps;
    float sum = 0;
    for (std::ptrdiff_t i = -r; i <= r; ++i) {
        const float fi = static_cast<float>(i);
        taps.push_back(std::exp(-(fi * fi) / (2 * sigma * sigma)));
        sum += taps.back();
    }
    // With weights that sum to 1, a flat area keeps its lightness.
    for (float& t : taps) t /= sum;
    if (plane.empty()) return {};

    const std::ptrdiff_t last_x = static_cast<std::ptrdiff_t>(w) - 1, last_y = static_cast<std::ptrdiff_t>(h) - 1;
    std::vector<float> across(plane.size(), 0.0f), out(plane.size(), 0.0f);
    parallel_for(h, [&](std::size_t y) {
        for (std::ptrdiff_t x = 0; x <= last_x; ++x) {
            float v = 0;
            for (std::ptrdiff_t i = -r; i <= r; ++i)
                v += taps[static_cast<std::size_t>(i + r)] * plane[y * w + static_cast<std::size_t>(std::clamp(x + i, std::ptrdiff_t{0}, last_x))];
            across[y * w + static_cast<std::size_t>(x)] = v;
        }
    });
    // Reads rows of `across` up to r above and below its own, so the horizontal pass must be
    // complete before this one starts.
    parallel_for(h, [&](std::size_t y) {
        for (std::size_t x = 0; x < w; ++x) {
            float v = 0;
            for (std::ptrdiff_t i = -r; i <= r; ++i) {
                const auto row = static_cast<std::size_t>(std::clamp(static_cast<std::ptrdiff_t>(y) + i, std::ptrdiff_t{0}, last_y));
                v += taps[static_cast<std::size_t>(i + r)] * across[row * w + x];
            }
            out[y * w + x] = v;
        }
    });
    return out;
}

RgbImage apply_tone(const RgbImage& picture, const Tone& tone) {
    if (is_neutral(tone)) return picture;
    std::vector<Lab> lab = to_lab(picture);
    std::vector<float> lightness(lab.size());
    for (std::size_t i = 0; i < lab.size(); ++i) lightness[i] = lab[i].l;

    if (tone.sharpen != 0) {
        const std::vector<float> blurred = blur_lightness(lightness, picture.w, picture.h, 1.0f);
        // Pushes each value away from its surroundings: L 60 over a blurred 50 with sharpen 0.5
        // becomes 65. The result may leave 0-100; later steps clamp it.
        for (std::size_t i = 0; i < lightness.size(); ++i)
            lightness[i] = lightness[i] + (lightness[i] - blurred[i]) * tone.sharpen;
    }
    if (!tone.curve.empty()) {
        const std::array<float, 1025> table = curve_table(tone.curve);
        for (float& l : lightness) l = through_table(table, l);
    }

    const float theta = tone.hue * 0.017453292f;
    const float cos_t = std::cos(theta), sin_t = std::sin(theta);
    RgbImage out(picture.w, picture.h);
    parallel_for_ranges(lab.size(), 4096, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            float l = lightness[i], a = lab[i].a, b = lab[i].b;
            // The clamp keeps a negative base out of pow, which would give NaN for a fractional
            // exponent. Gamma 2 lifts L 25 to 50.
            if (tone.gamma != 1) l = 100.0f * std::pow(std::clamp(l, 0.0f, 100.0f) / 100.0f, 1.0f / tone.gamma);
            // Contrast pivots on L 50 and brightness is added after it: L 70 with contrast 1.5 and
            // brightness 0.1 becomes 80, then 85.
            l = tone.brightness * 50.0f + ((l - 50.0f) * tone.contrast + 50.0f);
            if (tone.black > 0) {
                const float p = tone.black * 100.0f;
                // Stretches what lies above the black point back to 0-100: with black 0.2, L 60
                // becomes 40 * 100 / 80 = 50. Black 1 would divide by zero.
                l = l < p ? 0.0f : (l - p) * 100.0f / (100.0f - p);
            }
            if (tone.hue != 0) {
                const float turned_a = a * cos_t - b * sin_t, turned_b = a * sin_t + b * cos_t;
                a = turned_a;
                b = turned_b;
            }
            // Written as pure black, since L 0 with leftover a and b would convert to a visible
            // tint.
            if (l <= 0) {
                out.data[i] = {0, 0, 0};
                continue;
            }
            out.data[i] = lab_to_rgb({std::min(l, 100.0f), a * tone.saturation, b * tone.saturation});
        }
    });
    return out;
}

Tone derive_auto_tone(std::span<const Lab> pixels, const LabPalette& palette, const Tone& current) {
    Tone tone;
    tone.hue = current.hue;
    tone.sharpen = current.sharpen;
    if (pixels.size() < 64) return tone;

    std::vector<float> lightness(pixels.size()), chromas(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        lightness[i] = std::clamp(pixels[i].l, 0.0f, 100.0f);
        chromas[i] = chroma(pixels[i]);
    }
    const float dark = quantile(lightness, 0.001f), light = quantile(lightness, 0.999f);
    // Limits the stretch to the outer 15 L at each end and snaps to steps of 0.005: a dark end of
    // 7.3 gives 0.075. A picture already spanning 0-100 gives (0,0)-(1,1), which normalizes to no
    // curve.
    const float black_x = nearest(std::min(dark, 15.0f) / 100.0f / 0.005f) * 0.005f;
    const float white_x = nearest(std::max(light, 85.0f) / 100.0f / 0.005f) * 0.005f;
    tone.curve = normalize_curve_points({{black_x, 0}, {white_x, 1}});

    const float source_chroma = quantile(chromas, 0.9f);
    std::vector<float> chromatic;
    for (const Lab& c : palette)
        if (chroma(c) > 8) chromatic.push_back(chroma(c));
    // A nearly grey picture keeps the default saturation, which also keeps the divisor below at 12
    // or more.
    if (!chromatic.empty() && source_chroma >= 12) {
        std::sort(chromatic.begin(), chromatic.end());
        const float median = chromatic[static_cast<std::size_t>(nearest(static_cast<float>(chromatic.size() - 1) * 0.5f))];
        // Never lowers saturation: a palette median of 50 against a source chroma of 32 gives 40 /
        // 32 = 1.25.
        tone.saturation = std::clamp(nearest(median * 0.8f / source_chroma / 0.05f) * 0.05f, 1.0f, 1.3f);
    }
    return tone;
}

}  // namespace kelvorin::core
