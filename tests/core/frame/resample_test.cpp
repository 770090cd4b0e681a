#include "core/frame/resample.hpp"

#include "core/color/palette.hpp"
#include "core/parallel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

namespace kelvorin::core {
namespace {

const Rgb matte{10, 20, 30};

RgbImage grey_ramp(std::size_t w, std::size_t h) {
    RgbImage picture(w, h);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const float v = static_cast<float>((x * 37 + y * 11) % 256);
            picture.at(x, y) = {v, 255 - v, static_cast<float>(y % 256)};
        }
    return picture;
}

TEST(AxisResampleTaps, NearestUpscaleTakesTheSamePixelTwice) {
    const auto taps = axis_resample_taps(2, 0, 2, 4, ResampleFilter::nearest);
    ASSERT_EQ(taps.size(), 4u);
    const std::size_t want[] = {0, 0, 1, 1};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(taps[i].first, want[i]);
        EXPECT_EQ(taps[i].weights, std::vector<float>{1.0f});
    }
    RgbImage two(2, 2);
    two.at(0, 0) = {1, 1, 1};
    two.at(1, 0) = {2, 2, 2};
    two.at(0, 1) = {3, 3, 3};
    two.at(1, 1) = {4, 4, 4};
    const RgbImage big = resample_region(two, {0, 0, 2, 2}, 4, 4, ResampleFilter::nearest, matte);
    for (std::size_t y = 0; y < 4; ++y)
        for (std::size_t x = 0; x < 4; ++x) EXPECT_EQ(big.at(x, y), two.at(x / 2, y / 2)) << x << "," << y;
}

TEST(AxisResampleTaps, WeightsSumToOneAndSamplesOutsideHaveNone) {
    for (ResampleFilter filter : {ResampleFilter::lanczos, ResampleFilter::box, ResampleFilter::bilinear,
                                  ResampleFilter::nearest, ResampleFilter::majority, ResampleFilter::lanczosclean}) {
        const auto taps = axis_resample_taps(100, -20, 120, 35, filter);
        for (std::size_t i = 0; i < taps.size(); ++i) {
            const double c = (i + 0.5) * 4 - 20;
            if (c < 0 || c >= 100) {
                EXPECT_TRUE(taps[i].weights.empty()) << filter.name() << " " << i;
                continue;
            }
            ASSERT_FALSE(taps[i].weights.empty()) << filter.name() << " " << i;
            float sum = 0;
            for (float w : taps[i].weights) sum += w;
            EXPECT_NEAR(sum, 1.0f, 1e-5f);
            EXPECT_LE(taps[i].first + taps[i].weights.size(), 100u);
            EXPECT_LT(taps[i].core_start, taps[i].core_end);
            EXPECT_LE(taps[i].core_end, taps[i].weights.size());
        }
    }
}

// A kernel sample's taps worked out on their own: each tap's weight the kernel at its offset from the
// sample's centre over the stretch, divided by the weights' sum in the taps' order; the core the taps
// less than a stretch from the centre.
SampleTaps kernel_sample_by_hand(std::size_t n, double start, double end, std::size_t m, std::size_t i,
                                 bool lanczos) {
    const double scale = (end - start) / static_cast<double>(m);
    const double c = (static_cast<double>(i) + 0.5) * scale + start;
    if (!(c >= 0 && c < static_cast<double>(n))) return {};
    const double stretch = std::max(scale, 1.0), reach = (lanczos ? 3.0 : 1.0) * stretch;
    const auto from = std::max<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(std::floor(c - reach + 0.5)));
    const auto to = std::min(static_cast<std::ptrdiff_t>(n), static_cast<std::ptrdiff_t>(std::floor(c + reach + 0.5)));
    const auto sinc = [](double x) { return x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x); };
    SampleTaps taps{{}, static_cast<std::size_t>(from), 0, 0};
    std::vector<double> weights;
    double sum = 0;
    bool core = false;
    for (std::ptrdiff_t p = from; p < to; ++p) {
        const double offset = static_cast<double>(p) + 0.5 - c, x = offset / stretch;
        const double w = lanczos ? (std::fabs(x) < 3 ? sinc(x) * sinc(x / 3) : 0) : std::max(0.0, 1 - std::fabs(x));
        if (std::fabs(offset) < stretch) {
            if (!core) taps.core_start = weights.size();
            core = true;
            taps.core_end = weights.size() + 1;
        }
        weights.push_back(w);
        sum += w;
    }
    for (double w : weights) taps.weights.push_back(static_cast<float>(sum != 0 ? w / sum : w));
    if (!core) taps.core_end = weights.size();
    return taps;
}

