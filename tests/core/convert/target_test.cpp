/*
 * Checks how a source picture is framed, toned and resampled onto the canvas, by comparing the
 * built target picture, its coverage map and its majority vote with references made by other
 * means. Framed carries each test from source and settings through preparation to a conversion
 * context, from which both the target and the coverage are taken. Sources are generated pixel
 * patterns, so the expected values can be worked out by hand. Many comparisons are exact, down to
 * the last bit, and tolerances appear where rounding or resampling may differ.
 */
#include "core/convert/target.hpp"

#include "core/parallel.hpp"
#include "core/source/source.hpp"
#include "core/color/tone.hpp"

#include "tests/core/convert/source_pictures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace kelvorin::core {
namespace {

using namespace testing_pictures;

// The source prepared for `settings` and the context a conversion would frame it with.
struct Framed {
    Settings eff;
    PreparedSource prepared;
    PaletteColors palette;

    // The effective settings are fixed first, because the preparation, the palette and later the
    // context must all see the same ones. Canvas sizes therefore come from eff, not from the
    // settings a test passed in.
    Framed(const SourcePicture& source, const Settings& settings) : eff(settings.effective()) {
        prepared = *prepare_source(source, eff, std::nullopt);
        palette = conversion_palette(eff);
    }
    ConvertContext context() const { return prepared_context(prepared, eff, palette); }
    RgbImage target() const { return build_target_picture(context(), eff.w, eff.h); }
    // Takes the frame, the alpha plane and the shrunk size from the same context as target(), so a
    // coverage value and a target pixel at the same place describe the same framing. The result is
    // row by row: pixel (x, y) is at y * width + x.
    std::vector<float> coverage(ResampleFilter filter = ResampleFilter::box) const {
        const ConvertContext c = context();
        return frame_coverage(c.source.w, c.source.h, c.alpha, c.shrunk_w, c.shrunk_h, c.frame, eff.frame.rotate,
                              eff.w, eff.h, filter);
    }
};

Settings hires(FrameMode mode = FrameMode::fill) {
    Settings s;
    s.format = Format::hires;
    s.frame.mode = mode;
    return s;
}

// Mean absolute difference per channel, on the 0 to 255 scale. It walks a's pixels, so b must have
// at least as many; an empty a gives NaN, which fails a less-than check.
float mean_difference(const RgbImage& a, const RgbImage& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.data.size(); ++i)
        sum += std::fabs(a.data[i].r - b.data[i].r) + std::fabs(a.data[i].g - b.data[i].g) +
               std::fabs(a.data[i].b - b.data[i].b);
    return static_cast<float>(sum / (3.0 * static_cast<double>(a.data.size())));
}

// 300 x 400 fitted into 320 x 200 becomes 150 x 200, so pixel (0, 100) lies in the side bar and
// must show the matte unchanged. With no tone set, even a rounding difference from the plain
// resampling fails.
TEST(BuildTargetPicture, NeutralToneIsTheResampledPictureBitForBit) {
    Settings s = hires(FrameMode::fit);
    s.frame.matte = "#336699";
    const Framed framed(photo(300, 400), s);
    const ConvertContext c = framed.context();
    EXPECT_EQ(framed.target(), resample_region(c.source, c.frame, 320, 200, ResampleFilter::lanczos, Rgb{0x33, 0x66, 0x99}));
    EXPECT_EQ(framed.target().at(0, 100), (Rgb{0x33, 0x66, 0x99}));
}

