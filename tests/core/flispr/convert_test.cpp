// The conversion of the FLI + sprites formats: its picture object, koalafli's line backgrounds
// paired as its viewer changes them, the given background, the solver's level, and the picture of
// the line colours without a source.
#include "core/flispr/convert.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/convert/prepare.hpp"
#include "core/flispr/picture.hpp"
#include "core/flispr/split.hpp"
#include "core/formats/table.hpp"
#include "tests/core/convert/source_pictures.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace kelvorin::core {
namespace {

// The change runs before effective(), so the effective settings are worked out from the changed
// values. An empty std::function tests false, which is how the default argument leaves the
// settings alone.
Settings settings_for(Format format, const std::function<void(Settings&)>& change = {}) {
    Settings s;
    s.format = format;
    s.w = describe_format(format).w;
    s.h = describe_format(format).h;
    if (change) change(s);
    return s.effective();
}

// The photo is static, so it is built once and shared by the conversions of the run. Without a
// source the optional stays empty and convert_picture gets a null pointer.
Conversion convert(const Settings& s, bool with_source = true) {
    static const SourcePicture photo = testing_pictures::photo(200, 125);
    std::optional<PreparedSource> source;
    if (with_source) source = *prepare_source(photo, s, std::nullopt);
    auto c = convert_picture(s, source ? &*source : nullptr);
    EXPECT_TRUE(c) << (c ? "" : c.error().display());
    return std::move(*c);
}

// A picture of another type throws instead of using ASSERT, which only works in functions
// returning void; the exception still ends the test as a failure.
const FlisprPicture& flispr_picture(const Conversion& c) {
    const FlisprPicture* p = picture_as<FlisprPicture>(*c.picture);
    if (!p) throw std::logic_error("not an FLI + sprites picture");
    return *p;
}

TEST(ConvertFlispr, OtherFormatsAreRefused) {
    const Settings s = settings_for(Format::fli);
    const RgbImage canvas(148, 200, Rgb{0, 0, 0});
    const PaletteColors& palette = BUILTIN_PALETTES[0].rgb;
    // The context is built by hand so that convert_flispr can be called directly and the refusal
    // checked is its own, with no convert_picture in between.
    const ConvertContext context{
        s,          canvas, palette, nullptr, 148, 200, CropRect{0, 0, 148, 200}, palette_to_lab(palette),
        ALL_COLORS, true,   nullptr, nullptr};
    const auto refused = convert_flispr(context);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "not an FLI + sprites format");
}

TEST(ConvertFlispr, ThePictureHoldsWhatTheSolverChose) {
    for (const Format f : {Format::hiresfli, Format::koalafli}) {
        SCOPED_TRACE(Format(f).name());
        const Conversion c = convert(settings_for(f));
        const FlisprPicture& p = flispr_picture(c);
        const bool mc = f == Format::koalafli;
        EXPECT_EQ(p.kind, mc ? FlisprKind::multicolor : FlisprKind::hires);
        EXPECT_EQ(p.image, c.pixels);
        // Multicolour pixels are twice as wide as hires ones, so 160 of them span the same screen
        // width as 320.
        EXPECT_EQ(p.image.w, mc ? 160u : 320u);
        EXPECT_EQ(p.palette, c.palette);
        EXPECT_EQ(p.bg.has_value(), mc);
        EXPECT_EQ(p.bgs.has_value(), mc) << "a converted koalafli always carries its line backgrounds";
        EXPECT_EQ(c.background, p.bg);
        // Putting the converted pixels through the picture once more must lose none of them: the
        // solver may only output what its own colours can show.
        EXPECT_EQ(p.show(c.pixels).report["unshown"], 0);
    }
}

TEST(ConvertFlispr, KoalafliPairsItsLineBackgrounds) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, std::uint8_t>> set;
        std::vector<std::pair<std::size_t, std::uint8_t>> want;
    };
    for (const Case& c : {Case{"5 and 6 differ: both 5's", {{5, 2}, {6, 7}}, {{5, 2}, {6, 2}}},
                          Case{"only 6: both 6's", {{6, 7}}, {{5, 7}, {6, 7}}},
                          Case{"4 alone covers 3 and 4", {{4, 9}}, {{3, 9}, {4, 9}}},
                          Case{"line 0 and line 199 alone", {{0, 3}, {199, 5}}, {{0, 3}, {1, 99}, {198, 99}, {199, 5}}}}) {
        SCOPED_TRACE(c.name);
        const Settings s = settings_for(Format::koalafli, [&](Settings& s) {
            // The vector needs its 200 empty entries before single lines can be set by index.
            s.lines.bg.assign(200, std::nullopt);
            for (const auto& [line, color] : c.set) s.lines.bg[line] = color;
        });
        const FlisprPicture& p = flispr_picture(convert(s));
        ASSERT_TRUE(p.bgs && p.bg);
        for (const auto& [line, color] : c.want) EXPECT_EQ((*p.bgs)[line], color == 99 ? *p.bg : color) << line;
    }
}

