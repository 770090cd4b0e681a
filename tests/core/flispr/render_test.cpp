/*
 * Checks how a picture is drawn once its colours are chosen: first the sprite 0 strip at the left
 * edge, then the whole picture through a colour mask for each pixel, and last the choice between
 * the dithered rendering and an undithered rival. SolverInputs holds the target, palette and
 * dither settings, and the tests set its fields before they call solver(). render_with_masks may
 * change the masks it is given, so tests that need the old ones keep a copy. The final test runs
 * the whole chain on one worker and on eight and expects equal results.
 */
#include "core/flispr/render.hpp"

#include "core/dither/dispatch.hpp"
#include "core/error.hpp"
#include "core/fli/cell_costs.hpp"
#include "core/parallel.hpp"
#include "tests/core/flispr/solver_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <random>
#include <set>

namespace kelvorin::core {
namespace {

using testing::SolverInputs;

// $D025's colour goes in the low byte and $D026's in the high byte: shared(1, 6) is $0601.
std::uint16_t shared(std::uint8_t d025, std::uint8_t d026) { return static_cast<std::uint16_t>(d025 | d026 << 8); }
// Picture pixels across one strip cell. The strip is 12 cells wide, so it covers 24 hires pixels
// or 12 multicolour ones, the same width on the screen.
std::size_t strip_width(FlisprKind kind) { return kind == FlisprKind::hires ? 2 : 1; }

Dither method(DitherMethod m, DitherPattern pattern = DitherPattern::off) {
    Dither d;
    d.method = m;
    d.pattern = pattern;
    return d;
}

// Two random colours a pixel.
std::vector<ColorMask> random_masks(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<ColorMask> out(n);
    // Both picks may be the same colour, which leaves a mask of one; it is never empty. C++
    // doesn't fix which of the two calls runs first, but the OR gives the same mask either way.
    for (ColorMask& m : out) m = static_cast<ColorMask>(color_bit(random() % 16) | color_bit(random() % 16));
    return out;
}

std::vector<std::uint8_t> random_strip(unsigned seed) {
    std::mt19937 random(seed);
    // One colour for each cell, 12 cells to a pair of lines.
    std::vector<std::uint8_t> out(SPRITE0_PIXELS);
    for (auto& c : out) c = static_cast<std::uint8_t>(random() % 16);
    return out;
}

TEST(RenderSprite0Strip, EachCellAmongItsSharedAndBandColours) {
    struct Case {
        std::uint8_t d025, d026, band;
        std::set<std::uint8_t> colors;
    };
    // The sets leave out repeats: the two shared colours may be equal, and the band may equal one
    // of them.
    const std::vector<Case> cases = {
        {3, 3, 3, {3}},
        {2, 2, 5, {2, 5}},
        {5, 2, 5, {2, 5}},
        {6, 7, 8, {6, 7, 8}},
    };
    for (const FlisprKind kind : {FlisprKind::hires, FlisprKind::multicolor})
        for (const DitherMethod m : {DitherMethod::none, DitherMethod::bayer4, DitherMethod::floyd})
            for (const bool on : {true, false})
                for (const Case& c : cases) {
                    SolverInputs in(kind);
                    in.dither = method(m);
                    in.dither_on = on;
                    FlisprBandColors bands{};
                    bands.fill(c.band);
                    const std::vector<std::uint8_t> strip =
                        render_sprite0_strip(in.solver(), shared(c.d025, c.d026), bands, strip_width(kind));
                    ASSERT_EQ(strip.size(), SPRITE0_PIXELS);
                    std::set<std::uint8_t> seen(strip.begin(), strip.end());
                    // A subset is enough, as a strip needn't use all its colours; includes needs
                    // sorted ranges, which std::set gives. Only a single colour leaves no choice,
                    // and then the sets must be equal.
                    ASSERT_TRUE(std::ranges::includes(c.colors, seen))
                        << fmt::format("{} {} {} {}", static_cast<int>(kind), m.index(), on, c.colors.size());
                    if (c.colors.size() == 1) {
                        ASSERT_EQ(seen, c.colors);
                    }
                }
}

TEST(RenderSprite0Strip, TheBandOverEachRowPair) {
    SolverInputs in(FlisprKind::hires);
    FlisprBandColors bands{};
    bands.fill(9);
    // Bands 0 to 4 get the colours 1 to 5 and the others keep 9, so a row drawn with the wrong
    // band's colour stands out.
    for (std::size_t b = 0; b < 5; ++b) bands[b] = static_cast<std::uint8_t>(b + 1);
    // $D025 = $D026 = the colour of one band: that band's rows show nothing else.
    const SpritePixelTables& tables = sprite_pixel_tables();
    for (std::uint8_t b = 0; b < 5; ++b) {
        const std::vector<std::uint8_t> strip = render_sprite0_strip(in.solver(), shared(b + 1, b + 1), bands, 2);
        for (std::size_t r = 0; r < FLISPR_ROW_PAIRS; ++r) {
            // Rows of other bands may still choose between b + 1 and their own colour, so they
            // prove nothing here. Row pair r begins at strip[r * 12].
            if (tables.sprite0_band[r] != b) continue;
            for (std::size_t i = 0; i < SPRITE_PIXELS_ACROSS; ++i) ASSERT_EQ(strip[r * 12 + i], b + 1) << r;
        }
    }
    // A colour number must be 0 to 15; 16 in the low byte is refused, not masked.
    EXPECT_THROW(render_sprite0_strip(in.solver(), shared(16, 0), bands, 2), Panic);
}

TEST(RenderSprite0Strip, ACellIsTheMeanOfItsPixels) {
    // Each cell half white and half black, black ($D025), white ($D026) or grey (the band): the
    // mean is grey.
    for (const FlisprKind kind : {FlisprKind::hires, FlisprKind::multicolor}) {
        const std::size_t a = strip_width(kind);
        RgbImage target(flispr_width(kind), FLISPR_LINES, Rgb{90, 40, 200});
        for (std::size_t y = 0; y < FLISPR_LINES; ++y)
            for (std::size_t x = 0; x < 12 * a; ++x) {
                // A hires cell is 2 by 2 pixels and a multicolour one 1 by 2. Columns alternate in
                // hires and lines in multicolour, so either kind of cell gets equal parts of white
                // and black.
                const bool white = kind == FlisprKind::hires ? x % 2 == 0 : y % 2 == 0;
                target.at(x, y) = white ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
            }
        SolverInputs in(kind, target);
        FlisprBandColors bands{};
        bands.fill(12);
        const std::vector<std::uint8_t> strip = render_sprite0_strip(in.solver(), shared(0, 1), bands, a);
        // Taking one pixel for the cell would give 0 or 1, so the count of 12s must be the whole
        // strip.
        EXPECT_EQ(std::ranges::count(strip, 12), static_cast<std::ptrdiff_t>(SPRITE0_PIXELS)) << a;
    }
}

TEST(RenderWithMasks, TheStripColumnsAreTheStripsColoursInBothModes) {
    for (const FlisprKind kind : {FlisprKind::hires, FlisprKind::multicolor})
        for (const DitherMethod m : {DitherMethod::none, DitherMethod::bayer4, DitherMethod::floyd, DitherMethod::hand2})
            for (const bool on : {true, false}) {
                SolverInputs in(kind);
                in.dither = method(m);
                in.dither_on = on;
                const std::size_t a = strip_width(kind), w = in.width();
                const std::vector<ColorMask> given = random_masks(in.pixels(), 4);
                // The call below writes to masks; given keeps the values to compare with.
                std::vector<ColorMask> masks = given;
                const std::vector<std::uint8_t> strip = random_strip(8);
                const IndexImage out = render_with_masks(in.solver(), strip, a, masks);
                const std::string what = fmt::format("{} {} {}", w, m.index(), on);
                ASSERT_EQ(out.w, w);
                ASSERT_EQ(out.h, FLISPR_LINES);
                for (std::size_t y = 0; y < FLISPR_LINES; ++y)
                    for (std::size_t x = 0; x < w; ++x) {
                        const std::size_t i = y * w + x;
                        if (x < 12 * a) {
                            // Integer division maps a pixel to its cell: in hires, x = 23 and y =
                            // 7 is cell 3 * 12 + 11 = 47.
                            const std::uint8_t c = strip[y / 2 * 12 + x / a];
                            ASSERT_EQ(out.data[i], c) << what;
                            // With the dither on, the strip's masks are narrowed to the colour
                            // shown, so that error diffusion starts from what is really there.
                            // With it off they stay as they were.
                            ASSERT_EQ(masks[i], on ? color_bit(c) : given[i]) << what;
                        } else {
                            // Outside the strip a pixel may only take a colour its mask allows,
                            // and the mask isn't touched.
                            ASSERT_NE(given[i] & color_bit(out.data[i]), 0) << what << " " << x << " " << y;
                            ASSERT_EQ(masks[i], given[i]) << what;
                        }
                    }
            }
}

TEST(RenderWithMasks, WithTheDitherOnErrorDiffusionWorksAroundTheStrip) {
    // A white strip drawn black: the diffusion carries its error into the pixels beside it.
    RgbImage target(320, FLISPR_LINES, Rgb{120, 120, 120});
    for (std::size_t y = 0; y < FLISPR_LINES; ++y)
        for (std::size_t x = 0; x < 24; ++x) target.at(x, y) = {255, 255, 255};
    SolverInputs in(FlisprKind::hires, target);
    in.dither = method(DitherMethod::floyd);
    const std::vector<ColorMask> given(in.pixels(), ALL_COLORS);
    std::vector<ColorMask> masks = given;
    const std::vector<std::uint8_t> strip(SPRITE0_PIXELS, 0);
    const IndexImage on = render_with_masks(in.solver(), strip, 2, masks);
    const FlisprSolver solver = in.solver();
    // This must come after render_with_masks, which has left the strip's single colours in masks.
    // Dithering the whole picture with them has to give the same pixels, strip included.
    EXPECT_EQ(on.data, dither_picture(target, solver.palette_lab, solver.dither, OptionalMasks(masks), std::nullopt, 1, 1))
        << "the strip's masks fixed";
    const std::vector<std::uint8_t> free =
        dither_picture(target, solver.palette_lab, solver.dither, OptionalMasks(given), std::nullopt, 1, 1);
    // free was dithered with all colours allowed in the strip too. Only the four columns beside
    // the strip are compared, where its error arrives first.
    std::size_t differ = 0;
    for (std::size_t y = 0; y < FLISPR_LINES; ++y)
        for (std::size_t x = 24; x < 28; ++x) differ += on.at(x, y) != free[y * 320 + x];
    EXPECT_GT(differ, 20u) << "the black strip's error lightens its neighbours";
}

TEST(RenderWithoutDither, ARivalOnlyForMethodsWithASquarePixelRendering) {
    struct Case {
        Dither dither;
        bool on;
        bool rival;
    };
    // A pattern rules the rival out for floyd and sierra2 but not for bayer4. hand2 and hand4 have
    // none even without a pattern, and with the dither off there is nothing to compare with.
    const std::vector<Case> cases = {
        {method(DitherMethod::floyd), true, true},
        {method(DitherMethod::floyd, DitherPattern::bayer2), true, false},
        {method(DitherMethod::sierra2, DitherPattern::blue), true, false},
        {method(DitherMethod::hand2), true, false},
        {method(DitherMethod::hand4), true, false},
        {method(DitherMethod::bayer4, DitherPattern::bayer2), true, true},
        {method(DitherMethod::none), true, true},
        {method(DitherMethod::floyd), false, false},
    };
    const std::vector<std::uint8_t> strip = random_strip(3);
    for (const Case& c : cases) {
        SolverInputs in(FlisprKind::multicolor);
        in.dither = c.dither;
        in.dither_on = c.on;
        const std::vector<ColorMask> masks = random_masks(in.pixels(), 6);
        const std::optional<IndexImage> rival = render_without_dither(in.solver(), strip, 1, masks);
        ASSERT_EQ(rival.has_value(), c.rival) << c.dither.method.index() << " " << c.dither.pattern.index();
        if (!rival) continue;
        // The rival must be exactly what the same masks give with the dither switched off. They go
        // in as a copy, since render_with_masks needs masks it can write to.
        in.dither_on = false;
        std::vector<ColorMask> copy = masks;
        EXPECT_EQ(*rival, render_with_masks(in.solver(), strip, 1, copy));
    }
}

TEST(KeepBetterRendering, TheRivalOnlyWhenStrictlyBetter) {
    SolverInputs in(FlisprKind::multicolor);
    in.palette[5] = in.palette[3];  // the same colour twice: renderings in either score alike
    const FlisprSolver solver = in.solver();
    const IndexImage main(in.width(), FLISPR_LINES, 3), twin(in.width(), FLISPR_LINES, 5);
    EXPECT_EQ(keep_better_rendering(solver, main, twin), main) << "a tie keeps the main rendering";
    EXPECT_EQ(keep_better_rendering(solver, main, std::nullopt), main);
    // Each pixel has its nearest palette colour here, so this picture beats one filled with colour
    // 3. It is tried as rival and as main, to show that the score decides and not the position.
    const IndexImage nearest(quantize_nearest(in.target, solver.palette_lab), in.width(), FLISPR_LINES);
    EXPECT_EQ(keep_better_rendering(solver, main, nearest), nearest);
    EXPECT_EQ(keep_better_rendering(solver, nearest, main), nearest);
}

TEST(FlisprRenderings, TheSameOnOneWorkerAndOnEight) {
    for (const DitherMethod m : {DitherMethod::bayer4, DitherMethod::floyd})
        for (const FlisprKind kind : {FlisprKind::hires, FlisprKind::multicolor}) {
            SolverInputs in(kind);
            in.dither = method(m);
            const std::size_t a = strip_width(kind);
            FlisprBandColors bands{};
            for (std::size_t b = 0; b < bands.size(); ++b) bands[b] = static_cast<std::uint8_t>(b % 16);
            const auto render = [&](std::size_t workers) {
                // A named local, so that the cap stays in place while all three renderings run.
                const ThreadCap cap(workers);
                const std::vector<std::uint8_t> strip = render_sprite0_strip(in.solver(), shared(1, 6), bands, a);
                // Made anew from the same seed in each call, because render_with_masks narrows
                // them in the strip. The rival is drawn after that and gets the narrowed masks, in
                // the same order for both worker counts.
                std::vector<ColorMask> masks = random_masks(in.pixels(), 9);
                const IndexImage main = render_with_masks(in.solver(), strip, a, masks);
                return std::pair(strip, keep_better_rendering(in.solver(), main,
                                                              render_without_dither(in.solver(), strip, a, masks)));
            };
            EXPECT_EQ(render(1), render(8)) << m.index() << " " << in.width();
        }
}

}  // namespace
}  // namespace kelvorin::core
