#include "core/ecm/convert.hpp"

#include "core/parallel.hpp"
#include "tests/core/convert/source_pictures.hpp"
#include "tests/core/ecm/logo_fixtures.hpp"

#include <gtest/gtest.h>


namespace kelvorin::core {
namespace {

using testing::logo_source;
constexpr auto convert = testing::convert_source;
using testing::mask_of_glyphs;

SourcePicture negative(SourcePicture p) {
    for (std::size_t i = 0; i < p.rgba.size(); ++i)
        if (i % 4 != 3) p.rgba[i] = static_cast<std::uint8_t>(255 - p.rgba[i]);
    return p;
}

Settings logo_settings(std::size_t w = 320, std::size_t h = 200) {
    Settings s;
    s.format = Format::ecm;
    s.w = w;
    s.h = h;
    return s;
}

const EcmPicture& logo_of(const Conversion& c) {
    const EcmPicture* picture = picture_as<EcmPicture>(*c.picture);
    EXPECT_NE(picture, nullptr);
    return *picture;
}

TEST(CharsetLogoConversion, TheLogoFixtureIsDarkLettersInAFewGlyphs) {
    for (const std::uint64_t reserved : {0u, 5u}) {
        SCOPED_TRACE(reserved);
        Settings s = logo_settings();
        s.ecm.reserved = reserved;
        const auto c = convert(logo_source(), s);
        ASSERT_TRUE(c) << c.error().display();
        const EcmPicture& logo = logo_of(*c);
        EXPECT_EQ(logo.shape, EcmShape::dark);
        EXPECT_EQ(c->pixels, logo.mask);
        const PictureView view = logo.show(c->pixels);
        EXPECT_LE(view.report["glyphs"].get<int>(), 64);
        EXPECT_TRUE(view.report["warnings"].empty());
        const auto data = logo.data(c->pixels);
        ASSERT_TRUE(data) << data.error().display();
        ASSERT_EQ(data->size(), 512u + 1000u);
        // The white around the letters is ink: the full glyph, the C's stroke letter.
        const std::uint8_t full = static_cast<std::uint8_t>(reserved + 1);
        for (std::size_t x = 0; x < 40; ++x) {
            EXPECT_EQ((*data)[512 + x], full);
            EXPECT_EQ((*data)[512 + 24 * 40 + x], full);
        }
        for (std::size_t y = 0; y < 25; ++y) EXPECT_EQ((*data)[512 + y * 40], full);
        EXPECT_EQ(logo.mask.at(38, 100), 1);
        EXPECT_EQ(logo.mask.at(60, 100), 0);
    }
}

TEST(CharsetLogoConversion, TheNegativeIsLightLettersAndTheSameMask) {
    const auto dark = convert(logo_source(), logo_settings());
    const auto light = convert(negative(logo_source()), logo_settings());
    ASSERT_TRUE(dark && light);
    EXPECT_EQ(logo_of(*light).shape, EcmShape::light);
    EXPECT_EQ(light->pixels, dark->pixels);
}

TEST(CharsetLogoConversion, TheCornersOfATurnWithoutAlphaAreNeitherLetterNorSurround) {
    // Fitted, so that the whole turned picture with its corners is on the canvas.
    Settings s = logo_settings();
    s.frame.rotate = 30;
    s.frame.mode = FrameMode::fit;
    const auto c = convert(logo_source(), s);
    ASSERT_TRUE(c) << c.error().display();
    // Were the black corners edge pixels the median would be dark and the letters light.
    EXPECT_EQ(logo_of(*c).shape, EcmShape::dark);
    // Were they read as dark pixels they would be letter. The turned picture spans x 47-273.
    for (const auto& [x, y] : {std::pair{52, 5}, {268, 5}, {52, 195}, {268, 195}})
        EXPECT_EQ(c->pixels.at(x, y), 0) << x << ", " << y;
}

TEST(CharsetLogoConversion, RightAnglesNeedNoOutsideFlags) {
    // White letters on black read as dark: the black surround is letter unless flagged outside.
    Settings s = logo_settings();
    s.ecm.shape = EcmShape::dark;
    for (const double angle : {90.0, 450.0, -270.0, 180.0}) {
        SCOPED_TRACE(angle);
        s.frame.rotate = angle;
        const auto c = convert(negative(logo_source()), s);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->pixels.at(0, 0), 1);
        EXPECT_EQ(c->pixels.at(319, 199), 1);
    }
    s.frame.rotate = 30;
    s.frame.mode = FrameMode::fit;
    const auto turned = convert(negative(logo_source()), s);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->pixels.at(52, 5), 0);
}

