/*
 * Checks which canvas pixels a framed source covers, and the measurements that build on that. A
 * source is prepared and then measured with settings of the same framing, since the mask,
 * histogram and Lab pixels combine the prepared picture with the frame. The mask holds 1 where a
 * pixel is uncovered, because of bars or transparency in the source. check_frame_covered works
 * from the source size alone and so answers for the framing, not for the picture's alpha.
 */
#include "core/convert/preview.hpp"

#include "core/convert/target.hpp"
#include "core/settings/settings.hpp"

#include "tests/core/convert/source_pictures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>

namespace kelvorin::core {
namespace {

using namespace testing_pictures;

Settings hires(FrameMode mode) {
    Settings s;
    s.format = Format::hires;
    s.frame.mode = mode;
    return s;
}

// Starts without a previous result, so no test here depends on caches left by another.
PreparedSource prepared(const SourcePicture& source, const Settings& settings) {
    return *prepare_source(source, settings.effective(), std::nullopt);
}

std::size_t count_set(const std::vector<std::uint8_t>& mask) {
    return static_cast<std::size_t>(std::count(mask.begin(), mask.end(), 1));
}

TEST(SourcePreviews, FitMarksTheSideBarsAndFillCoversEverything) {
    const SourcePicture tall = flat(100, 200, 128);
    const Settings fit = hires(FrameMode::fit);
    const std::vector<std::uint8_t> mask = build_transparent_mask(prepared(tall, fit), fit);
    ASSERT_EQ(mask.size(), 320u * 200u);
    // The picture is 100 wide in the middle: 110 columns of bar on each side.
    EXPECT_EQ(count_set(mask), 220u * 200u);
    // These three indices lie in the top row: the left edge, the middle and the right edge.
    EXPECT_EQ(mask[0], 1);
    EXPECT_EQ(mask[160], 0);
    EXPECT_EQ(mask[319], 1);
    EXPECT_FALSE(check_frame_covered(fit, 100, 200));

    const Settings fill = hires(FrameMode::fill);
    EXPECT_EQ(count_set(build_transparent_mask(prepared(tall, fill), fill)), 0u);
    EXPECT_TRUE(check_frame_covered(fill, 100, 200));
    // An extreme shape: a single source line is stretched over all 200 rows, and the frame must
    // still count as covered.
    EXPECT_TRUE(check_frame_covered(fill, 4000, 1));
}

TEST(SourcePreviews, NearestFilterCountsAPixelCentredOnTheEdgeAsCovered) {
    Settings fit = hires(FrameMode::fit);
    fit.frame.filter = ResampleFilter::nearest;
    // 640 x 398 fits as 320 x 199: the first and last rows have their centres on the picture's edge.
    EXPECT_TRUE(check_frame_covered(fit, 640, 398));
    // The scale is 640 / 320 = 2, so the picture is 199 rows high and centred from 0.5 to 199.5.
    // Row 0 has its centre at exactly 0.5.
    const CropRect rect = crop_rect_for_format(640, 398, 320, 200, Format::hires, fit.frame);
    const auto hard = frame_coverage(640, 398, nullptr, 640, 398, rect, 0, 320, 200, ResampleFilter::nearest);
    const auto soft = frame_coverage(640, 398, nullptr, 640, 398, rect, 0, 320, 200, ResampleFilter::lanczos);
    // Index 5 is in row 0, which is half covered. Nearest decides by the centre and gives 1, while
    // a filter with an area gives the share, 0.5.
    EXPECT_EQ(hard[5], 1.0f);
    EXPECT_EQ(soft[5], 0.5f);
    for (float c : hard) EXPECT_TRUE(c == 0 || c == 1);
    // Two lines of source short: the edge rows' centres lie outside.
    EXPECT_FALSE(check_frame_covered(fit, 640, 396));
}

TEST(SourcePreviews, TransparentPartsOfTheSourceAreUncovered) {
    const SourcePicture holed = generated(320, 200, [](std::uint32_t x, std::uint32_t) {
        return std::array<std::uint8_t, 4>{90, 90, 90, static_cast<std::uint8_t>(x < 100 ? 0 : 255)};
    });
    // The source has the size of the canvas, so its 100 clear columns map one to one onto 100
    // canvas columns.
    const Settings fill = hires(FrameMode::fill);
    const std::vector<std::uint8_t> mask = build_transparent_mask(prepared(holed, fill), fill);
    EXPECT_EQ(count_set(mask), 100u * 200u);
    // The framing itself covers the canvas; the source's own transparency is not its business.
    EXPECT_TRUE(check_frame_covered(fill, 320, 200));
}

TEST(SourcePreviews, SpriteSheetsTakeTheBoxCoverageEvenWithTheMajorityFilter) {
    Settings s;
    s.format = Format::sprites;
    s.frame.mode = FrameMode::fit;
    s.frame.filter = ResampleFilter::majority;
    const SourcePicture source = flat(37, 100, 200);
    const PreparedSource p = prepared(source, s);
    const Settings eff = s.effective();
    const auto coverage = frame_coverage(p.picture->w, p.picture->h, nullptr, p.shrunk_w, p.shrunk_h,
                                         prepared_crop_rect(p, eff), 0, eff.w, eff.h, ResampleFilter::box);
    std::vector<std::uint8_t> want(coverage.size());
    // Less than half covered counts as transparent; exactly half still counts as covered.
    for (std::size_t i = 0; i < want.size(); ++i) want[i] = coverage[i] < 0.5f;
    const std::vector<std::uint8_t> mask = build_transparent_mask(p, s);
    EXPECT_EQ(mask, want);
    // Guards against two empty masks agreeing, which would prove nothing.
    EXPECT_GT(count_set(mask), 0u);

    // Any other format with the majority filter takes the vote's flags.
    Settings koala = s;
    koala.format = Format::koala;
    // Prepared anew, because the result belongs to the format it was prepared for.
    const PreparedSource pk = prepared(source, koala);
    const Settings ek = koala.effective();
    const ConvertContext context = prepared_context(pk, ek, conversion_palette(ek));
    EXPECT_EQ(build_transparent_mask(pk, koala), build_majority_picture(context, ek.w, ek.h).flags.data);
}

// The 64 bins span L* 0 to 100. Grey 119 gives 50.03 x 64 / 100 = 32.02, so bin 32. White gives
// 64, one past the end, and has to be held to bin 63.
TEST(SourcePreviews, HistogramCountsTheCoveredPixelsByLightness) {
    const Settings fill = hires(FrameMode::fill);
    const LightnessHistogram white = compute_lightness_histogram(fill, prepared(flat(64, 40, 255), fill));
    EXPECT_EQ(white[63], 320u * 200u);  // L* 100 falls into the last bin
    const LightnessHistogram grey = compute_lightness_histogram(fill, prepared(flat(64, 40, 119), fill));
    EXPECT_EQ(grey[32], 320u * 200u);  // L* 50.03

    // Letterbox bars are left out.
    const Settings fit = hires(FrameMode::fit);
    const LightnessHistogram bars = compute_lightness_histogram(fit, prepared(flat(100, 200, 255), fit));
    EXPECT_EQ(std::accumulate(bars.begin(), bars.end(), 0u), 100u * 200u);
    // One Lab value per covered pixel, so this count agrees with the sum over the histogram.
    EXPECT_EQ(covered_lab_pixels(fit, prepared(flat(100, 200, 255), fit)).size(), 100u * 200u);
}

// With no covered pixel the list is empty and the histogram stays all zero, and the automatic tone
// must still give a result.
TEST(SourcePreviews, AFullyTransparentSourceHasNothingToMeasure) {
    const Settings fill = hires(FrameMode::fill);
    const PreparedSource p = prepared(flat(64, 40, 200, 0), fill);
    EXPECT_TRUE(covered_lab_pixels(fill, p).empty());
    EXPECT_EQ(compute_lightness_histogram(fill, p), LightnessHistogram{});
    Settings toned = fill;
    toned.tone.hue = 30;
    toned.tone.sharpen = 0.5f;
    // Hue and sharpen are set so that the comparison notices if the current tone isn't handed on.
    // No palette is chosen, so the default has to resolve to colodore for both sides to agree.
    EXPECT_EQ(compute_auto_tone(toned, p), derive_auto_tone({}, palette_to_lab(builtin_palette("colodore")), toned.tone));
}

}  // namespace
}  // namespace kelvorin::core
