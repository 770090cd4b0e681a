/*
 * Converts pictures to the three character formats and checks what comes out. Most tests send
 * settings and a shared photo, or no source at all, through convert_picture, take the CharsPicture
 * out of the Conversion and read its pixels back with chars_of_picture, to see that the cells hold
 * only what the mode can show. Two paths go round that: convert_unfitted hands raw sizes straight
 * to convert_chars, and the repair test draws hand-made pixels with draw_chars_picture. The
 * Conversion owns the picture under test, so it has to stay alive while the picture is examined.
 */
#include "core/chars/convert.hpp"

#include "core/formats/table.hpp"
#include "core/parallel.hpp"
#include "core/prg/program.hpp"
#include "tests/core/convert/source_pictures.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

// Compared word for word with the picture's warning, so a change to the wording has to be made
// here too.
constexpr std::string_view REPAIRED =
    "Some cells came out with colors they can't show (an allowed color left out?): they're outlined.";

// Width and height come from the format's own description, so a test that needs another size
// overwrites them afterwards; everything else keeps its default.
Settings settings_for(Format format) {
    Settings s;
    s.format = format;
    s.w = describe_format(format).w;
    s.h = describe_format(format).h;
    return s;
}

// Built on the first call and shared by every later one, so all conversions start from the same
// pixels.
const SourcePicture& photo() {
    static const SourcePicture p = testing_pictures::photo(240, 150);
    return p;
}

// Fails the running test with the error's text if the conversion is refused. The source is
// prepared from the effective settings, while convert_picture gets the settings as the test wrote
// them.
Conversion convert(const Settings& settings, bool with_source = true) {
    std::optional<PreparedSource> source;
    if (with_source) {
        auto prepared = prepare_source(photo(), settings.effective(), std::nullopt);
        EXPECT_TRUE(prepared);
        source = std::move(*prepared);
    }
    // A null source asks for the empty picture; otherwise the pointer is to the local above, which
    // lives until this function returns.
    auto c = convert_picture(settings, source ? &*source : nullptr);
    EXPECT_TRUE(c) << (c ? "" : c.error().display());
    return std::move(*c);
}

// The reference points into the conversion, so pass a named Conversion and not a temporary one.
const CharsPicture& chars_of(const Conversion& c) {
    const CharsPicture* picture = picture_as<CharsPicture>(*c.picture);
    EXPECT_NE(picture, nullptr);
    return *picture;
}

// A context as a solver is given it, for settings no fitting has touched.
Result<Solved> convert_unfitted(const Settings& s) {
    // The size goes in unchanged, which lets widths and heights that are no whole number of cells
    // reach the solver's own checks.
    const PaletteColors& palette = builtin_palette("colodore");
    const RgbImage source(s.w * describe_format(s.format).px.w, s.h, Rgb{10, 200, 30});
    const ConvertContext context{s,     source, palette, nullptr, source.w, source.h,
                                 CropRect{0, 0, static_cast<double>(source.w), static_cast<double>(source.h)},
                                 palette_to_lab(palette), 0xFFFF, false, nullptr, &format_code(s.format)};
    return convert_chars(context);
}

TEST(ConvertChars, TheChecksNameTheCellsAFormatIsWholeIn) {
    Settings koala = settings_for(Format::koala);
    EXPECT_EQ(convert_unfitted(koala).error().display(), "not a character format");
    Settings narrow = settings_for(Format::mcchars);
    // Six is one cell of 4 and half of the next: being wide enough isn't sufficient, the width
    // must be a multiple of 4.
    narrow.w = 6;
    EXPECT_EQ(convert_unfitted(narrow).error().display(), "a picture in characters is whole 4 × 8 cells");
    Settings low = settings_for(Format::hireschars);
    low.h = 4;
    EXPECT_EQ(convert_unfitted(low).error().display(), "a picture in characters is whole 8 × 8 cells");
    Settings none = settings_for(Format::ecmchars);
    // Zero is a multiple of 8, so a remainder test alone would let it through; an empty picture
    // has to be refused as well.
    none.w = 0;
    EXPECT_EQ(convert_unfitted(none).error().display(), "a picture in characters is whole 8 × 8 cells");
    // One cell is enough.
    Settings one = settings_for(Format::mcchars);
    one.w = 4;
    one.h = 8;
    const auto solved = convert_unfitted(one);
    ASSERT_TRUE(solved) << solved.error().display();
    EXPECT_EQ(solved->picture->base().w, 4u);
    EXPECT_EQ(solved->picture->base().h, 8u);
}

