#include "core/color/metric.hpp"

#include "core/parallel.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace kelvorin::core {
namespace {

// The standard normal distribution, with erf by Abramowitz and Stegun 7.1.26.
float phi(float z) {
    const double x = std::fabs(static_cast<double>(z)) / std::sqrt(2.0);
    const double t = 1.0 / (1.0 + 0.3275911 * x);
    const double poly = t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429))));
    double erf = 1.0 - poly * std::exp(-x * x);
    if (z < 0) erf = -erf;
    return static_cast<float>(0.5 * (1.0 + erf));
}


Opponent opponent_of(const Rgb& pixel) {
    const float r = srgb_to_linear(pixel.r), g = srgb_to_linear(pixel.g), b = srgb_to_linear(pixel.b);
    const float x = 0.4124f * r + 0.3576f * g + 0.1805f * b;
    const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    const float z = 0.0193f * r + 0.1192f * g + 0.9505f * b;
    return {0.279f * x + 0.72f * y - 0.107f * z, -0.449f * x + 0.29f * y - 0.077f * z,
            0.086f * x - 0.59f * y + 0.501f * z};
}

Lab lab_of_opponent(float o1, float o2, float o3) {
    const float x = 0.62655443f * o1 - 1.8671777f * o2 - 0.15315638f * o3;
    const float y = 1.3698554f * o1 + 0.93475586f * o2 + 0.43622902f * o3;
    const float z = 1.5056506f * o1 + 1.4213238f * o2 + 2.5360212f * o3;
    const float fx = lab_f(x / 0.9505f), fy = lab_f(y), fz = lab_f(z / 1.089f);
    return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

// convolve_separable's pass across a row of w: a tap at a time over the whole row, so that the
// loop runs over neighbouring pixels; each pixel still sums the taps that fall inside the row in the
// kernel's order, from zero, and is then scaled by its inside norm.
void blur_across(const Kernel& kx, const std::vector<float>& nx, const float* in, float* out, std::size_t w) {
    const std::ptrdiff_t sw = static_cast<std::ptrdiff_t>(w), cx = static_cast<std::ptrdiff_t>(kx.size() / 2);
    std::fill(out, out + w, 0.0f);
    for (std::size_t j = 0; j < kx.size(); ++j) {
        const std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(j) - cx;
        const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, -shift), last = std::min(sw, sw - shift);
        const float tap = kx[j];
        for (std::ptrdiff_t x = first; x < last; ++x) out[x] += tap * in[x + shift];
    }
    for (std::size_t x = 0; x < w; ++x) out[x] = nx[x] * out[x];
}

// convolve_separable's pass down the columns of a w x h plane, for its row y.
void blur_down(const Kernel& ky, const std::vector<float>& ny, const float* plane, std::size_t y, std::size_t w,
               std::size_t h, float* out) {
    const std::ptrdiff_t sh = static_cast<std::ptrdiff_t>(h), cy = static_cast<std::ptrdiff_t>(ky.size() / 2);
    std::fill(out, out + w, 0.0f);
    for (std::size_t j = 0; j < ky.size(); ++j) {
        const std::ptrdiff_t q = static_cast<std::ptrdiff_t>(y) - cy + static_cast<std::ptrdiff_t>(j);
        if (q < 0 || q >= sh) continue;
        const float weight = ny[y] * ky[j];
        const float* in = plane + static_cast<std::size_t>(q) * w;
        for (std::size_t x = 0; x < w; ++x) out[x] += weight * in[x];
    }
}

// One of a channel's two Gaussians, as its passes across the rows and down the columns use it.
struct GaussianPass {
    Kernel kx, ky;
    std::vector<float> nx, ny;  // inside_norms of each
    float weight;
};

constexpr std::size_t PASSES = 6;  // two Gaussians for each of the three channels, channel by channel

