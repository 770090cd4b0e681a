// Threshold matrices: the position-only thresholds that the ordered methods, the pair methods and
// the error-diffusion pattern compare each pixel with.
//
// Square pixels get the Bayer matrices and a square blue-noise table; wide pixels get, by the
// `WidePixels` mode, diagonal, classic or row patterns. The two 64 x 64 blue-noise tables and the
// 8 x 8 diagonal rank table are built once per process, on first use, and read in place afterwards.
#pragma once

#include "core/settings/enums.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

struct ThresholdMatrix {
    std::vector<float> values;  // width x height, row-major, each (q + 0.5) / levels
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t levels = 0;

    // The matrix tiles the picture from its top-left corner, in the picture's own pixels.
    float threshold(std::size_t x, std::size_t y) const { return values.at((y % height) * width + (x % width)); }
};

// The matrix of a pattern kind (numbered as the dither methods: 1 bayer2 … 4 blue, 5 pair2, 6 pair4;
// any other kind as bayer4) for a pixel shape and wide-pixel mode; a copy the caller owns.
ThresholdMatrix build_dither_matrix(std::uint8_t kind, std::size_t pixel_width, std::size_t pixel_height,
                                    WidePixels wide);

// The Bayer matrix of the smallest power-of-two size s >= n, with s² levels.
ThresholdMatrix bayer_matrix(std::size_t n);

// Thresholds (⌊levels × rank / (width × height)⌋ + 0.5) / levels.
ThresholdMatrix matrix_from_ranks(std::size_t width, std::size_t height, std::span<const std::uint64_t> ranks,
                                  std::size_t levels);

// Ranks that fill whole rows in bit-reversed row order, each row in bit-reversed column order;
// both dimensions powers of two.
std::vector<std::uint64_t> row_ranks(std::size_t columns, std::size_t rows);

// Ranks of a width x height torus, each next cell the one of least Gaussian energy from those before.
std::vector<std::uint64_t> build_diagonal_ranks(std::size_t width, std::size_t height, float horizontal_scale,
                                                float sigma);

// A 64 x 64 blue-noise ranking by void and cluster, a horizontal step counting `horizontal_scale`
// vertical ones, and its matrix. The engine's two tables are this ranking worked out when the engine
// is built (tools/blue_noise_ranks.cpp), so no picture waits for it.
std::vector<std::uint64_t> blue_noise_ranks(float horizontal_scale);
ThresholdMatrix build_blue_noise(float horizontal_scale);

struct EnergyTap {
    int dx;
    int dy;
    float weight;
};

inline constexpr std::size_t BLUE_NOISE_SIZE = 64;

// Adds factor × each tap's weight around `cell` of the 64 x 64 torus.
void add_energy(std::span<float> energy, std::span<const EnergyTap> taps, std::size_t cell, float factor);

const ThresholdMatrix& blue_noise_square_table();
const ThresholdMatrix& blue_noise_wide_table();
// The table for a wide pixel or a square one.
const ThresholdMatrix& blue_noise_table(bool wide);
// 8 x 8 ranks 0-63 for the diagonal patterns of wide pixels.
const std::vector<std::uint64_t>& diagonal_rank_table();

}  // namespace kelvorin::core
