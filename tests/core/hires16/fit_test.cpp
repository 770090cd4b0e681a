/*
 * Drives fit_packed_data with a scripted packer and checks how it gives up dither, step by step,
 * for a picture that is too busy to pack. The order pinned here is the picture as converted, then
 * the pattern off, then strength 0, then a search of four halvings for the highest strength that
 * packs; if strength 0 fails too, the packer merges pixels. FakePacker answers the packing tests
 * in call order, so a script describes one exact path, and a test too many or too few fails. It
 * also records the pixels it was asked about, which later tests compare with ditherings made
 * directly.
 */
#include "core/hires16/fit.hpp"

#include "core/dither/dispatch.hpp"
#include "tests/core/dither/colodore.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>

namespace kelvorin::core {
namespace {

constexpr std::size_t W = 16, H = 8;

// Red reaches 15 x 15 = 225 and green 7 x 30 = 210, so the values stay within 0 to 255 without
// clamping.
RgbImage gradient() {
    RgbImage p(W, H);
    for (std::size_t y = 0; y < H; ++y)
        for (std::size_t x = 0; x < W; ++x)
            p.at(x, y) = Rgb{static_cast<float>(x * 15), static_cast<float>(y * 30), 128.0f};
    return p;
}

// Answers the packing test from a script, in call order, and merges by writing the packer's note.
struct FakePacker {
    explicit FakePacker(std::deque<bool> script) : answers(std::move(script)) {}
    std::deque<bool> answers;
    int tests = 0;
    int merges = 0;
    std::vector<std::vector<std::uint8_t>> tested;

