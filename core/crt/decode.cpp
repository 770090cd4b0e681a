/*
 * Turns one indexed frame into half-float R, G, B in two parallel passes over a pooled float
 * buffer. decode_crt_frame builds a FrameDecoder, whose filters and signal model the workers share
 * read-only; decode_frame_lines then fills three consecutive planes (luminance, U, V) for each
 * row. frame_to_rgb_half starts after that pass is complete, because with the delay line a row
 * also reads the chrominance of the row above. Each run of rows owns its LineScratch, whose
 * buffers change meaning several times within decode_crt_line, so the order of steps there
 * matters.
 */
#include "core/crt/decode.hpp"

#include "core/crt/binary16.hpp"
#include "core/error.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace kelvorin::core {
namespace {

constexpr double degrees_to_radians = 0.017453292519943295;
// The I axis lies 33 degrees from U: sin and cos of 33°.
constexpr float iq_sin = 0.5446390509605408f;
constexpr float iq_cos = 0.838670551776886f;

// Both lengths must stay odd, since cached_fir insists on a centre tap. At eight samples a cycle,
// 121 taps reach 60 samples, or 7.5 subcarrier cycles, to each side, and 161 taps reach 10 cycles.
constexpr std::size_t bandpass_taps = 121;
constexpr std::size_t chroma_taps = 161;

struct StandardFilters {
    double half_width;          // of the band-pass FIR and of both biquads
    double chroma_1, chroma_2;  // the two chroma low-passes' cut-offs
};

StandardFilters filters_for(VicChip chip, bool iq) {
    if (!is_ntsc(chip)) return {1.3, 1.1, 1.1};
    return iq ? StandardFilters{1.0, 1.3, 0.5} : StandardFilters{1.0, 0.6, 0.6};
}

// Hands the frame back so that the check can sit in the initialiser list, ahead of the model built
// from it.
const CrtFrame& checked_size(const CrtFrame& frame) {
    const StandardFacts& s = standard_facts(frame.chip);
    ensure(frame.pixels.w == static_cast<std::size_t>(s.width) && frame.pixels.h == static_cast<std::size_t>(s.height),
           "a screen is the set's size");
    return frame;
}

// Frame buffers reused between calls: taking and returning are the only steps under the lock.
struct FrameBufferPool {
    std::mutex mutex;
    std::vector<std::vector<float>> buffers;
};

FrameBufferPool& frame_buffer_pool() {
    static FrameBufferPool pool;
    return pool;
}

// Bounds the idle memory: a PAL buffer of 288 × 1845 × 3 floats takes about 6.4 MB.
constexpr std::size_t pool_limit = 4;

// A reused buffer still holds an earlier frame's samples, as resize clears just what it adds. The
// line pass has to write each plane in full before anything reads it.
std::vector<float> take_frame_buffer(std::size_t size) {
    std::vector<float> buffer;
    {
        FrameBufferPool& pool = frame_buffer_pool();
        std::lock_guard lock(pool.mutex);
        if (!pool.buffers.empty()) {
            buffer = std::move(pool.buffers.back());
            pool.buffers.pop_back();
        }
    }
    buffer.resize(size);
    return buffer;
}

void return_frame_buffer(std::vector<float> buffer) {
    FrameBufferPool& pool = frame_buffer_pool();
    std::lock_guard lock(pool.mutex);
    if (pool.buffers.size() < pool_limit) pool.buffers.push_back(std::move(buffer));
}

// Writes the low byte first whatever the host's byte order: 1.0 is 0x3C00 and goes out as 00 3C.
void put_half(std::uint8_t* at, float value) {
    const std::uint16_t h = to_binary16(value);
    at[0] = static_cast<std::uint8_t>(h & 0xFF);
    at[1] = static_cast<std::uint8_t>(h >> 8);
}

// The rows split into one contiguous run a worker, each run with its own scratch; a row's result
// depends on the frame alone, so the split never shows in the bytes.
void decode_frame_lines(const FrameDecoder& decoder, std::span<float> buffer, std::size_t rows) {
    const std::size_t n = decoder.samples_per_line();
    // The clamp needs rows >= 1, which checked_size ensures through the standard's fixed height.
    const std::size_t runs = std::clamp<std::size_t>(worker_count(), 1, rows);
    parallel_for(runs, [&](std::size_t run) {
        LineScratch scratch(n);
        // Integer bounds meet without gap or overlap even when the division is uneven: 288 rows in
        // 5 runs start at 0, 57, 115, 172 and 230.
        for (std::size_t r = rows * run / runs; r < rows * (run + 1) / runs; ++r) {
            const std::span<float> planes = buffer.subspan(r * 3 * n, 3 * n);
            decoder.decode_crt_line(r, scratch, planes.subspan(0, n), planes.subspan(n, n), planes.subspan(2 * n, n));
        }
    });
}

void frame_to_rgb_half(std::span<const float> buffer, std::size_t rows, std::size_t n, const SignalOptions& o,
                       bool delay_line, std::span<std::uint8_t> out) {
    parallel_for(rows, [&](std::size_t r) {
        const float* y = buffer.data() + r * 3 * n;
        const float* u = y + n;
        const float* v = u + n;
        // Row 0 averages with itself.
        const float* u_above = r > 0 ? u - 3 * n : u;
        // One row is 3n floats, so stepping back by 3n lands on the same plane of the previous
        // row.
        const float* v_above = r > 0 ? v - 3 * n : v;
        std::uint8_t* bytes = out.data() + r * n * 6;
        for (std::size_t i = 0; i < n; ++i) {
            float cu = u[i], cv = v[i];
            // The V switch alternates from line to line on PAL, so a phase error turns the hue
            // opposite ways on neighbouring rows. Averaging them cancels the turn and leaves a
            // slight loss of saturation instead.
            if (delay_line) {
                cu = (cu + u_above[i]) / 2.0f;
                cv = (cv + v_above[i]) / 2.0f;
            }
            const float l = y[i] * o.contrast + o.brightness;
            // U and V are B−Y and R−Y scaled by 0.492 and 0.877, undone here. Green then follows
            // from Y = 0.299 R + 0.587 G + 0.114 B. With no chrominance, red and blue equal l and
            // green becomes 0.587 l / 0.587, so grey stays grey. Results are not limited to 0–1.
            const float red = cv * o.contrast * o.saturation / 0.877f + l;
            const float blue = cu * o.contrast * o.saturation / 0.492f + l;
            const float green = (l - 0.299f * red - 0.114f * blue) / 0.587f;
            put_half(bytes + 6 * i, red);
            put_half(bytes + 6 * i + 2, green);
            put_half(bytes + 6 * i + 4, blue);
        }
    }, 8);
}

}  // namespace

