// The perceptual colour metric: how different a converted picture looks from its source at a
// viewing distance.
//
// Both pictures go into three opponent channels (luminance, red-green, blue-yellow); each channel is
// blurred by the sum of two Gaussians as wide as the eye's resolution for it (luminance finely,
// colour coarsely), taken back to Lab, and the per-pixel Lab distances averaged. A fine dither that
// blends into the right colour scores well; a flat wrong colour scores badly. Widths are in units of
// the finest, square pixel and scaled by the measured picture's pixel shape.
#pragma once

#include "core/image.hpp"
#include "core/color/palette.hpp"

#include <array>
#include <vector>

namespace kelvorin::core {


struct Gaussian {
    float weight;
    float sigma;  // in finest pixels
};

// Two Gaussians per opponent channel.
struct SpatialFilterBank {
    std::array<std::array<Gaussian, 2>, 3> channels;
};

inline constexpr SpatialFilterBank SPATIAL_FILTER_BANK{{{
    {{{0.9f, 0.6f}, {0.1f, 2.5f}}},    // luminance
    {{{0.75f, 0.8f}, {0.25f, 3.0f}}},  // red-green
    {{{0.7f, 1.0f}, {0.3f, 3.0f}}},    // blue-yellow
}}};

using Opponent = std::array<float, 3>;
// One float per pixel, row by row.
using Plane = std::vector<float>;
// Odd length 2r + 1, centre at r, taps summing to 1.
using Kernel = std::vector<float>;

// The mean perceptual error of an index picture shown in `palette` against its source; lower is better.
float mean_indexed_error(const RgbImage& source, const IndexImage& picture, const PaletteColors& palette,
                         PixelShape shape);

// The perceptual error of every pixel, up to the shorter of the two pictures.
std::vector<float> filtered_pixel_errors(const RgbImage& a, const RgbImage& b, PixelShape shape);

// The picture as the eye sees it, one Lab a pixel.
std::vector<Lab> spatial_filter(const RgbImage& picture, PixelShape shape);

std::vector<Opponent> convert_to_opponent_channels(std::span<const Rgb> pixels);
std::array<Plane, 3> blur_opponent_channels(std::span<const Opponent> pixels, std::size_t w, std::size_t h,
                                            PixelShape shape);
Lab opponent_to_lab(const std::array<Plane, 3>& planes, std::size_t index);

// A Gaussian of `sigma` finest pixels on pixels `scale` finest pixels long, integrated over each pixel.
Kernel gaussian_kernel(float sigma, float scale);

// For every position of a line of n, 1 / the sum of the kernel's taps that land inside 0..n-1: the
// factor that reweights a tap-skipping convolution to sum 1 at the picture's edges.
std::vector<float> inside_norms(std::size_t n, const Kernel& k);

// A separable convolution whose taps outside the picture are skipped and the rest reweighted to
// sum 1, so a flat picture stays flat up to its border. `w` must be at least 1.
Plane convolve_separable(const Plane& plane, std::size_t w, std::size_t h, const Kernel& kx, const Kernel& ky);

}  // namespace kelvorin::core
