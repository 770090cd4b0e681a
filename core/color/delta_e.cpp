#include "core/color/delta_e.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvorin::core {
namespace {

constexpr float PI = std::numbers::pi_v<float>, DEGREE = PI / 180;

// The hue angle in radians, 0 to 2π; 0 for a neutral colour.
float hue_angle(float a, float b) {
    if (a == 0 && b == 0) return 0;
    const float h = std::atan2(b, a);
    return h < 0 ? h + 2 * PI : h;
}

// c⁷ / (c⁷ + 25⁷), the share by which chroma damps the a* stretch and the blue rotation.
float chroma_share(float c) {
    const float c2 = c * c, c7 = c2 * c2 * c2 * c;
    return c7 / (c7 + 6103515625.0f);
}

}  // namespace

// In single precision, the four cosines of the hue weighting found from one sine and cosine by the
// multiple-angle formulas: the refinement's check takes it for every pixel of a cell's window.
float ciede2000(const Lab& reference, const Lab& sample) {
    const float c1 = std::sqrt(reference.a * reference.a + reference.b * reference.b);
    const float c2 = std::sqrt(sample.a * sample.a + sample.b * sample.b);
    const float g = 0.5f * (1 - std::sqrt(chroma_share((c1 + c2) / 2)));
    const float a1 = (1 + g) * reference.a, a2 = (1 + g) * sample.a;
    const float cp1 = std::sqrt(a1 * a1 + reference.b * reference.b), cp2 = std::sqrt(a2 * a2 + sample.b * sample.b);
    const float h1 = hue_angle(a1, reference.b), h2 = hue_angle(a2, sample.b);
    const bool neutral = cp1 * cp2 == 0;

    float dh = neutral ? 0 : h2 - h1;
    if (dh > PI) dh -= 2 * PI;
    if (dh < -PI) dh += 2 * PI;
    const float dl = sample.l - reference.l, dc = cp2 - cp1;
    const float dhh = 2 * std::sqrt(cp1 * cp2) * std::sin(dh / 2);

    const float lm = (reference.l + sample.l) / 2, cpm = (cp1 + cp2) / 2;
    float hm = h1 + h2;
    if (!neutral) {
        if (std::abs(h1 - h2) > PI) hm += hm < 2 * PI ? 2 * PI : -2 * PI;
        hm /= 2;
    }
    const float c = std::cos(hm), s = std::sin(hm);
    const float c2h = 2 * c * c - 1, s2h = 2 * s * c;
    const float c3h = c * (4 * c * c - 3), s3h = s * (3 - 4 * s * s);
    const float c4h = 2 * c2h * c2h - 1, s4h = 2 * s2h * c2h;
    const float t = 1 - 0.17f * (c * std::cos(30 * DEGREE) + s * std::sin(30 * DEGREE)) + 0.24f * c2h +
                    0.32f * (c3h * std::cos(6 * DEGREE) - s3h * std::sin(6 * DEGREE)) -
                    0.20f * (c4h * std::cos(63 * DEGREE) + s4h * std::sin(63 * DEGREE));
    const float turn = (hm / DEGREE - 275) / 25;
    const float rt = -std::sin(2 * 30 * DEGREE * std::exp(-turn * turn)) * 2 * std::sqrt(chroma_share(cpm));
    const float l50 = (lm - 50) * (lm - 50);
    const float sl = 1 + 0.015f * l50 / std::sqrt(20 + l50), sc = 1 + 0.045f * cpm, sh = 1 + 0.015f * cpm * t;
    const float lt = dl / sl, ct = dc / sc, ht = dhh / sh;
    return std::sqrt(std::max(0.0f, lt * lt + ct * ct + ht * ht + rt * ct * ht));
}

}  // namespace kelvorin::core
