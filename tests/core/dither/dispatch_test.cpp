/*
 * Feeds the picture dithers with seeded, repeatable inputs and checks that their several routes
 * agree. Helpers make pictures, per-cell colour masks and edge marks, one entry per pixel in row
 * order, and the tests pass these to dither_picture, to dither_picture_unscaled or, pixel by
 * pixel, to a DitherContext. Expected values come from a second route, such as quantize_nearest or
 * a run on one thread, or from small cases worked out by hand. Several tests loop over the whole
 * list of methods, so a new method has to meet those rules too.
 */
#include "core/dither/dispatch.hpp"

#include "core/parallel.hpp"

#include "tests/core/dither/colodore.hpp"

#include <gtest/gtest.h>

#include <random>

namespace kelvorin::core {
namespace {

// Sets three fields and leaves the others at the defaults of Dither. It returns a copy, so a test
// that needs another spread or pattern changes it afterwards, before handing it to a dither.
Dither with_method(DitherMethod method, WidePixels wide = WidePixels::diagonal, float strength = 1.0f) {
    Dither d;
    d.method = method;
    d.wide = wide;
    d.strength = strength;
    return d;
}

// Walks the indices from 0 to count() - 1, so a method added to the enumeration joins the loops
// below without a change here.
std::vector<DitherMethod> all_methods() {
    std::vector<DitherMethod> out;
    for (std::size_t i = 0; i < DitherMethod::count(); ++i) out.push_back(*DitherMethod::from_index(i));
    return out;
}

// The standard fixes the sequence of mt19937, so one seed gives the same picture on each platform.
// Channels are whole numbers from 0 to 255, and the braces draw red, green and blue in that order.
RgbImage random_picture(std::size_t w, std::size_t h, unsigned seed) {
    std::mt19937 random(seed);
    RgbImage picture(w, h);
    for (auto& p : picture.data)
        p = {static_cast<float>(random() % 256), static_cast<float>(random() % 256), static_cast<float>(random() % 256)};
    return picture;
}

// A smooth picture with some texture, closer to what the dither sees than noise.
RgbImage soft_picture(std::size_t w, std::size_t h, unsigned seed) {
    // The standard leaves the algorithm of uniform_real_distribution open, so the exact pixels may
    // differ between standard libraries. Tests on this picture should therefore compare two
    // results, not stored bytes.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> jitter(-8, 8);
    RgbImage picture(w, h);
    // The product with 255.0f comes first, so the division is in float: x = 8 of w = 16 gives
    // 127.5 before the jitter. With a width or height of 0 the body never runs, so nothing is
    // divided by zero.
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x)
            picture.at(x, y) = {std::clamp(255.0f * x / w + jitter(random), 0.0f, 255.0f),
                                std::clamp(255.0f * y / h + jitter(random), 0.0f, 255.0f),
                                std::clamp(128 + jitter(random), 0.0f, 255.0f)};
    return picture;
}

// A random mask for every 8 x 8 cell, expanded to the cell's pixels; some cells hold one colour.
std::vector<ColorMask> cell_masks(std::size_t w, std::size_t h, unsigned seed) {
    std::mt19937 random(seed);
    // Rounds up so that a partial cell at the right or bottom edge still has a mask: 64 pixels
    // give 8 cells, 65 would give 9.
    const std::size_t cw = (w + 7) / 8, ch = (h + 7) / 8;
    std::vector<ColorMask> cells(cw * ch);
    // About one cell in five gets exactly one colour. The others get random bits with one bit from
    // 0 to 15 forced on, so no cell is left without a colour.
    for (ColorMask& m : cells) m = random() % 5 == 0 ? static_cast<ColorMask>(1u << (random() % 16))
                                                     : static_cast<ColorMask>(random() | 1u << (random() % 16));
    std::vector<ColorMask> out(w * h);
    // For w = 64, pixel (9, 3) reads cell 0 * 8 + 1 = 1, and so do the other pixels of that 8 x 8
    // block.
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) out[y * w + x] = cells[(y / 8) * cw + x / 8];
    return out;
}

// Marks about one pixel in seven with 1, which leaves both edge and plain pixels for a dither to
// treat.
std::vector<std::uint8_t> random_edges(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> out(n);
    for (auto& e : out) e = random() % 7 == 0 ? 1 : 0;
    return out;
}