// The filter bank's blur of whole pictures of one size, with the sums of convolve_separable: every
// channel and Gaussian is blurred across the rows into a plane of its own, then down the columns a
// row at a time, where the Gaussians of a channel are summed in the bank's order. Two loops over
// rows serve all the pictures, with no plane of a picture's own for a channel or a sum.
class PictureBlur {
public:
    PictureBlur(std::size_t pictures, std::size_t w, std::size_t h, PixelShape shape) : pictures_(pictures), w_(w), h_(h) {
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t k = 0; k < 2; ++k) {
                const Gaussian& g = SPATIAL_FILTER_BANK.channels[c][k];
                GaussianPass& pass = passes_[c * 2 + k];
                pass.kx = gaussian_kernel(g.sigma, static_cast<float>(shape.w));
                pass.ky = gaussian_kernel(g.sigma, static_cast<float>(shape.h));
                pass.nx = inside_norms(w, pass.kx);
                pass.ny = inside_norms(h, pass.ky);
                pass.weight = g.weight;
            }
    }

    // Calls row_of(p, y, pixels) for row y of every picture p to fill its w opponent pixels, and
    // then use_row(y, sums), where sums[(p * 3 + c) * w + x] is the blurred channel c of picture p
    // at (x, y).
    template <class RowOf, class UseRow>
    void run(const RowOf& row_of, const UseRow& use_row) const {
        const std::size_t w = w_, h = h_, plane = w * h;
        if (plane == 0 || pictures_ == 0) return;
        const auto across = std::make_unique_for_overwrite<float[]>(pictures_ * PASSES * plane);
        parallel_for_ranges(pictures_ * h, 2, [&](std::size_t begin, std::size_t end) {
            std::vector<Opponent> pixels(w);
            std::vector<float> channel(w);
            for (std::size_t line = begin; line < end; ++line) {
                const std::size_t p = line / h, y = line % h;
                row_of(p, y, pixels.data());
                for (std::size_t c = 0; c < 3; ++c) {
                    for (std::size_t x = 0; x < w; ++x) channel[x] = pixels[x][c];
                    for (std::size_t k = c * 2; k < c * 2 + 2; ++k)
                        blur_across(passes_[k].kx, passes_[k].nx, channel.data(), &across[(p * PASSES + k) * plane + y * w], w);
                }
            }
        });
        parallel_for_ranges(h, 2, [&](std::size_t begin, std::size_t end) {
            std::vector<float> sums(pictures_ * 3 * w), blurred(w);
            for (std::size_t y = begin; y < end; ++y) {
                for (std::size_t p = 0; p < pictures_; ++p)
                    for (std::size_t c = 0; c < 3; ++c) {
                        float* sum = &sums[(p * 3 + c) * w];
                        std::fill(sum, sum + w, 0.0f);
                        for (std::size_t k = c * 2; k < c * 2 + 2; ++k) {
                            blur_down(passes_[k].ky, passes_[k].ny, &across[(p * PASSES + k) * plane], y, w, h, blurred.data());
                            const float weight = passes_[k].weight;
                            for (std::size_t x = 0; x < w; ++x) sum[x] += weight * blurred[x];
                        }
                    }
                use_row(y, std::as_const(sums).data());
            }
        });
    }

private:
    std::size_t pictures_, w_, h_;
    std::array<GaussianPass, PASSES> passes_;
};

// Row y of a colour picture in opponent channels.
auto rgb_rows(const RgbImage& picture) {
    return [&picture](std::size_t, std::size_t y, Opponent* out) {
        const Rgb* row = picture.data.data() + y * picture.w;
        for (std::size_t x = 0; x < picture.w; ++x) out[x] = opponent_of(row[x]);
    };
}

// Blurred opponent pixels back in Lab, one a pixel.
template <class RowOf>
std::vector<Lab> filtered_lab(std::size_t w, std::size_t h, PixelShape shape, const RowOf& row_of) {
    std::vector<Lab> out(w * h);
    PictureBlur(1, w, h, shape).run(row_of, [&](std::size_t y, const float* sums) {
        for (std::size_t x = 0; x < w; ++x) out[y * w + x] = lab_of_opponent(sums[x], sums[w + x], sums[2 * w + x]);
    });
    return out;
}

// The Lab distance of each pixel, up to the shorter list.
std::vector<float> lab_errors(const std::vector<Lab>& fa, const std::vector<Lab>& fb) {
    std::vector<float> errors(std::min(fa.size(), fb.size()));
    parallel_for_ranges(errors.size(), 4096, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            errors[i] = std::sqrt(squared_distance(fa[i], fb[i]));
        }
    });
    return errors;
}

// The Lab distance of each pixel of two pictures of one size, both blurred in the same loops.
template <class RowOf>
std::vector<float> paired_errors(std::size_t w, std::size_t h, PixelShape shape, const RowOf& row_of) {
    std::vector<float> errors(w * h);
    PictureBlur(2, w, h, shape).run(row_of, [&](std::size_t y, const float* sums) {
        const float* b = sums + 3 * w;
        for (std::size_t x = 0; x < w; ++x) {
            const Lab la = lab_of_opponent(sums[x], sums[w + x], sums[2 * w + x]);
            const Lab lb = lab_of_opponent(b[x], b[w + x], b[2 * w + x]);
            errors[y * w + x] = std::sqrt(squared_distance(la, lb));
        }
    });
    return errors;
}

}  // namespace

Kernel gaussian_kernel(float sigma, float scale) {
    if (!(sigma > 0)) return {1.0f};
    const float s = sigma / scale;
    const float reach = std::ceil(3.0f * s);
    ensure(std::isfinite(reach), "gaussian_kernel: the kernel would be endless");
    const std::ptrdiff_t r = std::max<std::ptrdiff_t>(1, static_cast<std::ptrdiff_t>(reach));
    Kernel taps;
    taps.reserve(static_cast<std::size_t>(2 * r + 1));
    float sum = 0;
    for (std::ptrdiff_t i = -r; i <= r; ++i) {
        const float fi = static_cast<float>(i);
        const float tap = phi((fi + 0.5f) / s) - phi((fi - 0.5f) / s);
        taps.push_back(tap);
        sum += tap;
    }
    for (float& tap : taps) tap /= sum;
    return taps;
}