TEST(BuildTargetPicture, ToneLeavesLetterboxBarsAndMixesHalfCoveredEdges) {
    Settings s = hires(FrameMode::fit);
    s.tone.brightness = 0.2f;
    // 640 x 398 fits 320 x 199 on the canvas: half a pixel of bar above and below.
    const Framed framed(photo(640, 398), s);
    const std::vector<float> coverage = framed.coverage();
    EXPECT_FLOAT_EQ(coverage[0 * 320 + 100], 0.5f);
    EXPECT_FLOAT_EQ(coverage[199 * 320 + 100], 0.5f);
    EXPECT_FLOAT_EQ(coverage[100 * 320 + 100], 1.0f);
    const ConvertContext c = framed.context();
    // The reference tones the whole canvas, bars included. The target may agree with it only where
    // the picture covers the pixel fully.
    const RgbImage toned = apply_tone(resample_region(c.source, c.frame, 320, 200, ResampleFilter::lanczos, Rgb{}), s.effective().tone);
    const RgbImage target = framed.target();
    for (std::size_t x : {0u, 100u, 319u}) {
        // The matte is black and adds nothing, so a half covered pixel is half the toned value: a
        // toned green of 120 must come out as 60. This holds only if the tone is applied before
        // the mix with the matte.
        EXPECT_EQ(target.at(x, 0).g, toned.at(x, 0).g * 0.5f);
        EXPECT_EQ(target.at(x, 100), toned.at(x, 100));
    }

    // Whole bars beside a tall picture stay exactly black.
    const Framed tall(photo(200, 400), s);
    // 200 x 400 shrinks to 100 x 200, leaving 110 columns of bar on each side, so columns 0 and
    // 319 lie well inside the bars.
    const RgbImage bars = tall.target();
    for (std::size_t y = 0; y < 200; y += 20) {
        EXPECT_EQ(bars.at(0, y), (Rgb{0, 0, 0}));
        EXPECT_EQ(bars.at(319, y), (Rgb{0, 0, 0}));
    }
    // Without this check an entirely black target would pass the loop above.
    EXPECT_NE(bars.at(160, 100), (Rgb{0, 0, 0}));
}

TEST(FrameCoverage, ATurnedOpaquePictureLeavesItsCornersToTheMatte) {
    Settings s = hires(FrameMode::fit);
    s.frame.rotate = 30;
    s.frame.matte = "#ff0000";
    s.tone.contrast = 1.5f;
    const Framed framed(photo(320, 200), s);
    // An opaque source gets no alpha plane, so the coverage below comes from the geometry of the
    // turned rectangle alone.
    ASSERT_EQ(framed.prepared.alpha, nullptr);
    const std::vector<float> coverage = framed.coverage();
    EXPECT_EQ(coverage[0], 0.0f);
    EXPECT_EQ(coverage[319], 0.0f);
    EXPECT_EQ(coverage[199 * 320], 0.0f);
    EXPECT_EQ(coverage[100 * 320 + 160], 1.0f);
    std::size_t partial = 0;
    for (float c : coverage) partial += c > 0 && c < 1;
    // The slanted edges cross many pixels partway, and the box filter must report those as
    // fractions rather than round them to 0 or 1.
    EXPECT_GT(partial, 100u);
    EXPECT_EQ(framed.target().at(0, 0), (Rgb{255, 0, 0}));

    // The nearest filter gives hard edges.
    for (float c : framed.coverage(ResampleFilter::nearest)) EXPECT_TRUE(c == 0 || c == 1) << c;
}

TEST(FrameCoverage, WithAnAlphaPlaneTransparentPartsInsideCountAsUncovered) {
    Settings s = hires(FrameMode::fit);
    s.frame.rotate = 30;
    // A transparent square in the middle of an opaque picture.
    const SourcePicture source = generated(320, 200, [](std::uint32_t x, std::uint32_t y) {
        const bool hole = x >= 140 && x < 180 && y >= 80 && y < 120;
        return std::array<std::uint8_t, 4>{200, 100, 50, static_cast<std::uint8_t>(hole ? 0 : 255)};
    });
    const Framed framed(source, s);
    ASSERT_NE(framed.prepared.alpha, nullptr);
    const std::vector<float> coverage = framed.coverage();
    // The hole is centred on the picture, so its middle stays at the canvas centre whatever the
    // angle.
    EXPECT_EQ(coverage[100 * 320 + 160], 0.0f);
    EXPECT_EQ(coverage[0], 0.0f);
    // The hole's corners are about 28 source pixels from the centre, and the fit does not enlarge
    // the picture, so 40 canvas pixels above the centre is clear of the hole at any angle while
    // still inside the picture.
    EXPECT_NEAR(coverage[60 * 320 + 160], 1.0f, 1e-5f);
}

