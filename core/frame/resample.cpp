#include "core/frame/resample.hpp"

#include "core/parallel.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <span>

namespace kelvorin::core {
namespace {

using Channels = std::array<float, 3>;

Channels channels(Rgb c) { return {c.r, c.g, c.b}; }
Rgb to_rgb(const Channels& c) { return {c[0], c[1], c[2]}; }

double sinc(double x) {
    if (x == 0) return 1;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double lanczos3(double x) { return std::fabs(x) < 3 ? sinc(x) * sinc(x / 3) : 0; }
double triangle_kernel(double x) { return std::max(0.0, 1 - std::fabs(x)); }

// A floor that is safe to turn into an index: NaN and far-away values are pinned to the range.
std::ptrdiff_t floor_index(double v) {
    if (!(v > -1e15)) return std::numeric_limits<std::ptrdiff_t>::min() / 2;
    if (!(v < 1e15)) return std::numeric_limits<std::ptrdiff_t>::max() / 2;
    return static_cast<std::ptrdiff_t>(std::floor(v));
}

SampleTaps single_tap(std::size_t p) { return {{1.0f}, p, 0, 1}; }

SampleTaps area_taps(std::size_t n, double c, double scale) {
    const double lo = c - scale / 2, hi = c + scale / 2;
    const std::ptrdiff_t sn = static_cast<std::ptrdiff_t>(n);
    const std::ptrdiff_t from = std::max<std::ptrdiff_t>(0, floor_index(lo));
    const std::ptrdiff_t to = std::min<std::ptrdiff_t>(sn, floor_index(std::ceil(hi)));
    std::vector<double> weights;
    std::size_t first = 0;
    double sum = 0;
    for (std::ptrdiff_t p = from; p < to; ++p) {
        const double overlap = std::max(0.0, std::min(hi, static_cast<double>(p + 1)) - std::max(lo, static_cast<double>(p)));
        if (overlap <= 1e-9) {
            if (weights.empty()) continue;
            break;
        }
        if (weights.empty()) first = static_cast<std::size_t>(p);
        weights.push_back(overlap);
        sum += overlap;
    }
    if (!(sum > 0)) return single_tap(static_cast<std::size_t>(floor_index(c)));
    SampleTaps taps{{}, first, 0, weights.size()};
    for (double w : weights) taps.weights.push_back(static_cast<float>(w / sum));
    return taps;
}

// A kernel sample's taps are worked out from the offsets of its taps and the stretch alone: a run of
// samples keeps the last one's, and a sample whose offsets and stretch are the same to the bit takes
// its weights and core without a sine. Samples a whole source step apart across a canvas so share.
struct KernelMemo {
    std::vector<double> offsets;
    double stretch = 0;
    SampleTaps taps;
};

bool same_bits(std::span<const double> a, std::span<const double> b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size_bytes()) == 0;
}

SampleTaps kernel_taps(std::size_t n, double c, double stretch, ResampleFilter filter, KernelMemo& memo) {
    const bool lanczos = filter == ResampleFilter::lanczos || filter == ResampleFilter::lanczosclean;
    const double s = (lanczos ? 3.0 : 1.0) * stretch;
    const std::ptrdiff_t from = std::max<std::ptrdiff_t>(0, floor_index(c - s + 0.5));
    const std::ptrdiff_t to = std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(n), floor_index(c + s + 0.5));
    std::array<double, 64> near;
    std::vector<double> far;
    std::span<double> offsets;
    const auto count = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, to - from));
    if (count <= near.size()) {
        offsets = std::span(near).first(count);
    } else {
        far.resize(count);
        offsets = far;
    }
    for (std::size_t k = 0; k < count; ++k) offsets[k] = static_cast<double>(from + static_cast<std::ptrdiff_t>(k)) + 0.5 - c;
    if (std::bit_cast<std::uint64_t>(stretch) == std::bit_cast<std::uint64_t>(memo.stretch) &&
        same_bits(offsets, memo.offsets)) {
        SampleTaps taps = memo.taps;
        taps.first = static_cast<std::size_t>(from);
        return taps;
    }
    SampleTaps taps;
    taps.first = static_cast<std::size_t>(from);
    std::vector<double> weights;
    weights.reserve(count);
    double sum = 0;
    std::optional<std::size_t> core_first, core_last;
    for (const double offset : offsets) {
        const double w = lanczos ? lanczos3(offset / stretch) : triangle_kernel(offset / stretch);
        if (std::fabs(offset) < stretch) {
            if (!core_first) core_first = weights.size();
            core_last = weights.size();
        }
        weights.push_back(w);
        sum += w;
    }
    taps.weights.reserve(weights.size());
    for (double w : weights) taps.weights.push_back(static_cast<float>(sum != 0 ? w / sum : w));
    taps.core_start = core_first.value_or(0);
    taps.core_end = core_last ? *core_last + 1 : weights.size();
    memo.offsets.assign(offsets.begin(), offsets.end());
    memo.stretch = stretch;
    memo.taps = taps;
    return taps;
}

