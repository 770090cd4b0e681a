/*
 * Converts one generated photo to the two FLI formats and compares the outcome with what the
 * solver, the line resolver and the emulator give for the same input. Settings are made for a
 * format, turned into a conversion, and the FLI picture inside it is then read for its colours,
 * lines and data. To pin down which smoothing and refinement took place, the tests run the solver
 * again on a picture they prepare themselves and expect equal pixels. The last test exports the
 * program and shows it in VICE.
 */
#include "core/fli/convert.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/convert/prepare.hpp"
#include "core/convert/target.hpp"
#include "core/dither/simplify.hpp"
#include "core/fli/picture.hpp"
#include "core/fli/solve.hpp"
#include "core/formats/table.hpp"
#include "core/parallel.hpp"
#include "core/settings/lines.hpp"
#include "core/export/program.hpp"
#include "core/settings/settings.hpp"
#include "tests/core/convert/source_pictures.hpp"
#include "tests/core/export/converted.hpp"
#include "tests/core/fli/fli_screen.hpp"
#include "tests/core/prg/vice_screen.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

namespace kelvorin::core {
namespace {

// The size comes from the format's description before `change` runs, so a case may override it.
// What comes back is the result of effective(), not the raw fields a case has set.
Settings settings_for(Format format, const std::function<void(Settings&)>& change = {}) {
    Settings s;
    s.format = format;
    s.w = describe_format(format).w;
    s.h = describe_format(format).h;
    if (change) change(s);
    return s.effective();
}

// Built on first use and kept for the whole run, so the tests here convert the same pixels.
const SourcePicture& photo() {
    static const SourcePicture p = testing_pictures::photo(200, 125);
    return p;
}

// Without a source the conversion gets a null pointer, and the picture has to come from the
// settings alone.
Conversion convert(const Settings& s, bool with_source = true) {
    std::optional<PreparedSource> source;
    if (with_source) source = *prepare_source(photo(), s, std::nullopt);
    auto c = convert_picture(s, source ? &*source : nullptr);
    EXPECT_TRUE(c) << (c ? "" : c.error().display());
    return std::move(*c);
}

// The reference points into the conversion's own picture, so the conversion must be kept in a
// variable while it is used. A wrong type throws, because GoogleTest's ASSERT macros work only in
// functions returning void.
const FliPicture& fli_picture(const Conversion& c) {
    const FliPicture* p = picture_as<FliPicture>(*c.picture);
    if (!p) throw std::logic_error("not an FLI picture");
    return *p;
}

// The solver run again on a picture, as the conversion would run it.
IndexImage solved(const Conversion& c, const RgbImage& picture, bool refine) {
    // All inputs but `picture` and `refine` are taken from the conversion itself, so a difference
    // in pixels can come only from those two. The edges are passed as a view of the conversion's
    // list, or as nothing when it has none.
    const Settings& s = c.settings;
    const OptionalEdges edges = c.edges ? OptionalEdges(std::span<const std::uint8_t>(*c.edges)) : std::nullopt;
    return solve_fli_cells({fli_picture(c).mc, picture, c.palette, s.allowed_mask(), s.dither, s.cells.bg, s.lines.bg,
                            edges, refine})
        .pixels;
}

TEST(ConvertFli, AfliIsHiresWithoutABackgroundAndFliMulticolourWithOne) {
    for (const Format format : {Format::afli, Format::fli}) {
        SCOPED_TRACE(std::string(Format(format).name()));
        const bool mc = format == Format::fli;
        const Conversion c = convert(settings_for(format));
        const FliPicture& p = fli_picture(c);
        EXPECT_EQ(p.mc, mc);
        // The three character columns of the FLI bug are left out: 160 - 12 = 148 wide pixels in
        // multicolour, 320 - 24 = 296 in hires.
        EXPECT_EQ(c.pixels.w, mc ? 148u : 296u);
        EXPECT_EQ(c.pixels.h, 200u);
        EXPECT_EQ(c.target.w, c.pixels.w);
        EXPECT_EQ(c.background.has_value(), mc);
        EXPECT_EQ(p.bg, c.background);
        EXPECT_EQ(p.palette, c.palette);
        EXPECT_EQ(p.image, c.pixels);
        // Zero unshown means that the solver kept each cell within the colours the format can hold
        // there.
        EXPECT_EQ(p.show(c.pixels).report["unshown"], 0);
    }
}

TEST(ConvertFli, OtherFormatsAreRefused) {
    const Settings s = settings_for(Format::koala);
    const RgbImage canvas(160, 200, Rgb{0, 0, 0});
    const PaletteColors& palette = BUILTIN_PALETTES[0].rgb;
    // The context is filled in by hand so that convert_fli itself meets the Koala settings. The
    // refusal comes back as an error value, not as an exception.
    const ConvertContext context{
        s,          canvas, palette, nullptr, 160, 200, CropRect{0, 0, 160, 200}, palette_to_lab(palette),
        ALL_COLORS, true,   nullptr, nullptr};
    const auto refused = convert_fli(context);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "not a plain FLI format");
}

TEST(ConvertFli, SettingsCases) {
    struct Case {
        std::string name;
        Settings settings;
        bool source = true;
        std::function<void(const Conversion&)> check;
    };
    // Gives a change for settings_for. The inner lambda copies the three arguments, since it runs
    // after this call has returned.
    const auto hand = [](ResampleFilter filter, Quality quality, float simplify = 0.5f) {
        return [=](Settings& s) {
            s.dither.method = DitherMethod::hand4;
            s.dither.simplify = simplify;
            s.frame.filter = filter;
            s.quality = quality;
        };
    };
    std::vector<OptionalColor> stripes(200), borders(200);
    for (std::size_t y = 0; y < 200; ++y) stripes[y] = static_cast<std::uint8_t>(y / 10 % 16);
    // The other 198 lines stay unset, which lets the check tell a set line from one that falls
    // back.
    borders[3] = 7, borders[150] = 12;
    const std::vector<Case> cases = {
        {"hand4 with the majority filter is not smoothed and is refined at Best",
         settings_for(Format::fli, hand(ResampleFilter::majority, Quality::best)), true,
         [](const Conversion& c) {
             EXPECT_EQ(c.pixels, solved(c, c.target, true));
             // Without this the line above would prove little: it shows that refining does change
             // this picture.
             EXPECT_NE(c.pixels, solved(c, c.target, false));
         }},
        {"hand4 with lanczos is smoothed and never refined",
         settings_for(Format::afli, hand(ResampleFilter::lanczos, Quality::best)), true,
         [](const Conversion& c) {
             // At simplify 0.5 the fourth argument is 10; the next case, at 1, has 20. The second
             // expectation below makes sure that the smoothing is visible in the pixels.
             const RgbImage smooth = simplify_picture(c.target, 1, 1, 10.0f, 2);
             EXPECT_EQ(c.pixels, solved(c, smooth, false));
             EXPECT_NE(c.pixels, solved(c, c.target, false));
         }},
        {"simplify 3 smooths as 1", settings_for(Format::fli, hand(ResampleFilter::lanczos, Quality::fast, 3.0f)), true,
         [](const Conversion& c) {
             // The setting is already limited to 1 in the conversion's settings, and the smoothing
             // follows the limited value.
             EXPECT_EQ(c.settings.dither.simplify, 1.0f);
             EXPECT_EQ(c.pixels, solved(c, simplify_picture(c.target, 2, 1, 20.0f, 2), false));
         }},
        {"simplify 0 leaves the target unchanged",
         settings_for(Format::fli, hand(ResampleFilter::lanczos, Quality::fast, 0.0f)), true,
         [](const Conversion& c) { EXPECT_EQ(c.pixels, solved(c, c.target, false)); }},
        {"no source and every line's own background: solid stripes",
         settings_for(Format::fli, [&](Settings& s) { s.lines.bg = stripes; }), false,
         [&](const Conversion& c) {
             // With no photo each pixel must fall back to its own line's background, so a line is
             // one solid colour.
             for (std::size_t y = 0; y < 200; ++y)
                 for (std::size_t x = 0; x < 148; ++x) ASSERT_EQ(c.pixels.at(x, y), *stripes[y]) << x << ", " << y;
         }},
        {"the line borders are kept as set, the resolved list beside them",
         settings_for(Format::afli, [&](Settings& s) { s.lines.border = borders; }), true,
         [&](const Conversion& c) {
             const FliPicture& p = fli_picture(c);
             EXPECT_EQ(p.line_borders, borders);
             EXPECT_EQ(p.lines, LineColors::resolve(c.settings, 0, 0));
             ASSERT_TRUE(p.lines.border);
             EXPECT_EQ((*p.lines.border)[3], 7);
             EXPECT_EQ((*p.lines.border)[4], 0);
             EXPECT_FALSE(p.lines.bg);
         }},
        {"multicolour line backgrounds resolve beside the chosen background",
         settings_for(Format::fli,
                      [&](Settings& s) {
                          s.lines.bg.assign(200, std::nullopt);
                          s.lines.bg[20] = 3;
                      }),
         true,
         [](const Conversion& c) {
             const FliPicture& p = fli_picture(c);
             ASSERT_TRUE(p.lines.bg && c.background);
             EXPECT_EQ((*p.lines.bg)[20], 3);
             EXPECT_EQ((*p.lines.bg)[21], *c.background);
             EXPECT_TRUE(p.line_borders.empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(convert(c.settings, c.source));
    }
}

// The same data whatever the number of workers.
TEST(ConvertFli, TheSameBytesWithOneWorkerAndWithEight) {
    for (const auto& [format, method] :
         {std::pair{Format::fli, DitherMethod::floyd}, {Format::afli, DitherMethod::bayer4}}) {
        SCOPED_TRACE(std::string(Format(format).name()));
        // One format uses error diffusion and the other an ordered pattern, so both kinds of
        // dithering run under each worker count.
        const Settings s = settings_for(format, [&](Settings& s) {
            s.dither.method = method;
            s.quality = Quality::best;
        });
        std::vector<std::uint8_t> one, eight;
        {
            // Each cap sits in a block of its own, so the cap of 1 has ended before the cap of 8
            // begins.
            ThreadCap cap(1);
            const Conversion c = convert(s);
            one = *c.picture->data(c.pixels);
        }
        {
            ThreadCap cap(8);
            const Conversion c = convert(s);
            eight = *c.picture->data(c.pixels);
        }
        EXPECT_EQ(one, eight);
    }
}

// A photo converted to AFLI and to FLI and exported as its program shows in VICE what the converter
// made right of the FLI bug's columns, the columns as the real chip draws them, each line's border
// as the kernel writes it.
TEST(ConvertFliOnTheC64, TheProgramShowsTheConvertedPicture) {
    KELVORIN_NEED_VICE(vice);
    struct Case {
        Format format;
        std::function<void(Settings&)> adjust;
    };
    const std::vector<Case> cases = {
        {Format::afli, [](Settings& s) { s.dither.method = DitherMethod::floyd; }},
        {Format::fli,
         [](Settings& s) {
             s.dither.method = DitherMethod::bayer4;
             s.lines.bg.assign(200, std::nullopt);
             // One line differs from its neighbours in background and another in border, so the
             // program has to change each colour for a single line and then change it back.
             s.lines.bg[60] = 6;
             s.lines.border.assign(200, std::nullopt);
             s.lines.border[120] = 2;
         }},
    };
    for (const Case& c : cases) {
        const Conversion conversion = testing::converted_photo(c.format, c.adjust);
        const FliPicture& p = fli_picture(conversion);
        // Checked first, since a pixel the cells can't hold would make the screen differ however
        // good the program is.
        ASSERT_EQ(p.show(conversion.pixels).report["unshown"], 0);
        const auto program = export_program(conversion, conversion.pixels);
        ASSERT_TRUE(program) << program.error().display();
        const FliViewerInput input =
            fli_viewer_input(p, conversion.pixels, export_border_colour(conversion.settings, conversion.background));
        // A raster line has 63 cycles on PAL and usually 65 on NTSC, and FLI depends on exact
        // timing within the line, so one model passing says nothing about the other.
        for (const testing::ViceModel model : {testing::ViceModel::pal, testing::ViceModel::ntsc}) {
            SCOPED_TRACE(fmt::format("{}, VICE model {}", Format(c.format).name(), static_cast<int>(model)));
            testing::expect_vice_shows_fli(vice, input.data, *program, input.border, conversion.pixels, model);
        }
    }
}

}  // namespace
}  // namespace kelvorin::core