TEST(PreparedCropRect, FramesTheSameContentWhateverTheFactor) {
    // Sharp squares 64 source pixels wide, on sides that no factor divides: a framing off by the
    // shrunk picture's overhang blurs every edge differently from the full-size framing.
    const SourcePicture source = generated(2563, 1603, [](std::uint32_t x, std::uint32_t y) {
        // Green is the inverse of red and blue, so a misplaced edge shows in all three channels.
        const std::uint8_t v = ((x / 64) + (y / 64)) % 2 ? 255 : 0;
        return std::array<std::uint8_t, 4>{v, static_cast<std::uint8_t>(255 - v), v, 255};
    });
    // Quarter turns move pixels exactly, so the two framings must agree to rounding; other turns
    // resample the shrunk picture, which only the round trip of the rectangle can be held to.
    for (double angle : {0.0, 90.0, 180.0, 270.0, 30.0, 200.0}) {
        for (bool flip : {false, true}) {
            for (double zoom : {0.5}) {
                Settings s = hires();
                s.frame.rotate = angle;
                s.frame.flip_h = flip;
                // The opposite of flip_h, so each run mirrors exactly one axis.
                s.frame.flip_v = !flip;
                s.frame.zoom = zoom;
                s.frame.filter = ResampleFilter::box;
                const Framed shrunk(source, s);
                SCOPED_TRACE(testing::Message() << angle << " " << flip << " factor " << shrunk.prepared.key.factor);
                // At factor 1 nothing is shrunk and the comparisons below would prove nothing.
                ASSERT_GT(shrunk.prepared.key.factor, 1u);
                const CropRect full = crop_rect_for_format(2563, 1603, 320, 200, Format::hires, shrunk.eff.frame);
                // The rectangle found on the shrunk picture, mapped back to source pixels, must
                // equal the one computed from the full size directly. Checking x0 and y1 covers
                // both axes and two opposite sides.
                const CropRect back =
                    crop_rect_to_source(shrunk.prepared, prepared_crop_rect(shrunk.prepared, shrunk.eff));
                EXPECT_NEAR(back.x0, full.x0, 1e-9);
                EXPECT_NEAR(back.y1, full.y1, 1e-9);
                // 30 and 200 leave remainders of 30 and 20 and stop here; the quarter turns go on
                // to the pixel comparison.
                if (std::fmod(angle, 90.0) != 0) continue;

                // The whole source at factor 1 (the nearest filter forces it), resampled the same way.
                Settings whole = s;
                whole.frame.filter = ResampleFilter::nearest;
                const Framed unshrunk(source, whole);
                ASSERT_EQ(unshrunk.prepared.key.factor, 1u);
                const ConvertContext c = unshrunk.context();
                const RgbImage reference = resample_region(c.source, c.frame, 320, 200, ResampleFilter::box, Rgb{});
                // One pixel wrong by 255 in all channels adds 765 / 192000, about 0.004, so at
                // most 12 such pixels fit under the limit.
                EXPECT_LT(mean_difference(shrunk.target(), reference), 0.05f);
            }
        }
    }
}

TEST(BuildTargetPicture, QuarterTurnAndMirrorMatchTheSourceTurnedByHand) {
    const SourcePicture source = photo(200, 320);
    const SourcePicture turned = generated(320, 200, [&](std::uint32_t x, std::uint32_t y) {
        // Clockwise: new (x, y) is old (y, h - 1 - x).
        const std::uint8_t* p = &source.rgba[(std::size_t{319 - x} * 200 + y) * 4];
        return std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]};
    });
    Settings s = hires();
    s.frame.rotate = 90;
    const Framed by_setting(source, s);
    const Framed by_hand(turned, hires());
    // Once turned, the picture is 320 x 200 like the canvas, so pixels map one to one and the
    // match can be exact.
    EXPECT_EQ(by_setting.target(), by_hand.target());

    const SourcePicture mirrored = generated(320, 200, [&](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* p = &turned.rgba[(std::size_t{y} * 320 + 319 - x) * 4];
        return std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]};
    });
    Settings m = hires();
    m.frame.flip_h = true;
    EXPECT_EQ(Framed(turned, m).target(), Framed(mirrored, hires()).target());
}

