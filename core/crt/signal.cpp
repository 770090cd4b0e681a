/*
 * Turns rows of palette indices into samples of Y, U and V and, when asked, into a modulated
 * signal. The SignalModel constructor works out the tables first: the colours in YUV, the columns
 * each sample draws on, and each row's phase and V sign. sample_crt_line then only reads them,
 * mixing up to four pixels a sample before it modulates the result. The colours are mixed as YUV,
 * so the soft edges are already in the components when the subcarrier is applied.
 */
#include "core/crt/signal.hpp"

#include "core/error.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvorin::core {
namespace {

// √(ln 2) / (2π × 6) µs: a Gaussian of that width passes 6 MHz at half power.
constexpr double edge_time_constant = 0.022084196959949738;

// The remainder after division by 1 of a non-negative number.
double frac(double v) { return v - std::floor(v); }

}  // namespace

YuvPalette build_yuv_palette(const PaletteColors& palette) {
    // Value-initialised because the loop fills 16 of the 17 entries; the last, for CRT_BLANK, has
    // to stay zero.
    YuvPalette out{};
    for (std::size_t i = 0; i < 16; ++i) {
        const double r = palette[i][0] / 255.0, g = palette[i][1] / 255.0, b = palette[i][2] / 255.0;
        const double y = 0.299 * r + 0.587 * g + 0.114 * b;
        out[i] = {static_cast<float>(y), static_cast<float>(0.492 * (b - y)), static_cast<float>(0.877 * (r - y))};
    }
    return out;
}

// Eight samples a cycle make 16 × fsc half-samples a microsecond, which turns the time constant
// into half-samples: about 1.57 for PAL's 4.43 MHz subcarrier.
double edge_sigma(VicChip chip) { return 16.0 * standard_facts(chip).fsc_mhz * edge_time_constant; }

EdgeTaps build_edge_taps(VicChip chip, std::size_t frame_width) {
    const double sigma = edge_sigma(chip);
    const double reach = 4.0 * sigma;
    // The window runs one half-sample past four sigmas on either side. With a sigma of 1.57 the
    // reach is 6.27, n is 6 and k runs from -7 to 7, giving 15 weights. The NaN test comes first
    // because converting a NaN to int is undefined.
    const int n = std::isnan(reach) ? 0 : static_cast<int>(reach);
    std::vector<double> weights;
    double sum = 0.0;
    for (int k = -(n + 1); k <= n + 1; ++k) {
        const double q = k / sigma;
        weights.push_back(std::exp(-0.5 * q * q));
        sum += weights.back();
    }
    // Scaled to a sum of 1, so that an area of one colour keeps its level.
    for (double& w : weights) w /= sum;

    const std::size_t samples = standard_facts(chip).samples_per_line;
    const std::int64_t c = standard_facts(chip).half_samples_per_pixel;
    const std::int64_t last = c * static_cast<std::int64_t>(frame_width) - 1;
    ensure(last >= 0, "a television frame has columns");
    EdgeTaps out;
    out.pixels.resize(samples);
    out.weights.resize(samples);
    for (std::size_t l = 0; l < samples; ++l) {
        std::array<std::int32_t, 4> pixel{};
        std::array<double, 4> weight{};
        std::size_t used = 0;
        for (int k = -(n + 1); k <= n + 1; ++k) {
            const std::int64_t m = 2 * static_cast<std::int64_t>(l) + k;
            // Clamped before the division, so a window that hangs over either end of the line
            // counts the first or last column again and its weights still sum to 1.
            const auto p = static_cast<std::int32_t>(std::clamp<std::int64_t>(m, 0, last) / c);
            std::size_t slot = 0;
            while (slot < used && pixel[slot] != p) ++slot;
            if (slot == used) {
                // Fifteen half-samples touch at most four pixels when a pixel is 5 or more
                // half-samples wide; a wider Gaussian or narrower pixels may stop here.
                ensure(used < 4, "the edge filter reaches more than 4 pixels");
                pixel[used++] = p;
            }
            weight[slot] += weights[static_cast<std::size_t>(k + n + 1)];
        }
        // Spare slots repeat a valid column with weight 0, so sample_crt_line can read all four
        // without a count.
        for (std::size_t s = used; s < 4; ++s) pixel[s] = pixel[0];
        for (std::size_t s = 0; s < 4; ++s) {
            out.pixels[l][s] = pixel[s];
            out.weights[l][s] = static_cast<float>(weight[s]);
        }
    }
    return out;
}

