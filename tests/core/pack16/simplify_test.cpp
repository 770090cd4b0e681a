/*
 * Drives the step that gives pixels a neighbour's colour until a fit test accepts the picture. One
 * `simplify` hands it a recording test that rejects a set number of pictures, so that each picture
 * can be compared with the one before; the other goes through `simplify_to_pack` with a real
 * layout. Both use the picture's own palette colours as targets and return the pixels with the
 * final note, whose wording the tests check.
 */
#include "core/pack16/simplify.hpp"

#include "core/pack16/fullscreen.hpp"
#include "tests/core/dither/colodore.hpp"
#include "tests/core/pack16/pictures.hpp"

#include <gtest/gtest.h>

#include <set>

namespace kelvorin::core {
namespace {

using pack16_test::noise_picture;
using pack16_test::photo_picture;

// The framed source that the conversion aimed at: each pixel's own palette colour.
RgbImage targets_of(const IndexImage& p) {
    return RgbImage(indices_to_rgb(p.data, BUILTIN_PALETTES[0].rgb), p.w, p.h);
}

// Rejects the first `rejections` pictures it is shown and keeps each one.
struct Recorder {
    std::size_t rejections;
    std::vector<IndexImage> seen;
    // The returned test holds a pointer to this Recorder, so the Recorder has to stay in place for
    // as long as the test may be called.
    PackFitTest test() {
        return [this](const IndexImage& p) {
            seen.push_back(p);
            // The picture is stored before the count is compared: with 3 rejections the sizes 1, 2
            // and 3 give false and the fourth picture is accepted. SIZE_MAX accepts none.
            return seen.size() > rejections;
        };
    }
};

struct Simplified {
    std::vector<std::uint8_t> pixels;
    std::optional<std::string> note;
};

Simplified simplify(const IndexImage& p, const PackFitTest& packs) {
    std::optional<std::string> note;
    std::vector<std::uint8_t> out = simplify_to_pack_with(p.data, p.w, p.h, targets_of(p), colodore_lab(), note, packs);
    return {std::move(out), std::move(note)};
}

// As the conversion calls it, with hires16_packs.
Simplified simplify(const IndexImage& p, const FullScreenLayout& layout, std::optional<std::string> note) {
    std::vector<std::uint8_t> out = simplify_to_pack(p.data, p.w, p.h, layout, targets_of(p), colodore_lab(), note);
    return {std::move(out), std::move(note)};
}

std::string took(const std::string& count) {
    return "Too busy to pack for its C64 program: " + count + " pixels took a neighbor's color.";
}

TEST(SimplifyToPack, PassesGrowByHalfAndNeverTouchNeighbours) {
    const IndexImage original = noise_picture(384, 240, 21);
    Recorder recorder{3, {}};
    const Simplified s = simplify(original, recorder.test());
    // The loop below reads steps[pass + 1] up to index 3, so a wrong count has to end the test
    // here.
    ASSERT_EQ(recorder.seen.size(), 4u);
    const std::vector<IndexImage>& steps = recorder.seen;  // before each pass, then the accepted one
    EXPECT_EQ(s.pixels, steps.back().data);

    // A thirtieth of the pixels, then half as many again each pass: 384 × 240 = 92,160, ÷ 30 =
    // 3,072, × 1.5 = 4,608, × 1.5 = 6,912.
    const std::size_t most[] = {3'072, 4'608, 6'912};
    // A set, because a pixel recoloured in several passes counts once in the note.
    std::set<std::size_t> changed;
    for (std::size_t pass = 0; pass < 3; ++pass) {
        const IndexImage &before = steps[pass], &after = steps[pass + 1];
        std::vector<std::size_t> now;
        for (std::size_t i = 0; i < before.data.size(); ++i)
            if (before.data[i] != after.data[i]) now.push_back(i);
        EXPECT_GT(now.size(), 0u) << pass;
        EXPECT_LE(now.size(), most[pass]) << pass;
        const std::set<std::size_t> set(now.begin(), now.end());
        for (std::size_t i : now) {
            // Looking right and down is enough: of two touching pixels, the upper or left one
            // finds the other.
            EXPECT_FALSE(set.contains(i + 1) || set.contains(i + 384)) << "pass " << pass << " changed " << i
                                                                        << " and a 4-neighbour";
            const std::size_t x = i % 384, y = i / 384;
            const std::uint8_t c = after.data[i];
            // The colour is looked up in the picture before the pass. As no two touching pixels
            // change together, the neighbour still has that colour afterwards.
            const bool left = x > 0 && before.data[i - 1] == c, up = y > 0 && before.data[i - 384] == c;
            EXPECT_TRUE(left || up) << "pass " << pass << " pixel " << i << " took no neighbour's colour";
        }
        changed.insert(now.begin(), now.end());
    }
    EXPECT_FALSE(changed.contains(0)) << "the top-left pixel has no neighbour to take";
    EXPECT_EQ(s.note, took(format_thousands(changed.size())));
}

TEST(SimplifyToPack, APictureThatPacksComesBackUntouched) {
    for (const FullScreenLayout& layout : {HIRES16FULL_LAYOUT, HIRES16PAL_LAYOUT}) {
        const IndexImage p = photo_picture(384, layout.lines, 5);
        const Simplified s = simplify(p, layout, "the conversion's own note");
        EXPECT_EQ(s.pixels, p.data);
        EXPECT_EQ(s.note, "the conversion's own note");
    }
}

TEST(SimplifyToPack, ThePixelCountHasThousands) {
    // 1,234 × 30 pixels: the first pass changes ⌊37,020 ÷ 30⌋ of them, and then the picture packs.
    Recorder recorder{1, {}};
    const Simplified s = simplify(noise_picture(1'234, 30, 8), recorder.test());
    EXPECT_EQ(s.note, took("1,234"));
}

TEST(SimplifyToPack, GivesUpAfterSixtyFourPasses) {
    // 100 wide: the left colour needs about a pass a pixel to cross a row, so the picture is never
    // flat before the bound.
    Recorder recorder{SIZE_MAX, {}};
    const Simplified s = simplify(noise_picture(100, 40, 3), recorder.test());
    // One test before each pass and one after the last.
    EXPECT_EQ(recorder.seen.size(), SIMPLIFY_PASSES + 1);
    ASSERT_TRUE(s.note);
    EXPECT_TRUE(s.note->ends_with(" pixels took a neighbor's color. It still doesn't pack.")) << *s.note;
}

TEST(SimplifyToPack, NothingToTakeStopsAtOnce) {
    Recorder recorder{SIZE_MAX, {}};
    // One colour throughout leaves no different colour to take, so the first rejection ends the
    // work. The note is still written, with a count of 0.
    const IndexImage flat(384, 240, 6);
    const Simplified s = simplify(flat, recorder.test());
    EXPECT_EQ(s.pixels, flat.data);
    EXPECT_EQ(s.note, took("0") + " It still doesn't pack.");
    EXPECT_EQ(recorder.seen.size(), 1u);
}

TEST(SimplifyToPack, TheNeighbourColourNearerTheTargetAndTheLeftOneOnATie) {
    // Row 0: 1 2; row 1: 3 0. Pixel (1, 1) aims at white: both its neighbours' colours are nearer
    // than black, so both cost nothing and the left one wins. The other two pixels aim at their
    // own colour, so changing them costs much and they wait.
    IndexImage p(std::vector<std::uint8_t>{1, 2, 3, 0}, 2, 2);
    RgbImage target = targets_of(p);
    target.at(1, 1) = palette_rgb(BUILTIN_PALETTES[0].rgb, 1);
    std::optional<std::string> note;
    Recorder recorder{1, {}};
    const std::vector<std::uint8_t> out =
        simplify_to_pack_with(p.data, 2, 2, target, colodore_lab(), note, recorder.test());
    // A thirtieth of four pixels rounds down to 0, yet one pixel changes: a pass may take at least
    // one.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3, 3}));
    EXPECT_EQ(note, took("1"));
}

TEST(SimplifyToPack, WithTheRealFitTestANoisyPictureEndsUpPacking) {
    const IndexImage noisy = noise_picture(384, 240, 4);
    // If the noise packed already, the checks below would say nothing about the recolouring.
    ASSERT_FALSE(hires16_packs(noisy, HIRES16FULL_LAYOUT));
    const Simplified s = simplify(noisy, HIRES16FULL_LAYOUT, std::nullopt);
    EXPECT_TRUE(hires16_packs(IndexImage(s.pixels, 384, 240), HIRES16FULL_LAYOUT));
    ASSERT_TRUE(s.note);
    EXPECT_TRUE(s.note->starts_with("Too busy to pack for its C64 program: ")) << *s.note;
    EXPECT_TRUE(s.note->ends_with(" pixels took a neighbor's color.")) << *s.note;
}

TEST(SimplifyToPack, BrokenInputsPanic) {
    std::optional<std::string> note;
    // Rejects everything, so no early acceptance can hide the bad sizes.
    const auto never = [](const IndexImage&) { return false; };
    EXPECT_THROW(simplify_to_pack_with({}, 0, 4, RgbImage(), colodore_lab(), note, never), Panic);
    // 16 pixels do fill 4 × 4; what doesn't match is the target, whose 4 × 3 has only 12.
    EXPECT_THROW(
        simplify_to_pack_with(std::vector<std::uint8_t>(16, 1), 4, 4, RgbImage(4, 3), colodore_lab(), note, never),
        Panic);
}

}  // namespace
}  // namespace kelvorin::core
