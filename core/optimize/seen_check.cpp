/*
 * Scores a 16-colour rendering against its target by CIEDE2000 after blurring both in linear
 * light, and judges cell changes by that score and by a count of far hues. The constructor blurs
 * the target once and builds the palette tables and hue masks; set_rendering then fills the
 * blurred planes and per-pixel errors. window_of turns a cell change into differences of the
 * blurred planes, which accepts only scores and apply adds in. Since accepts compares with the
 * stored errors, a change that is taken must go through apply before overlapping cells are asked
 * about.
 */
#include "core/optimize/seen_check.hpp"

#include "core/color/delta_e.hpp"
#include "core/color/to_lab.hpp"
#include "core/dither/linear_light.hpp"
#include "core/error.hpp"
#include "core/optimize/perceptual_model.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace kelvorin::core {
namespace {

float hue_degrees(const Lab& c) {
    // atan2 gives -180 to 180 degrees, so the next line lifts negative angles into 0 to 360: a =
    // 0, b = -1 gives -90 and then 270. hue_gap relies on this range.
    const float h = std::atan2(c.b, c.a) * 180.0f / std::numbers::pi_v<float>;
    return h < 0 ? h + 360.0f : h;
}

float chroma(const Lab& c) { return std::sqrt(c.a * c.a + c.b * c.b); }

// Two hues' distance in degrees, from 0 to 180.
float hue_gap(float h1, float h2) {
    // Hues lie on a circle, so a difference above 180 is taken the other way round: 350 and 10
    // differ by 340 and are 20 apart.
    const float d = std::abs(h1 - h2);
    return d > 180.0f ? 360.0f - d : d;
}

bool hue_apart(float h1, float h2) { return hue_gap(h1, h2) > 60.0f; }

// One output pixel: the blur the standard measure looks through.
constexpr float SIGMA = 1.0f;

}  // namespace

float hue_distance(const Lab& a, const Lab& b) { return hue_gap(hue_degrees(a), hue_degrees(b)); }

bool far_in_hue(const Lab& source, const Lab& colour) {
    // Near grey the hue angle swings on tiny changes of a and b, so a pair with too little chroma
    // on either side never counts as far.
    if (chroma(source) < 6.0f || chroma(colour) < 10.0f) return false;
    return hue_apart(hue_degrees(source), hue_degrees(colour));
}

SeenCheck::SeenCheck(const RgbImage& target, const IndexImage& rendering, const PaletteColors& palette, Hues hues)
    : width_(target.w), height_(target.h), kernel_(gaussian_kernel(SIGMA, 1.0f)) {
    ensure(rendering.w == target.w && rendering.h == target.h, "SeenCheck: rendering and target differ in size");
    norm_x_ = inside_norms(width_, kernel_);
    norm_y_ = inside_norms(height_, kernel_);
    LabPalette palette_lab{};
    std::array<float, 16> palette_hue{};
    for (std::size_t v = 0; v < 16; ++v) {
        const Rgb c = palette_rgb(palette, v);
        palette_linear_[v] = to_linear(c);
        palette_lab[v] = rgb_to_lab(c);
        palette_hue[v] = hue_degrees(palette_lab[v]);
    }
    const std::size_t n = width_ * height_;
    target_lab_.resize(n);
    // With Hues::unchecked the masks stay 0, both counts in accepts are then 0, and the measure
    // alone decides.
    far_.assign(n, 0);
    if (n > 0) {
        std::array<Plane, 3> blurred;
        for (Plane& plane : blurred) plane.resize(n);
        parallel_for_ranges(n, 4096, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const LinearRgb c = to_linear(target.data[i]);
                for (std::size_t k = 0; k < 3; ++k) blurred[k][i] = c[k];
            }
        });
        // The blur runs on linear light and comes before the Lab conversion, because Lab is not
        // linear and averaging there would give another colour.
        for (Plane& plane : blurred) plane = convolve_separable(plane, width_, height_, kernel_, kernel_);
        parallel_for_ranges(n, 4096, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                target_lab_[i] = linear_to_lab({blurred[0][i], blurred[1][i], blurred[2][i]});
                if (hues == Hues::unchecked) continue;
                // The hue test takes the pixel's own unblurred colour, while target_lab_ holds the
                // blurred one.
                const Lab source = rgb_to_lab(target.data[i]);
                if (chroma(source) < 6.0f) continue;
                const float hue = hue_degrees(source);
                // Bit v stands for palette colour v: if colours 2 and 5 are far from this pixel,
                // its mask is 4 + 32 = 36.
                for (std::size_t v = 0; v < 16; ++v)
                    if (chroma(palette_lab[v]) >= 10.0f && hue_apart(hue, palette_hue[v]))
                        far_[i] = static_cast<ColorMask>(far_[i] | 1u << v);
            }
        });
    }
    // This comes last because error_at reads the blurred target and set_rendering reads the linear
    // palette, both filled above.
    set_rendering(rendering);
}