TEST(CharsetLogoConversion, OutsideFlagsRunFromEachEndOfARowToItsFirstOtherPixel) {
    RgbImage picture(6, 2, Rgb{0, 0, 0});
    picture.at(2, 0) = {0, 0, 1};
    picture.at(4, 0) = {9, 9, 9};
    EXPECT_EQ(outside_rotation_mask(picture), (std::vector<std::uint8_t>{1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}));
}

TEST(CharsetLogoShape, AutoReadsTheAlphaThenTheSurroundsMedianLuma) {
    const RgbImage white(4, 4, Rgb{255, 255, 255}), black(4, 4, Rgb{0, 0, 0});
    RgbImage opaque(4, 4, Rgb{128, 128, 128});
    EXPECT_EQ(resolve_ecm_shape(EcmShape::automatic, &opaque, white, {}), EcmShape::dark);
    EXPECT_EQ(resolve_ecm_shape(EcmShape::automatic, &opaque, black, {}), EcmShape::light);
    RgbImage cut = opaque;
    cut.at(1, 1) = {127, 127, 127};
    EXPECT_EQ(resolve_ecm_shape(EcmShape::automatic, &cut, white, {}), EcmShape::alpha);
    EXPECT_EQ(resolve_ecm_shape(EcmShape::light, &cut, white, {}), EcmShape::light);
    // All edge pixels outside: light.
    EXPECT_EQ(resolve_ecm_shape(EcmShape::automatic, nullptr, white, std::vector<std::uint8_t>(16, 1)), EcmShape::light);
    // Luma 128 is dark; an even count takes the mean of the middle two: (127 + 128) / 2 is light.
    RgbImage edge(2, 1, Rgb{128, 128, 128});
    EXPECT_EQ(logo_luma(edge.data[0]), 128);
    EXPECT_EQ(resolve_ecm_shape(EcmShape::automatic, nullptr, edge, {}), EcmShape::dark);
    edge.at(0, 0) = {127, 127, 127};
    EXPECT_EQ(resolve_ecm_shape(EcmShape::automatic, nullptr, edge, {}), EcmShape::light);
}

TEST(CharsetLogoShape, TheLumaWeighsTheChannelsInSixteenBits) {
    EXPECT_EQ(logo_luma({255, 0, 0}), 76);   // 76.24
    EXPECT_EQ(logo_luma({0, 255, 0}), 150);  // 149.69
    EXPECT_EQ(logo_luma({0, 0, 255}), 29);   // 29.07
    EXPECT_EQ(logo_luma({255, 255, 255}), 255);
}

// A conversion of a 16 x 8 or wider source laid on an 8 x 8 canvas, straight from its context.
struct Context {
    Settings settings = logo_settings(8, 8).effective();
    RgbImage source;
    std::optional<RgbImage> alpha;
    PaletteColors palette = builtin_palette("colodore");

    Result<Solved> convert() const {
        const ConvertContext c{settings,
                               source,
                               palette,
                               alpha ? &*alpha : nullptr,
                               source.w,
                               source.h,
                               {0, 0, static_cast<double>(source.w), static_cast<double>(source.h)},
                               palette_to_lab(palette),
                               0xFFFF,
                               false,
                               nullptr,
                               nullptr};
        return convert_charset_logo(c);
    }
};

