#include "core/color/metric.hpp"

#include "core/parallel.hpp"

#include <cmath>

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


// Blurred opponent channels back in Lab, one a pixel.
std::vector<Lab> filtered_lab(const std::vector<Opponent>& opponent, std::size_t w, std::size_t h,
                                     PixelShape shape) {
    if (opponent.empty()) return {};
    const std::array<Plane, 3> planes = blur_opponent_channels(opponent, w, h, shape);
    std::vector<Lab> out(opponent.size());
    parallel_for_ranges(out.size(), 4096, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) out[i] = opponent_to_lab(planes, i);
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
    const std::ptrdiff_t cx = static_cast<std::ptrdiff_t>(kx.size() / 2), cy = static_cast<std::ptrdiff_t>(ky.size() / 2);
    const std::ptrdiff_t sw = static_cast<std::ptrdiff_t>(w), sh = static_cast<std::ptrdiff_t>(h);

    // A tap at a time over the whole row, so that the loop runs over neighbouring pixels; each pixel
    // still sums the taps that fall inside the row in the kernel's order, from zero.
    Plane across(plane.size());
    parallel_for(h, [&](std::size_t y) {
        const float* in = plane.data() + y * w;
        float* out = across.data() + y * w;
        for (std::size_t j = 0; j < kx.size(); ++j) {
            const std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(j) - cx;
            const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, -shift), last = std::min(sw, sw - shift);
            const float tap = kx[j];
            for (std::ptrdiff_t x = first; x < last; ++x) out[x] += tap * in[x + shift];
        }
        for (std::size_t x = 0; x < w; ++x) out[x] = nx[x] * out[x];
    });

    Plane out(plane.size());
    parallel_for(h, [&](std::size_t y) {
        float* row = out.data() + y * w;
        for (std::size_t j = 0; j < ky.size(); ++j) {
            const std::ptrdiff_t q = static_cast<std::ptrdiff_t>(y) - cy + static_cast<std::ptrdiff_t>(j);
            if (q < 0 || q >= sh) continue;
            const float weight = ny[y] * ky[j];
            const float* in = across.data() + static_cast<std::size_t>(q) * w;
            for (std::size_t x = 0; x < w; ++x) row[x] += weight * in[x];
        }
    });
    return out;
}

std::vector<Opponent> convert_to_opponent_channels(std::span<const Rgb> pixels) {
    std::vector<Opponent> out(pixels.size());
    parallel_for_ranges(pixels.size(), 4096, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const float r = srgb_to_linear(pixels[i].r), g = srgb_to_linear(pixels[i].g), b = srgb_to_linear(pixels[i].b);
            const float x = 0.4124f * r + 0.3576f * g + 0.1805f * b;
            const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
            const float z = 0.0193f * r + 0.1192f * g + 0.9505f * b;
            out[i] = {0.279f * x + 0.72f * y - 0.107f * z, -0.449f * x + 0.29f * y - 0.077f * z,
                      0.086f * x - 0.59f * y + 0.501f * z};
        }
    });
    return out;
}

std::array<Plane, 3> blur_opponent_channels(std::span<const Opponent> pixels, std::size_t w, std::size_t h,
                                            PixelShape shape) {
    ensure(pixels.size() == w * h, "blur_opponent_channels: the pixels are not w x h");
    std::array<Plane, 3> planes;
    parallel_for(3, [&](std::size_t c) {
        Plane channel(pixels.size());
        for (std::size_t i = 0; i < pixels.size(); ++i) channel[i] = pixels[i][c];
        Plane sum(pixels.size(), 0.0f);
        for (const Gaussian& g : SPATIAL_FILTER_BANK.channels[c]) {
            const Kernel kx = gaussian_kernel(g.sigma, static_cast<float>(shape.w));
            const Kernel ky = gaussian_kernel(g.sigma, static_cast<float>(shape.h));
            const Plane blurred = convolve_separable(channel, w, h, kx, ky);
            for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += g.weight * blurred[i];
        }
        planes[c] = std::move(sum);
    });
    return planes;
}

Lab opponent_to_lab(const std::array<Plane, 3>& planes, std::size_t index) {
    const float o1 = planes[0].at(index), o2 = planes[1].at(index), o3 = planes[2].at(index);
    const float x = 0.62655443f * o1 - 1.8671777f * o2 - 0.15315638f * o3;
    const float y = 1.3698554f * o1 + 0.93475586f * o2 + 0.43622902f * o3;
    const float z = 1.5056506f * o1 + 1.4213238f * o2 + 2.5360212f * o3;
    const float fx = lab_f(x / 0.9505f), fy = lab_f(y), fz = lab_f(z / 1.089f);
    return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

std::vector<Lab> spatial_filter(const RgbImage& picture, PixelShape shape) {
    return filtered_lab(convert_to_opponent_channels(picture.data), picture.w, picture.h, shape);
}

std::vector<float> filtered_pixel_errors(const RgbImage& a, const RgbImage& b, PixelShape shape) {
    std::vector<Lab> fa, fb;
    parallel_invoke([&] { fa = spatial_filter(a, shape); }, [&] { fb = spatial_filter(b, shape); });
    return lab_errors(fa, fb);
}

float mean_indexed_error(const RgbImage& source, const IndexImage& picture, const PaletteColors& palette,
                         PixelShape shape) {
    // The rendering has only 16 colours: convert those once instead of every pixel.
    std::array<Rgb, 16> colours;
    for (std::size_t i = 0; i < 16; ++i) colours[i] = palette_rgb(palette, i);
    const std::vector<Opponent> opponent_palette = convert_to_opponent_channels(colours);
    std::vector<Opponent> rendering(picture.data.size());
    for (std::size_t i = 0; i < rendering.size(); ++i) {
        ensure(picture.data[i] < 16, "mean_indexed_error: a colour index above 15");
        rendering[i] = opponent_palette[picture.data[i]];
    }
    std::vector<Lab> fa, fb;
    parallel_invoke([&] { fa = spatial_filter(source, shape); },
                    [&] { fb = filtered_lab(rendering, picture.w, picture.h, shape); });
    const std::vector<float> errors = lab_errors(fa, fb);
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
