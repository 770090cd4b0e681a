#include "core/frame/geometry.hpp"

#include <cmath>

namespace kelvorin::core {

double reduce_angle(double degrees) {
    if (!std::isfinite(degrees)) return 0;
    double a = std::fmod(degrees, 360.0);
    if (a < 0) a += 360.0;
    if (a >= 360.0) a -= 360.0;
    return a;
}

RotatedSize rotated_size(std::size_t w, std::size_t h, double degrees) {
    const double a = reduce_angle(degrees);
    if (a == 0 || std::fabs(a - 180) < 1e-9) return {w, h};
    if (std::fabs(a - 90) < 1e-9 || std::fabs(a - 270) < 1e-9) return {h, w};
    const double theta = a * 0.017453292519943295;
    const double c = std::fabs(std::cos(theta)), s = std::fabs(std::sin(theta));
    const double dw = static_cast<double>(w), dh = static_cast<double>(h);
    const auto side = [](double v) { return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(v))); };
    return {side(c * dw + s * dh), side(s * dw + c * dh)};
}

}  // namespace kelvorin::core