TEST(CharsetLogoCut, AResampledStrengthRoundsBeforeTheCut) {
    // The alpha shape's strength is the alpha: 127 and 128 side by side sample to 127.5, which
    // rounds to 128 and is letter at cut 0.5; 127, 127, 127, 128, 128 sample to 127.4, which is not.
    for (const auto& [row, letter] : std::vector<std::pair<std::vector<float>, std::uint8_t>>{
             {{127, 128}, 1}, {{127, 127, 127, 128, 128}, 0}, {{127}, 0}, {{128}, 1}}) {
        Context ctx;
        ctx.settings.ecm.shape = EcmShape::alpha;
        ctx.settings.ecm.clean = false;
        ctx.source = RgbImage(8 * row.size(), 8, Rgb{200, 200, 200});
        ctx.alpha = RgbImage(8 * row.size(), 8);
        for (std::size_t i = 0; i < ctx.alpha->data.size(); ++i) {
            const float a = row[i % row.size()];
            ctx.alpha->data[i] = {a, a, a};
        }
        const auto solved = ctx.convert();
        ASSERT_TRUE(solved);
        EXPECT_EQ(solved->picture->base(), IndexImage(8, 8, letter)) << row.size();
    }
}

TEST(CharsetLogoCut, ResamplingTakesTheRectangleAcrossThenDown) {
    LetterStrength cut{RgbImage(4, 2), {0, 0, 4, 2}};
    for (std::size_t i = 0; i < 8; ++i) {
        const float v = static_cast<float>(i * 30);
        cut.strength.data[i] = {v, v, v};
    }
    // Across: 15, 75 | 135, 195; down: 75, 135.
    EXPECT_EQ(resample_letter_strength(cut, 2, 1), (std::vector<float>{75, 135}));
    // Outside the picture the strength is 0.
    cut.rect = {-4, 0, 4, 2};
    EXPECT_EQ(resample_letter_strength(cut, 2, 1), (std::vector<float>{0, 105}));
}

TEST(CharsetLogoAlpha, AnOpaqueSourceByItsAlphaIsAllLetterAndWarned) {
    Settings s = logo_settings(16, 8);
    s.ecm.shape = EcmShape::alpha;
    const auto c = convert(testing_pictures::flat(32, 16, 90), s);
    ASSERT_TRUE(c) << c.error().display();
    const EcmPicture& logo = logo_of(*c);
    EXPECT_EQ(logo.mask, IndexImage(16, 8, 1));
    EXPECT_EQ(logo.warnings, std::vector<std::string>{"The picture has no transparency: by its alpha it is all letter."});
    EXPECT_EQ(logo.show(c->pixels).report["warnings"].front(), logo.warnings.front());

    // A source of the matte colour alone is empty: all ink, and nothing to warn of.
    const auto matte = convert(testing_pictures::flat(32, 16, 0), s);
    ASSERT_TRUE(matte);
    EXPECT_EQ(logo_of(*matte).mask, IndexImage(16, 8, 0));
    EXPECT_TRUE(logo_of(*matte).warnings.empty());
    EXPECT_EQ(logo_of(*matte).shape, EcmShape::alpha);
    s.ecm.shape = EcmShape::automatic;
    EXPECT_EQ(logo_of(*convert(testing_pictures::flat(32, 16, 0), s)).shape, EcmShape::dark);
}

TEST(CharsetLogoAlpha, TransparencyMakesTheLetterWhateverTheColours) {
    // Opaque in the left half: auto reads the alpha and the left half is letter.
    const SourcePicture half = testing_pictures::generated(32, 16, [](std::uint32_t x, std::uint32_t y) {
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 16), 40,
                                           static_cast<std::uint8_t>(x < 16 ? 255 : 0)};
    });
    const auto c = convert(half, logo_settings(16, 8));
    ASSERT_TRUE(c) << c.error().display();
    EXPECT_EQ(logo_of(*c).shape, EcmShape::alpha);
    EXPECT_EQ(c->pixels, testing::mask_of_glyphs(2, 1, {BLANK_GLYPH, FULL_GLYPH}));
}