// A caller that asks a DitherContext for single pixels must get the bytes that dither_picture
// writes for the whole picture. The methods listed can decide a pixel from its own colour, place,
// mask and edge mark, without the results of its neighbours.
TEST(DitherContext, PixelColorAgreesWithDitherPicture) {
    const RgbImage picture = random_picture(64, 64, 11);
    const auto masks = cell_masks(64, 64, 12);
    const auto edges = random_edges(64 * 64, 13);
    const DitherMethod methods[] = {DitherMethod::bayer2, DitherMethod::bayer4, DitherMethod::bayer8,
                                    DitherMethod::blue,   DitherMethod::pair2,  DitherMethod::pair4};
    // The three WidePixels settings are compared on 2 x 1 pixels; the 1 x 1 and 4 x 1 shapes run
    // with diagonal alone.
    const struct {
        std::size_t pw, ph;
        WidePixels wide;
    } shapes[] = {{1, 1, WidePixels::diagonal}, {2, 1, WidePixels::diagonal}, {2, 1, WidePixels::rows},
                  {2, 1, WidePixels::classic}, {4, 1, WidePixels::diagonal}};
    for (DitherMethod method : methods)
        for (const auto& shape : shapes) {
            // The spread has to be set before both uses below, because the picture call and the
            // context must work from the same settings to be comparable.
            Dither dither = with_method(method, shape.wide);
            dither.spread = 0.3f;
            const auto whole = dither_picture(picture, colodore_lab(), dither, masks, edges, shape.pw, shape.ph);
            const DitherContext context(dither, colodore_lab(), shape.pw, shape.ph);
            // Differences are counted and checked once, so a failure prints one line per method
            // and shape instead of up to 4096.
            std::size_t differ = 0;
            for (std::size_t y = 0; y < 64; ++y)
                for (std::size_t x = 0; x < 64; ++x) {
                    const std::size_t i = y * 64 + x;
                    const Rgb& rgb = picture.data[i];
                    // The colour goes in both as RGB and as Lab, and x and y are picture
                    // coordinates, since the threshold depends on the place. The comparison adds 0
                    // or 1 to the count.
                    differ += context.pixel_color(rgb, rgb_to_lab(rgb), x, y, masks[i], edges[i] != 0,
                                                  colodore_lab()) != whole[i];
                }
            EXPECT_EQ(differ, 0u) << method.name() << " " << shape.pw << "x" << shape.ph << " " << shape.wide.name();
        }
}

// Pins which alternative of the variant a method gets, by index, and then the values stored in the
// Ordered and Pair alternatives.
TEST(DitherContext, VariantsByMethod) {
    const auto variant_of = [](DitherMethod m) {
        return DitherContext(with_method(m), colodore_lab(), 1, 1).variant().index();
    };
    for (DitherMethod m : all_methods()) {
        // The tests run from top to bottom and lean on the order of the enumeration. none and the
        // methods from hand2 on are taken out first; of the rest, those up to blue expect 1, those
        // up to pair4 expect 2 and those between pair4 and hand2 expect 3. Moving a method within
        // the enumeration changes what is expected of it.
        const std::size_t expected = m == DitherMethod::none || m >= DitherMethod::hand2 ? 0
                                     : m <= DitherMethod::blue                           ? 1
                                     : m <= DitherMethod::pair4                          ? 2
                                                                                         : 3;
        EXPECT_EQ(variant_of(m), expected) << m.name();
    }
    // Strength 0.8 becomes an error gain of 0.4, half of it, and halving a float is exact, so
    // EXPECT_EQ is enough. The mix length of 32 is half the 64 cells of the 8 x 8 matrix, while
    // bayer4 has 16, one per cell.
    const DitherContext bayer8(with_method(DitherMethod::bayer8, WidePixels::diagonal, 0.8f), colodore_lab(), 1, 1);
    const auto& ordered = std::get<DitherContext::Ordered>(bayer8.variant());
    EXPECT_EQ(ordered.mix_length, 32u);
    EXPECT_EQ(ordered.matrix.width, 8u);
    EXPECT_EQ(ordered.matrix.height, 8u);
    EXPECT_EQ(ordered.error_gain, 0.4f);
    EXPECT_EQ(ordered_mix_length(DitherMethod::bayer2), 4u);
    EXPECT_EQ(ordered_mix_length(DitherMethod::bayer4), 16u);
    EXPECT_EQ(ordered_mix_length(DitherMethod::blue), 16u);
    const DitherContext pair2(with_method(DitherMethod::pair2), colodore_lab(), 2, 1);
    // std::get throws if the context holds another alternative, so a wrong choice of variant ends
    // the test here and not with a misleading value below.
    const auto& pair = std::get<DitherContext::Pair>(pair2.variant());
    EXPECT_EQ(pair.table.levels, 8u);
    EXPECT_EQ(pair.table.wide_factor, 0.3f);
}

