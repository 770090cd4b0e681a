/*
 * Checks the two built-in pixel fonts, both as tables and as drawn by render_text_coverage. draw
 * makes a map, rows_of turns it into text rows, and trimmed_rows cuts a table pattern down to its
 * ink, because a map is cropped the same way; the two can then be compared as strings. Further
 * tests work out map sizes from scale, advance and spacing, hold the tables to their cell rules,
 * and check that oversized texts are refused with their dimensions.
 */
#include "api/text/pixel_fonts.hpp"

#include "api/text/rasterizer.hpp"
#include "core/source/source.hpp"
#include "core/text/unicode.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

namespace kelvorin::api::text {
namespace {

// A failed draw is recorded as a test failure, but the test goes on with an empty map, so callers
// need no check of their own. No outlines are asked for.
TextCoverage draw(const std::string& font, const std::string& text, std::int32_t size = 8, std::int32_t spacing = 0,
                  bool bold = false, std::array<std::uint32_t, 2> px = {1, 1}) {
    const TextRequest request{text, font, size, spacing, bold, px};
    auto drawn = render_text_coverage(request, false);
    EXPECT_TRUE(drawn.has_value()) << (drawn ? "" : drawn.error().display());
    return drawn ? std::move(*drawn) : TextCoverage{};
}

// The map as rows of "#" (255) and "." (0); any other byte shows as "?".
std::vector<std::string> rows_of(const TextCoverage& map) {
    std::vector<std::string> rows;
    for (std::uint32_t y = 0; y < map.h; ++y) {
        std::string row;
        for (std::uint32_t x = 0; x < map.w; ++x) {
            const std::uint8_t v = map.coverage[y * map.w + x];
            row += v == 255 ? '#' : v == 0 ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// Drops blank rows at the top and bottom, then cuts every row to the span between the leftmost and
// rightmost ink. Blank rows in the middle stay, as in a question mark. Input with no ink at all
// gives an empty result.
std::vector<std::string> trimmed_rows(std::span<const std::string_view> rows) {
    std::vector<std::string> out(rows.begin(), rows.end());
    const auto blank = [](const std::string& r) { return r.find('#') == std::string::npos; };
    while (!out.empty() && blank(out.back())) out.pop_back();
    while (!out.empty() && blank(out.front())) out.erase(out.begin());
    std::size_t left = std::string::npos, right = 0;
    for (const std::string& r : out) {
        // In a blank row rfind gives npos, the largest value, which would win the max and spoil
        // the right edge.
        if (blank(r)) continue;
        left = std::min(left, r.find('#'));
        right = std::max(right, r.rfind('#'));
    }
    for (std::string& r : out) r = r.substr(left, right - left + 1);
    return out;
}

// A pattern is five groups of three with a separator between them, 19 characters in all. The
// groups start at 0, 4, 8, 12 and 16; the next start, 20, is past the end and stops the loop.
std::vector<std::string> rows_3x5(std::string_view pattern) {
    std::vector<std::string_view> rows;
    for (std::size_t at = 0; at <= pattern.size(); at += 4) rows.push_back(pattern.substr(at, 3));
    return trimmed_rows(rows);
}

TEST(PixelFont3x5, TheWholeTableDrawsGlyphForGlyph) {
    EXPECT_EQ(PIXEL_FONT_3X5.size(), 76u);
    std::set<char32_t> characters;
    for (const Glyph3x5& g : PIXEL_FONT_3X5) {
        // Collected before the space is skipped, so that the count of 76 below covers it too. As
        // the table also has 76 entries, that count rules out duplicates.
        characters.insert(g.c);
        ASSERT_EQ(g.pattern.size(), 19u);
        std::string text;
        core::text::append_utf8(text, g.c);
        if (g.c == U' ') continue;  // white space alone is the blank map
        // Size 5 is scale 1, so one pattern character is one map pixel.
        EXPECT_EQ(rows_of(draw("builtin:3x5", text, 5)), rows_3x5(g.pattern)) << text;
    }
    EXPECT_EQ(characters.size(), 76u);
    // The result of find is used unchecked, so it may be called just for characters that the table
    // holds.
    const auto pattern = [](char32_t c) {
        return std::ranges::find(PIXEL_FONT_3X5, c, &Glyph3x5::c)->pattern;
    };
    EXPECT_EQ(pattern(U'A'), ".#. #.# ### #.# #.#");
    EXPECT_EQ(pattern(U'\u2665'), "#.# ### ### .#. ...");
    EXPECT_EQ(pattern(U'\u00A9'), "### #.# #.. #.# ###");
    EXPECT_EQ(pattern(U'\u2192'), pattern(U'+'));
    EXPECT_EQ(pattern(U'\u2190'), pattern(U'+'));
}

TEST(PixelFont3x5, SmallLettersAreCapitalsAndOtherCharactersTheQuestionMark) {
    EXPECT_EQ(draw("builtin:3x5", "hello, world").coverage, draw("builtin:3x5", "HELLO, WORLD").coverage);
    // Both the small and the capital accented letter end as the question mark: the table has
    // neither.
    EXPECT_EQ(draw("builtin:3x5", "\u00C9").coverage, draw("builtin:3x5", "?").coverage);
    EXPECT_EQ(draw("builtin:3x5", "\u00E9").coverage, draw("builtin:3x5", "?").coverage);
}

TEST(PixelFonts, ScaleAdvanceAndSpacing) {
    struct Case {
        const char* font;
        const char* text;
        std::int32_t size, spacing;
        std::uint32_t w, h;
    };
    // The scale is the size divided by the font's 5 or 8 rows, rounded down and at least 1: 14 / 5
    // gives 2, so "I" is 6 × 10. In the 3 × 5 font the gap is the scale plus the spacing, not
    // below 0: "II" at size 25 and spacing -4 has gap 5 - 4 = 1 and width 15 + 1 + 15 = 31. In the
    // 8 × 8 font at scale 1 the advance is 8 plus the spacing, so "AA" is 8 + 6 = 14 wide. An "A"
    // is 7 high because its eighth row is blank; "g" fills it.
    const Case cases[] = {
        {"builtin:3x5", "I", 4, 0, 3, 5},    {"builtin:3x5", "I", 9, 0, 3, 5},
        {"builtin:3x5", "I", 10, 0, 6, 10},  {"builtin:3x5", "I", 14, 0, 6, 10},
        {"builtin:3x5", "I", 200, 0, 120, 200},
        {"builtin:3x5", "II", 5, -4, 6, 5},      // gap 0: the glyphs touch
        {"builtin:3x5", "II", 25, -4, 31, 25},   // s = 5, gap 1
        {"builtin:3x5", "II", 5, 16, 23, 5},
        {"builtin:3x5", "I\nI", 5, 0, 3, 11},    // line height 6s
        {"builtin:8x8", "A", 4, 0, 6, 7},    {"builtin:8x8", "A", 8, 0, 6, 7},
        {"builtin:8x8", "A", 15, 0, 6, 7},   {"builtin:8x8", "A", 16, 0, 12, 14},
        {"builtin:8x8", "A", 23, 0, 12, 14}, {"builtin:8x8", "A", 200, 0, 150, 175},
        {"builtin:8x8", "AA", 8, 0, 14, 7},
        {"builtin:8x8", "AA", 8, -4, 10, 7},  // advance 4: the ink joins
        {"builtin:8x8", "A\nA", 8, 0, 6, 15},
        {"builtin:8x8", "gA", 8, 0, 14, 8},
        {"builtin:8x8", "MW", 8, 0, 15, 7},
    };
    for (const Case& c : cases) {
        const TextCoverage map = draw(c.font, c.text, c.size, c.spacing);
        EXPECT_EQ(map.w, c.w) << c.font << " " << c.text << " " << c.size << " " << c.spacing;
        EXPECT_EQ(map.h, c.h) << c.font << " " << c.text << " " << c.size << " " << c.spacing;
    }
}

TEST(PixelFonts, MapsHoldOnlyInkAndNoneAlsoBoldAndIgnoreThePixelShape) {
    for (const char* font : {"builtin:3x5", "builtin:8x8"}) {
        const std::string text = "Kelvorin 64!\n{x} ~ @";
        const TextCoverage plain = draw(font, text, 17, -3);
        const TextCoverage bold = draw(font, text, 17, -3, true);
        for (const TextCoverage* map : {&plain, &bold})
            EXPECT_TRUE(std::ranges::all_of(map->coverage, [](std::uint8_t v) { return v == 0 || v == 255; })) << font;
        // Bold adds one map pixel, whatever the scale: at size 17 the two fonts are drawn at
        // scales 3 and 2.
        EXPECT_EQ(bold.w, plain.w + 1) << font;
        EXPECT_EQ(bold.h, plain.h) << font;
        EXPECT_EQ(draw(font, text, 17, -3, false, {2, 1}).coverage, plain.coverage) << font;
        EXPECT_EQ(draw(font, text, 17, -3, false, {2, 1}).contours, std::nullopt) << font;
    }
}

TEST(PixelFont8x8, EveryGlyphKeepsTheCellRulesAndTheGivenFiveAreExact) {
    EXPECT_EQ(PIXEL_FONT_8X8.size(), 96u);
    // The 94 characters from 0x21 to 0x7E, the space and the heart make 96. With the table size
    // checked above, equal sets mean that none is missing or listed twice.
    std::set<char32_t> expected{U' ', U'\u2665'};
    for (char32_t c = 0x21; c <= 0x7E; ++c) expected.insert(c);
    std::set<char32_t> found;
    // The cell rules: these four letters are 7 columns wide and the others 6, and these descenders
    // are the characters with ink in the last row. A new glyph must fit both lists, since each is
    // checked in both directions.
    const std::u32string wide = U"MWmw", descenders = U"gjpqy,_|";
    for (const Glyph8x8& g : PIXEL_FONT_8X8) {
        found.insert(g.c);
        const std::size_t width = wide.find(g.c) != std::u32string::npos ? 7 : 6;
        for (const std::string_view row : g.rows) {
            EXPECT_EQ(row.size(), width) << static_cast<std::uint32_t>(g.c);
            EXPECT_EQ(row.find_first_not_of("#."), std::string_view::npos) << static_cast<std::uint32_t>(g.c);
        }
        const bool bottom = g.rows[7].find('#') != std::string_view::npos;
        EXPECT_EQ(bottom, descenders.find(g.c) != std::u32string::npos) << static_cast<std::uint32_t>(g.c);
        const bool any = std::ranges::any_of(g.rows, [](std::string_view r) { return r.find('#') != r.npos; });
        EXPECT_EQ(any, g.c != U' ') << static_cast<std::uint32_t>(g.c);
    }
    EXPECT_EQ(found, expected);

    const auto rows = [](char32_t c) {
        const auto& r = std::ranges::find(PIXEL_FONT_8X8, c, &Glyph8x8::c)->rows;
        return std::vector<std::string_view>(r.begin(), r.end());
    };
    using R = std::vector<std::string_view>;
    EXPECT_EQ(rows(U'A'), (R{"..##..", ".####.", "##..##", "##..##", "######", "##..##", "##..##", "......"}));
    EXPECT_EQ(rows(U'M'), (R{"##...##", "###.###", "#######", "##.#.##", "##...##", "##...##", "##...##", "......."}));
    EXPECT_EQ(rows(U'g'), (R{"......", "......", ".#####", "##..##", "##..##", ".#####", "....##", ".####."}));
    EXPECT_EQ(rows(U'?'), (R{".####.", "##..##", "....##", "...##.", "..##..", "......", "..##..", "......"}));
    EXPECT_EQ(rows(U'\u2665'), (R{".##.##", "######", "######", ".####.", "..##..", "......", "......", "......"}));

    // Drawn at scale 1: a 6-wide row one pixel into its cell (columns 1-6), a 7-wide one at its
    // edge (8-14); the map starts at column 1.
    EXPECT_EQ(rows_of(draw("builtin:8x8", "gM")),
              (std::vector<std::string>{".......##...##", ".......###.###", ".#####.#######", "##..##.##.#.##",
                                        "##..##.##...##", ".#####.##...##", "....##.##...##", ".####........."}));
}

// All 96 glyphs as a PNG sheet, 16 a row at scale 4, written where KELVORIN_FONT_SHEET says.
TEST(PixelFont8x8, SheetOfAllGlyphs) {
    std::string text;
    for (std::size_t i = 0; i < PIXEL_FONT_8X8.size(); ++i) {
        if (i > 0 && i % 16 == 0) text += '\n';
        // The space would leave its place in the sheet empty, so the heart is drawn there as well
        // as in its own place.
        core::text::append_utf8(text, PIXEL_FONT_8X8[i].c == U' ' ? U'\u2665' : PIXEL_FONT_8X8[i].c);
    }
    const TextCoverage sheet = draw("builtin:8x8", text, 32, 8);
    // One coverage byte becomes four picture bytes, so the buffer is four times the map. Ink
    // becomes a dark blue and the rest a light one, both opaque.
    core::SourcePicture picture{std::vector<std::uint8_t>(sheet.coverage.size() * 4), sheet.w, sheet.h, false};
    for (std::size_t i = 0; i < sheet.coverage.size(); ++i) {
        const std::uint8_t v = sheet.coverage[i] ? 0x40 : 0xA0;
        picture.rgba[i * 4] = v, picture.rgba[i * 4 + 1] = v, picture.rgba[i * 4 + 2] = sheet.coverage[i] ? 0xE0 : 0xFF;
        picture.rgba[i * 4 + 3] = 255;
    }
    // The encoding is checked on every run; a file is written just when the variable is set.
    const auto png = picture.encode_png();
    ASSERT_TRUE(png.has_value());
    if (const char* path = std::getenv("KELVORIN_FONT_SHEET"))
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

TEST(PixelFonts, TextsPastTheMapLimitAreRefusedBeforeDrawing) {
    // 199 characters, 200 line feeds and one more: 1.6 thousand million pixels of ink rectangle.
    const std::string text = std::string(199, 'A') + std::string(200, '\n') + "A";
    const auto drawn = render_text_coverage({text, "builtin:8x8", 200, 0, true, {1, 1}}, false);
    ASSERT_FALSE(drawn.has_value());
    EXPECT_EQ(drawn.error().display(),
              "That text is 39751 \u00D7 40175 pixels: too big (a smaller size or shorter text).");

    // 3 × 5 at size 200 (s = 40): "I" is 120 × 200; a line of five at gap 40 is 760 wide.
    const auto row = render_text_coverage({"IIIII\nIIIII\nIIIII\nIIIII", "builtin:3x5", 200, 0, false, {1, 1}}, false);
    ASSERT_FALSE(row.has_value());
    EXPECT_EQ(row.error().display(), "That text is 760 \u00D7 920 pixels: too big (a smaller size or shorter text).");
    EXPECT_TRUE(render_text_coverage({"IIIII\nIIIII\nIIIII", "builtin:3x5", 200, 0, false, {1, 1}}, false).has_value());
}

}  // namespace
}  // namespace kelvorin::api::text