TEST(BuildMajorityPicture, SixBySixVoteTiesGoToTheLowerColour) {
    const PaletteColors& palette = builtin_palette("colodore");
    const auto colour = [&](std::size_t i) {
        return std::array<std::uint8_t, 4>{palette[i][0], palette[i][1], palette[i][2], 255};
    };
    // Two source columns onto one canvas pixel: 18 sub-pixels of colour 6, 18 of colour 2.
    const SourcePicture source = generated(2, 2, [&](std::uint32_t x, std::uint32_t) { return colour(x == 0 ? 6 : 2); });
    Settings s;
    s.format = Format::hires16;
    s.w = 1;
    s.h = 1;
    s.frame.filter = ResampleFilter::majority;
    const Framed framed(source, s);
    const MajorityVote vote = build_majority_picture(framed.context(), 1, 1);
    // Colours 6 and 2 tie at 18 votes each and 2 wins by its lower number, although 6 is in the
    // first column.
    EXPECT_EQ(vote.colors.data, std::vector<std::uint8_t>{2});
    EXPECT_EQ(vote.flags.data, std::vector<std::uint8_t>{0});
    // With the majority filter the target holds the winning palette colour itself, not a blend of
    // the two columns.
    EXPECT_EQ(framed.target().data[0], palette_rgb(palette, 2));

    // Only the allowed colours take part.
    s.allowed.fill(false);
    // Barring colour 2 removes the tie, so 6 wins despite its higher number.
    s.allowed[6] = true;
    EXPECT_EQ(build_majority_picture(Framed(source, s).context(), 1, 1).colors.data, std::vector<std::uint8_t>{6});
}

TEST(BuildMajorityPicture, UncoveredBlocksAreFlagged) {
    Settings s = hires(FrameMode::fit);
    s.frame.filter = ResampleFilter::majority;
    // At 100 x 200 the picture already fills the height and leaves 110 uncovered columns on each
    // side: x 0 is in a bar, x 160 in the picture.
    const Framed framed(photo(100, 200), s);
    const MajorityVote vote = build_majority_picture(framed.context(), 320, 200);
    EXPECT_EQ(vote.flags.at(0, 100), 1);
    EXPECT_EQ(vote.flags.at(160, 100), 0);
    EXPECT_EQ(vote.colors.at(0, 100), 0);  // the black matte
}

TEST(BuildTargetPicture, SameWithOneWorkerAndEight) {
    const SourcePicture opaque = photo(700, 500);
    const SourcePicture transparent = generated(500, 400, [](std::uint32_t x, std::uint32_t y) {
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(x & 255), static_cast<std::uint8_t>(y & 255), 90,
                                           static_cast<std::uint8_t>((x * y) & 255)};
    });
    // Holds pointers to the two pictures above, which must outlive the loop.
    std::vector<std::pair<const SourcePicture*, Settings>> cases;
    const auto add = [&](const SourcePicture& source, const std::function<void(Settings&)>& change) {
        Settings s = hires();
        // A tone that is not neutral makes the cases run the tone step too, unless a case resets
        // it as the last one does.
        s.tone.brightness = 0.1f;
        s.tone.saturation = 1.3f;
        change(s);
        cases.emplace_back(&source, s);
    };
    add(opaque, [](Settings&) {});
    add(opaque, [](Settings& s) { s.frame.mode = FrameMode::fit; });
    add(opaque, [](Settings& s) { s.frame.rotate = 30; });
    add(opaque, [](Settings& s) { s.frame.rotate = 90; s.frame.mode = FrameMode::fit; });
    add(opaque, [](Settings& s) { s.frame.flip_h = true; s.frame.flip_v = true; s.frame.zoom = 0.4; });
    add(opaque, [](Settings& s) { s.frame.matte = "#80ff20"; s.frame.mode = FrameMode::fit; s.frame.rotate = 12; });
    add(transparent, [](Settings& s) { s.frame.matte = "#ffffff"; s.frame.rotate = 30; });
    add(opaque, [](Settings& s) { s.frame.filter = ResampleFilter::majority; s.frame.rotate = 30; });
    add(transparent, [](Settings& s) { s.frame.filter = ResampleFilter::majority; s.format = Format::koala; s.tone = Tone{}; });
    for (const auto& [source, settings] : cases) {
        const auto build = [&](std::size_t workers) {
            // The cap is a named local so that it lasts until the target is built, covering the
            // preparation as well as the framing.
            ThreadCap cap(workers);
            return Framed(*source, settings).target();
        };
        // The comparison is exact, so no result may depend on how the rows are shared out or on
        // the order in which floats are summed.
        EXPECT_EQ(build(1), build(8));
    }
}

}  // namespace
}  // namespace kelvorin::core