// With one allowed colour there is nothing to mix, so method, threshold and error must not matter.
// An empty mask is legal input too and gives colour 0.
TEST(DitherPicture, OneColourMaskGivesThatColourEverywhere) {
    const RgbImage picture = soft_picture(24, 16, 3);
    for (ColorMask mask : {ColorMask{1 << 5}, ColorMask{0}}) {
        const std::uint8_t expected = mask == 0 ? 0 : 5;
        const std::vector<ColorMask> masks(picture.data.size(), mask);
        for (DitherMethod method : all_methods()) {
            // ASSERT_EQ leaves the test at the first wrong pixel, which keeps one broken method
            // from printing hundreds of failures.
            for (std::uint8_t c : dither_picture(picture, colodore_lab(), with_method(method), masks, std::nullopt, 2, 1))
                ASSERT_EQ(c, expected) << method.name();
            for (std::uint8_t c : dither_picture_unscaled(picture, colodore_lab(), with_method(method), masks, std::nullopt))
                ASSERT_EQ(c, expected) << method.name() << " unscaled";
        }
    }
}

// Splitting the work must not change a byte, also for methods where a pixel depends on earlier
// ones. Both entry points are covered: slot 0 holds the scaled run with masks, slot 1 the unscaled
// run with all colours allowed.
TEST(DitherPicture, SameBytesWithOneThreadOrMany) {
    const RgbImage picture = soft_picture(160, 96, 5);  // large enough to split over workers
    const auto masks = cell_masks(160, 96, 6);
    const auto edges = random_edges(160 * 96, 7);
    for (DitherMethod method : all_methods()) {
        Dither dither = with_method(method);
        // Only floyd gets a pattern here; the other methods run with the default one.
        if (method == DitherMethod::floyd) dither.pattern = DitherPattern::bayer4;
        std::vector<std::uint8_t> one[2], many[2];
        {
            // The cap holds for as long as this object lives. The block has to close before the
            // second pair of runs, or both would use one thread and the comparison would prove
            // nothing.
            const ThreadCap cap(1);
            one[0] = dither_picture(picture, colodore_lab(), dither, masks, edges, 2, 1);
            one[1] = dither_picture_unscaled(picture, colodore_lab(), dither, std::nullopt, edges);
        }
        many[0] = dither_picture(picture, colodore_lab(), dither, masks, edges, 2, 1);
        many[1] = dither_picture_unscaled(picture, colodore_lab(), dither, std::nullopt, edges);
        EXPECT_EQ(one[0], many[0]) << method.name();
        EXPECT_EQ(one[1], many[1]) << method.name();
    }
}