    // The returned functions hold a pointer to this object, so the packer must outlive them and
    // must not be moved while they are in use.
    PackerOps ops() {
        return {[this](const IndexImage& pixels, const FullScreenLayout& layout) {
                    EXPECT_EQ(layout, HIRES16FULL_LAYOUT);
                    ++tests;
                    tested.push_back(pixels.data);
                    EXPECT_FALSE(answers.empty()) << "more packing tests than scripted";
                    // A script that has run out is already a failure; answering yes lets the call
                    // finish, where front() on an empty deque would be undefined.
                    if (answers.empty()) return true;
                    const bool a = answers.front();
                    answers.pop_front();
                    return a;
                },
                [this](std::vector<std::uint8_t> pixels, std::size_t, std::size_t, const FullScreenLayout&,
                       const RgbImage&, const LabPalette&, std::optional<std::string>& note) {
                    ++merges;
                    // The count is a fixed text that the table's merged cases look for, in the
                    // plain note and in those reworded with the pattern or the dither off.
                    note = "Too busy to pack for its C64 program: 1,234 pixels took a neighbor's color.";
                    pixels[0] = 15;
                    return pixels;
                }};
    }
};

struct Fit {
    std::vector<std::uint8_t> pixels;
    std::optional<std::string> note;
};

// Dithers the gradient with the given settings first, as a conversion would, so the first packing
// test sees that result. The note is handed over as a variable because fit_packed_data writes its
// outcome there.
Fit fit(FakePacker& packer, const Dither& dither, std::optional<std::string> note = std::nullopt) {
    const RgbImage picture = gradient();
    std::vector<std::uint8_t> pixels = dither_picture(picture, colodore_lab(), dither, std::nullopt, std::nullopt, 1, 1);
    const PackerOps ops = packer.ops();
    std::vector<std::uint8_t> out = fit_packed_data(pixels, W, H, HIRES16FULL_LAYOUT, picture, colodore_lab(), dither,
                                                    std::nullopt, std::nullopt, note, ops);
    // Answers left over mean that the search stopped earlier than the script expects.
    EXPECT_TRUE(packer.answers.empty()) << "fewer packing tests than scripted";
    return {std::move(out), std::move(note)};
}

Dither with(DitherMethod method, DitherPattern pattern = DitherPattern::off, float strength = 1) {
    Dither d;
    d.method = method;
    d.pattern = pattern;
    d.strength = strength;
    return d;
}

// Each script is the full list of packing tests a case may make. After the first no, a pattern
// that is on costs one test, strength 0 one more, and a yes there four for the search. With a
// method such as bayer4 the pattern gets no test of its own: its script has six answers, where
// sierra with a pattern has seven. With no method, or a strength of 0 or not a number, there is no
// strength to lower, so the merge follows directly.
TEST(FitPackedData, EveryNoteOfTheTable) {
    const std::string merged = "Too busy to pack for its C64 program: 1,234 pixels took a neighbor's color.";
    struct Case {
        const char* what;
        Dither dither;
        std::deque<bool> answers;
        std::optional<std::string> note;
        int merges;
    };
    const Case cases[] = {
        {"packs as converted", with(DitherMethod::floyd, DitherPattern::bayer4), {true}, std::nullopt, 0},
        {"method none", with(DitherMethod::none), {false}, merged, 1},
        {"no strength, no pattern", with(DitherMethod::floyd, DitherPattern::off, 0), {false}, merged, 1},
        {"strength not a number", with(DitherMethod::bayer4, DitherPattern::off, std::numeric_limits<float>::quiet_NaN()),
         {false}, merged, 1},
        {"pattern off was enough", with(DitherMethod::floyd, DitherPattern::bayer4), {false, true},
         "Too busy to pack for its C64 program: converted without the dither's pattern.", 0},
        {"half the strength packs", with(DitherMethod::bayer4, DitherPattern::bayer4),
         {false, true, true, false, false, false},
         "Too busy to pack for its C64 program: converted with the dither's strength at 50% of the setting.", 0},
        {"only strength 0", with(DitherMethod::pair2), {false, true, false, false, false, false},
         "Too busy to pack for its C64 program: converted with the dither off.", 0},
        {"not even strength 0", with(DitherMethod::blue), {false, false},
         "Too busy to pack for its C64 program: 1,234 pixels took a neighbor's color, the dither off.", 1},
        {"pattern off, then half the strength", with(DitherMethod::sierra, DitherPattern::blue),
         {false, false, true, true, false, false, false},
         "Too busy to pack for its C64 program, the pattern off: converted with the dither's strength at 50% of the "
         "setting.",
         0},
        {"pattern off, then only strength 0", with(DitherMethod::atkinson, DitherPattern::bayer2),
         {false, false, true, false, false, false, false},
         "Too busy to pack for its C64 program, the pattern off: converted with the dither off.", 0},
        {"pattern off, then not even strength 0", with(DitherMethod::jjn, DitherPattern::bayer8),
         {false, false, false},
         "Too busy to pack for its C64 program, the pattern off: 1,234 pixels took a neighbor's color, the dither off.",
         1},
        {"pattern off, no strength", with(DitherMethod::stucki, DitherPattern::bayer4, 0), {false, false},
         "Too busy to pack for its C64 program, the pattern off: 1,234 pixels took a neighbor's color.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePacker packer{c.answers};
        // Taken from the table, since the packer uses up its own copy of the script.
        const std::size_t tests = c.answers.size();
        const Fit result = fit(packer, c.dither);
        EXPECT_EQ(result.note, c.note);
        EXPECT_EQ(packer.merges, c.merges);
        EXPECT_EQ(static_cast<std::size_t>(packer.tests), tests);
    }
}

TEST(FitPackedData, APictureThatPacksIsKeptBitForBitWithTheEarlierNote) {
    FakePacker packer({true});
    const RgbImage picture = gradient();
    const Dither d = with(DitherMethod::floyd, DitherPattern::bayer4);
    // All 7s are nothing the gradient would dither to, so a picture that was dithered again would
    // show.
    std::vector<std::uint8_t> pixels(W * H, 7);
    std::optional<std::string> note = "earlier";
    const auto out = fit_packed_data(pixels, W, H, HIRES16FULL_LAYOUT, picture, colodore_lab(), d, std::nullopt,
                                     std::nullopt, note, packer.ops());
    EXPECT_EQ(out, pixels);
    EXPECT_EQ(note, "earlier");
}

// Four halvings leave a multiple of 1/16: every percentage the note can show.
TEST(FitPackedData, TheStrengthSearchBisectsToSixteenths) {
    // 0 is left out: a search in which no halving packs ends with the dither off, which has a
    // different note.
    for (int k = 1; k < 16; ++k) {
        SCOPED_TRACE(k);
        std::deque<bool> answers{false, true};
        // The answers are the bits of k from the highest down, since a yes raises the strength and
        // a no lowers it. For k = 5, binary 0101: 8/16 fails, 4/16 packs, 6/16 fails, 5/16 packs,
        // and the search ends at 5/16.
        for (int bit = 3; bit >= 0; --bit) answers.push_back(((k >> bit) & 1) != 0);
        FakePacker packer{answers};
        const Dither d = with(DitherMethod::bayer8, DitherPattern::off, 0.8f);
        const Fit result = fit(packer, d);
        // std::round takes halves away from zero, so 10/16 = 62.5% reads 63% and 2/16 = 12.5%
        // reads 13%.
        const int percent = static_cast<int>(std::round(static_cast<float>(k) / 16.0f * 100.0f));
        EXPECT_EQ(result.note, "Too busy to pack for its C64 program: converted with the dither's strength at " +
                                   std::to_string(percent) + "% of the setting.");
        // The result is the last dithering that packed: strength × k/16.
        Dither best = d;
        // The fraction is worked out first, and sixteenths are exact in a float, so the product is
        // rounded just once. In another order the strength could differ in its last bit, and with
        // it the dithered pixels.
        best.strength = 0.8f * (static_cast<float>(k) / 16.0f);
        EXPECT_EQ(result.pixels, dither_picture(gradient(), colodore_lab(), best, std::nullopt, std::nullopt, 1, 1));
    }
    // The smallest step that can be found: 8/16, 4/16 and 2/16 fail and 1/16 packs, 6.25% shown as
    // 6%.
    FakePacker six({false, true, false, false, false, true});
    EXPECT_EQ(fit(six, with(DitherMethod::pair4)).note,
              "Too busy to pack for its C64 program: converted with the dither's strength at 6% of the setting.");
}

TEST(FitPackedData, EachRetreatDithersWithTheChangedSettings) {
    const RgbImage picture = gradient();
    const Dither d = with(DitherMethod::floyd, DitherPattern::bayer4, 1);
    // As converted no, pattern off no, strength 0 yes, then four halvings that all fail.
    FakePacker packer({false, false, true, false, false, false, false});
    fit(packer, d);
    ASSERT_EQ(packer.tested.size(), 7u);
    Dither off = d;
    off.pattern = DitherPattern::off;
    EXPECT_EQ(packer.tested[1], dither_picture(picture, colodore_lab(), off, std::nullopt, std::nullopt, 1, 1));
    Dither zero = off;
    // Built on the copy without the pattern: once given up, the pattern stays off for the tests
    // that follow.
    zero.strength = 0;
    EXPECT_EQ(packer.tested[2], dither_picture(picture, colodore_lab(), zero, std::nullopt, std::nullopt, 1, 1));
    Dither half = off;
    // The search starts in the middle, at half of the set strength of 1.
    half.strength = 0.5f;
    EXPECT_EQ(packer.tested[3], dither_picture(picture, colodore_lab(), half, std::nullopt, std::nullopt, 1, 1));
}

TEST(FitPackedData, EveryDitheringKeepsTheAllowedColours) {
    const RgbImage picture = gradient();
    // One bit for a colour, counted from the lowest: bits 0, 1 and 15 allow colours 0, 1 and 15.
    const std::vector<ColorMask> masks(W * H, 0b1000'0000'0000'0011);
    const Dither d = with(DitherMethod::floyd, DitherPattern::bayer4, 1);
    // With strength 0 and all four halvings packing, the search climbs through 8/16, 12/16 and
    // 14/16 to 15/16.
    FakePacker packer({false, false, true, true, true, true, true});
    std::optional<std::string> note;
    const auto out = fit_packed_data(std::vector<std::uint8_t>(W * H, 0), W, H, HIRES16FULL_LAYOUT, picture,
                                     colodore_lab(), d, std::span<const ColorMask>(masks), std::nullopt, note,
                                     packer.ops());
    ASSERT_EQ(packer.tested.size(), 7u);
    // The first entry is the picture of zeros passed in, not a dithering, so the check starts at
    // the second.
    for (std::size_t t = 1; t < packer.tested.size(); ++t)
        for (const std::uint8_t c : packer.tested[t]) ASSERT_TRUE(c == 0 || c == 1 || c == 15) << int(c);
    // The last halving packed, so the last pixels tested are also the result.
    EXPECT_EQ(out, packer.tested.back());
}

}  // namespace
}  // namespace kelvorin::core