TEST(AxisResampleTaps, KernelTapsAreEachSamplesOwnToTheBit) {
    struct Case {
        std::size_t n;
        double start, end;
        std::size_t m;
        ResampleFilter filter;
    };
    // Whole source steps between samples (a koala row, a canvas's rows, a quarter) share their taps'
    // offsets; a fractional framing, a deep zoom and a sample of more taps than most never do.
    for (const Case c : {Case{320, 0, 320, 160, ResampleFilter::lanczos}, Case{200, 0, 200, 200, ResampleFilter::lanczos},
                         Case{1280, 0, 1280, 320, ResampleFilter::lanczosclean}, Case{320, 0, 320, 320, ResampleFilter::bilinear},
                         Case{97, -10.5, 90.7, 160, ResampleFilter::lanczos}, Case{50, 0, 50, 13, ResampleFilter::bilinear},
                         Case{10, 0, 10, 1000, ResampleFilter::lanczos}, Case{640, 100, 600, 24, ResampleFilter::lanczos},
                         Case{100, -20, 120, 35, ResampleFilter::lanczosclean}})
        for (const std::size_t workers : {std::size_t{1}, worker_count()}) {
            const ThreadCap cap(workers);
            const bool lanczos = c.filter != ResampleFilter::bilinear;
            const auto taps = axis_resample_taps(c.n, c.start, c.end, c.m, c.filter);
            ASSERT_EQ(taps.size(), c.m);
            for (std::size_t i = 0; i < c.m; ++i) {
                const SampleTaps want = kernel_sample_by_hand(c.n, c.start, c.end, c.m, i, lanczos);
                ASSERT_TRUE(taps[i].weights == want.weights && taps[i].first == want.first &&
                            taps[i].core_start == want.core_start && taps[i].core_end == want.core_end)
                    << c.filter.name() << " " << c.n << " onto " << c.m << ", sample " << i << ", " << workers
                    << " workers";
            }
        }
}

TEST(ResampleRegion, FitModeLeavesMatteOutsideTheSource) {
    const RgbImage source(10, 10, Rgb{200, 200, 200});
    const RgbImage out = resample_region(source, {-5, 0, 15, 10}, 20, 10, ResampleFilter::lanczos, matte);
    EXPECT_EQ(out.at(0, 5), matte);
    EXPECT_EQ(out.at(4, 5), matte);
    EXPECT_NEAR(out.at(10, 5).r, 200.0f, 0.01f);
    EXPECT_EQ(out.at(19, 5), matte);
}

TEST(ResampleRegion, AveragesInLinearLight) {
    RgbImage stripes(8, 4);
    for (std::size_t y = 0; y < 4; ++y)
        for (std::size_t x = 0; x < 8; ++x) stripes.at(x, y) = x % 2 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    for (ResampleFilter filter : {ResampleFilter::box, ResampleFilter::majority}) {
        const RgbImage half = resample_region(stripes, {0, 0, 8, 4}, 4, 4, filter, matte);
        for (const Rgb& p : half.data) {
            EXPECT_NEAR(p.r, 187.5f, 0.1f) << filter.name();
            EXPECT_NEAR(p.b, 187.5f, 0.1f) << filter.name();
        }
    }
}

TEST(ResampleRegion, LanczosRingingIsBounded) {
    RgbImage edge(8, 1);
    for (std::size_t x = 0; x < 8; ++x) edge.at(x, 0) = x < 4 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
    const CropRect all{0, 0, 8, 1};
    const RgbImage clean = resample_region(edge, all, 64, 1, ResampleFilter::lanczosclean, matte);
    for (std::size_t x = 1; x < clean.w; ++x) EXPECT_GE(clean.at(x, 0).r, clean.at(x - 1, 0).r) << x;
    EXPECT_EQ(clean.at(0, 0).r, 0.0f);
    EXPECT_NEAR(clean.at(63, 0).r, 255.0f, 1e-3f);

    const RgbImage linear = resample_region(edge, all, 64, 1, ResampleFilter::lanczos, matte);
    const RgbImage plain = resample_region_filtered(edge, all, 64, 1, ResampleFilter::lanczos, matte, false);
    float linear_low = 255, linear_high = 0, plain_low = 255, plain_high = 0;
    for (std::size_t x = 0; x < 64; ++x) {
        linear_low = std::min(linear_low, linear.at(x, 0).r);
        linear_high = std::max(linear_high, linear.at(x, 0).r);
        plain_low = std::min(plain_low, plain.at(x, 0).r);
        plain_high = std::max(plain_high, plain.at(x, 0).r);
        EXPECT_GE(linear.at(x, 0).r, 0.0f);
        EXPECT_LE(linear.at(x, 0).r, 255.0f);
    }
    EXPECT_GE(linear_low, plain_low);
    EXPECT_LE(linear_high, plain_high);
}

