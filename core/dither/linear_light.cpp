#include "core/dither/linear_light.hpp"

namespace kelvorin::core {

LinearPalette linear_palette(const LabPalette& palette) {
    LinearPalette out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = to_linear(lab_to_rgb(palette[i]));
    return out;
}

float lightness_of_luminance(float y) { return 116.0f * lab_f(y) - 16.0f; }

float luminance_of_lightness(float l) { return lab_f_inverse((l + 16.0f) / 116.0f); }

}  // namespace kelvorin::core