TEST(CharsetLogoConversion, ACanvasUnderACellFails) {
    for (const auto& [w, h] : {std::pair{4, 8}, {8, 7}}) {
        Context ctx;
        ctx.settings.w = static_cast<std::size_t>(w);
        ctx.settings.h = static_cast<std::size_t>(h);
        ctx.source = RgbImage(8, 8, Rgb{255, 255, 255});
        const auto solved = ctx.convert();
        ASSERT_FALSE(solved);
        EXPECT_EQ(solved.error().display(), "a charset logo is whole 8 × 8 cells: at least 8 × 8 pixels");
    }
}

TEST(CharsetLogoClean, FlipsLonePixelsButNotOnTheEdge) {
    IndexImage mask(6, 5, 0);
    mask.at(2, 2) = 1;  // a speck of letter in the ink
    mask.at(0, 3) = 1;  // on the edge
    IndexImage letter(5, 5, 1);
    letter.at(2, 2) = 0;  // a hole in the letter
    letter.at(4, 0) = 0;
    IndexImage want(6, 5, 0);
    want.at(0, 3) = 1;
    EXPECT_EQ(clean_letter_mask(mask), want);
    IndexImage filled(5, 5, 1);
    filled.at(4, 0) = 0;
    EXPECT_EQ(clean_letter_mask(letter), filled);
    // A pixel like one neighbour stays.
    IndexImage pair(6, 5, 0);
    pair.at(2, 2) = pair.at(3, 2) = 1;
    EXPECT_EQ(clean_letter_mask(pair), pair);
}

// n distinct glyphs: glyph k sets the bits of k + 1 (never blank, never full).
std::vector<std::uint64_t> distinct_glyphs(std::size_t n) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t k = 1; k <= n; ++k) out.push_back(k * 0x0101010101010101u ^ (k << 40));
    return out;
}

TEST(CharsetLogoReduction, SeventyGlyphsIntoAnEcmBudgetLoseTheEightCheapest) {
    const std::vector<std::uint64_t> glyphs = distinct_glyphs(70);
    const IndexImage mask = mask_of_glyphs(10, 7, glyphs);
    const GlyphReduction reduced = reduce_logo_glyphs(mask, 62);
    ASSERT_TRUE(reduced.merged);
    EXPECT_EQ(ecm_glyphs(reduced.mask).glyphs.size(), 62u);
    EXPECT_EQ(std::ranges::count(reduced.changed, 1), 8);
    // Exactly the changed cells differ, and each took a glyph another cell shows or blank or full.
    const std::vector<std::uint64_t> before = ecm_cell_glyphs(mask), after = ecm_cell_glyphs(reduced.mask);
    for (std::size_t i = 0; i < 70; ++i) {
        EXPECT_EQ(before[i] != after[i], reduced.changed[i] == 1) << i;
        if (reduced.changed[i]) {
            EXPECT_TRUE(after[i] == BLANK_GLYPH || after[i] == FULL_GLYPH || std::ranges::count(after, after[i]) > 1);
        }
    }
    // Within the budget nothing changes.
    const GlyphReduction kept = reduce_logo_glyphs(mask, 70);
    EXPECT_FALSE(kept.merged);
    EXPECT_EQ(kept.mask, mask);
    EXPECT_EQ(kept.changed, std::vector<std::uint8_t>(70, 0));
}

TEST(CharsetLogoReduction, TheCheapestIsDistanceTimesUses) {
    // Glyph a is one pixel from full and used once; b and c, far from everything, are used twice.
    const std::uint64_t a = FULL_GLYPH ^ 1, b = 0x00000000FFFF0000u, c = 0x0000FFFF00000000u;
    const IndexImage mask = mask_of_glyphs(5, 1, {b, a, c, b, c});
    const GlyphReduction reduced = reduce_logo_glyphs(mask, 2);
    ASSERT_TRUE(reduced.merged);
    EXPECT_EQ(reduced.changed, (std::vector<std::uint8_t>{0, 1, 0, 0, 0}));
    EXPECT_EQ(ecm_cell_glyphs(reduced.mask), (std::vector<std::uint64_t>{b, FULL_GLYPH, c, b, c}));
}