void SeenCheck::set_rendering(const IndexImage& rendering) {
    ensure(rendering.w == width_ && rendering.h == height_, "SeenCheck: the rendering is not the check's size");
    const std::size_t n = width_ * height_;
    errors_.assign(n, 0.0f);
    if (n == 0) return;
    for (std::size_t c = 0; c < 3; ++c) {
        Plane values(n);
        // Masking with 15 keeps the index inside the 16 palette entries whatever the upper four
        // bits hold.
        for (std::size_t i = 0; i < n; ++i) values[i] = palette_linear_[rendering.data[i] & 15][c];
        planes_[c] = convolve_separable(values, width_, height_, kernel_, kernel_);
    }
    parallel_for_ranges(n, 4096, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) errors_[i] = error_at(i, 0, 0, 0);
    });
}

// The offsets are in linear light and are added before the Lab conversion; three zeros give the
// error of the planes as they stand.
float SeenCheck::error_at(std::size_t p, float d0, float d1, float d2) const {
    return ciede2000(target_lab_[p], linear_to_lab({planes_[0][p] + d0, planes_[1][p] + d1, planes_[2][p] + d2}));
}

// Blurring is linear, so the change of the blurred picture is the blur of the change alone. That
// difference is spread along x first, for the cell's own rows, and then along y over the whole
// window, without touching the stored planes.
SeenCheck::Window SeenCheck::window_of(std::size_t x, std::size_t y, std::size_t cw, std::size_t ch,
                                       std::span<const std::uint8_t> old_pixels,
                                       std::span<const std::uint8_t> new_pixels) const {
    ensure(old_pixels.size() == cw * ch && new_pixels.size() == cw * ch, "SeenCheck: the cell's pixel lists are not cw x ch");
    ensure(x + cw <= width_ && y + ch <= height_, "SeenCheck: the cell leaves the picture");
    const std::size_t r = radius();
    Window win;
    const GrownCell grown = grow_cell(x, y, cw, ch, r, r, width_, height_);
    win.x0 = grown.x0;
    win.y0 = grown.y0;
    const std::size_t x1 = grown.x1, y1 = grown.y1;
    win.width = x1 - win.x0;
    win.height = y1 - win.y0;
    std::vector<float> across(ch * win.width);
    for (std::size_t c = 0; c < 3; ++c) {
        std::fill(across.begin(), across.end(), 0.0f);
        for (std::size_t j = 0; j < ch; ++j)
            for (std::size_t i = 0; i < cw; ++i) {
                const std::uint8_t o = old_pixels[j * cw + i] & 15, q = new_pixels[j * cw + i] & 15;
                // An unchanged pixel has a difference of 0 and would add nothing, so it is
                // skipped.
                if (o == q) continue;
                const float d = palette_linear_[q][c] - palette_linear_[o][c];
                const std::size_t px = x + i;
                // The bounds are tested before subtracting because the indices are unsigned: with
                // r = 3, px = 8 reaches l = 5 to 11, while px = 1 starts at 0. The kernel index
                // below runs from 2r down to 0, and the norm is that of the receiving pixel l, not
                // of px.
                for (std::size_t l = std::max(win.x0, px > r ? px - r : 0); l < std::min(x1, px + r + 1); ++l)
                    across[j * win.width + l - win.x0] += kernel_[r + px - l] * d * norm_x_[l];
            }
        std::vector<float>& delta = win.delta[c];
        delta.assign(win.width * win.height, 0.0f);
        for (std::size_t j = 0; j < ch; ++j) {
            const std::size_t py = y + j;
            for (std::size_t m = std::max(win.y0, py > r ? py - r : 0); m < std::min(y1, py + r + 1); ++m) {
                const float factor = kernel_[r + py - m] * norm_y_[m];
                float* out = delta.data() + (m - win.y0) * win.width;
                const float* in = across.data() + j * win.width;
                for (std::size_t l = 0; l < win.width; ++l) out[l] += factor * in[l];
            }
        }
    }
    return win;
}