// The weighted sums of every value of values(first + k) over the taps, each in the taps' order from
// zero; they are summed side by side, so that their chains of additions overlap.
template <std::size_t N, class Values>
std::array<float, N> weighted_sums(const SampleTaps& taps, const Values& values) {
    std::array<float, N> sum{};
    for (std::size_t k = 0; k < taps.weights.size(); ++k) {
        const float w = taps.weights[k];
        const std::array<float, N>& v = values(taps.first + k);
        for (std::size_t c = 0; c < N; ++c) sum[c] += w * v[c];
    }
    return sum;
}

template <class Values>
Channels weighted_channels(const SampleTaps& taps, const Values& values) {
    return weighted_sums<3>(taps, values);
}

// The N values from `from` on, as their own array.
template <std::size_t N, std::size_t M>
std::array<float, N> part(const std::array<float, M>& all, std::size_t from) {
    std::array<float, N> out;
    std::copy_n(all.begin() + static_cast<std::ptrdiff_t>(from), N, out.begin());
    return out;
}

// The lowest and highest of each channel of values over the core taps; the channels are the three
// from `from` on of what values gives.
template <class Values>
std::pair<Channels, Channels> core_ranges(const SampleTaps& taps, const Values& values, std::size_t from) {
    Channels lo, hi;
    lo.fill(std::numeric_limits<float>::infinity());
    hi.fill(-std::numeric_limits<float>::infinity());
    for (std::size_t k = taps.core_start; k < taps.core_end; ++k) {
        const auto& v = values(taps.first + k);
        for (std::size_t c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], v[from + c]);
            hi[c] = std::max(hi[c], v[from + c]);
        }
    }
    return {lo, hi};
}

// The sums, each channel held within the range of its values over the core taps (the three values
// from `from` on of what values gives).
template <class Values>
Channels held_to_core(const SampleTaps& taps, const Values& values, Channels sum, std::size_t from = 0) {
    const auto [lo, hi] = core_ranges(taps, values, from);
    for (std::size_t c = 0; c < 3; ++c) sum[c] = std::clamp(sum[c], lo[c], hi[c]);
    return sum;
}

// The source rows any vertical tap reads: [first, end).
std::pair<std::size_t, std::size_t> rows_read(const std::vector<SampleTaps>& down) {
    std::size_t first = std::numeric_limits<std::size_t>::max(), end = 0;
    for (const SampleTaps& t : down) {
        if (t.weights.empty()) continue;
        first = std::min(first, t.first);
        end = std::max(end, t.first + t.weights.size());
    }
    return first < end ? std::pair{first, end} : std::pair{std::size_t{0}, std::size_t{0}};
}

// One axis of a resampling: m output samples that cover [start, end) of a source axis n long.
struct ResampleAxis {
    std::size_t n;
    double start, end;
    std::size_t m;
};

// The taps of output sample i on an axis.
SampleTaps sample_taps(const ResampleAxis& axis, std::size_t i, ResampleFilter filter, KernelMemo& memo) {
    const double scale = (axis.end - axis.start) / static_cast<double>(axis.m);
    const double c = (static_cast<double>(i) + 0.5) * scale + axis.start;
    if (!(c >= 0 && c < static_cast<double>(axis.n))) return {};
    switch (filter) {
        case ResampleFilter::box:
        case ResampleFilter::majority: return area_taps(axis.n, c, scale);
        case ResampleFilter::nearest: return single_tap(static_cast<std::size_t>(floor_index(c)));
        case ResampleFilter::lanczos:
        case ResampleFilter::lanczosclean:
        case ResampleFilter::bilinear: return kernel_taps(axis.n, c, std::max(scale, 1.0), filter, memo);
    }
    return {};
}

// The taps of a resampling's two axes, across and down.
struct ResampleTaps {
    std::vector<SampleTaps> across, down;
};