Plane convolve_separable(const Plane& plane, std::size_t w, std::size_t h, const Kernel& kx, const Kernel& ky) {
    ensure(w >= 1 && plane.size() == w * h, "convolve_separable: the plane is not w x h");
    const std::vector<float> nx = inside_norms(w, kx), ny = inside_norms(h, ky);
    Plane across(plane.size());
    parallel_for(h, [&](std::size_t y) { blur_across(kx, nx, plane.data() + y * w, across.data() + y * w, w); });
    Plane out(plane.size());
    parallel_for(h, [&](std::size_t y) { blur_down(ky, ny, across.data(), y, w, h, out.data() + y * w); });
    return out;
}

std::vector<Opponent> convert_to_opponent_channels(std::span<const Rgb> pixels) {
    std::vector<Opponent> out(pixels.size());
    parallel_for_ranges(pixels.size(), 4096, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) out[i] = opponent_of(pixels[i]);
    });
    return out;
}

std::array<Plane, 3> blur_opponent_channels(std::span<const Opponent> pixels, std::size_t w, std::size_t h,
                                            PixelShape shape) {
    ensure(pixels.size() == w * h, "blur_opponent_channels: the pixels are not w x h");
    std::array<Plane, 3> planes;
    for (Plane& plane : planes) plane.resize(pixels.size());
    PictureBlur(1, w, h, shape).run(
        [&](std::size_t, std::size_t y, Opponent* out) { std::copy_n(pixels.data() + y * w, w, out); },
        [&](std::size_t y, const float* sums) {
            for (std::size_t c = 0; c < 3; ++c) std::copy_n(sums + c * w, w, planes[c].data() + y * w);
        });
    return planes;
}

Lab opponent_to_lab(const std::array<Plane, 3>& planes, std::size_t index) {
    return lab_of_opponent(planes[0].at(index), planes[1].at(index), planes[2].at(index));
}

std::vector<Lab> spatial_filter(const RgbImage& picture, PixelShape shape) {
    ensure(picture.data.size() == picture.w * picture.h, "spatial_filter: the pixels are not w x h");
    return filtered_lab(picture.w, picture.h, shape, rgb_rows(picture));
}

std::vector<float> filtered_pixel_errors(const RgbImage& a, const RgbImage& b, PixelShape shape) {
    if (a.w != b.w || a.h != b.h) return lab_errors(spatial_filter(a, shape), spatial_filter(b, shape));
    ensure(a.data.size() == a.w * a.h && b.data.size() == b.w * b.h, "filtered_pixel_errors: the pixels are not w x h");
    const auto rows_a = rgb_rows(a), rows_b = rgb_rows(b);
    return paired_errors(a.w, a.h, shape, [&](std::size_t p, std::size_t y, Opponent* out) {
        if (p == 0) rows_a(p, y, out);
        else rows_b(p, y, out);
    });
}

float mean_indexed_error(const RgbImage& source, const IndexImage& picture, const PaletteColors& palette,
                         PixelShape shape) {
    ensure(source.data.size() == source.w * source.h && picture.data.size() == picture.w * picture.h,
           "mean_indexed_error: the pixels are not w x h");
    // The rendering has only 16 colours: convert those once instead of every pixel.
    std::array<Opponent, 16> opponent_palette;
    for (std::size_t i = 0; i < 16; ++i) opponent_palette[i] = opponent_of(palette_rgb(palette, i));
    const auto rendering_rows = [&](std::size_t, std::size_t y, Opponent* out) {
        const std::uint8_t* row = picture.data.data() + y * picture.w;
        for (std::size_t x = 0; x < picture.w; ++x) {
            ensure(row[x] < 16, "mean_indexed_error: a colour index above 15");
            out[x] = opponent_palette[row[x]];
        }
    };
    const auto source_rows = rgb_rows(source);
    std::vector<float> errors;
    if (source.w == picture.w && source.h == picture.h) {
        errors = paired_errors(source.w, source.h, shape, [&](std::size_t p, std::size_t y, Opponent* out) {
            if (p == 0) source_rows(p, y, out);
            else rendering_rows(p, y, out);
        });
    } else {
        errors = lab_errors(filtered_lab(source.w, source.h, shape, source_rows),
                            filtered_lab(picture.w, picture.h, shape, rendering_rows));
    }
    double sum = 0;
    for (float e : errors) sum += e;
    const double count = source.data.empty() ? 1.0 : static_cast<double>(source.data.size());
    return static_cast<float>(sum / count);
}

std::vector<float> inside_norms(std::size_t n, const Kernel& k) {
    const std::ptrdiff_t centre = static_cast<std::ptrdiff_t>(k.size() / 2);
    std::vector<float> norms(n);
    for (std::size_t p = 0; p < n; ++p) {
        float sum = 0;
        for (std::size_t j = 0; j < k.size(); ++j) {
            const std::ptrdiff_t q = static_cast<std::ptrdiff_t>(p) - centre + static_cast<std::ptrdiff_t>(j);
            if (q >= 0 && q < static_cast<std::ptrdiff_t>(n)) sum += k[j];
        }
        norms[p] = 1.0f / sum;
    }
    return norms;
}

}  // namespace kelvorin::core
