/*
 * Holds a perceptual error for each pixel of an indexed rendering against a fixed target, and
 * prices a change to one cell without filtering the whole picture again. The constructor prepares
 * what stays fixed: kernels, palette in opponent channels, filtered target and weights.
 * set_rendering then fills the shared state, the blurred planes and the errors. cell_error_change
 * only reads that state and returns a patch, which update_errors adds in if the caller accepts it.
 * The rendering itself is not kept, so the old pixels passed in must be those the planes currently
 * show.
 */
#include "core/optimize/perceptual_model.hpp"

#include "core/error.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace kelvorin::core {
namespace {

// The cube root of a float from a bit estimate and two Halley steps in double precision: within an
// ulp of std::cbrt and several times faster, and the error of every window pixel takes three.
float cube_root(float t) {
    // Zero, negative, NaN and huge values go to the library, since the bit estimate works only on
    // an ordinary positive number.
    if (!(t > 0.0f && t < 1e30f)) return std::cbrt(t);
    const double x = t;
    // Dividing the bit pattern by three divides the exponent by about three, which gives a rough
    // start for the steps below.
    double y = std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) / 3 + 0x2A9F7893782DA1CEull);
    for (int step = 0; step < 2; ++step) {
        const double y3 = y * y * y;
        // The exact root is a fixed point of this step, and a near one converges fast: for x = 8,
        // y = 1.9 becomes about 1.9998.
        y = y * (y3 + 2.0 * x) / (2.0 * y3 + x);
    }
    return static_cast<float>(y);
}

// The linear branch also takes zero, negative values and NaN, none of which exceed the threshold.
// At t = 0 it gives about 0.138.
float model_f(float t) { return t > 0.008856f ? cube_root(t) : 7.787f * t + 16.0f / 116.0f; }

// model_f of many values at once, element for element the same operations as model_f: the cube
// root's seed, its Halley steps and the choice of branch each run as a loop of their own over plain
// arrays, which the compiler can do several values at a time.
void model_f_all(std::span<const float> t, std::span<float> out, std::vector<double>& scratch) {
    const std::size_t n = t.size();
    scratch.resize(n);
    double* y = scratch.data();
    // Seeds and steps run even for values that belong to the linear branch. Their results there
    // are discarded at the selection below, which keeps these loops free of tests.
    for (std::size_t k = 0; k < n; ++k)
        y[k] = std::bit_cast<double>(std::bit_cast<std::uint64_t>(static_cast<double>(t[k])) / 3 +
                                     0x2A9F7893782DA1CEull);
    for (std::size_t k = 0; k < n; ++k) {
        const double x = t[k];
        double v = y[k];
        for (int step = 0; step < 2; ++step) {
            const double v3 = v * v * v;
            v = v * (v3 + 2.0 * x) / (2.0 * v3 + x);
        }
        y[k] = v;
    }
    for (std::size_t k = 0; k < n; ++k)
        out[k] = t[k] > 0.008856f ? static_cast<float>(y[k]) : 7.787f * t[k] + 16.0f / 116.0f;
    // Past the Halley steps' range (huge or infinite) the cube root is std::cbrt's, as in cube_root.
    for (std::size_t k = 0; k < n; ++k)
        if (t[k] > 0.008856f && !(t[k] < 1e30f)) out[k] = std::cbrt(t[k]);
}

// Indices go unchecked into the sixteen-entry palette table later, so they have to be tested
// before that.
void check_pixels(std::span<const std::uint8_t> pixels) {
    for (std::uint8_t v : pixels) ensure(v < 16, "perceptual model: a colour index above 15");
}

}  // namespace