// One channel summed over the taps in their order from zero, and a sum held to the range of the
// values under the core taps: the steps of the resamples worked out by hand below.
template <class Value>
float tap_sum(const SampleTaps& t, const Value& value) {
    float sum = 0;
    for (std::size_t k = 0; k < t.weights.size(); ++k) sum += t.weights[k] * value(t.first + k);
    return sum;
}

template <class Value>
float held_to_core_by_hand(const SampleTaps& t, float sum, const Value& value) {
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    for (std::size_t k = t.core_start; k < t.core_end; ++k) {
        lo = std::min(lo, value(t.first + k));
        hi = std::max(hi, value(t.first + k));
    }
    return std::clamp(sum, lo, hi);
}

// A resample worked out a channel and a pixel at a time: each channel of a pixel inside the source
// is channel(across, down, encoded), given the pixel's taps and encoded(col, row), that channel of
// the source.
template <class Channel>
RgbImage by_hand(const RgbImage& picture, const CropRect& rect, std::size_t w, std::size_t h, ResampleFilter filter,
                 const Channel& channel) {
    const auto across = axis_resample_taps(picture.w, rect.x0, rect.x1, w, filter);
    const auto down = axis_resample_taps(picture.h, rect.y0, rect.y1, h, filter);
    RgbImage out(w, h, matte);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            if (down[y].weights.empty() || across[x].weights.empty()) continue;
            std::array<float, 3> pixel{};
            for (std::size_t c = 0; c < 3; ++c) {
                const auto encoded = [&](std::size_t col, std::size_t row) {
                    const Rgb& p = picture.at(col, row);
                    return c == 0 ? p.r : c == 1 ? p.g : p.b;
                };
                pixel[c] = channel(across[x], down[y], encoded);
            }
            out.at(x, y) = {pixel[0], pixel[1], pixel[2]};
        }
    return out;
}

// A filtered resample by hand: each output pixel the column taps' sum of the row taps' sums, every
// sum in its taps' order from zero, held to its core taps' range for lanczosclean.
RgbImage filtered_by_hand(const RgbImage& picture, const CropRect& rect, std::size_t w, std::size_t h,
                          ResampleFilter filter, bool linear) {
    const bool clean = filter == ResampleFilter::lanczosclean;
    const auto held = [&](const SampleTaps& t, float sum, const auto& value) {
        return clean ? held_to_core_by_hand(t, sum, value) : sum;
    };
    return by_hand(picture, rect, w, h, filter, [&](const SampleTaps& across, const SampleTaps& down, const auto& encoded) {
        const auto source = [&](std::size_t col, std::size_t row) {
            return linear ? srgb_to_linear(encoded(col, row)) : encoded(col, row);
        };
        const auto row_sum = [&](std::size_t row) {
            const auto in_row = [&](std::size_t col) { return source(col, row); };
            return held(across, tap_sum(across, in_row), in_row);
        };
        const float sum = held(down, tap_sum(down, row_sum), row_sum);
        return linear ? linear_to_srgb(std::max(0.0f, sum)) : std::clamp(sum, 0.0f, 255.0f);
    });
}

TEST(ResampleRegion, FilteredSumsEachChannelInItsTapsOrder) {
    const RgbImage source = grey_ramp(53, 31);
    for (ResampleFilter filter : {ResampleFilter::box, ResampleFilter::bilinear, ResampleFilter::lanczosclean,
                                  ResampleFilter::nearest})
        for (const bool linear : {false, true})
            for (const CropRect rect : {CropRect{0, 0, 53, 31}, CropRect{2.5, -3, 49.75, 30}}) {
                // Shrunk across and stretched down, and the other way round.
                for (const auto& [w, h] : {std::pair{std::size_t{17}, std::size_t{45}}, std::pair{std::size_t{80}, std::size_t{9}}}) {
                    const RgbImage got = resample_region_filtered(source, rect, w, h, filter, matte, linear);
                    EXPECT_EQ(got, filtered_by_hand(source, rect, w, h, filter, linear))
                        << filter.name() << (linear ? " linear " : " ") << rect.x0 << " " << w << " x " << h;
                }
            }
}

