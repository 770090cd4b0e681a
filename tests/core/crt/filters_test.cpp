#include "core/crt/filters.hpp"

#include "core/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>

namespace kelvorin::core {
namespace {

double response(const std::vector<double>& h, double f, double fs) {
    std::complex<double> sum = 0.0;
    for (std::size_t k = 0; k < h.size(); ++k)
        sum += h[k] * std::polar(1.0, -2.0 * std::numbers::pi * f * static_cast<double>(k) / fs);
    return std::abs(sum);
}

TEST(Fir, LowpassMeetsHalfPowerAtItsFrequency) {
    const std::vector<double> h = design_lowpass_fir(1.1, 35.46895, 161);
    ASSERT_EQ(h.size(), 161u);
    EXPECT_NEAR(std::accumulate(h.begin(), h.end(), 0.0), 1.0, 1e-12);
    EXPECT_NEAR(response(h, 1.1, 35.46895), 0.70711, 1e-6);
    for (std::size_t k = 0; k < 80; ++k) EXPECT_NEAR(h[k], h[160 - k], 1e-15) << k;

    const std::vector<double> b = design_bandpass_fir(4.43361875, 1.3, 35.46895, 121);
    EXPECT_NEAR(response(b, 4.43361875, 35.46895), 1.0, 0.001);
    EXPECT_LT(response(b, 0.0, 35.46895), 0.001);
}

TEST(Fir, AppliedWithTheEndsRepeated) {
    const auto fir = cached_fir(FirKind::lowpass, 0.6, 0.0, 28.63636, 161);
    std::vector<float> padding;
    const std::vector<float> line(300, 0.25f);
    std::vector<float> out(310, -1.0f);
    apply_fir(*fir, line, out, padding);
    for (std::size_t i = 0; i < 300; ++i) ASSERT_NEAR(out[i], 0.25f, 1e-6f) << i;
    EXPECT_EQ(out[300], -1.0f);  // only the first n values are written

    // A step: the first and last values repeat beyond the edges, and the filter is symmetric.
    Fir three{0.5f, {0.25f, 0.0f}};
    const std::vector<float> step{1, 1, 3, 3, 3};
    apply_fir(three, step, out, padding);
    const float expected[] = {1, 1.5f, 2.5f, 3, 3};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
    apply_fir(Fir{}, std::vector<float>{7}, out, padding);
    EXPECT_EQ(out[0], 7.0f);
}

TEST(Fir, TheCacheSharesAndEmpties) {
    const auto a = cached_fir(FirKind::bandpass, 4.43361875, 1.3, 35.46895, 121);
    EXPECT_EQ(cached_fir(FirKind::bandpass, 4.43361875, 1.3, 35.46895, 121), a);
    EXPECT_EQ(a->side.size(), 60u);

    // Requests no other test makes, each new one distinct, until the cache holds just one entry.
    const auto ask = [](double f) { return cached_fir(FirKind::lowpass, f, 0.0, 10.0, 11); };
    double f = 0.1;
    do ask(f += 0.001);
    while (fir_cache_entries() != 1);
    const double oldest = f;
    const auto held = ask(oldest);
    for (int i = 0; i < 32; ++i) ask(f += 0.001);
    EXPECT_EQ(fir_cache_entries(), 33u);
    EXPECT_EQ(ask(oldest), held);
    // The 34th distinct request empties the cache before it is added.
    ask(f += 0.001);
    EXPECT_EQ(fir_cache_entries(), 1u);
    const auto again = ask(oldest);
    EXPECT_NE(again, held);  // designed anew; the dropped one lives on for its holders
    EXPECT_EQ(again->side, held->side);
    EXPECT_EQ(again->centre, held->centre);
    EXPECT_EQ(fir_cache_entries(), 2u);
}

TEST(Fir, AnEvenLengthIsRefused) {
    EXPECT_THROW(cached_fir(FirKind::lowpass, 1.0, 0.0, 30.0, 160), Panic);
}

}  // namespace
}  // namespace kelvorin::core