bool SeenCheck::accepts(std::size_t x, std::size_t y, std::size_t cw, std::size_t ch,
                        std::span<const std::uint8_t> old_pixels, std::span<const std::uint8_t> new_pixels) const {
    std::size_t far_before = 0, far_after = 0;
    for (std::size_t j = 0; j < ch; ++j)
        for (std::size_t i = 0; i < cw; ++i) {
            const ColorMask far = far_[(y + j) * width_ + x + i];
            // Shifting by the colour index brings its far bit to the bottom: mask 36 gives 1 for
            // colour 5 and 0 for colour 3.
            far_before += far >> (old_pixels[j * cw + i] & 15) & 1;
            far_after += far >> (new_pixels[j * cw + i] & 15) & 1;
        }
    // Only a rise refuses the change, so an equal number of far pixels may move about in the cell.
    // Counting first spares a refused cell the blur.
    if (far_after > far_before) return false;
    const Window win = window_of(x, y, cw, ch, old_pixels, new_pixels);
    // Pixels outside the window keep their error, so the sign of this sum is the sign of the
    // change to the whole picture's error.
    float change = 0;
    for (std::size_t r = 0; r < win.height; ++r)
        for (std::size_t l = 0; l < win.width; ++l) {
            const std::size_t k = r * win.width + l, p = (win.y0 + r) * width_ + win.x0 + l;
            change += error_at(p, win.delta[0][k], win.delta[1][k], win.delta[2][k]) - errors_[p];
        }
    // The comparison is strict, so a change that gains nothing is refused.
    return change < 0.0f;
}

// old_pixels must be what the planes already hold for this cell, since only the difference between
// the two lists is added.
void SeenCheck::apply(std::size_t x, std::size_t y, std::size_t cw, std::size_t ch,
                      std::span<const std::uint8_t> old_pixels, std::span<const std::uint8_t> new_pixels) {
    const Window win = window_of(x, y, cw, ch, old_pixels, new_pixels);
    for (std::size_t r = 0; r < win.height; ++r)
        for (std::size_t l = 0; l < win.width; ++l) {
            const std::size_t k = r * win.width + l, p = (win.y0 + r) * width_ + win.x0 + l;
            for (std::size_t c = 0; c < 3; ++c) planes_[c][p] += win.delta[c][k];
            // The error is worked out after all three planes have moved, so errors_ agrees with
            // the planes that the next accepts will add its offsets to.
            errors_[p] = error_at(p, 0, 0, 0);
        }
}

double SeenCheck::mean_error() const {
    double sum = 0;
    for (const float e : errors_) sum += e;
    return errors_.empty() ? 0.0 : sum / static_cast<double>(errors_.size());
}

double seen_error(const RgbImage& target, const IndexImage& rendering, const PaletteColors& palette) {
    // The mean needs no hue masks, so the check is built without them.
    return SeenCheck(target, rendering, palette, SeenCheck::Hues::unchecked).mean_error();
}

}  // namespace kelvorin::core
