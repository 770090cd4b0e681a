// What a refinement's change must pass besides lowering the perceptual model's error: it brings in
// no more pixels of a colour far in hue from their source than the cell held, and it lowers the
// standard measure of the picture too, CIEDE2000 after a blur of one output pixel in linear light.
//
// On its own the model takes flat cells of a wrong colour and dots of far hues for the better
// picture: its fine lightness blur counts a dither's every pixel as an error, and its wide colour
// blurs let dots of opposite hues cancel. A person sees both, and so does the standard measure.
//
// Held like the model: the blurred rendering and each pixel's error, so that a cell's change is
// found from the cell grown by the blur's radius alone.
#pragma once

#include "core/color/metric.hpp"
#include "core/color/palette.hpp"
#include "core/color/quantize.hpp"
#include "core/image.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

// How far apart two colours' hues lie, in degrees from 0 to 180.
float hue_distance(const Lab& a, const Lab& b);

// A colour (C* at least 10) whose hue lies more than 60° from that of its source (C* at least 6).
bool far_in_hue(const Lab& source, const Lab& colour);

class SeenCheck {
public:
    // Without hues, the check only measures: it accepts whatever lowers the measure.
    enum class Hues : std::uint8_t { checked, unchecked };

    SeenCheck(const RgbImage& target, const IndexImage& rendering, const PaletteColors& palette,
              Hues hues = Hues::checked);

    // The errors of a whole new rendering.
    void set_rendering(const IndexImage& rendering);

    // Whether the cw x ch cell at (x, y) may change from `old_pixels` to `new_pixels`. Reads only,
    // so any number of threads may ask at once.
    bool accepts(std::size_t x, std::size_t y, std::size_t cw, std::size_t ch, std::span<const std::uint8_t> old_pixels,
                 std::span<const std::uint8_t> new_pixels) const;

    // Takes the change in; cells whose grown windows do not overlap may be applied at once.
    void apply(std::size_t x, std::size_t y, std::size_t cw, std::size_t ch, std::span<const std::uint8_t> old_pixels,
               std::span<const std::uint8_t> new_pixels);

    // The mean standard measure of the current rendering, summed in pixel order.
    double mean_error() const;

    std::size_t radius() const { return kernel_.size() / 2; }

private:
    struct Window {
        std::size_t x0 = 0, y0 = 0, width = 0, height = 0;
        std::array<std::vector<float>, 3> delta;
    };
    Window window_of(std::size_t x, std::size_t y, std::size_t cw, std::size_t ch,
                     std::span<const std::uint8_t> old_pixels, std::span<const std::uint8_t> new_pixels) const;
    float error_at(std::size_t p, float d0, float d1, float d2) const;

    std::size_t width_ = 0, height_ = 0;
    Kernel kernel_;
    std::vector<float> norm_x_, norm_y_;
    std::array<LinearRgb, 16> palette_linear_{};
    std::array<std::vector<float>, 3> planes_;
    std::vector<Lab> target_lab_;   // the blurred target
    std::vector<ColorMask> far_;    // per pixel, the colours far in hue from its source
    std::vector<float> errors_;
};

// The mean standard measure of a whole rendering against its target.
double seen_error(const RgbImage& target, const IndexImage& rendering, const PaletteColors& palette);

}  // namespace kelvorin::core