// No source: one colour, the shared colours the matte's nearest and then 11, 12, 15, 0, 1 as they
// are free and allowed, then the allowed colours.
TEST(ConvertChars, AnEmptyPictureTakesTheMattesColourAndTheUsualSharedOnes) {
    struct Case {
        Format format;
        std::string matte;
        // By slot: an empty entry leaves the slot to be filled, a colour holds it. A held colour
        // is skipped when the free slots are filled, so with 11 fixed in slot 2 and a black matte,
        // slot 1 gets 12.
        std::array<OptionalColor, 4> fixed;
        std::vector<std::size_t> disallowed;
        // Slots the mode doesn't use stay 0: the last one in multicolour, the last three in hires.
        // For the matte #7b7b7b the nearest colour is 12, then 11 is free, 12 is already taken and
        // 15 follows, giving 12, 11, 15.
        std::array<std::uint8_t, 4> want;
    };
    const std::vector<std::size_t> only_0_3_12{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15};
    const Case cases[] = {
        {Format::mcchars, "#000000", {}, {}, {0, 11, 12, 0}},
        {Format::mcchars, "#7b7b7b", {}, {}, {12, 11, 15, 0}},
        {Format::mcchars, "#000000", {}, only_0_3_12, {0, 12, 3, 0}},
        {Format::mcchars, "#000000", {std::nullopt, std::nullopt, 11}, {}, {0, 12, 11, 0}},
        {Format::ecmchars, "#000000", {}, {}, {0, 11, 12, 15}},
        {Format::ecmchars, "#ffffff", {std::nullopt, 12}, {}, {1, 12, 11, 15}},
        {Format::ecmchars, "#000000", {5}, only_0_3_12, {5, 12, 0, 0}},  // the chain repeats 0 once past its list
        {Format::hireschars, "#2e2c9b", {}, {}, {6, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.matte + " " + std::string(Format(c.format).name()));
        Settings s = settings_for(c.format);
        s.frame.matte = c.matte;
        s.chars.colors = c.fixed;
        for (const std::size_t k : c.disallowed) s.allowed[k] = false;
        const Conversion conversion = convert(s, false);
        const CharsPicture& picture = chars_of(conversion);
        EXPECT_EQ(picture.setup.shared, c.want);
        // The picture is filled with slot 0's colour, not the matte's: where 5 is fixed there, a
        // black matte still gives a picture of 5.
        EXPECT_EQ(picture.pixels, IndexImage(s.w, s.h, c.want[0]));
        EXPECT_TRUE(picture.outlined.empty());
        EXPECT_TRUE(picture.warnings.empty());
        EXPECT_EQ(conversion.background, OptionalColor{c.want[0]});
    }
}

TEST(ConvertChars, TheLimitsComeFromTheSettings) {
    Settings ecm = settings_for(Format::ecmchars);
    // More than the 64 glyphs of an ECM charset. The reserve is cut to 63 so that one glyph, the
    // blank, always remains.
    ecm.chars.reserved = 200;
    const Conversion all_blank = convert(ecm);
    const CharsPicture& picture = chars_of(all_blank);
    EXPECT_EQ(picture.limits.capacity, 64u);
    EXPECT_EQ(picture.limits.reserved, 63u);
    EXPECT_EQ(picture.limits.limit, 64u);
    // A budget of no glyphs: the blank character alone, every other cell outlined.
    const CharCells cells = chars_of_picture(picture.setup, picture.palette, picture.pixels);
    EXPECT_TRUE(std::ranges::all_of(cells.cells, [](const CharCell& c) { return c.glyph == 0; }));
    EXPECT_FALSE(picture.outlined.empty());
    // Reserved glyphs count in the report: 63 reserved and the blank make 64.
    EXPECT_EQ(picture.show(picture.pixels).report["glyphs"], 64);

    // With 10 reserved the smallest workable limit is 11, the reserve and the blank. So 10 is
    // raised to 11, while 11 and 12 stand.
    for (const std::uint64_t limit : {10u, 11u, 12u}) {
        SCOPED_TRACE(limit);
        Settings hires = settings_for(Format::hireschars);
        hires.chars.reserved = 10;
        hires.chars.limit = limit;
        const Conversion c = convert(hires);
        const CharsPicture& p = chars_of(c);
        EXPECT_EQ(p.limits.limit, std::max<std::size_t>(limit, 11));
        EXPECT_EQ(p.show(p.pixels).report["glyphs"], std::max<std::size_t>(limit, 11));
    }
}

TEST(ConvertChars, WithReduceOffNothingIsOutlined) {
    Settings s = settings_for(Format::mcchars);
    s.w = 40;  // 50 cells: more characters than the limit, fewer than a charset holds
    s.h = 40;
    s.chars.limit = 8;
    // The limit is now only reported: the picture keeps its surplus characters and the last
    // warning gives their number.
    s.chars.reduce = false;
    const Conversion c = convert(s);
    const CharsPicture& picture = chars_of(c);
    EXPECT_TRUE(picture.outlined.empty());
    const auto report = picture.show(picture.pixels).report;
    EXPECT_GT(report["glyphs"].get<std::size_t>(), 8u);
    EXPECT_EQ(report["warnings"].back(), fmt::format("{} characters, over the limit of 8.", report["glyphs"].get<std::size_t>()));
    s.chars.reduce = true;
    const Conversion fitted = convert(s);
    const CharsPicture& reduced = chars_of(fitted);
    EXPECT_FALSE(reduced.outlined.empty());
    // Exactly 8, not merely at most 8: the same photo has characters to spare, so the reduction
    // uses the whole limit.
    EXPECT_EQ(reduced.show(reduced.pixels).report["glyphs"], 8);
}

// Cells of three colours in hires are repaired, and one warning says so for all of them.
TEST(ConvertChars, TheRepairWarningComesOnce) {
    CharsPicture picture;
    picture.setup = {false, CharMode::hires, {0, 0, 0, 0}};
    picture.palette = builtin_palette("colodore");
    // Three hires cells side by side, all on background 0.
    IndexImage dithered(24, 8, 0);
    for (std::size_t y = 0; y < 8; ++y) {
        dithered.at(1, y) = 1, dithered.at(2, y) = 2;    // cell 0: three colours
        dithered.at(17, y) = 7, dithered.at(18, y) = 5;  // cell 2: three colours
        dithered.at(9, y) = 3;                           // cell 1: two
    }
    draw_chars_picture(picture, dithered, palette_to_lab(picture.palette), true);
    EXPECT_EQ(picture.warnings, std::vector<std::string>{std::string(REPAIRED)});
    const CharCells read = chars_of_picture(picture.setup, picture.palette, picture.pixels);
    // Reading the drawn pixels again finds nothing to repair, so the repair was complete.
    EXPECT_EQ(read.repaired, (std::vector<std::uint8_t>{0, 0, 0}));
    // Cell 1 already fitted with 0 and 3, and its pixel keeps its colour although both neighbours
    // were repaired.
    EXPECT_EQ(picture.pixels.at(9, 3), 3);
    // The copy starts from the repaired pixels with its warnings cleared, so a warning after the
    // second drawing could only come from that drawing.
    CharsPicture clean = picture;
    clean.warnings.clear();
    draw_chars_picture(clean, picture.pixels, palette_to_lab(picture.palette), true);
    EXPECT_TRUE(clean.warnings.empty());
}

// What every character conversion leaves: cells the mode shows as they are, a charset within the
// limit, data and a program, and with one colour a character, CharPad's colouring; the same with
// one worker as with eight.
TEST(ConvertChars, EveryFormatGivesAPictureItsModeShows) {
    for (const Format f : {Format::hireschars, Format::mcchars, Format::ecmchars})
        for (const bool per_char : {false, true}) {
            SCOPED_TRACE(::testing::Message() << Format(f).name() << " " << per_char);
            Settings s = settings_for(f);
            s.chars.per_char = per_char;
            s.chars.limit = 100;
            s.dither.method = DitherMethod::floyd;
            const Conversion c = convert(s);
            const CharsPicture& picture = chars_of(c);
            EXPECT_EQ(c.pixels, picture.pixels);
            const CharCells cells = chars_of_picture(picture.setup, picture.palette, picture.pixels);
            EXPECT_EQ(std::ranges::count(cells.repaired, 1), 0);
            // Reading the pixels into cells and rendering them must give the same picture; a cell
            // that lost a pixel or took a wrong colour would show here.
            EXPECT_EQ(render_char_cells(picture.setup, cells.cells, cells.across, cells.down,
                                        chars_fallback_color(picture.setup, cells.cells)),
                      picture.pixels);
            EXPECT_LE(chars_table(picture.setup, cells.cells).chars.size(), 100u);
            const auto data = picture.data(picture.pixels);
            ASSERT_TRUE(data) << data.error().display();
            // Eight bytes for each glyph the charset can hold, used or not, two for each cell and
            // four more. With a capacity of 64 the glyphs take 512 bytes.
            EXPECT_EQ(data->size(), picture.limits.capacity * 8 + 2 * cells.cells.size() + 4);
            const auto program = picture.program(picture.pixels, std::nullopt);
            EXPECT_TRUE(program) << program.error().display();
            if (per_char) {
                EXPECT_TRUE(chars_fit_per_char_colors(picture, picture.pixels));
            }
            // Compared with the settings the conversion returns, not with those passed in.
            EXPECT_TRUE(c.edges.has_value() == (c.settings.edges.protect > 0));

            // Declared outside the block so that the result outlives the cap, which ends with the
            // block.
            Conversion one;
            {
                const ThreadCap cap(1);
                one = convert(s);
            }
            EXPECT_EQ(one.pixels, c.pixels);
            EXPECT_EQ(chars_of(one).setup, picture.setup);
            EXPECT_EQ(chars_of(one).outlined, picture.outlined);
        }
}

// The majority filter takes each pixel's nearest colour of its cell's, and makes no edges.
TEST(ConvertChars, TheMajorityRoadGivesTheCellsNearestColours) {
    Settings s = settings_for(Format::ecmchars);
    s.frame.filter = ResampleFilter::majority;
    const Conversion c = convert(s);
    EXPECT_FALSE(c.edges);
    const CharsPicture& picture = chars_of(c);
    // Choosing among a cell's own colours can't bring in one too many, so no cell needs repair.
    EXPECT_EQ(std::ranges::count(chars_of_picture(picture.setup, picture.palette, picture.pixels).repaired, 1), 0);
}

}  // namespace
}  // namespace kelvorin::core