// The subcarrier cancels out of t, leaving tan(2π · half_width / fs); for NTSC's 1.0 MHz that is
// about 0.223, giving g of about 0.82. Numerator and denominator have the same sum, so a constant
// level passes at gain 1.
Biquad Biquad::notch(double fsc, double fs, double half_width) {
    const double q = fsc / (2.0 * half_width);
    const double t = std::tan((std::numbers::pi / 2.0) * (2.0 * fsc / fs) / q);
    const double g = 1.0 / (1.0 + t);
    const double c = std::cos(2.0 * std::numbers::pi * fsc / fs);
    return {g, -2.0 * c * g, g, 1.0, -2.0 * c * g, 2.0 * g - 1.0};
}

// One minus the notch over the same denominator: b0 is 1 − g, b1 cancels to 0, and b2 is (2g − 1)
// − g. The two filters' outputs therefore add up to their input.
Biquad Biquad::bandpass(double fsc, double fs, double half_width) {
    const Biquad n = notch(fsc, fs, half_width);
    const double g = n.b0;
    return {1.0 - g, 0.0, g - 1.0, 1.0, n.a1, n.a2};
}

void Biquad::run(std::span<const float> x, std::span<float> y) const {
    ensure(y.size() >= x.size(), "a filtered line has room for its output");
    if (x.empty()) return;
    const double x0 = x[0];
    // k is the gain for a constant input. Seeding z1 and z2 with it makes the first output k ·
    // x[0], so a line starts without a ringing edge: the notch opens at x[0], the band-pass at 0.
    const double k = (b0 + b1 + b2) / (a0 + a1 + a2);
    double z2 = x0 * (b2 - k * a2);
    double z1 = x0 * (b1 - k * a1) + z2;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double xi = x[i];
        const double yi = b0 * xi + z1;
        // z1 takes the old z2, so it has to be updated first.
        z1 = b1 * xi - a1 * yi + z2;
        z2 = b2 * xi - a2 * yi;
        y[i] = static_cast<float>(yi);
    }
}

