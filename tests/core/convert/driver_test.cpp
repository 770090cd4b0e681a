/*
 * Runs whole conversions of a small generated photo, or of no source at all, and checks the
 * pixels, palette, background, target and note that come back. A typical test takes its settings
 * from settings_for and passes them to convert, which prepares the photo under the same settings
 * and calls convert_picture. Tests that redo a step by hand keep the PreparedSource and build a
 * ConvertContext from it with the palette the conversion reports. Two tests cap the number of
 * workers and expect the same pixels, and the last recomputes both candidate renderings to see
 * which one was kept.
 */
#include "core/formats/table.hpp"

#include "core/hires16/packer.hpp"
#include "core/cells/texture.hpp"
#include "core/convert/driver.hpp"
#include "core/convert/painted.hpp"
#include "core/convert/plain_picture.hpp"
#include "core/formats/table.hpp"
#include "core/convert/steps.hpp"
#include "core/convert/target.hpp"
#include "core/color/metric.hpp"
#include "core/parallel.hpp"
#include "core/settings/lines.hpp"
#include "tests/core/convert/source_pictures.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

// The size comes from the format's table entry, and effective() runs last so that it sees format
// and size together. A test that changes a setting afterwards can call effective() again, as the
// matte and line background tests do.
Settings settings_for(Format format) {
    Settings s;
    s.format = format;
    s.w = describe_format(format).w;
    s.h = describe_format(format).h;
    return s.effective();
}

// Hands the caller a PreparedSource of its own, moved out of the result. effective() is applied
// here once more, so settings changed since settings_for are taken into account.
PreparedSource prepared(const SourcePicture& picture, const Settings& s) {
    auto p = prepare_source(picture, s.effective(), std::nullopt);
    EXPECT_TRUE(p);
    return std::move(*p);
}

// Built on the first call and then shared by the tests. 200 x 125 has the same 8:5 shape as a 320
// x 200 screen.
const SourcePicture& photo() {
    static const SourcePicture p = testing_pictures::photo(200, 125);
    return p;
}

// The prepared source sits in a local because convert_picture takes a pointer, which has to stay
// valid through the call. With with_source false the pointer is null, and there is no picture to
// frame.
Conversion convert(const Settings& s, bool with_source = true) {
    std::optional<PreparedSource> source;
    if (with_source) source = prepared(photo(), s);
    auto c = convert_picture(s, source ? &*source : nullptr);
    EXPECT_TRUE(c) << (c ? "" : c.error().display());
    return std::move(*c);
}

// Sets aside the conversion's single background and honours the reserved colour. The last argument
// is empty, so backgrounds that change from line to line are not considered: use it for settings
// without line backgrounds.
std::size_t cells_over(const Conversion& c) {
    return cells_over_limit(c.pixels, describe_format(c.settings.format).cells, c.background,
                            c.settings.cells.reserve, std::nullopt)
        .size();
}

TEST(ConvertPicture, WithoutASourceTheMatteCanvasHasTheScreenSize) {
    for (const Format f : {Format::hires, Format::koala}) {
        SCOPED_TRACE(Format(f).name());
        Settings s = settings_for(f);
        s.frame.matte = "#3060a0";
        const Conversion c = convert(s.effective(), false);
        EXPECT_EQ(c.source_size, (SourceSize{320, 200}));
        EXPECT_EQ(c.pixels.w, describe_format(f).w);
        EXPECT_EQ(c.pixels.h, 200u);
        // The frame is counted in screen pixels and pixels.w in the format's own: koala has 160
        // pixels across, each two screen pixels wide, yet its frame is 320 wide too.
        EXPECT_EQ(c.frame.x1 - c.frame.x0, 320);
        // The matte is checked in the target, which is not yet reduced to the palette: #3060a0
        // must arrive as 48, 96, 160, while the pixels could only come near it.
        const Rgb t = c.target.at(5, 5);
        EXPECT_NEAR(t.r, 0x30, 0.01);
        EXPECT_NEAR(t.g, 0x60, 0.01);
        EXPECT_NEAR(t.b, 0xa0, 0.01);
        EXPECT_EQ(cells_over(c), 0u);
    }
}

