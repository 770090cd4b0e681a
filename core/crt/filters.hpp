// The television decoder's linear-phase FIR filters: a Hamming-windowed sinc whose cut-off is
// searched so that the asked frequency passes at exactly half power, a band-pass made from it by
// modulation, a small process-wide cache of designed filters, and their application to a line
// with its end values repeated beyond its edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kelvorin::core {

// A symmetric filter of odd length 2h + 1: its centre tap and the h taps on one side of it.
struct Fir {
    float centre = 1.0f;
    std::vector<float> side;  // taps 1 … h
};

enum class FirKind : std::uint8_t { lowpass, bandpass };

// n taps summing to 1 whose response at `f` is half power (0.70711), at sample rate `fs`.
std::vector<double> design_lowpass_fir(double f, double fs, std::size_t n);

// The low-pass for half-width `w` shifted to centre `fc`; about half power at fc ± w.
std::vector<double> design_bandpass_fir(double fc, double w, double fs, std::size_t n);

// The shared filter for the request, designed on first use. `f1` is a low-pass's cut-off or a
// band-pass's centre, `f2` a band-pass's half-width (0 for a low-pass); MHz. `taps` must be odd.
std::shared_ptr<const Fir> cached_fir(FirKind kind, double f1, double f2, double fs, std::size_t taps);

// How many filters the cache holds now.
std::size_t fir_cache_entries();

// The filtered `in` into the first in.size() values of `out`; `padding` is reused between calls.
void apply_fir(const Fir& fir, std::span<const float> in, std::span<float> out, std::vector<float>& padding);

}  // namespace kelvorin::core