TEST(ConvertFlispr, TheGivenBackground) {
    const auto with = [](Format f, OptionalColor fli, OptionalColor cells) {
        return settings_for(f, [&](Settings& s) {
            s.fli.bg = fli;
            s.cells.bg = cells;
        });
    };
    // The cells background takes precedence over the FLI one: 6 alone gives 6, while 6 with a
    // cells background of 2 gives 2. With the flag false there is no background at all, even
    // though 6 is set.
    EXPECT_EQ(flispr_given_background(with(Format::koalafli, 6, std::nullopt), true), 6);
    EXPECT_EQ(flispr_given_background(with(Format::koalafli, 6, 2), true), 2);
    EXPECT_EQ(flispr_given_background(with(Format::hiresfli, 6, std::nullopt), false), std::nullopt);
    // The same rule again through a whole conversion, to show that the given background reaches
    // the finished picture.
    EXPECT_EQ(flispr_picture(convert(with(Format::koalafli, 6, std::nullopt))).bg, 6);
    EXPECT_EQ(flispr_picture(convert(with(Format::hiresfli, 6, std::nullopt))).bg, std::nullopt);
}

TEST(ConvertFlispr, TheSolverLevel) {
    struct Case {
        Quality quality;
        DitherMethod method;
        ResampleFilter filter;
        unsigned level;
    };
    // Fast gives level 1 and best gives 2, except that best drops to 1 for the hand2 and hand4
    // methods with the lanczos filter. Hand4 with the majority filter is back at 2, so the method
    // alone doesn't decide it.
    for (const Case& c : {Case{Quality::fast, DitherMethod::floyd, ResampleFilter::lanczos, 1},
                          Case{Quality::best, DitherMethod::floyd, ResampleFilter::lanczos, 2},
                          Case{Quality::best, DitherMethod::hand4, ResampleFilter::lanczos, 1},
                          Case{Quality::best, DitherMethod::hand2, ResampleFilter::lanczos, 1},
                          Case{Quality::best, DitherMethod::hand4, ResampleFilter::majority, 2}}) {
        const Settings s = settings_for(Format::hiresfli, [&](Settings& s) {
            s.quality = c.quality;
            s.dither.method = c.method;
            s.frame.filter = c.filter;
        });
        EXPECT_EQ(flispr_solver_level(s), c.level)
            << Quality(c.quality).name() << " " << DitherMethod(c.method).name() << " " << ResampleFilter(c.filter).name();
    }
}

TEST(ConvertFlispr, WithoutASourceTheLineColoursAreThePicture) {
    const Settings s = settings_for(Format::koalafli, [](Settings& s) {
        s.lines.bg.assign(200, std::nullopt);
        s.lines.bg[41] = 6;
        s.lines.bg[120] = 2;
    });
    const Conversion c = convert(s, false);
    const FlisprPicture& p = flispr_picture(c);
    ASSERT_TRUE(p.bgs);
    EXPECT_EQ((*p.bgs)[41], 6);
    EXPECT_EQ((*p.bgs)[42], 6);
    EXPECT_EQ((*p.bgs)[119], 2) << "line 120 pairs with 119";
    IndexImage bars(160, 200, 0);
    // Paints every line in its own background, the picture the line colours alone would make.
    for (std::size_t y = 0; y < 200; ++y) std::fill_n(bars.row(y).begin(), 160, (*p.bgs)[y]);
    // The bars go through the split before comparing, because the conversion holds what the
    // sprites and cells can show of them, which need not be the plain bars at every pixel.
    EXPECT_EQ(c.pixels, split_flispr_picture(p, bars).shown);
    // Sprite 0 covers multicolour columns 0 to 11, so column 80 is well clear of it.
    EXPECT_EQ(c.pixels.at(80, 41), 6) << "the bar shows right of sprite 0";
    EXPECT_EQ(c.pixels.at(80, 119), 2);
}

}  // namespace
}  // namespace kelvorin::core