TEST(ConvertPicture, TheCustomPaletteOnlyUnderItsExactName) {
    Settings s = settings_for(Format::hires);
    s.palette = "custom";
    EXPECT_EQ(convert(s, false).palette, builtin_palette("colodore"));
    Palette custom;
    custom.rgb = builtin_palette("colodore");
    // One changed entry is enough to tell this palette from colodore, which is also the fallback.
    custom.rgb[3] = {1, 2, 3};
    s.custom_palette = custom;
    EXPECT_EQ(convert(s, false).palette, custom.rgb);
    // custom_palette is still set here, so the capital letter alone sends the lookup back to
    // colodore.
    s.palette = "Custom";
    EXPECT_EQ(convert(s, false).palette, builtin_palette("colodore"));
}

TEST(ConvertPicture, NoColourAllowedIsEveryColourAllowed) {
    Settings all = settings_for(Format::koala);
    all.dither.method = DitherMethod::bayer4;
    Settings none = all;
    // An empty set would leave no colour to draw with, so it is read as no restriction: both
    // conversions must agree pixel for pixel.
    none.allowed.fill(false);
    EXPECT_EQ(convert(all).pixels, convert(none).pixels);
}

TEST(ConvertPicture, ASolversFailureComesBackUnchanged) {
    const Settings s = settings_for(Format::koala);
    // A FormatCode with a format but no solver: the driver has to answer with not_built's error
    // itself, since there is no function to call.
    const FormatCode unsolved{Format::koala};
    auto c = drive_conversion(s, nullptr, unsolved);
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().display(), not_built(Work::convert, Format::koala).display());
    // This solver ignores its context and just fails, so the text that arrives below has passed
    // through the driver, which may not wrap or replace it.
    const FormatCode failing{Format::koala, [](const ConvertContext&) -> Result<Solved> {
                                 return std::unexpected(EngineError::msg("no picture today"));
                             }};
    c = drive_conversion(s, nullptr, failing);
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().display(), "no picture today");
}

// Every method at both qualities goes through kelvorin-dev in its own tests; here the fast road.
TEST(ConvertPicture, CellsHoldNoMoreColoursThanTheFormatAllows) {
    for (const Format f : {Format::hires, Format::koala})
        for (const DitherMethod m : {DitherMethod::bayer4, DitherMethod::pair2, DitherMethod::hand2})
            for (const Quality q : {Quality::fast}) {
                SCOPED_TRACE(std::string(Format(f).name()) + " " + std::string(DitherMethod(m).name()) + " " +
                             std::string(Quality(q).name()));
                Settings s = settings_for(f);
                s.dither.method = m;
                s.quality = q;
                const Conversion c = convert(s);
                EXPECT_EQ(cells_over(c), 0u);
                // koala's cells share one background, which must be reported; hires has none, and
                // then the value must be unset rather than some default colour.
                EXPECT_EQ(c.background.has_value(), f == Format::koala);
                EXPECT_FALSE(c.note);
                const auto* plain = picture_as<PlainPicture>(*c.picture);
                // Stops the test on null, because the next lines read through the pointer.
                ASSERT_NE(plain, nullptr);
                // The conversion and the picture it carries each give the pixels and the
                // background, so the two have to agree.
                EXPECT_EQ(plain->base(), c.pixels);
                EXPECT_EQ(plain->background(), c.background);
            }
}

TEST(ConvertPicture, TheHandMethodsKeepTheUnsmoothedTarget) {
    Settings s = settings_for(Format::hires);
    s.dither.method = DitherMethod::hand2;
    const PreparedSource p = prepared(photo(), s);
    const Conversion c = *convert_picture(s, &p);
    // Built with the palette the conversion settled on, so that build_target_picture starts from
    // the same input as the conversion did.
    const ConvertContext context = prepared_context(p, s, c.palette);
    EXPECT_EQ(c.target.data, build_target_picture(context, 320, 200).data);
    // Gives the check above its weight: if smoothing changed nothing in this photo, a smoothed
    // target would pass as well.
    EXPECT_NE(simplify_for_hand(context, c.target, 1, 1).data, c.target.data);
}

