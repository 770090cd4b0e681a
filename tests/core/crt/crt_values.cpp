// Prints the television's filters, biquad runs and binary16 conversions as JSON, for
// crt_numpy_test.py to recompute with NumPy and SciPy.
#include "core/crt/binary16.hpp"
#include "core/crt/decode.hpp"
#include "core/crt/filters.hpp"

#include "tests/core/crt/half_floats.hpp"

#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <vector>

using namespace kelvorin::core;

namespace {

// Gives a repeatable line of n values: the seed is fixed, so each call with the same arguments
// returns the same floats. Element 0 is written without a check, so n must be at least 1; callers
// pass a start value there that stands apart from the wave.
std::vector<float> test_line(std::size_t n, float start) {
    std::vector<float> x(n);
    std::uint32_t state = 7;
    x[0] = start;
    for (std::size_t i = 1; i < n; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The top 24 bits
        // fit a float exactly, so the noise lies in [0, 0.2).
        state = state * 1664525u + 1013904223u;
        // A subcarrier-like wave with some noise, as a chrominance line would be.
        x[i] = 0.3f * std::sin(static_cast<float>(i) * 0.785398f) + static_cast<float>(state >> 8) / 16777216.0f * 0.2f;
    }
    return x;
}

nlohmann::json biquad_run(const char* kind, double fsc, double fs, double h) {
    // Any kind other than "notch" selects the band-pass. The string_view makes this a comparison
    // of characters, not of pointers.
    const Biquad q = std::string_view(kind) == "notch" ? Biquad::notch(fsc, fs, h) : Biquad::bandpass(fsc, fs, h);
    const std::vector<float> x = test_line(400, 0.45f);
    std::vector<float> y(x.size());
    q.run(x, y);
    return {{"kind", kind}, {"fsc", fsc}, {"fs", fs}, {"h", h}, {"b", {q.b0, q.b1, q.b2}}, {"a", {q.a0, q.a1, q.a2}},
            {"x", x}, {"y", y}};
}

// Every finite binary16 midpoint, the floats either side of it, and pseudo-random bit patterns.
std::vector<std::uint32_t> binary16_inputs() {
    std::vector<std::uint32_t> out;
    for (std::uint32_t h = 0; h < 0x7C00; ++h) {
        const float lo = testing::from_binary16(static_cast<std::uint16_t>(h));
        // Above the last finite half, 65504, the next pattern reads back as infinity and would
        // make the midpoint infinite. Using 65536 gives (65504 + 65536) / 2 = 65520, the point
        // where rounding turns to infinity.
        const float hi = h + 1 == 0x7C00 ? 65536.0f : testing::from_binary16(static_cast<std::uint16_t>(h + 1));
        const float mid = (lo + hi) / 2.0f;
        // Six patterns for each h, so 31744 * 6 = 190464 entries precede the pseudo-random ones.
        // The values are not negative, so OR-ing in the top bit is enough to negate them.
        for (const float f : {mid, std::nextafter(mid, 0.0f), std::nextafter(mid, INFINITY)})
            for (const std::uint32_t sign : {0u, 0x80000000u}) out.push_back(std::bit_cast<std::uint32_t>(f) | sign);
    }
    std::uint32_t state = 12345;
    for (int i = 0; i < 200000; ++i) {
        state = state * 1664525u + 1013904223u;
        out.push_back(state);
    }
    return out;
}

}  // namespace

int main() {
    nlohmann::json out;
    out["lowpass"] = {{"f", 1.1}, {"fs", 35.46895}, {"n", 161}, {"taps", design_lowpass_fir(1.1, 35.46895, 161)}};
    out["bandpass"] = {{"fc", 4.43361875}, {"w", 1.3}, {"fs", 35.46895}, {"n", 121},
                       {"taps", design_bandpass_fir(4.43361875, 1.3, 35.46895, 121)}};

    const auto fir = cached_fir(FirKind::lowpass, 1.1, 0.0, 35.46895, 161);
    const std::vector<float> x = test_line(300, 0.2f);
    std::vector<float> y(x.size()), padding;
    apply_fir(*fir, x, y, padding);
    out["fir"] = {{"centre", fir->centre}, {"side", fir->side}, {"x", x}, {"y", y}};

    out["biquads"] = {biquad_run("notch", 4.43361875, 35.46895, 1.3), biquad_run("bandpass", 4.43361875, 35.46895, 1.3),
                      biquad_run("notch", 3.579545, 28.63636, 1.0), biquad_run("bandpass", 3.579545, 28.63636, 1.0)};

    const std::vector<std::uint32_t> floats = binary16_inputs();
    std::vector<std::uint16_t> halves;
    halves.reserve(floats.size());
    for (const std::uint32_t f : floats) halves.push_back(to_binary16(std::bit_cast<float>(f)));
    // Both lists go out as integer bit patterns, because JSON has no way to write the NaNs and
    // infinities that random patterns can hold.
    out["binary16"] = {{"floats", floats}, {"halves", halves}};
    std::cout << out.dump() << "\n";
}