// The phase is measured from column x0, so a row's first sample may have a negative phase. Only
// sines and cosines are taken of it, where whole cycles drop out.
std::vector<double> build_line_phases(VicChip chip, std::size_t rows, unsigned frame_number) {
    const ChipTiming& t = chip_timing(chip);
    const StandardFacts& s = standard_facts(chip);
    // Referenced to column x0, and for a later frame moved on by the whole frame's cycles.
    const double reference = s.samples_per_pixel * x0_column(chip) / 8.0;
    const double frame_shift = frac(static_cast<double>(frame_number) * t.lines * t.cycles_per_line);
    std::vector<double> out(rows);
    for (std::size_t r = 0; r < rows; ++r)
        out[r] = frac(static_cast<double>(s.top_raster + r) * t.cycles_per_line) - reference + frame_shift;
    return out;
}

std::vector<float> build_line_switch(VicChip chip, std::size_t rows) {
    std::vector<float> out(rows, 1.0f);
    if (is_ntsc(chip)) return out;
    const auto lines = static_cast<std::size_t>(chip_timing(chip).lines);
    for (std::size_t r = 0; r < rows; ++r)
        if ((standard_facts(chip).top_raster + r) % lines % 2 == 1) out[r] = -1.0f;
    return out;
}

// Keeps a reference to the frame, not a copy: the frame must outlive the model and keep its size
// and chip.
SignalModel::SignalModel(const CrtFrame& frame_, const PaletteColors& palette, unsigned frame_number)
    : frame(frame_),
      yuv(build_yuv_palette(palette)),
      taps(build_edge_taps(frame_.chip, frame_.pixels.w)),
      phases(build_line_phases(frame_.chip, frame_.pixels.h, frame_number)),
      switches(build_line_switch(frame_.chip, frame_.pixels.h)) {}

SubcarrierPhases SignalModel::subcarrier_phases(std::size_t row, double offset) const {
    ensure(row < phases.size(), "a row of the television frame");
    SubcarrierPhases out;
    for (std::size_t k = 0; k < 8; ++k) {
        // The phase is in cycles and is scaled to radians here; the offset is added afterwards and
        // so is in radians already.
        const double angle = (phases[row] + static_cast<double>(k) / 8.0) * 2.0 * std::numbers::pi + offset;
        out.sin[k] = static_cast<float>(std::sin(angle));
        out.cos[k] = static_cast<float>(std::cos(angle));
    }
    return out;
}

void SignalModel::sample_crt_line(std::size_t row, SignalMode mode, std::span<float> y, std::span<float> u,
                                  std::span<float> v, std::span<float> signal) const {
    const std::size_t n = samples_per_line();
    ensure(y.size() >= n && u.size() >= n && v.size() >= n, "a line buffer holds every sample");
    const std::span<const std::uint8_t> bytes = frame.pixels.row(row);
    for (std::size_t i = 0; i < n; ++i) {
        float sy = 0, su = 0, sv = 0;
        for (std::size_t s = 0; s < 4; ++s) {
            const std::uint8_t b = bytes[static_cast<std::size_t>(taps.pixels[i][s])];
            // The colour table has 17 entries, so a larger byte would read past its end.
            ensure(b <= CRT_BLANK, "a television frame holds colours and blanking only");
            const float w = taps.weights[i][s];
            sy += w * yuv[b].y;
            su += w * yuv[b].u;
            sv += w * yuv[b].v;
        }
        y[i] = sy;
        u[i] = su;
        v[i] = sv;
    }
    // Leaves before the signal buffer's size is checked, so an unmodulated caller may pass an
    // empty span.
    if (mode == SignalMode::unmodulated) return;
    ensure(signal.size() >= n, "a line buffer holds every sample");
    const SubcarrierPhases p = subcarrier_phases(row, 0.0);
    const float s = switches[row];
    for (std::size_t i = 0; i < n; ++i) {
        // Eight samples make one cycle, so sample i takes entry i % 8; the line's sign turns V
        // only, never U.
        const float c = u[i] * p.sin[i % 8] + s * v[i] * p.cos[i % 8];
        signal[i] = mode == SignalMode::composite ? y[i] + c : c;
    }
}

}  // namespace kelvorin::core