// Covers the unscaled route at its limits: strength 0 and marked edges must give the plain nearest
// colour, and pair methods place a colour on the Lab segment between two palette colours.
TEST(DitherPictureUnscaled, OffsetsAndSegments) {
    const RgbImage picture = soft_picture(16, 16, 8);
    const auto nearest = quantize_nearest(picture, colodore_lab());
    // Strength 0 leaves the colour unmoved at each threshold, so bayer4 has to equal
    // quantize_nearest byte for byte.
    EXPECT_EQ(dither_picture_unscaled(picture, colodore_lab(), with_method(DitherMethod::bayer4, WidePixels::diagonal, 0),
                                      std::nullopt, std::nullopt),
              nearest);
    // One mark for each of the 16 x 16 pixels. Strength is 1 here, so it is the edge mark alone
    // that switches the dither off.
    const std::vector<std::uint8_t> all_edges(256, 1);
    for (DitherMethod method : {DitherMethod::bayer2, DitherMethod::blue, DitherMethod::pair2, DitherMethod::pair4})
        EXPECT_EQ(dither_picture_unscaled(picture, colodore_lab(), with_method(method), std::nullopt, all_edges), nearest)
            << method.name();
    // A palette colour under pair4 keeps itself at every threshold.
    const RgbImage blue(4, 4, palette_rgb(BUILTIN_PALETTES[0].rgb, 6));
    // The mask also allows 0 and 1, so partners for a mix are at hand and the result is not forced
    // by a lack of choice.
    for (std::uint8_t c : dither_picture_unscaled(blue, colodore_lab(), with_method(DitherMethod::pair4),
                                                  std::vector<ColorMask>(16, 1 << 6 | 1 << 1 | 1 << 0), std::nullopt))
        EXPECT_EQ(c, 6);
    // Halfway between black and white on the Lab segment: half the 2 x 2 thresholds show white.
    const RgbImage mid(2, 2, lab_to_rgb({50, 0, 0}));
    // L* 50 is the middle of this segment, unlike a mix in linear light, where half black and half
    // white comes out near L* 76.
    const auto segment = dither_picture_unscaled(mid, colodore_lab(), with_method(DitherMethod::pair2),
                                                 std::vector<ColorMask>(4, 1 << 0 | 1 << 1), std::nullopt);
    // In row order, so white lies at (0, 0) and (1, 1): two of four thresholds, on a diagonal.
    EXPECT_EQ(segment, (std::vector<std::uint8_t>{1, 0, 0, 1}));
}

// The same edge rule for the scaled route. No masks are given, because quantize_nearest, which
// supplies the expected bytes, picks from the whole palette.
TEST(DitherPicture, EdgePixelsUnderPairMixesTakeTheNearestColour) {
    const RgbImage picture = soft_picture(16, 16, 9);
    const std::vector<std::uint8_t> all_edges(256, 1);
    const auto nearest = quantize_nearest(picture, colodore_lab());
    for (DitherMethod method : {DitherMethod::pair2, DitherMethod::bayer4})
        EXPECT_EQ(dither_picture(picture, colodore_lab(), with_method(method), std::nullopt, all_edges, 2, 1), nearest)
            << method.name();
}

// Pictures without pixels and pictures one pixel wide or high must run through each method and
// return one byte per pixel. Only the size is checked, since the colours are covered elsewhere.
TEST(DitherPicture, EmptyAndThinPictures) {
    // The first pair is written out in full to give the list its type; the others follow from it.
    for (const auto& [w, h] : {std::pair<std::size_t, std::size_t>{0, 0}, {0, 5}, {5, 0}, {1, 1}, {1, 7}, {7, 1}}) {
        const RgbImage picture = soft_picture(w, h, 14);
        const std::vector<std::uint8_t> edges(w * h, 1);
        for (DitherMethod method : all_methods()) {
            EXPECT_EQ(dither_picture(picture, colodore_lab(), with_method(method), std::nullopt, std::nullopt, 2, 1).size(),
                      w * h);
            EXPECT_EQ(dither_picture_unscaled(picture, colodore_lab(), with_method(method), std::nullopt, edges).size(),
                      w * h);
        }
    }
}

// Masks and edges need one entry per pixel. Ten entries for 64 pixels must raise Panic instead of
// being read past their end.
TEST(DitherPicture, ShortListsAreABrokenInvariant) {
    const RgbImage picture = soft_picture(8, 8, 10);
    const std::vector<ColorMask> short_masks(10, ALL_COLORS);
    const std::vector<std::uint8_t> short_edges(10, 0);
    for (DitherMethod method : all_methods()) {
        if (method == DitherMethod::none) continue;  // quantize_nearest has its own check
        // The lists are tried one at a time, the other being absent, so that the check of one
        // cannot hide a missing check of the other.
        EXPECT_THROW(dither_picture(picture, colodore_lab(), with_method(method), short_masks, std::nullopt, 1, 1), Panic)
            << method.name();
        EXPECT_THROW(dither_picture(picture, colodore_lab(), with_method(method), std::nullopt, short_edges, 1, 1), Panic)
            << method.name();
    }
}

}  // namespace
}  // namespace kelvorin::core