// Both axes' taps in one run on the workers, so that the pool is woken once for them.
ResampleTaps resample_taps(const RgbImage& picture, const CropRect& rect, std::size_t w, std::size_t h,
                           ResampleFilter filter) {
    const ResampleAxis across{picture.w, rect.x0, rect.x1, w}, down{picture.h, rect.y0, rect.y1, h};
    ResampleTaps taps{std::vector<SampleTaps>(w), std::vector<SampleTaps>(h)};
    // In slices: a Lanczos sample's weights take a dozen sines or more, the 360 samples of a koala
    // canvas some tenth of a millisecond.
    parallel_for_ranges(w + h, 32, [&](std::size_t begin, std::size_t end) {
        KernelMemo memo;
        for (std::size_t i = begin; i < end; ++i) {
            if (i < w)
                taps.across[i] = sample_taps(across, i, filter, memo);
            else
                taps.down[i - w] = sample_taps(down, i - w, filter, memo);
        }
    });
    return taps;
}

float cubic(float t) {
    t = std::fabs(t);
    if (t < 1) return 1.5f * t * t * t - 2.5f * t * t + 1;
    if (t < 2) return -0.5f * t * t * t + 2.5f * t * t - 4 * t + 2;
    return 0;
}

RgbImage quarter_turn(const RgbImage& picture) {
    RgbImage out(picture.h, picture.w);
    for (std::size_t y = 0; y < out.h; ++y)
        for (std::size_t x = 0; x < out.w; ++x) out.at(x, y) = picture.at(y, picture.h - 1 - x);
    return out;
}

}  // namespace

RgbImage transform_source(const RgbImage& picture, double degrees, bool flip_h, bool flip_v, Rgb matte) {
    RgbImage flipped = picture;
    if (flip_h)
        for (std::size_t y = 0; y < flipped.h; ++y) std::ranges::reverse(flipped.row(y));
    if (flip_v)
        for (std::size_t y = 0; y < flipped.h / 2; ++y) std::ranges::swap_ranges(flipped.row(y), flipped.row(flipped.h - 1 - y));

    const double a = reduce_angle(degrees);
    if (a == 0) return flipped;
    for (int quarter = 1; quarter <= 3; ++quarter) {
        if (std::fabs(a - 90.0 * quarter) >= 1e-9) continue;
        for (int i = 0; i < quarter; ++i) flipped = quarter_turn(flipped);
        return flipped;
    }

    const RotatedSize size = rotated_size(flipped.w, flipped.h, a);
    RgbImage out(size.w, size.h, matte);
    if (flipped.data.empty()) return out;
    const double theta = a * 0.017453292519943295;
    const double cos_t = std::cos(theta), sin_t = std::sin(theta);
    const double w = static_cast<double>(flipped.w), h = static_cast<double>(flipped.h);
    const std::ptrdiff_t last_x = static_cast<std::ptrdiff_t>(flipped.w) - 1, last_y = static_cast<std::ptrdiff_t>(flipped.h) - 1;
    parallel_for(out.h, [&](std::size_t y) {
        for (std::size_t x = 0; x < out.w; ++x) {
            const double dx = static_cast<double>(x) + 0.5 - static_cast<double>(out.w) / 2;
            const double dy = static_cast<double>(y) + 0.5 - static_cast<double>(out.h) / 2;
            const double sx = w / 2 + dx * cos_t + dy * sin_t - 0.5;
            const double sy = h / 2 - dx * sin_t + dy * cos_t - 0.5;
            if (!(sx >= -0.5 && sx <= w - 0.5 && sy >= -0.5 && sy <= h - 0.5)) continue;
            const std::ptrdiff_t ix = floor_index(sx), iy = floor_index(sy);
            const float fx = static_cast<float>(sx - static_cast<double>(ix)), fy = static_cast<float>(sy - static_cast<double>(iy));
            const std::array<float, 4> wx{cubic(fx + 1), cubic(fx), cubic(1 - fx), cubic(2 - fx)};
            const std::array<float, 4> wy{cubic(fy + 1), cubic(fy), cubic(1 - fy), cubic(2 - fy)};
            Channels sum{};
            for (std::ptrdiff_t j = 0; j < 4; ++j) {
                const std::size_t row = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(iy - 1 + j, 0, last_y));
                for (std::ptrdiff_t i = 0; i < 4; ++i) {
                    const std::size_t col = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(ix - 1 + i, 0, last_x));
                    const float weight = wx[static_cast<std::size_t>(i)] * wy[static_cast<std::size_t>(j)];
                    const Channels c = channels(flipped.at(col, row));
                    for (std::size_t ch = 0; ch < 3; ++ch) sum[ch] += weight * c[ch];
                }
            }
            for (float& v : sum) v = std::clamp(v, 0.0f, 255.0f);
            out.at(x, y) = to_rgb(sum);
        }
    });
    return out;
}