// The Lanczos resample in linear light by hand: the row taps' linear sum, that sum held to its core
// taps' range and the sRGB sum of every source row; the column taps' sums of the three, the held one
// held again to its core; and the pixel the linear sum's encoding held between the sRGB sum and the
// held sum's encoding, which is found for every pixel.
RgbImage lanczos_by_hand(const RgbImage& picture, const CropRect& rect, std::size_t w, std::size_t h) {
    return by_hand(picture, rect, w, h, ResampleFilter::lanczos,
                   [&](const SampleTaps& across, const SampleTaps& down, const auto& encoded) {
        const auto row_linear = [&](std::size_t row) {
            return tap_sum(across, [&](std::size_t col) { return srgb_to_linear(encoded(col, row)); });
        };
        const auto row_held = [&](std::size_t row) {
            return held_to_core_by_hand(across, row_linear(row),
                                        [&](std::size_t col) { return srgb_to_linear(encoded(col, row)); });
        };
        const auto row_encoded = [&](std::size_t row) {
            return tap_sum(across, [&](std::size_t col) { return encoded(col, row); });
        };
        const float lp = linear_to_srgb(std::max(0.0f, tap_sum(down, row_linear)));
        const float kc = linear_to_srgb(std::max(0.0f, held_to_core_by_hand(down, tap_sum(down, row_held), row_held)));
        const float gc = std::clamp(tap_sum(down, row_encoded), 0.0f, 255.0f);
        return std::clamp(lp, std::min(gc, kc), std::max(gc, kc));
    });
}

TEST(ResampleRegion, LanczosHoldsEachChannelAsWorkedOutByHand) {
    // A ramp of whole values, and one of fractions in the dark where the encoding turns from its
    // line to its curve (linear light 0.0031308, some 14 on the sRGB scale).
    RgbImage dark(41, 23);
    for (std::size_t y = 0; y < dark.h; ++y)
        for (std::size_t x = 0; x < dark.w; ++x) {
            const float v = static_cast<float>((x * 7 + y * 5) % 29) * 0.75f;
            dark.at(x, y) = {v, 21.5f - v, (x + y) % 2 == 0 ? 9.25f : 19.0f};
        }
    for (const RgbImage& source : {grey_ramp(53, 31), dark})
        for (const CropRect rect : {CropRect{0, 0, static_cast<double>(source.w), static_cast<double>(source.h)},
                                    CropRect{2.5, -3, 39.75, 25}})
            // Shrunk across and stretched down, the other way round, and at the source's own size.
            for (const auto& [w, h] : {std::pair{std::size_t{17}, std::size_t{45}}, std::pair{std::size_t{80}, std::size_t{9}},
                                       std::pair{source.w, source.h}}) {
                const RgbImage got = resample_region(source, rect, w, h, ResampleFilter::lanczos, matte);
                EXPECT_EQ(got, lanczos_by_hand(source, rect, w, h)) << source.w << " " << rect.x0 << " " << w << " x " << h;
            }
}

TEST(ResampleRegion, LanczosAsWorkedOutByHandOnOneWorkerOrMany) {
    // Shrunk down by a little to by more than half: an output row reads from seven source rows to fifteen.
    const RgbImage source = grey_ramp(29, 97);
    for (std::size_t h = 40; h <= 90; h += 5) {
        const RgbImage want = lanczos_by_hand(source, {0, 0, 29, 97}, 11, h);
        for (const std::size_t workers : {std::size_t{1}, worker_count()}) {
            const ThreadCap cap(workers);
            EXPECT_EQ(resample_region(source, {0, 0, 29, 97}, 11, h, ResampleFilter::lanczos, matte), want)
                << h << " rows, " << workers << " workers";
        }
    }
}