PerceptualModel::PerceptualModel(const RgbImage& target, const IndexImage& rendering, const PaletteColors& palette,
                                 std::size_t pixel_width, std::size_t pixel_height, Distance distance)
    : weighted(distance == Distance::cie94), width(target.w), height(target.h) {
    ensure(rendering.w == target.w && rendering.h == target.h, "PerceptualModel: rendering and target differ in size");
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t g = 0; g < 2; ++g) {
            const Gaussian& gauss = SPATIAL_FILTER_BANK.channels[c][g];
            BlurComponent& comp = components[c][g];
            comp.kernel_x = gaussian_kernel(gauss.sigma, static_cast<float>(pixel_width));
            comp.kernel_y = gaussian_kernel(gauss.sigma, static_cast<float>(pixel_height));
            comp.norm_x = inside_norms(width, comp.kernel_x);
            comp.norm_y = inside_norms(height, comp.kernel_y);
            comp.weight = gauss.weight;
            // The widest kernel of all channels sets the reach, so one window size holds the whole
            // effect of a cell. A kernel of 7 taps has radius 3.
            radius_x = std::max(radius_x, comp.kernel_x.size() / 2);
            radius_y = std::max(radius_y, comp.kernel_y.size() / 2);
        }
    // The palette is converted once; after that a rendering becomes opponent channels by table
    // lookup alone.
    std::array<Rgb, 16> colours;
    for (std::size_t i = 0; i < 16; ++i) colours[i] = palette_rgb(palette, i);
    const std::vector<Opponent> opponent = convert_to_opponent_channels(colours);
    std::copy(opponent.begin(), opponent.end(), palette_opponent.begin());
    target_lab = spatial_filter(target, PixelShape{pixel_width, pixel_height});
    // These weights depend on the target's chroma only, so they survive every change of rendering.
    // A chroma of 20 gives 1 / 1.9² = 0.277 for chroma and 1 / 1.3² = 0.592 for hue.
    if (weighted) {
        target_chroma.resize(target_lab.size());
        chroma_weight.resize(target_lab.size());
        hue_weight.resize(target_lab.size());
        parallel_for_ranges(target_lab.size(), 4096, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const float c = std::sqrt(target_lab[i].a * target_lab[i].a + target_lab[i].b * target_lab[i].b);
                target_chroma[i] = c;
                chroma_weight[i] = 1.0f / ((1 + 0.045f * c) * (1 + 0.045f * c));
                hue_weight[i] = 1.0f / ((1 + 0.015f * c) * (1 + 0.015f * c));
            }
        });
    }
    inverse_opponent = {{{0.6265545f, -1.8671776f, -0.1531564f},
                         {1.3698555f, 0.9347558f, 0.4362290f},
                         {1.5056508f, 1.4213238f, 2.5360211f}}};
    // This comes last because it reads the kernels, the palette table and the inverse matrix set
    // above.
    set_rendering(rendering);
}

// Recomputes all planes and errors from scratch, which also drops the rounding that repeated
// update_errors calls build up, and makes patches taken from the earlier state obsolete.
void PerceptualModel::set_rendering(const IndexImage& rendering) {
    ensure(rendering.w == width && rendering.h == height, "PerceptualModel: the rendering is not the model's size");
    check_pixels(rendering.data);
    const std::size_t n = width * height;
    if (n == 0) {
        for (auto& plane : planes) plane.clear();
        errors.clear();
        return;
    }
    // Each task writes only its own channel's plane, so the three need no lock. The errors wait
    // for a second loop because a pixel's error mixes all three planes.
    parallel_for(3, [&](std::size_t c) {
        Plane values(n);
        for (std::size_t i = 0; i < n; ++i) values[i] = palette_opponent[rendering.data[i]][c];
        Plane sum(n, 0.0f);
        for (const BlurComponent& comp : components[c]) {
            const Plane blurred = convolve_separable(values, width, height, comp.kernel_x, comp.kernel_y);
            for (std::size_t i = 0; i < n; ++i) sum[i] += comp.weight * blurred[i];
        }
        planes[c] = std::move(sum);
    });
    errors.assign(n, 0.0f);
    parallel_for_ranges(n, 4096, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) errors[i] = pixel_error(i, 0, 0, 0);
    });
}

// The offsets are in opponent channels and are added to the stored planes, so zeros give the error
// of the current state.
float PerceptualModel::pixel_error(std::size_t i, float d1, float d2, float d3) const {
    const float o1 = planes[0][i] + d1, o2 = planes[1][i] + d2, o3 = planes[2][i] + d3;
    const auto& m = inverse_opponent;
    const float x = m[0][0] * o1 + m[0][1] * o2 + m[0][2] * o3;
    const float y = m[1][0] * o1 + m[1][1] * o2 + m[1][2] * o3;
    const float z = m[2][0] * o1 + m[2][1] * o2 + m[2][2] * o3;
    const float fx = model_f(x / 0.9505f), fy = model_f(y), fz = model_f(z / 1.089f);
    // When the three f values are equal, a and b are 0; with fy = 1 the lightness is 100.
    const float l = 116.0f * fy - 16.0f, a = 500.0f * (fx - fy), b = 200.0f * (fy - fz);
    return distance(i, l, a, b);
}

