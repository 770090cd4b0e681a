// The video signal the C64 sends, from the rows of a CrtFrame: luminance and the two
// colour-difference components at eight samples a colour-subcarrier cycle with soft pixel edges,
// and for composite and Y/C the chrominance modulated on the subcarrier with each line's phase.
//
// `SignalModel` holds the tables built once a frame and shared read-only by the line workers.
#pragma once

#include "core/crt/frame.hpp"
#include "core/color/palette.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

struct Yuv {
    float y = 0, u = 0, v = 0;
};

// Y, U, V of the 16 colours (bytes / 255, not linearised) and of blanking (entry 16: all 0).
using YuvPalette = std::array<Yuv, 17>;
YuvPalette build_yuv_palette(const PaletteColors& palette);

// For each sample of a line, the four frame columns it draws on and their weights (summing to 1):
// a Gaussian sampled at half-sample spacing that passes 6 MHz at half power.
struct EdgeTaps {
    std::vector<std::array<std::int32_t, 4>> pixels;
    std::vector<std::array<float, 4>> weights;
};
// The Gaussian's width in half-samples for the chip's standard.
double edge_sigma(VicChip chip);
EdgeTaps build_edge_taps(VicChip chip, std::size_t frame_width);

// Each row's subcarrier phase at its first sample, in cycles (not reduced to one); `frame_number`
// is 0 or 1, and only frame 1 of the 6567R8 is half a cycle on.
std::vector<double> build_line_phases(VicChip chip, std::size_t rows, unsigned frame_number);
// +1 or −1 a row: PAL's V switch alternates by raster line, NTSC's is always +1.
std::vector<float> build_line_switch(VicChip chip, std::size_t rows);

// The eight sines and cosines of 2π × (phase + k / 8) + offset, one a sample of a cycle.
struct SubcarrierPhases {
    std::array<float, 8> sin{};
    std::array<float, 8> cos{};
};

// What a line is sampled for: the chrominance alone (Y/C), luminance plus chrominance
// (composite), or no modulation.
enum class SignalMode : std::uint8_t { yc = 0, composite = 1, unmodulated = 2 };

struct SignalModel {
    const CrtFrame& frame;
    YuvPalette yuv;
    EdgeTaps taps;
    std::vector<double> phases;
    std::vector<float> switches;

    SignalModel(const CrtFrame& frame, const PaletteColors& palette, unsigned frame_number);

    std::size_t samples_per_line() const { return taps.pixels.size(); }

    SubcarrierPhases subcarrier_phases(std::size_t row, double offset) const;

    // Y, U and V of the row's samples and, except unmodulated, the signal (composite Y + C, Y/C C).
    // Every span holds samples_per_line() values; `signal` is untouched when unmodulated.
    void sample_crt_line(std::size_t row, SignalMode mode, std::span<float> y, std::span<float> u, std::span<float> v,
                         std::span<float> signal) const;
};

}  // namespace kelvorin::core
