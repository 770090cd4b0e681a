// The television: for one frame, the video signal of every row over the chosen connection,
// luminance and chrominance separated by a notch or a comb filter, the chrominance demodulated by
// the set's reference oscillator (with its phase error) and band-limited as U and V or I and Q,
// PAL's delay line, and the set's contrast, brightness and saturation, out as binary16 R, G, B.
#pragma once

#include "core/crt/filters.hpp"
#include "core/crt/options.hpp"
#include "core/crt/signal.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kelvorin::core {

// A second-order filter, coefficients b0 b1 b2 and a1 a2 (a0 is 1).
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;

    // The subcarrier's notch and its complement, the band-pass, of half-width `half_width`.
    static Biquad notch(double fsc, double fs, double half_width);
    static Biquad bandpass(double fsc, double fs, double half_width);

    // Transposed direct form II in 64-bit, started in the steady state of a constant x[0].
    void run(std::span<const float> x, std::span<float> y) const;
};

// One worker's line buffers, made once for all of its rows.
struct LineScratch {
    std::vector<float> y, u, v;  // as sampled
    std::vector<float> signal;   // modulated
    std::vector<float> estimate; // the comb's chrominance estimate
    std::vector<float> chroma;   // separated
    std::vector<float> du, dv;   // demodulated
    std::vector<float> padding;  // apply_fir's

    explicit LineScratch(std::size_t samples);
};

// What every line worker of a frame reads.
struct FrameDecoder {
    SignalModel model;
    SignalOptions options;  // clamped
    std::shared_ptr<const Fir> bandpass_fir;
    std::shared_ptr<const Fir> chroma_fir_1;  // U, or I
    std::shared_ptr<const Fir> chroma_fir_2;  // V, or Q
    Biquad notch_biquad;
    Biquad bandpass_biquad;
    bool comb = false;  // composite separated by the comb
    bool iq = false;    // chrominance band-limited as I and Q

    FrameDecoder(const CrtFrame& frame, const PaletteColors& palette, const SignalOptions& options,
                 unsigned frame_number);

    std::size_t samples_per_line() const { return model.samples_per_line(); }

    // Row r's luminance and colour-difference samples into the three planes.
    void decode_crt_line(std::size_t row, LineScratch& scratch, std::span<float> y, std::span<float> u,
                         std::span<float> v) const;
};

// One frame of R, G, B binary16 samples, little-endian, into `out` (lines × samples × 6 bytes).
void decode_crt_frame(const CrtFrame& frame, const PaletteColors& palette, const SignalOptions& options,
                      unsigned frame_number, std::span<std::uint8_t> out);

}  // namespace kelvorin::core
