/*
 * Decodes the Lab palette into linear RGB, keeping each colour at its own index.
 */
#include "core/dither/linear_light.hpp"

namespace kelvorin::core {

LinearPalette linear_palette(const LabPalette& palette) {
    LinearPalette out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = to_linear(lab_to_rgb(palette[i]));
    return out;
}

}  // namespace kelvorin::core
