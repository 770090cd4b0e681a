// The perceptual error model: the blurred rendering and per-pixel error of one target, held in
// memory so that the change of the summed error under a new cell is found exactly from the cell's
// window alone, and applied when the change is accepted.
//
// The blur is the metric's: three opponent channels, each the sum of two Gaussians given in hires
// pixels and scaled by the pixel shape. Because it is linear and separable, a cell's change of the
// planes is the blur of its colour differences, which never reaches past the cell grown by the
// largest kernel radius.
#pragma once

#include "core/image.hpp"
#include "core/color/metric.hpp"
#include "core/color/palette.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

struct BlurComponent {
    Kernel kernel_x;
    Kernel kernel_y;
    std::vector<float> norm_x;  // per column: 1 / the sum of the taps that fall inside the picture
    std::vector<float> norm_y;  // per row
    float weight = 0;
};

// The cw x ch cell at (x, y) grown by rx and ry on every side, clipped to a w x h picture: x0 up to
// but not including x1, y0 up to y1.
struct GrownCell {
    std::size_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
inline GrownCell grow_cell(std::size_t x, std::size_t y, std::size_t cw, std::size_t ch, std::size_t rx, std::size_t ry,
                           std::size_t w, std::size_t h) {
    return {x > rx ? x - rx : 0, y > ry ? y - ry : 0, std::min(w, x + cw + rx), std::min(h, y + ch + ry)};
}

// The exact change of the planes over a cell's window, and of the window's summed error.
struct ErrorPatch {
    std::array<std::vector<float>, 3> delta;  // window width x window height each, row-major
    std::size_t x0 = 0, y0 = 0;
    std::size_t width = 0, height = 0;
    float change = 0;
};

class PerceptualModel {
public:
    // How a blurred pixel's distance from its blurred target is taken: the Lab distance, or with
    // chroma and hue differences weighed down where the target is saturated, as CIE94 does (the
    // refinement of the plain bitmaps: a plain Lab distance weighs a saturated colour's chroma error
    // like lightness, and trades a cell's lightness for it).
    enum class Distance : std::uint8_t { lab, cie94 };

    PerceptualModel(const RgbImage& target, const IndexImage& rendering, const PaletteColors& palette,
                    std::size_t pixel_width, std::size_t pixel_height, Distance distance = Distance::lab);

    // The planes and errors of a whole new rendering.
    void set_rendering(const IndexImage& rendering);

    // The error of pixel i with the deltas added to its three blurred values.
    float pixel_error(std::size_t i, float d1, float d2, float d3) const;

    // What replacing the cw x ch cell at (x, y) would change; none when old and new are the same.
    // Reads the model only, so any number of threads may ask at once.
    std::optional<ErrorPatch> cell_error_change(std::size_t x, std::size_t y, std::size_t cw, std::size_t ch,
                                                std::span<const std::uint8_t> old_pixels,
                                                std::span<const std::uint8_t> new_pixels) const;

    // pixel_error of every pixel of the patch's window with the patch's deltas added, in window
    // order, into `out`.
    void window_errors(const ErrorPatch& patch, std::vector<float>& out) const;

    // The distance of a Lab colour from pixel i's blurred target, by the model's Distance.
    float distance(std::size_t i, float l, float a, float b) const {
        const Lab& t = target_lab[i];
        const float dl = l - t.l, da = a - t.a, db = b - t.b;
        if (!weighted) return std::sqrt(dl * dl + da * da + db * db);
        const float dc = std::sqrt(a * a + b * b) - target_chroma[i];
        const float dh2 = std::max(0.0f, da * da + db * db - dc * dc);
        return std::sqrt(dl * dl + chroma_weight[i] * dc * dc + hue_weight[i] * dh2);
    }

    // Applies a patch computed against the current state.
    void update_errors(const ErrorPatch& patch);

    // Sum of `errors` in pixel order in double precision, over the pixel count (or 1).
    float mean_error() const;

    std::array<std::array<BlurComponent, 2>, 3> components;
    std::array<std::vector<float>, 3> planes;
    std::vector<Lab> target_lab;
    // With the CIE94 distance: per pixel, the blurred target's chroma and the weights of a chroma
    // and a hue difference.
    bool weighted = false;
    std::vector<float> target_chroma, chroma_weight, hue_weight;
    std::vector<float> errors;
    std::size_t width = 0, height = 0;
    std::size_t radius_x = 0, radius_y = 0;
    std::array<Opponent, 16> palette_opponent{};
    std::array<std::array<float, 3>, 3> inverse_opponent{};
};

}  // namespace kelvorin::core