LineScratch::LineScratch(std::size_t samples)
    : y(samples), u(samples), v(samples), signal(samples), estimate(samples), chroma(samples), du(samples),
      dv(samples) {}

FrameDecoder::FrameDecoder(const CrtFrame& frame, const PaletteColors& palette, const SignalOptions& options_,
                           unsigned frame_number)
    : model(checked_size(frame), palette, frame_number), options(options_.clamped()) {
    const VicChip chip = frame.chip;
    const bool ntsc = is_ntsc(chip);
    const double cycles = chip_timing(chip).cycles_per_line;
    // The comb needs the subcarrier to flip between lines. At 227.5 cycles a line the half cycle
    // does that; at the 6567r56a's 224.0 both lines carry the same phase and their difference
    // would cancel the colour, so that chip falls back to the notch.
    comb = ntsc && options.decoder == SignalDecoder::comb && cycles != std::floor(cycles);
    iq = ntsc && options.chroma == ChromaBandwidth::iq;
    const double fsc = standard_facts(chip).fsc_mhz;
    const double fs = sample_rate_mhz(chip);
    const StandardFilters f = filters_for(chip, iq);
    notch_biquad = Biquad::notch(fsc, fs, f.half_width);
    bandpass_biquad = Biquad::bandpass(fsc, fs, f.half_width);
    bandpass_fir = cached_fir(FirKind::bandpass, fsc, f.half_width, fs, bandpass_taps);
    chroma_fir_1 = cached_fir(FirKind::lowpass, f.chroma_1, 0.0, fs, chroma_taps);
    chroma_fir_2 = cached_fir(FirKind::lowpass, f.chroma_2, 0.0, fs, chroma_taps);
}