TEST(ResampleRegion, SameBytesWithOneWorkerOrMany) {
    const RgbImage source = transform_source(grey_ramp(181, 97), 0, false, false, matte);
    for (ResampleFilter filter : {ResampleFilter::lanczos, ResampleFilter::box, ResampleFilter::lanczosclean}) {
        RgbImage one;
        {
            const ThreadCap cap(1);
            one = resample_region(source, {3.5, -2, 170.25, 90}, 64, 40, filter, matte);
        }
        EXPECT_EQ(one, resample_region(source, {3.5, -2, 170.25, 90}, 64, 40, filter, matte)) << filter.name();
        // Stretched down as well as shrunk across.
        {
            const ThreadCap cap(1);
            one = resample_region(source, {3.5, -2, 170.25, 90}, 64, 130, filter, matte);
        }
        EXPECT_EQ(one, resample_region(source, {3.5, -2, 170.25, 90}, 64, 130, filter, matte)) << filter.name();
    }
    RgbImage turned;
    {
        const ThreadCap cap(1);
        turned = transform_source(source, 30, true, false, matte);
    }
    EXPECT_EQ(turned, transform_source(source, 30, true, false, matte));
}

TEST(TransformSource, FlipsComeBeforeQuarterTurns) {
    RgbImage picture(3, 2);
    for (std::size_t i = 0; i < 6; ++i) picture.data[i] = {float(i), 0, 0};
    // Mirrored: rows (2 1 0) (5 4 3); a quarter turn clockwise puts the bottom row on the left.
    const RgbImage turned = transform_source(picture, 90, true, false, matte);
    ASSERT_EQ(turned.w, 2u);
    ASSERT_EQ(turned.h, 3u);
    const float want[] = {5, 2, 4, 1, 3, 0};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(turned.data[i].r, want[i]) << i;

    const RgbImage half = transform_source(picture, 180, false, false, matte);
    EXPECT_EQ(half, transform_source(transform_source(picture, 90, false, false, matte), 90, false, false, matte));
    EXPECT_EQ(half, transform_source(picture, 0, true, true, matte));
    EXPECT_EQ(transform_source(picture, -270, false, false, matte), transform_source(picture, 90, false, false, matte));
    EXPECT_EQ(transform_source(picture, 360, false, false, matte), picture);
}

TEST(TransformSource, ArbitraryAngleLeavesMatteCorners) {
    const RgbImage square(100, 100, Rgb{255, 128, 0});
    const RgbImage turned = transform_source(square, 45, false, false, matte);
    ASSERT_EQ(turned.w, 142u);
    ASSERT_EQ(turned.h, 142u);
    EXPECT_EQ(turned.at(0, 0), matte);
    EXPECT_EQ(turned.at(141, 141), matte);
    EXPECT_NEAR(turned.at(71, 71).g, 128.0f, 1e-3f);
}

TEST(MajorityDownscale, TiesAndMaskedTallies) {
    IndexImage block(6, 6);
    for (std::size_t i = 0; i < 36; ++i) block.data[i] = i < 18 ? 5 : 3;
    const MajorityVote plain = majority_downscale_masked(block, 1, std::nullopt);
    EXPECT_EQ(plain.colors.data[0], 3);  // a tie goes to the lower colour
    EXPECT_EQ(plain.flags.data[0], 0);

    std::vector<std::uint8_t> mask(36, 0);
    IndexImage mixed(6, 6, 9);
    for (std::size_t i = 0; i < 20; ++i) {
        mask[i] = 1;
        mixed.data[i] = i < 12 ? 7 : 2;
    }
    const MajorityVote masked = majority_downscale_masked(mixed, 1, mask);
    EXPECT_EQ(masked.colors.data[0], 7);
    EXPECT_EQ(masked.flags.data[0], 1);

    // 18 masked against 18 unmasked: the masked colour wins only when it is the lower number.
    std::vector<std::uint8_t> half_mask(36, 0);
    for (std::size_t i = 0; i < 18; ++i) half_mask[i] = 1;
    EXPECT_EQ(majority_downscale_masked(block, 1, half_mask).colors.data[0], 3);
    EXPECT_EQ(majority_downscale_masked(block, 1, half_mask).flags.data[0], 0);
    IndexImage swapped(6, 6);
    for (std::size_t i = 0; i < 36; ++i) swapped.data[i] = i < 18 ? 3 : 5;
    EXPECT_EQ(majority_downscale_masked(swapped, 1, half_mask).flags.data[0], 1);
}

}  // namespace
}  // namespace kelvorin::core