TEST(ConvertPicture, TheMajorityFilterTakesEachCellsNearestColours) {
    Settings s = settings_for(Format::koala);
    s.frame.filter = ResampleFilter::majority;
    const Conversion c = convert(s);
    EXPECT_FALSE(c.edges);
    // Comes before the cell count because cells_over sets this background aside; without it the
    // shared colour would count against the limit of the cells that show it.
    ASSERT_TRUE(c.background);
    EXPECT_EQ(cells_over(c), 0u);
    Settings sixteen = settings_for(Format::hires16);
    sixteen.frame.filter = ResampleFilter::majority;
    EXPECT_FALSE(convert(sixteen).background);
}

TEST(ConvertPicture, SixteenColourFormatsHaveNoCellsAndTheFullScreenOnesAreFitted) {
    for (const Format f : {Format::hires16, Format::chunky160, Format::chunky80}) {
        const Conversion c = convert(settings_for(f));
        EXPECT_FALSE(c.background);
        EXPECT_FALSE(c.note);
    }
    // Dithered with Floyd-Steinberg, the photo packs as it is; pixels of random palette colours
    // are fitted until they pack, and the note says how.
    const auto noise = [](std::uint32_t h) {
        // Hashes the pixel's index y * 384 + x, so that neighbours get unrelated colours and each
        // run gets the same picture: unsigned arithmetic wraps by definition. v % 16 then picks
        // one of the sixteen palette entries.
        return testing_pictures::generated(384, h, [](std::uint32_t x, std::uint32_t y) {
            std::uint32_t v = (y * 384 + x) * 2654435761u + 12345u;
            v ^= v >> 15;
            v *= 2246822519u;
            v ^= v >> 13;
            const auto& c = BUILTIN_PALETTES[0].rgb[v % 16];
            return std::array<std::uint8_t, 4>{c[0], c[1], c[2], 255};
        });
    };
    for (const Format f : {Format::hires16full, Format::hires16pal}) {
        SCOPED_TRACE(Format(f).name());
        const FullScreenLayout layout = f == Format::hires16full ? HIRES16FULL_LAYOUT : HIRES16PAL_LAYOUT;
        Settings s = settings_for(f);
        s.dither.method = DitherMethod::floyd;
        const Conversion c = convert(s);
        // The photo must pack without a note under these settings, so the note further down is
        // owed to the busy picture and not to the format.
        EXPECT_TRUE(hires16_packs(c.pixels, layout));
        EXPECT_FALSE(c.note);
        const PreparedSource busy = prepared(noise(layout.lines), s);
        const Result<Conversion> fitted = convert_picture(s, &busy);
        ASSERT_TRUE(fitted);
        EXPECT_TRUE(hires16_packs(fitted->pixels, layout));
        // The lines below read through this optional, so the test must end here if it is empty.
        ASSERT_TRUE(fitted->note);
        EXPECT_TRUE(fitted->note->starts_with("Too busy to pack for its C64 program")) << *fitted->note;
        EXPECT_FALSE(fitted->note->ends_with("It still doesn't pack.")) << *fitted->note;
    }
}

TEST(ConvertPicture, KoalaWithoutASourceShowsItsLineBackgrounds) {
    Settings s = settings_for(Format::koala);
    s.lines.bg.assign(200, std::nullopt);
    s.lines.bg[10] = 5;
    s = s.effective();
    const Conversion c = convert(s, false);
    const std::vector<std::uint8_t> lines = line_backgrounds(s, c.background.value_or(0));
    // ASSERT rather than EXPECT, so that a wrong background is reported for one pixel and not for
    // up to 160 * 200 = 32000.
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 160; ++x) ASSERT_EQ(c.pixels.at(x, y), lines[y]) << x << "," << y;
    EXPECT_EQ(c.pixels.at(0, 10), 5);
    // hires has no per-line backgrounds: its matte is dithered as usual.
    Settings h = settings_for(Format::hires);
    h.lines.bg.assign(200, std::nullopt);
    h.lines.bg[10] = 5;
    EXPECT_NE(convert(h.effective(), false).pixels.at(0, 10), 5);
}

