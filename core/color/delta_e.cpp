#include "core/color/delta_e.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvorin::core {
namespace {

// The hue angle in radians, 0 to 2π; 0 for a neutral colour.
double hue_angle(double a, double b) {
    if (a == 0 && b == 0) return 0;
    const double h = std::atan2(b, a);
    return h < 0 ? h + 2 * std::numbers::pi : h;
}

// c⁷ / (c⁷ + 25⁷), the share by which chroma damps the a* stretch and the blue rotation.
double chroma_share(double c) {
    const double c2 = c * c, c7 = c2 * c2 * c2 * c;
    return c7 / (c7 + 6103515625.0);
}

}  // namespace

float ciede2000(const Lab& reference, const Lab& sample) {
    constexpr double pi = std::numbers::pi, degree = pi / 180;
    const double c1 = std::hypot(reference.a, reference.b), c2 = std::hypot(sample.a, sample.b);
    const double g = 0.5 * (1 - std::sqrt(chroma_share((c1 + c2) / 2)));
    const double a1 = (1 + g) * reference.a, a2 = (1 + g) * sample.a;
    const double cp1 = std::hypot(a1, static_cast<double>(reference.b)), cp2 = std::hypot(a2, static_cast<double>(sample.b));
    const double h1 = hue_angle(a1, reference.b), h2 = hue_angle(a2, sample.b);
    const bool neutral = cp1 * cp2 == 0;

    double dh = neutral ? 0 : h2 - h1;
    if (dh > pi) dh -= 2 * pi;
    if (dh < -pi) dh += 2 * pi;
    const double dl = static_cast<double>(sample.l) - reference.l, dc = cp2 - cp1;
    const double dhh = 2 * std::sqrt(cp1 * cp2) * std::sin(dh / 2);

    const double lm = (static_cast<double>(reference.l) + sample.l) / 2, cpm = (cp1 + cp2) / 2;
    double hm = h1 + h2;
    if (!neutral) {
        if (std::abs(h1 - h2) > pi) hm += hm < 2 * pi ? 2 * pi : -2 * pi;
        hm /= 2;
    }
    const double t = 1 - 0.17 * std::cos(hm - 30 * degree) + 0.24 * std::cos(2 * hm) +
                     0.32 * std::cos(3 * hm + 6 * degree) - 0.20 * std::cos(4 * hm - 63 * degree);
    const double turn = (hm / degree - 275) / 25;
    const double rt = -std::sin(2 * 30 * degree * std::exp(-turn * turn)) * 2 * std::sqrt(chroma_share(cpm));
    const double l50 = (lm - 50) * (lm - 50);
    const double sl = 1 + 0.015 * l50 / std::sqrt(20 + l50), sc = 1 + 0.045 * cpm, sh = 1 + 0.015 * cpm * t;
    const double l = dl / sl, c = dc / sc, h = dhh / sh;
    return static_cast<float>(std::sqrt(std::max(0.0, l * l + c * c + h * h + rt * c * h)));
}

}  // namespace kelvorin::core