std::vector<SampleTaps> axis_resample_taps(std::size_t n, double start, double end, std::size_t m,
                                           ResampleFilter filter) {
    const ResampleAxis axis{n, start, end, m};
    std::vector<SampleTaps> taps(m);
    // In slices: a Lanczos sample's weights take a dozen sines or more, the 320 samples across a
    // canvas some tenth of a millisecond.
    parallel_for_ranges(m, 32, [&](std::size_t begin, std::size_t end) {
        KernelMemo memo;
        for (std::size_t i = begin; i < end; ++i) taps[i] = sample_taps(axis, i, filter, memo);
    });
    return taps;
}

RgbImage resample_region(const RgbImage& picture, const CropRect& rect, std::size_t w, std::size_t h,
                         ResampleFilter filter, Rgb matte) {
    if (filter != ResampleFilter::lanczos) return resample_region_filtered(picture, rect, w, h, filter, matte, true);

    const auto [across, down] = resample_taps(picture, rect, w, h, filter);
    const auto [row0, row_end] = rows_read(down);

    // Per source row read and output column: the linear sum, the linear sum held to the core and the sRGB
    // sum, side by side, so that the second pass sums all nine values of a row in one run over its taps.
    using Sums = std::array<float, 9>;
    constexpr std::size_t linear_part = 0, held_part = 3, encoded_part = 6;
    // Left unset here: the workers write every entry that is read, and so touch its memory first.
    const auto buffer = std::make_unique_for_overwrite<Sums[]>((row_end - row0) * w);
    // The output's pages are fresh, and filling them takes as long as a good part of the first pass
    // does on eight workers: the output is laid out while the rows are summed.
    RgbImage out;
    const auto first_pass = [&] {
        parallel_for_ranges(row_end - row0, 1, [&](std::size_t begin, std::size_t end) {
            // A source pixel in linear light and as it is encoded, summed side by side.
            std::vector<std::array<float, 6>> pixels(picture.w);
            for (std::size_t r = begin; r < end; ++r) {
                const auto row = picture.row(row0 + r);
                for (std::size_t x = 0; x < row.size(); ++x)
                    pixels[x] = {srgb_to_linear(row[x].r), srgb_to_linear(row[x].g), srgb_to_linear(row[x].b),
                                 row[x].r, row[x].g, row[x].b};
                const auto pixel = [&](std::size_t i) -> const std::array<float, 6>& { return pixels[i]; };
                for (std::size_t x = 0; x < w; ++x) {
                    const SampleTaps& t = across[x];
                    if (t.weights.empty()) continue;
                    const std::array<float, 6> sum = weighted_sums<6>(t, pixel);
                    const Channels p = part<3>(sum, 0), k = held_to_core(t, pixel, p), g = part<3>(sum, 3);
                    Sums& s = buffer[r * w + x];
                    std::copy(p.begin(), p.end(), s.begin() + linear_part);
                    std::copy(k.begin(), k.end(), s.begin() + held_part);
                    std::copy(g.begin(), g.end(), s.begin() + encoded_part);
                }
            }
        });
    };
    parallel_invoke(first_pass, [&] { out = RgbImage(w, h, matte); });

    parallel_for(h, [&](std::size_t y) {
        const SampleTaps& t = down[y];
        if (t.weights.empty()) return;
        for (std::size_t x = 0; x < w; ++x) {
            if (across[x].weights.empty()) continue;
            const auto at = [&](std::size_t source_row) -> const Sums& { return buffer[(source_row - row0) * w + x]; };
            const Sums sum = weighted_sums<9>(t, at);
            const Channels held_sum = held_to_core(t, at, part<3>(sum, held_part), held_part);
            Channels pixel;
            for (std::size_t c = 0; c < 3; ++c) {
                const float linear = std::max(0.0f, sum[linear_part + c]);
                const float lp = linear_to_srgb(linear);
                const float held = std::max(0.0f, held_sum[c]);
                const float gc = std::clamp(sum[encoded_part + c], 0.0f, 255.0f);
                // On the line or on the curve, linear_to_srgb never falls as its argument rises, so
                // there the held sum's encoding lies on the held sum's side of lp: where the sRGB sum
                // lies on the other side, lp is between the two and stands as it is.
                const bool one_piece = (held <= SRGB_LINE_END) == (linear <= SRGB_LINE_END);
                if (one_piece && (held < linear ? gc >= lp : held > linear ? gc <= lp : true)) {
                    pixel[c] = lp;
                    continue;
                }
                const float kc = linear_to_srgb(held);
                pixel[c] = std::clamp(lp, std::min(gc, kc), std::max(gc, kc));
            }
            out.at(x, y) = to_rgb(pixel);
        }
    });
    return out;
}