TEST(ConvertPicture, TheSameBytesWithOneWorkerAndWithEight) {
    Settings s = settings_for(Format::koala);
    // floyd hands each pixel's error on to its neighbours, so dividing the work in a way that
    // broke this chain would show up as different pixels.
    s.dither.method = DitherMethod::floyd;
    s.quality = Quality::best;
    std::optional<Conversion> one, eight;
    {
        // The cap is a local of this block, so it is gone before the next one is set.
        ThreadCap cap(1);
        one = convert(s);
    }
    {
        ThreadCap cap(8);
        eight = convert(s);
    }
    EXPECT_EQ(one->pixels, eight->pixels);
    EXPECT_EQ(one->background, eight->background);
}

// Hires cells are solved a band of cell rows at a time while the diffusion draws the rows above:
// the picture is the same with one worker, two or eight, fast or refined, under a kernel that
// reaches one row below and one that reaches two.
TEST(ConvertPicture, HiresDiffusedTheSameWithOneWorkerTwoOrEight) {
    for (const DitherMethod method : {DitherMethod::floyd, DitherMethod::stucki})
        for (const Quality quality : {Quality::fast, Quality::best}) {
            Settings s = settings_for(Format::hires);
            s.dither.method = method;
            s.quality = quality;
            std::optional<Conversion> one;
            {
                // The reference is made anew for each method and quality, because both may change
                // the picture.
                const ThreadCap cap(1);
                one = convert(s);
            }
            for (const std::size_t workers : {2u, 8u}) {
                const ThreadCap cap(workers);
                EXPECT_EQ(convert(s).pixels, one->pixels) << method.name() << " " << workers << " workers";
            }
        }
}

}  // namespace
}  // namespace kelvorin::core

namespace kelvorin::core {
namespace {

// koala with bayer4 at fast: the cells are solved for bayer4 and for none, lent their texture's
// colours, both dithered with bayer4, and the rendering of lower perceptual error is the result, bayer4's on a tie.
TEST(ConvertGeneric, TheLowerErrorCandidateOfTwoIsKept) {
    for (const DitherMethod m : {DitherMethod::bayer4, DitherMethod::blue}) {
        SCOPED_TRACE(std::string(m.name()));
        Settings s = settings_for(Format::koala);
        s.dither.method = m;
        const PreparedSource p = prepared(photo(), s);
        const Conversion c = *convert_picture(s, &p);
        const ConvertContext context = prepared_context(p, s, c.palette);
        // Taken from the target the conversion returned, so the candidates below are solved for
        // the very pixels the driver worked from.
        const std::vector<Lab> lab = [&] {
            std::vector<Lab> out;
            for (const Rgb& px : c.target.data) out.push_back(rgb_to_lab(px));
            return out;
        }();
        const CellRule& cells = describe_format(Format::koala).cells;
        const CellOptions options = CellOptions::of(s);
        std::vector<std::pair<float, std::vector<std::uint8_t>>> candidates;
        // m goes first: the tie rule below relies on its being candidates[0].
        for (const DitherMethod kind : {m, DitherMethod(DitherMethod::none)}) {
            auto solution = solve_cells(lab, 160, 200, context.lab, cells, options, 0xFFFF, kind, 2, 1, 1);
            ASSERT_TRUE(solution);
            // cells.colors counts a cell's own colours without the shared background, hence the +
            // 1: a koala cell can show 3 + 1 = 4 colours.
            lend_texture_colors(lab, 160, context.lab, 0xFFFF, cells.colors + 1, *solution);
            std::vector<std::uint8_t> r =
                render_candidate(0xFFFF, 160, 200, c.target, context.lab, s.dither, std::nullopt, 2, 1, &*solution);
            // The error is measured with pixels two wide and one high, the shape they have on
            // screen.
            const float e = mean_indexed_error(c.target, IndexImage(r, 160, 200), c.palette, PixelShape{2, 1});
            candidates.emplace_back(e, std::move(r));
        }
        // If both renderings were the same, the choice between them would prove nothing.
        EXPECT_NE(candidates[0].second, candidates[1].second);
        // Strictly less: with equal errors candidates[0], the method's own cells, stays.
        const auto& best = candidates[1].first < candidates[0].first ? candidates[1] : candidates[0];
        EXPECT_EQ(c.pixels.data, best.second);
    }
}

}  // namespace
}  // namespace kelvorin::core
