#include "core/dither/linear_light.hpp"

#include <cmath>

namespace kelvorin::core {

namespace {

float lab_f(float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; }
float lab_f_inverse(float f) { return f > 0.206893f ? f * f * f : (f - 16.0f / 116.0f) / 7.787f; }

}  // namespace

LinearPalette linear_palette(const LabPalette& palette) {
    LinearPalette out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = to_linear(lab_to_rgb(palette[i]));
    return out;
}

Lab linear_to_lab(const LinearRgb& c) {
    const float x = (0.4124f * c[0] + 0.3576f * c[1] + 0.1805f * c[2]) / 0.9505f;
    const float y = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
    const float z = (0.0193f * c[0] + 0.1192f * c[1] + 0.9505f * c[2]) / 1.089f;
    const float fx = lab_f(x), fy = lab_f(y), fz = lab_f(z);
    return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

LinearRgb lab_to_linear(const Lab& c) {
    const float fy = (c.l + 16.0f) / 116.0f;
    const float fx = fy + c.a / 500.0f;
    const float fz = fy - c.b / 200.0f;
    const float x = 0.9505f * lab_f_inverse(fx), y = lab_f_inverse(fy), z = 1.089f * lab_f_inverse(fz);
    return {3.2406254f * x - 1.537208f * y - 0.4986286f * z, -0.9689307f * x + 1.8757561f * y + 0.0415175f * z,
            0.0557101f * x - 0.2040211f * y + 1.0569959f * z};
}

float lightness_of_luminance(float y) { return 116.0f * lab_f(y) - 16.0f; }

float luminance_of_lightness(float l) { return lab_f_inverse((l + 16.0f) / 116.0f); }

}  // namespace kelvorin::core