// The same operations as pixel_error, in passes over the whole window.
void PerceptualModel::window_errors(const ErrorPatch& patch, std::vector<float>& out) const {
    // The arithmetic has to stay in step with pixel_error, because cell_error_change subtracts
    // stored errors computed there from the values found here. A difference in formula would show
    // up as a false gain or loss.
    const std::size_t ww = patch.width, n = ww * patch.height;
    // Each thread keeps its buffers from window to window; every value is written before it is read.
    thread_local std::vector<float> t, f;
    thread_local std::vector<double> scratch;
    // The buffer is three runs of n values, first x, then y, then z, so that one call to
    // model_f_all handles the whole window.
    t.resize(3 * n);
    f.resize(3 * n);
    const auto& m = inverse_opponent;
    for (std::size_t r = 0; r < patch.height; ++r)
        for (std::size_t l = 0; l < ww; ++l) {
            // k counts inside the window and p inside the picture: in a picture 320 wide, with x0
            // = 10 and y0 = 2, r = 1 and l = 3 give p = 3 * 320 + 13 = 973.
            const std::size_t k = r * ww + l, p = (patch.y0 + r) * width + patch.x0 + l;
            const float o1 = planes[0][p] + patch.delta[0][k], o2 = planes[1][p] + patch.delta[1][k],
                        o3 = planes[2][p] + patch.delta[2][k];
            const float x = m[0][0] * o1 + m[0][1] * o2 + m[0][2] * o3;
            const float y = m[1][0] * o1 + m[1][1] * o2 + m[1][2] * o3;
            const float z = m[2][0] * o1 + m[2][1] * o2 + m[2][2] * o3;
            t[k] = x / 0.9505f;
            t[n + k] = y;
            t[2 * n + k] = z / 1.089f;
        }
    model_f_all(t, f, scratch);
    out.resize(n);
    for (std::size_t r = 0; r < patch.height; ++r)
        for (std::size_t l = 0; l < ww; ++l) {
            const std::size_t k = r * ww + l, p = (patch.y0 + r) * width + patch.x0 + l;
            const float fx = f[k], fy = f[n + k], fz = f[2 * n + k];
            const float lv = 116.0f * fy - 16.0f, a = 500.0f * (fx - fy), b = 200.0f * (fy - fz);
            out[k] = distance(p, lv, a, b);
        }
}