RgbImage resample_region_filtered(const RgbImage& picture, const CropRect& rect, std::size_t w, std::size_t h,
                                  ResampleFilter filter, Rgb matte, bool linear) {
    const auto [across, down] = resample_taps(picture, rect, w, h, filter);
    const auto [row0, row_end] = rows_read(down);
    const bool clean = filter == ResampleFilter::lanczosclean;

    const auto buffer = std::make_unique_for_overwrite<Channels[]>((row_end - row0) * w);
    const auto first_pass = [&] {
        parallel_for_ranges(row_end - row0, 1, [&](std::size_t begin, std::size_t end) {
            std::vector<Channels> values(picture.w);
            for (std::size_t r = begin; r < end; ++r) {
                const auto row = picture.row(row0 + r);
                for (std::size_t x = 0; x < row.size(); ++x)
                    values[x] = linear ? Channels{srgb_to_linear(row[x].r), srgb_to_linear(row[x].g),
                                                  srgb_to_linear(row[x].b)}
                                       : channels(row[x]);
                const auto value = [&](std::size_t i) -> const Channels& { return values[i]; };
                for (std::size_t x = 0; x < w; ++x) {
                    const SampleTaps& t = across[x];
                    if (t.weights.empty()) continue;
                    Channels sum = weighted_channels(t, value);
                    if (clean) sum = held_to_core(t, value, sum);
                    buffer[r * w + x] = sum;
                }
            }
        });
    };
    // As in the Lanczos passes, the output is laid out while the first pass runs.
    RgbImage out;
    parallel_invoke(first_pass, [&] { out = RgbImage(w, h, matte); });

    parallel_for(h, [&](std::size_t y) {
        const SampleTaps& t = down[y];
        if (t.weights.empty()) return;
        for (std::size_t x = 0; x < w; ++x) {
            if (across[x].weights.empty()) continue;
            const auto value = [&](std::size_t r) -> const Channels& { return buffer[(r - row0) * w + x]; };
            Channels sum = weighted_channels(t, value);
            if (clean) sum = held_to_core(t, value, sum);
            Channels pixel;
            for (std::size_t c = 0; c < 3; ++c)
                pixel[c] = linear ? linear_to_srgb(std::max(0.0f, sum[c])) : std::clamp(sum[c], 0.0f, 255.0f);
            out.at(x, y) = to_rgb(pixel);
        }
    });
    return out;
}

MajorityVote majority_downscale_masked(const IndexImage& picture, std::size_t w,
                                       std::optional<std::span<const std::uint8_t>> mask) {
    ensure(picture.w == 6 * w, "majority_downscale_masked: the picture is not six times the width");
    ensure(!mask || mask->size() == picture.data.size(), "majority_downscale_masked: the mask is not the picture's size");
    const std::size_t h = picture.h / 6;
    MajorityVote vote{IndexImage(w, h), IndexImage(w, h)};
    const auto most = [](const std::array<std::size_t, 16>& tally) {
        std::size_t best = 0;
        for (std::size_t c = 1; c < 16; ++c)
            if (tally[c] > tally[best]) best = c;
        return best;
    };
    parallel_for(h, [&](std::size_t y) {
        for (std::size_t x = 0; x < w; ++x) {
            std::array<std::size_t, 16> unmasked{}, masked{};
            for (std::size_t j = 0; j < 6; ++j)
                for (std::size_t i = 0; i < 6; ++i) {
                    const std::size_t index = (6 * y + j) * picture.w + 6 * x + i;
                    const std::uint8_t colour = picture.data[index] & 0x0f;
                    (mask && (*mask)[index] != 0 ? masked : unmasked)[colour]++;
                }
            const std::size_t u = most(unmasked), m = most(masked);
            std::size_t total = 0;
            for (std::size_t n : masked) total += n;
            const bool masked_wins = unmasked[u] < total || (unmasked[u] == total && total > 0 && m < u);
            vote.colors.at(x, y) = static_cast<std::uint8_t>(masked_wins ? m : u);
            vote.flags.at(x, y) = masked_wins ? 1 : 0;
        }
    });
    return vote;
}

}  // namespace kelvorin::core