TEST(CharsetLogoReduction, MergedGlyphsCarryTheirWeightAndTheirCellsFollowTheChain) {
    // Each glyph one pixel from the next, all used once: x0 goes to x1 (the lower index of x0 and
    // x1's tie), so x1 weighs 2 and x2 (distance 1, weight 1) goes next, to x1.
    const std::uint64_t x0 = 0x0F, x1 = 0x1F, x2 = 0x3F;
    const IndexImage mask = mask_of_glyphs(3, 1, {x0, x1, x2});
    const GlyphReduction reduced = reduce_logo_glyphs(mask, 1);
    EXPECT_EQ(ecm_cell_glyphs(reduced.mask), (std::vector<std::uint64_t>{x1, x1, x1}));
    EXPECT_EQ(reduced.changed, (std::vector<std::uint8_t>{1, 0, 1}));
    // With no budget x1, weighing 3, goes to blank (5 pixels away, full 59) and takes its cells along.
    const GlyphReduction none = reduce_logo_glyphs(mask, 0);
    EXPECT_TRUE(ecm_glyphs(none.mask).glyphs.empty());
    EXPECT_EQ(ecm_cell_glyphs(none.mask), std::vector<std::uint64_t>(3, BLANK_GLYPH));
}

TEST(CharsetLogoConversion, TheReductionKeepsTheLimitAndListsItsCells) {
    // Noise has a glyph a cell: the limit and the free glyphs set the budget.
    const SourcePicture noise = testing_pictures::generated(160, 80, [](std::uint32_t x, std::uint32_t y) {
        std::uint32_t v = x * 0x9e3779b1u ^ (y + 0x7f4a7c15u) * 0x85ebca6bu;
        v ^= v >> 15;
        v *= 0x2c1b3c6du;
        v ^= v >> 12;
        const auto g = static_cast<std::uint8_t>(v & 1 ? 255 : 0);
        return std::array<std::uint8_t, 4>{g, g, g, 255};
    });
    Settings s = logo_settings(160, 80);
    s.ecm.clean = false;
    s.ecm.limit = 30;
    s.ecm.reserved = 4;
    const auto c = convert(noise, s);
    ASSERT_TRUE(c) << c.error().display();
    const EcmPicture& logo = logo_of(*c);
    EXPECT_EQ(ecm_glyphs(logo.mask).glyphs.size(), 24u);
    EXPECT_FALSE(logo.changed.empty());
    s.ecm.reduce = false;
    const auto raw = convert(noise, s);
    ASSERT_TRUE(raw);
    const std::vector<std::uint64_t> before = ecm_cell_glyphs(raw->pixels), after = ecm_cell_glyphs(c->pixels);
    std::vector<LogoCell> differ;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) differ.push_back({i % 20, i / 20});
    EXPECT_EQ(logo.changed, differ);
    EXPECT_GT(logo_of(*raw).show(raw->pixels).report["glyphs"].get<int>(), 64);
    EXPECT_TRUE(logo_of(*raw).changed.empty());

    // Kept free past the charset: 254 of 256, and the limit the whole charset.
    s.ecm.reduce = true;
    s.ecm.mode = EcmMode::charset;
    s.ecm.reserved = 300;
    const auto most = convert(noise, s);
    ASSERT_TRUE(most);
    EXPECT_EQ(logo_of(*most).limits, (LogoLimits{256, 254, 256, EcmMode::charset}));
    EXPECT_TRUE(ecm_glyphs(most->pixels).glyphs.empty());
}

TEST(CharsetLogoConversion, TheSameMaskOnOneWorkerAndOnEight) {
    Settings s = logo_settings();
    s.frame.rotate = 17;
    IndexImage one, eight;
    {
        const ThreadCap cap(1);
        one = convert(logo_source(), s).value().pixels;
    }
    {
        const ThreadCap cap(8);
        eight = convert(logo_source(), s).value().pixels;
    }
    EXPECT_EQ(one, eight);
}

}  // namespace
}  // namespace kelvorin::core