std::optional<ErrorPatch> PerceptualModel::cell_error_change(std::size_t x, std::size_t y, std::size_t cw,
                                                             std::size_t ch, std::span<const std::uint8_t> old_pixels,
                                                             std::span<const std::uint8_t> new_pixels) const {
    // Equal lists leave before the checks below, so sizes and position are examined only for a
    // real change. Callers must expect an empty result here, not a patch with change 0.
    if (old_pixels.size() == new_pixels.size() && std::equal(old_pixels.begin(), old_pixels.end(), new_pixels.begin()))
        return std::nullopt;
    ensure(old_pixels.size() == cw * ch && new_pixels.size() == cw * ch,
           "cell_error_change: the cell's pixel lists are not cw x ch");
    ensure(x + cw <= width && y + ch <= height, "cell_error_change: the cell leaves the picture");
    check_pixels(old_pixels);
    check_pixels(new_pixels);

    ErrorPatch patch;
    // The window is the cell plus the kernels' reach. Its x1 and y1 are exclusive, as the widths
    // below show.
    const GrownCell grown = grow_cell(x, y, cw, ch, radius_x, radius_y, width, height);
    patch.x0 = grown.x0;
    patch.y0 = grown.y0;
    const std::size_t x1 = grown.x1, y1 = grown.y1;
    patch.width = x1 - patch.x0;
    patch.height = y1 - patch.y0;
    const std::size_t ww = patch.width;
    thread_local std::vector<float> d, scratch;
    // Each thread has its own buffers, so cells can be priced in parallel as long as nobody
    // updates the model meanwhile.
    d.resize(cw * ch);
    scratch.resize(ch * ww);
    // Blurring is linear, so the blurred difference between new and old pixels, added to the
    // planes, gives the blurred new picture up to rounding. This is why only the cell's own pixels
    // need to be spread.
    for (std::size_t c = 0; c < 3; ++c) {
        std::vector<float>& delta = patch.delta[c];
        delta.assign(ww * patch.height, 0.0f);
        for (std::size_t k = 0; k < d.size(); ++k)
            d[k] = palette_opponent[new_pixels[k]][c] - palette_opponent[old_pixels[k]][c];
        for (const BlurComponent& comp : components[c]) {
            const std::size_t rx = comp.kernel_x.size() / 2, ry = comp.kernel_y.size() / 2;
            // The horizontal pass adds into this buffer, so what the previous kernel left must go
            // first.
            std::fill(scratch.begin(), scratch.end(), 0.0f);
            for (std::size_t j = 0; j < ch; ++j)
                for (std::size_t i = 0; i < cw; ++i) {
                    const float dv = d[j * cw + i];
                    if (dv == 0.0f) continue;  // NaN goes on
                    const std::size_t px = x + i;
                    // The test on px keeps the unsigned subtraction from wrapping near the left
                    // border: px = 2 with rx = 5 starts at 0, and the end is at most column 8,
                    // exclusive.
                    const std::size_t lo = std::max(patch.x0, px > rx ? px - rx : 0), hi = std::min(x1, px + rx + 1);
                    float* row = scratch.data() + j * ww;
                    for (std::size_t l = lo; l < hi; ++l)
                        row[l - patch.x0] += comp.kernel_x[rx + px - l] * dv * comp.norm_x[l];
                }
            // Each output row takes the cell's rows in ascending order, as a pass row by row would
            // add them, but in blocks held in registers.
            for (std::size_t m = patch.y0; m < y1; ++m) {
                // Rows too far above the cell receive nothing, and the unsigned end below would
                // wrap for them. With y = 40 and ry = 3, row 36 is skipped and row 37 takes the
                // cell's row 0.
                if (m + ry + 1 <= y) continue;
                // The cell rows within ry of row m, clipped to the cell. With y = 40, ry = 3 and
                // ch = 8, row 45 takes cell rows 2 to 7.
                const std::size_t j_lo = m > y + ry ? m - ry - y : 0, j_hi = std::min(ch, m + ry + 1 - y);
                if (j_lo >= j_hi) continue;
                const auto factor_of = [&](std::size_t j) {
                    return comp.weight * comp.kernel_y[ry + y + j - m] * comp.norm_y[m];
                };
                float* out = delta.data() + (m - patch.y0) * ww;
                constexpr std::size_t block = 8;
                std::size_t l = 0;
                // Keeping the sums local for eight columns avoids loading and storing out for each
                // cell row.
                for (; l + block <= ww; l += block) {
                    std::array<float, block> sum;
                    for (std::size_t q = 0; q < block; ++q) sum[q] = out[l + q];
                    for (std::size_t j = j_lo; j < j_hi; ++j) {
                        const float factor = factor_of(j);
                        const float* row = scratch.data() + j * ww + l;
                        for (std::size_t q = 0; q < block; ++q) sum[q] += factor * row[q];
                    }
                    for (std::size_t q = 0; q < block; ++q) out[l + q] = sum[q];
                }
                // The columns left over go one at a time, still with ascending j so that they
                // round like the blocks: a window 21 wide has two blocks and five single columns.
                for (; l < ww; ++l)
                    for (std::size_t j = j_lo; j < j_hi; ++j) out[l] += factor_of(j) * scratch[j * ww + l];
            }
        }
    }
    thread_local std::vector<float> window;
    window_errors(patch, window);
    float change = 0;
    for (std::size_t r = 0; r < patch.height; ++r)
        for (std::size_t l = 0; l < ww; ++l) {
            const std::size_t k = r * ww + l, p = (patch.y0 + r) * width + patch.x0 + l;
            // This is a sum over the window, not a mean, and below zero it is an improvement. To
            // compare it with mean_error it has to be divided by the picture's pixel count.
            change += window[k] - errors[p];
        }
    patch.change = change;
    return patch;
}

// A patch must be applied only once, since its deltas are added. Afterwards the change stored in
// another patch with an overlapping window no longer holds, because the errors it was measured
// against have moved.
void PerceptualModel::update_errors(const ErrorPatch& patch) {
    ensure(patch.x0 + patch.width <= width && patch.y0 + patch.height <= height,
           "update_errors: the patch leaves the picture");
    for (std::size_t r = 0; r < patch.height; ++r)
        for (std::size_t l = 0; l < patch.width; ++l) {
            const std::size_t k = r * patch.width + l, p = (patch.y0 + r) * width + patch.x0 + l;
            // All three planes must be updated before the error is taken from them. The checked
            // access throws if a patch's delta is shorter than its window.
            for (std::size_t c = 0; c < 3; ++c) planes[c][p] += patch.delta[c].at(k);
            errors[p] = pixel_error(p, 0, 0, 0);
        }
}

float PerceptualModel::mean_error() const {
    // Summing in double keeps small errors from being lost against a large running total.
    double sum = 0;
    for (float e : errors) sum += e;
    // An empty picture gives 0 instead of dividing zero by zero.
    return static_cast<float>(sum / (errors.empty() ? 1.0 : static_cast<double>(errors.size())));
}

}  // namespace kelvorin::core