void FrameDecoder::decode_crt_line(std::size_t row, LineScratch& s, std::span<float> y, std::span<float> u,
                                   std::span<float> v) const {
    const std::size_t n = samples_per_line();
    ensure(y.size() >= n && u.size() >= n && v.size() >= n && s.y.size() >= n, "a line buffer holds every sample");
    // An RGB connection carries no subcarrier, so the sampled planes are the result, and neither
    // filters nor phase error touch them.
    if (options.connection == SignalConnection::rgb) {
        model.sample_crt_line(row, SignalMode::unmodulated, y, u, v, {});
        return;
    }
    const bool composite = options.connection == SignalConnection::composite;
    model.sample_crt_line(row, composite ? SignalMode::composite : SignalMode::yc, s.y, s.u, s.v, s.signal);

    // Separation: the chrominance, and the luminance straight into its plane.
    std::span<const float> chroma = s.chroma;
    // With separate luminance and chrominance there is nothing to split: the modulated signal is
    // the chrominance.
    if (!composite) {
        std::copy_n(s.y.begin(), n, y.begin());
        chroma = s.signal;
    } else if (comb) {
        if (row > 0) {
            // The line above rebuilt from the frame, so no row waits on another worker's output.
            model.sample_crt_line(row - 1, SignalMode::unmodulated, s.chroma, s.du, s.dv, {});
            const SubcarrierPhases above = model.subcarrier_phases(row - 1, 0.0);
            const float sw = model.switches[row - 1];
            // s.chroma temporarily holds the line above's luminance. With equal content on both
            // lines, half the difference is ((Y + C) − (Y − C)) / 2 = C. The phase error is left
            // at 0 above because this rebuilds the signal as sent, not as the set demodulates it.
            for (std::size_t i = 0; i < n; ++i) {
                const float c = s.du[i] * above.sin[i % 8] + sw * s.dv[i] * above.cos[i % 8];
                s.estimate[i] = (s.signal[i] - (s.chroma[i] + c)) * 0.5f;
            }
        } else {
            // Row 0 has no line above; a zero estimate leaves its whole signal in the luminance
            // and its chrominance empty.
            std::fill_n(s.estimate.begin(), n, 0.0f);
        }
        // Luminance that differs between the two lines also lands in the estimate; the band-pass
        // keeps just the part near the subcarrier. Subtracting the result from the signal returns
        // the rest to the luminance.
        bandpass_biquad.run(std::span<const float>(s.estimate).first(n), s.chroma);
        for (std::size_t i = 0; i < n; ++i) y[i] = s.signal[i] - s.chroma[i];
    } else {
        notch_biquad.run(std::span<const float>(s.signal).first(n), y);
        apply_fir(*bandpass_fir, std::span<const float>(s.signal).first(n), s.chroma, s.padding);
    }

    // Demodulation by the set's oscillator, off by the phase error.
    const SubcarrierPhases p = model.subcarrier_phases(row, static_cast<double>(options.phase_error) * degrees_to_radians);
    const float sw = model.switches[row];
    // Multiplying by twice the carrier brings U and V down to their own level plus terms at double
    // the subcarrier, which the low-passes below remove. The phase table repeats every 8 samples
    // because the sample rate is eight times the subcarrier.
    for (std::size_t i = 0; i < n; ++i) {
        s.du[i] = 2.0f * chroma[i] * p.sin[i % 8];
        s.dv[i] = 2.0f * chroma[i] * p.cos[i % 8] * sw;
    }

    const std::span<const float> du = std::span<const float>(s.du).first(n), dv = std::span<const float>(s.dv).first(n);
    if (!iq) {
        apply_fir(*chroma_fir_1, du, u, s.padding);
        apply_fir(*chroma_fir_2, dv, v, s.padding);
        return;
    }
    // The signal and estimate buffers are free again: they hold I and Q.
    for (std::size_t i = 0; i < n; ++i) {
        // For a separate-chrominance connection `chroma` views s.signal, so this overwrite must
        // stay after the demodulation loop.
        s.estimate[i] = -iq_sin * du[i] + iq_cos * dv[i];
        s.signal[i] = iq_cos * du[i] + iq_sin * dv[i];
    }
    apply_fir(*chroma_fir_1, std::span<const float>(s.estimate).first(n), u, s.padding);
    apply_fir(*chroma_fir_2, std::span<const float>(s.signal).first(n), v, s.padding);
    for (std::size_t i = 0; i < n; ++i) {
        // The I/Q rotation is its own inverse, so the same coefficients lead back to U and V. Both
        // inputs are copied first because u[i] is overwritten before v[i] is computed.
        const float i_band = u[i], q_band = v[i];
        u[i] = -iq_sin * i_band + iq_cos * q_band;
        v[i] = iq_cos * i_band + iq_sin * q_band;
    }
}

void decode_crt_frame(const CrtFrame& frame, const PaletteColors& palette, const SignalOptions& options,
                      unsigned frame_number, std::span<std::uint8_t> out) {
    const FrameDecoder decoder(frame, palette, options, frame_number);
    const std::size_t rows = frame.pixels.h, n = decoder.samples_per_line();
    std::vector<float> buffer = take_frame_buffer(rows * n * 3);
    decode_frame_lines(decoder, buffer, rows);
    // Has to hold before the conversion below writes by row offset; a PAL frame at 1845 samples a
    // line needs 3,188,160 bytes.
    ensure(out.size() == rows * n * 6, "the output's size");
    const bool delay_line = !is_ntsc(frame.chip) && options.connection != SignalConnection::rgb && options.delay_line;
    // Passes the decoder's clamped options, not the caller's.
    frame_to_rgb_half(buffer, rows, n, decoder.options, delay_line, out);
    return_frame_buffer(std::move(buffer));
}

}  // namespace kelvorin::core
