/*
 * Designs symmetric FIR filters, keeps them in a mutex-guarded cache and runs them over lines.
 * cached_fir is the link between the parts: on a miss it calls one of the design functions, which
 * return every tap in double precision, and stores the centre and right half as floats. apply_fir
 * relies on that halved form and mirrors the side taps itself, so a design that is not symmetric
 * about its middle tap would be applied wrongly.
 */
#include "core/crt/filters.hpp"

#include "core/error.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <mutex>
#include <numbers>

namespace kelvorin::core {
namespace {

constexpr double pi = std::numbers::pi;

double sinc(double x) { return x == 0.0 ? 1.0 : std::sin(pi * x) / (pi * x); }

// The windowed sinc for design cut-off d, normalised to sum 1.
std::vector<double> lowpass_kernel(double d, double nyquist, std::size_t n) {
    const double m = static_cast<double>(n - 1);
    const double ratio = d / nyquist;
    std::vector<double> h(n);
    double sum = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double kk = static_cast<double>(k);
        // One tap has no window to speak of; its Hamming weight would be 0 / 0.
        const double window = n == 1 ? 1.0 : 0.54 - 0.46 * std::cos(2.0 * pi * kk / m);
        h[k] = ratio * sinc(ratio * (kk - m / 2.0)) * window;
        sum += h[k];
    }
    // Makes the response at zero frequency exactly 1 up to rounding, so a flat line keeps its
    // level.
    for (double& v : h) v /= sum;
    return h;
}

// Sums the taps as phasors at frequency f, which gives the filter's gain there directly.
double magnitude_at(const std::vector<double>& h, double f, double fs) {
    std::complex<double> sum = 0.0;
    for (std::size_t k = 0; k < h.size(); ++k)
        sum += h[k] * std::polar(1.0, -2.0 * pi * f * static_cast<double>(k) / fs);
    return std::abs(sum);
}

struct FirKey {
    FirKind kind;
    std::uint64_t f1, f2, fs;  // the bits, so keys compare exactly
    std::size_t taps;
    friend bool operator==(const FirKey&, const FirKey&) = default;
};

struct FirCache {
    std::mutex mutex;
    std::vector<std::pair<FirKey, std::shared_ptr<const Fir>>> entries;
};

FirCache& fir_cache() {
    static FirCache cache;
    return cache;
}

constexpr std::size_t fir_cache_limit = 32;

}  // namespace

std::vector<double> design_lowpass_fir(double f, double fs, std::size_t n) {
    ensure(n >= 1, "a filter has at least one tap");
    const double nyquist = fs / 2.0;
    // Bisection on the design cut-off: raising d lets more of `f` through, so a gain under half
    // power moves the lower end up. For f = 1.3 at NTSC's 28.64 MHz the bracket starts at 0.39 to
    // 3.9 and the first trial is 2.145. The 0.98 cap keeps d below the Nyquist frequency, and 40
    // halvings shrink the bracket about 10^12 times.
    double lo = 0.3 * f;
    double hi = std::min(3.0 * f, 0.98 * nyquist);
    for (int step = 0; step < 40; ++step) {
        const double d = (lo + hi) / 2.0;
        if (magnitude_at(lowpass_kernel(d, nyquist, n), f, fs) < 0.70711) lo = d;
        else hi = d;
    }
    return lowpass_kernel((lo + hi) / 2.0, nyquist, n);
}

std::vector<double> design_bandpass_fir(double fc, double w, double fs, std::size_t n) {
    std::vector<double> b = design_lowpass_fir(w, fs, n);
    const double middle = static_cast<double>(n - 1) / 2.0;
    // The cosine splits the low-pass into copies at +fc and −fc, each at half height, and the
    // factor 2 restores a gain of about 1 at fc. Measuring the phase from the middle tap keeps the
    // taps symmetric, which cached_fir needs.
    for (std::size_t k = 0; k < n; ++k) b[k] *= 2.0 * std::cos(2.0 * pi * fc * (static_cast<double>(k) - middle) / fs);
    return b;
}

std::shared_ptr<const Fir> cached_fir(FirKind kind, double f1, double f2, double fs, std::size_t taps) {
    const FirKey key{kind, std::bit_cast<std::uint64_t>(f1), std::bit_cast<std::uint64_t>(f2),
                     std::bit_cast<std::uint64_t>(fs), taps};
    ensure(taps % 2 == 1, "a symmetric FIR has an odd length");
    FirCache& cache = fir_cache();
    {
        std::lock_guard lock(cache.mutex);
        for (const auto& [k, fir] : cache.entries)
            if (k == key) return fir;
    }
    // Designed outside the lock; two threads missing at once both append equal filters.
    const std::vector<double> h =
        kind == FirKind::lowpass ? design_lowpass_fir(f1, fs, taps) : design_bandpass_fir(f1, f2, fs, taps);
    auto fir = std::make_shared<Fir>();
    // For 121 taps this is index 60: h[60] becomes the centre and h[61] to h[120] the side, while
    // h[0] to h[59] are dropped as mirror images.
    const std::size_t middle = taps / 2;
    fir->centre = static_cast<float>(h[middle]);
    fir->side.reserve(middle);
    for (std::size_t k = middle + 1; k < taps; ++k) fir->side.push_back(static_cast<float>(h[k]));
    std::lock_guard lock(cache.mutex);
    // Users of the dropped filters keep them alive through their own references.
    if (cache.entries.size() > fir_cache_limit) cache.entries.clear();
    // The size is tested before appending, so the cache can reach 33 entries; the next miss then
    // empties it and starts again at 1.
    cache.entries.emplace_back(key, fir);
    return fir;
}

std::size_t fir_cache_entries() {
    FirCache& cache = fir_cache();
    std::lock_guard lock(cache.mutex);
    return cache.entries.size();
}

void apply_fir(const Fir& fir, std::span<const float> in, std::span<float> out, std::vector<float>& padding) {
    const std::size_t n = in.size();
    ensure(n >= 1 && out.size() >= n, "a filtered line has an input and room for its output");
    const std::size_t h = fir.side.size();
    // The padded line is h + n + h long, so i − k and i + k stay inside it for k up to h. `in` is
    // fully copied before `out` is written, but it must not view `padding` itself, which is
    // overwritten here.
    padding.assign(h, in.front());
    padding.insert(padding.end(), in.begin(), in.end());
    padding.insert(padding.end(), h, in.back());
    // Input value i sits at padding[h + i].
    const float* x = padding.data();
    for (std::size_t i = 0; i < n; ++i) out[i] = fir.centre * x[h + i];
    for (std::size_t k = 1; k <= h; ++k) {
        const float tap = fir.side[k - 1];
        if (tap == 0.0f) continue;
        for (std::size_t i = 0; i < n; ++i) out[i] += tap * (x[h + i + k] + x[h + i - k]);
    }
}

}  // namespace kelvorin::core
