/*
 * Checks the picture formats from several sides: a table written out by hand against
 * describe_format, lists of names for single facts, the fitting of settings, the JSON text and the
 * place on the screen. Only the row test reads the big table; the others use short literals or a
 * second function as their yardstick, so one wrong fact can fail in more than one place. Several
 * checks walk FORMAT_MENU_ORDER and so see a format only if the menu lists it, which a test of its
 * own makes sure of.
 */
#include "core/catalogue/catalogue.hpp"

#include "core/settings/settings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using G = FormatGroup;
using S = CanvasSize::Kind;
using C = CellRule::Kind;

// One row of the table, filled by position, so the order of the fields here is the order of the
// values in each row. Neighbours of one type, such as w, h, px_w and px_h, can be swapped in a row
// without a compile error; only the comparison shows it. The string views point at literals, which
// live as long as the program.
struct ExpectedRow {
    // The index given to Format::from_index. The rows run from 0 to 28 without a gap.
    std::size_t number;
    std::string_view id;
    std::string_view name;
    FormatGroup group;
    // The size is in the picture's own pixels, and px_w and px_h give one such pixel in hires
    // pixels. Koala has 160 pixels of width 2, which is 320 across; chunky80 has 80 × 50 blocks of
    // 4 × 4, which is 320 × 200.
    std::size_t w, h, px_w, px_h;
    // Kind, largest width, largest height, width step, height step. For mixed that is free, 384,
    // 200, 64, 1. Fixed formats have zeros there, so the steps must not be divided by unless the
    // kind is free.
    CanvasSize size;
    // Kind, cell width, cell height, colors. The width counts the format's own pixels: Koala's 4 ×
    // 8 cell covers 8 × 8 hires pixels. Rows of kind special or none carry zeros.
    CellRule cells;
    bool raced;
    // In MHz, and the order counts when the vectors are compared: {64, 48} is not {48, 64}. The
    // list is filled in just the rows where raced is true.
    std::vector<std::uint32_t> clocks;
    // Columns at the left of the screen that are left out of the picture, in the format's own
    // pixels. AFLI has 24 and FLI 12 wide ones, so both lose 24 hires pixels: 296 + 24 = 320 and
    // 148 + 12 = 160.
    std::size_t band;
    // Set for the formats tied to one video standard. It does not imply a twin: hires16pal has
    // "pal" here and no twin.
    std::optional<std::string_view> video;
    // The same kind of picture for the other video standard, given by the eight rows of the
    // borders group.
    std::optional<Format> twin;
    // Three bools side by side, easy to mix up in a row. In this table line_border is true only in
    // the standard group, and a row with line_bg or line_border true has border true as well.
    bool line_bg, line_border, border;
    // Compared as bytes, so the × signs, the spaces and the punctuation count too.
    std::string_view summary;
};

// clang-format off
const std::vector<ExpectedRow> catalogue{
    {0, "hires", "Hires bitmap", G::standard, 320, 200, 1, 1, {S::fixed, 0, 0, 0, 0}, {C::free, 8, 8, 2}, false, {}, 0, std::nullopt, std::nullopt, false, true, true,
     "320 × 200, two colors in each 8 × 8 cell. Any C64."},
    {1, "koala", "Multicolor bitmap (Koala)", G::standard, 160, 200, 2, 1, {S::fixed, 0, 0, 0, 0}, {C::background, 4, 8, 3}, false, {}, 0, std::nullopt, std::nullopt, true, true, true,
     "160 × 200 wide pixels: one background color for the whole picture and three more in each 4 × 8 cell. Any C64."},
    {2, "hiresspr", "Hires + sprites", G::enhanced, 320, 200, 1, 1, {S::fixed, 0, 0, 0, 0}, {C::special, 0, 0, 0}, false, {}, 0, std::nullopt, std::nullopt, false, false, true,
     "A hires bitmap with up to 64 multiplexed sprites behind it for more color. Any C64, PAL or NTSC."},
    {3, "koalaspr", "Multicolor + sprites", G::enhanced, 320, 200, 1, 1, {S::fixed, 0, 0, 0, 0}, {C::special, 0, 0, 0}, false, {}, 0, std::nullopt, std::nullopt, false, false, true,
     "A Koala picture with up to 64 multiplexed sprites over it for more color and detail. Any C64, PAL or NTSC."},
    {4, "hiresbdr", "Hires + sprites, open borders", G::borders, 320, 264, 1, 1, {S::fixed, 0, 0, 0, 0}, {C::special, 0, 0, 0}, false, {}, 0, "pal", Format::hiresbdr_ntsc, false, false, true,
     "Hires + sprites with the top and bottom borders opened: 320 × 264, the bitmap's 200 lines with 32 lines of border above and below, where only sprites show, over black. For a PAL C64 (its NTSC version: Video)."},
    {5, "koalabdr", "Multicolor + sprites, open borders", G::borders, 320, 264, 1, 1, {S::fixed, 0, 0, 0, 0}, {C::special, 0, 0, 0}, false, {}, 0, "pal", Format::koalabdr_ntsc, false, false, true,
     "Multicolor + sprites with the top and bottom borders opened: 320 × 264, the Koala's 200 lines with 32 lines of border above and below, where only sprites show, over the Koala's background. For a PAL C64 (its NTSC version: Video)."},
    {6, "hiresfull", "Hires + sprites, full screen", G::borders, 384, 264, 1, 1, {S::fixed, 0, 0, 0, 0}, {C::special, 0, 0, 0}, false, {}, 0, "pal", Format::hiresfull_ntsc, false, false, true,
     "Hires + sprites with all four borders opened: 384 × 264, the bitmap's 320 × 200 in the middle, 32 pixels of border around it where only sprites show, over black above and below and column 39's background beside it. For a PAL C64 (its NTSC version: Video)."},
    {7, "koalafull", "Multicolor + sprites, full screen", G::borders, 384, 264, 1, 1, {S::fixed, 0, 0, 0, 0}, {C::special, 0, 0, 0}, false, {}, 0, "pal", Format::koalafull_ntsc, false, false, true,
     "Multicolor + sprites with all four borders opened: 384 × 264, the Koala's 320 × 200 in the middle, 32 pixels of border around it where only sprites show, over the Koala's background. For a PAL C64 (its NTSC version: Video)."},
    {8, "hiresbdr-ntsc", "Hires + sprites, open borders (NTSC)", G::borders, 320, 232, 1, 1, {S::fixed, 0, 0, 0, 0}, {C::special, 0, 0, 0}, false, {}, 0, "ntsc", Format::hiresbdr, false, false, true,
     "Hires + sprites with the top and bottom borders opened on NTSC: 320 × 232, the bitmap's 200 lines with 16 lines of border above and below, where only sprites show, over black. NTSC only (the 6567R8)."},
    {9, "koalabdr-ntsc", "Multicolor + sprites, open borders (NTSC)", G::borders, 320, 232, 1, 1, {S::fixed, 0, 0, 0, 0}, {C::special, 0, 0, 0}, false, {}, 0, "ntsc", Format::koalabdr, false, false, true,
     "Multicolor + sprites with the top and bottom borders opened on NTSC: 320 × 232, the Koala's 200 lines with 16 lines of border above and below, where only sprites show, over the Koala's background. NTSC only (the 6567R8)."},
    {10, "hiresfull-ntsc", "Hires + sprites, full screen (NTSC)", G::borders, 384, 232, 1, 1, {S::fixed, 0, 0, 0, 0}, {C::special, 0, 0, 0}, false, {}, 0, "ntsc", Format::hiresfull, false, false, true,
     "Hires + sprites with all four borders opened on NTSC: 384 × 232, the bitmap's 320 × 200 in the middle, 32 pixels of border beside it and 16 lines above and below where only sprites show, over black above and below and column 39's background beside it. NTSC only (the 6567R8)."},
    {11, "koalafull-ntsc", "Multicolor + sprites, full screen (NTSC)", G::borders, 384, 232, 1, 1, {S::fixed, 0, 0, 0, 0}, {C::special, 0, 0, 0}, false, {}, 0, "ntsc", Format::koalafull, false, false, true,
     "Multicolor + sprites with all four borders opened on NTSC: 384 × 232, the Koala's 320 × 200 in the middle, 32 pixels of border beside it and 16 lines above and below where only sprites show, over the Koala's background. NTSC only (the 6567R8)."},
    {12, "hiresfli", "Hires FLI + sprites", G::enhanced, 320, 200, 1, 1, {S::fixed, 0, 0, 0, 0}, {C::free, 8, 2, 2}, false, {}, 0, std::nullopt, std::nullopt, false, false, true,
     "Hires FLI (two colors in each 8 × 2 cell) with a grid of sprites behind it. Any PAL or NTSC C64 but the oldest NTSC ones (6567R56A)."},
    {13, "koalafli", "Multicolor FLI + sprites", G::enhanced, 160, 200, 2, 1, {S::fixed, 0, 0, 0, 0}, {C::special, 0, 0, 0}, false, {}, 0, std::nullopt, std::nullopt, true, false, true,
     "Multicolor FLI (the background and three colors in each 4 × 2 cell) with a grid of sprites in front of it. Any PAL or NTSC C64 but the oldest NTSC ones (6567R56A)."},
    {14, "afli", "Hires FLI (AFLI)", G::standard, 296, 200, 1, 1, {S::fixed, 0, 0, 0, 0}, {C::free, 8, 1, 2}, false, {}, 24, std::nullopt, std::nullopt, false, true, true,
     "296 × 200, two colors in each 8 × 1 cell: new colors every line. The screen's left 24 pixels are the FLI bug, left out of the picture: a C64 shows light gray there, other viewers garbage or nothing. Lines 197-199 keep line 196's colors. Saved as AFLI (.afl). Any PAL or NTSC C64 but the oldest NTSC ones (6567R56A)."},
    {15, "fli", "Multicolor FLI", G::standard, 148, 200, 2, 1, {S::fixed, 0, 0, 0, 0}, {C::special, 0, 0, 0}, false, {}, 12, std::nullopt, std::nullopt, true, true, true,
     "148 × 200 wide pixels: one background, two colors of each 4 × 1 cell's own (new every line) and one more per 4 × 8. The screen's left 12 wide pixels are the FLI bug, left out of the picture: they show the background on a C64, garbage or nothing in other viewers. Lines 197-199 keep line 196's colors. Saved as Blackmail FLI (.bml), or FLI Designer (.fli) when the background is black. Any PAL or NTSC C64 but the oldest NTSC ones (6567R56A)."},
    {16, "ecm", "Charset logo (ECM)", G::elements, 320, 64, 1, 1, {S::free, 320, 200, 8, 8}, {C::special, 0, 0, 0}, false, {}, 0, std::nullopt, std::nullopt, false, false, false,
     "A two-color logo in 8 × 8 characters, fitted into a charset: 64 glyphs in extended color mode, or 256 in plain character mode."},
    {17, "hireschars", "Hires characters", G::elements, 320, 200, 1, 1, {S::free, 320, 200, 8, 8}, {C::special, 0, 0, 0}, false, {}, 0, std::nullopt, std::nullopt, false, false, false,
     "A picture in 8 × 8 characters of a charset (up to 256): one background ($D021) for the whole picture, one color of each cell's own. Any C64."},
    {18, "mcchars", "Multicolor characters", G::elements, 160, 200, 2, 1, {S::free, 160, 200, 4, 8}, {C::special, 0, 0, 0}, false, {}, 0, std::nullopt, std::nullopt, false, false, false,
     "A picture in 4 × 8 multicolor characters of a charset (up to 256), wide pixels: three colors for the whole picture ($D021-$D023), one of each cell's own (colors 0-7). Any C64."},
    {19, "ecmchars", "ECM characters", G::elements, 320, 200, 1, 1, {S::free, 320, 200, 8, 8}, {C::special, 0, 0, 0}, false, {}, 0, std::nullopt, std::nullopt, false, false, false,
     "A picture in 8 × 8 characters in extended color mode (a charset of 64): each cell one of four backgrounds ($D021-$D024) and a color of its own. Any C64."},
    {20, "sprites", "Sprite sheet (multicolor)", G::elements, 96, 42, 2, 1, {S::free, 96, 189, 12, 21}, {C::special, 0, 0, 0}, false, {}, 0, std::nullopt, std::nullopt, false, false, false,
     "Multicolor sprites, 12 × 21 wide pixels each, up to 8 across: transparent, two shared colors and one of each column's own."},
    {21, "hires16", "Hires, 16 colors per pixel", G::ultimate, 320, 200, 1, 1, {S::free, 384, 200, 1, 1}, {C::none, 0, 0, 0}, true, {64}, 0, std::nullopt, std::nullopt, false, false, false,
     "Every hires pixel any of the 16 colors, up to 384 × 200 (border to border). Needs 64 MHz: a C64 Ultimate or Ultimate 64 Elite-II."},
    {22, "hires16full", "Full screen, 16 colors per pixel", G::ultimate, 384, 240, 1, 1, {S::fixed, 0, 0, 0, 0}, {C::none, 0, 0, 0}, true, {64}, 0, std::nullopt, std::nullopt, false, false, false,
     "The Ultimate's whole NTSC picture, 384 × 240, border to border and top to bottom, every pixel any of the 16 colors; on PAL the same picture with 16 lines of border above and below. Needs 64 MHz: a C64 Ultimate or Ultimate 64 Elite-II, NTSC or PAL."},
    {23, "hires16pal", "Full screen PAL, 16 colors per pixel", G::ultimate, 384, 272, 1, 1, {S::fixed, 0, 0, 0, 0}, {C::none, 0, 0, 0}, true, {64}, 0, "pal", std::nullopt, false, false, false,
     "The Ultimate's whole PAL picture, 384 × 272, border to border and top to bottom, every pixel any of the 16 colors. Needs 64 MHz and PAL: a C64 Ultimate or Ultimate 64 Elite-II with System Mode PAL."},
    {24, "mixed", "Hires band + chunky", G::ultimate, 320, 200, 1, 1, {S::free, 384, 200, 64, 1}, {C::none, 0, 0, 0}, true, {64, 48}, 0, std::nullopt, std::nullopt, false, false, false,
     "16-color hires lines in a band, 16-color chunky blocks above and below. At 64 MHz (C64 Ultimate, Ultimate 64 Elite-II) the band has every hires pixel; at 48 MHz Hires 240's pixels, 1, 1 and 2 hires pixels wide."},
    {25, "chunky160", "Chunky 160 × 200", G::ultimate, 160, 200, 2, 1, {S::fixed, 0, 0, 0, 0}, {C::none, 0, 0, 0}, true, {64, 48}, 0, std::nullopt, std::nullopt, false, false, false,
     "Any of the 16 colors on every wide pixel. C64 Ultimate or Ultimate 64 Elite-II at 64 or 48 MHz."},
    {26, "chunky80", "Chunky 80 × 50", G::ultimate, 80, 50, 4, 4, {S::fixed, 0, 0, 0, 0}, {C::none, 0, 0, 0}, true, {64, 48}, 0, std::nullopt, std::nullopt, false, false, false,
     "Any of the 16 colors on every 4 × 4 block. C64 Ultimate or Ultimate 64 Elite-II at 64 or 48 MHz."},
    {27, "hires240", "Hires 240, 16 colors per pixel", G::ultimate, 320, 200, 1, 1, {S::free, 384, 200, 8, 1}, {C::none, 0, 0, 0}, true, {48}, 0, std::nullopt, std::nullopt, false, false, false,
     "240 pixels across the 320, 1, 1 and 2 hires pixels wide in turn (of every 4 hires columns the last two are one pixel), each any of the 16 colors; up to 384 × 200 (288 pixels, border to border). Raced at 48 MHz: made for the C64 Ultimate (tested) and Ultimate 64 Elite-II (untested, as is any other machine); the viewer says so on the screen when it can't run."},
    {28, "koalascpu", "Multicolor, background per 4 × 1", G::supercpu, 160, 200, 2, 1, {S::fixed, 0, 0, 0, 0}, {C::special, 0, 0, 0}, false, {}, 0, std::nullopt, std::nullopt, false, false, true,
     "160 × 200 wide pixels: three colors in each 4 × 8 cell, and a background of each 4 × 1 cell's own (on a character row's first line, its badline, one background for the whole line). The picture sits one hires pixel right of a Koala's: the screen's first hires column shows each line's first background, the last wide pixel's right half is under the border. Needs a SuperCPU (20 MHz), PAL or NTSC. A C64C's VIC-II (8565 / 8562) shows a light gray dot at each background write: with the VIC-II option on C64C the converter keeps the background off the pixels the dots fall on (each 4 × 1 cell's last pixel). Timed in VICE: on a real SuperCPU the viewer's + and - keys move the backgrounds a step if they look 8 pixels off, T shows a test pattern."},
};
// clang-format on

TEST(DescribeFormat, EveryRowAsPublished) {
    // A format added without a row, or a row without a format, stops the test here, before
    // from_index is asked for a number that may not exist.
    ASSERT_EQ(catalogue.size(), Format::count());
    for (const ExpectedRow& want : catalogue) {
        // The result is dereferenced unchecked, which holds only while each number is below
        // Format::count().
        const Format format = *Format::from_index(want.number);
        SCOPED_TRACE(std::string(want.id));
        // A reference to the catalogue's own entry, not a copy.
        const FormatInfo& got = describe_format(format);
        // The entry must name the format it was fetched by. This is what notices entries stored in
        // another order than the indices, even where two neighbours share most of their facts.
        EXPECT_EQ(got.id, format);
        EXPECT_EQ(format.name(), want.id);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.group, want.group);
        EXPECT_EQ(got.w, want.w);
        EXPECT_EQ(got.h, want.h);
        EXPECT_EQ(got.px.w, want.px_w);
        EXPECT_EQ(got.px.h, want.px_h);
        EXPECT_EQ(got.size, want.size);
        EXPECT_EQ(got.cells, want.cells);
        EXPECT_EQ(got.raced, want.raced);
        EXPECT_EQ(got.clocks, want.clocks);
        EXPECT_EQ(got.band, want.band);
        EXPECT_EQ(got.video, want.video);
        EXPECT_EQ(got.twin, want.twin);
        EXPECT_EQ(got.line_bg, want.line_bg);
        EXPECT_EQ(got.line_border, want.line_border);
        EXPECT_EQ(got.border, want.border);
        EXPECT_EQ(got.summary, want.summary);
    }
}

// The formats that hold each fact the export, the document and the new-picture framing ask by name.
TEST(DescribeFormat, RowFactsByTheFormatsThatHoldThem) {
    using Ids = std::vector<std::string_view>;
    // Gives the names of the formats whose description satisfies a predicate, sorted by name, so
    // that moving an entry in the menu doesn't upset the expectations. A comparison with its
    // result works both ways: a format that lacks the fact and one that has it unexpectedly both
    // fail.
    const auto holding = [](auto fact) {
        Ids out;
        for (const Format f : FORMAT_MENU_ORDER)
            if (fact(describe_format(f))) out.push_back(f.name());
        std::ranges::sort(out);
        return out;
    };
    // Puts an expected list in the same order as the result of holding, so the lists below can be
    // written in a readable order. Lists of one name or none need no sorting.
    const auto sorted = [](Ids ids) {
        std::ranges::sort(ids);
        return ids;
    };
    EXPECT_EQ(holding([](const FormatInfo& i) { return i.bitmap == BitmapMode::hires; }),
              sorted({"hires", "hiresspr", "hiresbdr", "hiresfull", "hiresbdr-ntsc", "hiresfull-ntsc"}));
    EXPECT_EQ(holding([](const FormatInfo& i) { return i.bitmap == BitmapMode::multicolor; }),
              sorted({"koala", "koalaspr", "koalabdr", "koalafull", "koalabdr-ntsc", "koalafull-ntsc"}));
    EXPECT_EQ(holding([](const FormatInfo& i) { return i.text_mode == TextMode::hires; }), Ids{"hireschars"});
    EXPECT_EQ(holding([](const FormatInfo& i) { return i.text_mode == TextMode::multicolor; }), Ids{"mcchars"});
    EXPECT_EQ(holding([](const FormatInfo& i) { return i.text_mode == TextMode::ecm; }), Ids{"ecmchars"});
    // No names are listed here, as both sides come from the catalogue and are sorted alike. Having
    // a text mode and belonging to the chars family must pick the same formats, so a new character
    // format needs both.
    EXPECT_EQ(holding([](const FormatInfo& i) { return i.text_mode != TextMode::none; }),
              holding([](const FormatInfo& i) { return i.family == FormatFamily::chars; }));
    // Fli belongs here beside the Koala kinds although it has no bitmap mode in the two lists
    // above; koalafli has a setting of its own.
    EXPECT_EQ(holding([](const FormatInfo& i) { return i.background == BackgroundSetting::cells; }),
              sorted({"koala", "koalaspr", "koalabdr", "koalafull", "koalabdr-ntsc", "koalafull-ntsc", "fli"}));
    EXPECT_EQ(holding([](const FormatInfo& i) { return i.background == BackgroundSetting::fli; }), Ids{"koalafli"});
    EXPECT_EQ(holding([](const FormatInfo& i) { return i.background == BackgroundSetting::chars; }),
              sorted({"hireschars", "mcchars", "ecmchars"}));
    // Being free in size is not enough to be listed: the raced formats hires16, mixed and hires240
    // have a free size too, and are absent.
    EXPECT_EQ(holding([](const FormatInfo& i) { return i.sized_from_picture; }),
              sorted({"ecm", "hireschars", "mcchars", "ecmchars", "sprites"}));
    EXPECT_EQ(holding([](const FormatInfo& i) { return !i.preshrinks; }), sorted({"ecm", "sprites"}));
    EXPECT_EQ(holding([](const FormatInfo& i) { return i.packed; }), sorted({"hires16full", "hires16pal"}));
    EXPECT_EQ(holding([](const FormatInfo& i) { return i.band_shows == BandShows::light_grey; }), Ids{"afli"});
    EXPECT_EQ(holding([](const FormatInfo& i) { return i.band_shows == BandShows::background; }), Ids{"fli"});
    // The inequality of two bools is true when exactly one of them holds, so this collects the
    // formats whose two facts disagree. AFLI has band 24 and shows light grey, which gives false
    // != false, and is not collected; a band of 0 that shows a background would be. The expected
    // list is empty.
    EXPECT_EQ(holding([](const FormatInfo& i) { return (i.band == 0) != (i.band_shows == BandShows::none); }), Ids{});
    // The opener tells raw data apart by its tag: each format's is its own; the bitmaps' (and their
    // sprites') tags are made of their bitmap and borders.
    EXPECT_EQ(holding([](const FormatInfo& i) { return i.data_tag.empty(); }),
              sorted({"hires", "koala", "hiresspr", "koalaspr", "hiresbdr", "koalabdr", "hiresfull", "koalafull",
                      "hiresbdr-ntsc", "koalabdr-ntsc", "hiresfull-ntsc", "koalafull-ntsc"}));
    // The twelve formats with an empty tag are passed over, since they share it. For each of the
    // others the search for its tag must find that format alone; if two had the same tag, holding
    // would return two names and both rounds would fail.
    for (const Format f : FORMAT_MENU_ORDER) {
        const std::string_view tag = describe_format(f).data_tag;
        if (!tag.empty()) {
            EXPECT_EQ(holding([&](const FormatInfo& i) { return i.data_tag == tag; }), Ids{f.name()});
        }
    }
    // The kind is worked out from the screen descriptor, not from the group, so a wrong offset or
    // size in the descriptor shows up here.
    EXPECT_EQ(holding([](const FormatInfo& i) { return border_kind(i.screen) == BorderKind::top_bottom; }),
              sorted({"hiresbdr", "koalabdr", "hiresbdr-ntsc", "koalabdr-ntsc"}));
    EXPECT_EQ(holding([](const FormatInfo& i) { return border_kind(i.screen) == BorderKind::all_four; }),
              sorted({"hiresfull", "koalafull", "hiresfull-ntsc", "koalafull-ntsc"}));
    // hires16pal is made for PAL but shows within the standard borders' frame of the catalogue.
    EXPECT_EQ(holding([](const FormatInfo& i) { return opens_borders_for_one_standard(i.id); }),
              sorted({"hiresbdr", "koalabdr", "hiresfull", "koalafull", "hiresbdr-ntsc", "koalabdr-ntsc",
                      "hiresfull-ntsc", "koalafull-ntsc"}));

    // Cell sizes count the format's own pixels, hence 4 across for the two multicolor formats and
    // 8 for the hires ones.
    const std::vector<std::pair<std::string_view, CellSize>> clash_cells{
        {"hires", {8, 8}}, {"koala", {4, 8}}, {"hiresfli", {8, 2}}, {"koalafli", {4, 2}}, {"afli", {8, 1}}};
    for (const Format f : FORMAT_MENU_ORDER) {
        // The projection compares only the first member of each pair with the name. A format
        // without a pair must have the default CellSize{}: fli, for example, is not in the list
        // although its summary speaks of cells, so giving it a clash cell means adding it above.
        const auto row = std::ranges::find(clash_cells, f.name(), &std::pair<std::string_view, CellSize>::first);
        EXPECT_EQ(describe_format(f).clash_cell, row == clash_cells.end() ? CellSize{} : row->second) << f.name();
    }

    // Eleven names that share out all 29 formats: 1 + 1 + 10 + 2 + 1 + 1 + 1 + 3 + 1 + 7 + 1.
    // Since a format has one data_name and each list must match exactly, a name spelled
    // differently for one format fails on the list it was expected in.
    const std::vector<std::pair<std::string_view, Ids>> data_names{
        {"Hires data", {"hires"}},
        {"Koala data", {"koala"}},
        {"Bitmap and sprites", {"hiresspr", "koalaspr", "hiresbdr", "koalabdr", "hiresfull", "koalafull",
                                "hiresbdr-ntsc", "koalabdr-ntsc", "hiresfull-ntsc", "koalafull-ntsc"}},
        {"FLI and sprites", {"hiresfli", "koalafli"}},
        {"AFLI data", {"afli"}},
        {"FLI data", {"fli"}},
        {"Charset and screen map", {"ecm"}},
        {"Charset, screen and colors", {"hireschars", "mcchars", "ecmchars"}},
        {"Sprites and colors", {"sprites"}},
        {"Raced data", {"hires16", "hires16full", "hires16pal", "mixed", "chunky160", "chunky80", "hires240"}},
        {"SuperCPU multicolor data", {"koalascpu"}},
    };
    for (const auto& [name, ids] : data_names)
        EXPECT_EQ(holding([&](const FormatInfo& i) { return i.data_name == name; }), sorted(ids)) << name;
}

// The families, the refinable formats and the screens, as the interface and the engine read them.
TEST(DescribeFormat, FamiliesRefinementAndScreens) {
    // The keys are the names that the interface reads, while the catalogue stores an enum value.
    // The raced formats are spread over three families: color16 holds five of them, mixed and
    // hires240 stand alone.
    const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> families{
        {"bitmap", {"hires", "koala"}},
        {"bitmap_sprites", {"hiresspr", "koalaspr", "hiresbdr", "koalabdr", "hiresfull", "koalafull", "hiresbdr-ntsc",
                            "koalabdr-ntsc", "hiresfull-ntsc", "koalafull-ntsc"}},
        {"fli_sprites", {"hiresfli", "koalafli"}},
        {"fli", {"afli", "fli"}},
        {"chars", {"hireschars", "mcchars", "ecmchars"}},
        {"charset_logo", {"ecm"}},
        {"sprite_sheet", {"sprites"}},
        {"color16", {"hires16", "hires16full", "hires16pal", "chunky160", "chunky80"}},
        {"mixed", {"mixed"}},
        {"hires240", {"hires240"}},
        {"scpu", {"koalascpu"}},
    };
    // Counts the names in the table above. Each one is checked against its family, but a format
    // left out of the table would not be looked at; the total then falls short of Format::count()
    // and tells of it.
    std::size_t listed = 0;
    for (const auto& [family, ids] : families)
        for (const std::string_view id : ids) {
            ++listed;
            // An unknown name would leave nothing to dereference, so the names in the table must
            // be spelled as Format knows them.
            const FormatInfo& info = describe_format(*Format::from_name(id));
            // The enum value is the index into the names, so both must be kept in the same order.
            // With at(), a family that has no name throws and fails the test instead of reading
            // past the end.
            EXPECT_EQ(FORMAT_FAMILY_NAMES.at(static_cast<std::size_t>(info.family)), family) << id;
            // The JSON is compared with the same literal, not with the enum, so a slip in the
            // conversion shows even when the catalogue is right.
            EXPECT_EQ(format_info_json(info)["family"], family) << id;
        }
    EXPECT_EQ(listed, Format::count());

    const std::vector<std::string_view> refinable{"hires", "koala", "hiresfli", "koalafli", "afli", "fli", "koalascpu"};
    for (std::size_t i = 0; i < Format::count(); ++i) {
        const FormatInfo& info = describe_format(*Format::from_index(i));
        // Decided for every index, so the formats missing from the list are checked to be false,
        // not merely skipped.
        const bool want = std::ranges::find(refinable, info.id.name()) != refinable.end();
        EXPECT_EQ(info.refinable, want) << info.id.name();
        EXPECT_EQ(format_info_json(info)["refinable"], want) << info.id.name();
        // Only the open-border formats show more than the standard window.
        EXPECT_EQ(opens_borders(info.screen), info.group == FormatGroup::borders) << info.id.name();
    }
    EXPECT_EQ(describe_format(Format::koalabdr).screen, (ScreenDescriptor{320, 264, 0, 32, 19}));
    // Opened side borders add 32 pixels on each side, 320 + 64 = 384, and move the window to x 32.
    EXPECT_EQ(describe_format(Format::hiresfull).screen, (ScreenDescriptor{384, 264, 32, 32, 19}));
    // NTSC has 16 more lines above and below: 51 - 16 = 35 and 200 + 32 = 232.
    EXPECT_EQ(describe_format(Format::hiresbdr_ntsc).screen, (ScreenDescriptor{320, 232, 0, 16, 35}));
    EXPECT_EQ(describe_format(Format::koalafull_ntsc).screen, (ScreenDescriptor{384, 232, 32, 16, 35}));
    // The picture is 384 × 272, larger than the standard window, yet its descriptor is the
    // standard one. That keeps it out of the border checks that read the screen; its real position
    // is given by place_on_screen.
    EXPECT_EQ(describe_format(Format::hires16pal).screen, STANDARD_SCREEN);
    EXPECT_TRUE(opens_side_borders(describe_format(Format::koalafull).screen));
    EXPECT_FALSE(opens_side_borders(describe_format(Format::koalabdr).screen));
}

TEST(DescribeFormat, TheMenuOffersEveryFormatOnce) {
    // One counter for each format, raised for each menu entry. Comparing with all ones finds both
    // a format that is missing (0) and one that is listed twice (2).
    std::vector<std::size_t> seen(Format::count(), 0);
    for (const Format f : FORMAT_MENU_ORDER) ++seen.at(f.index());
    EXPECT_EQ(seen, std::vector<std::size_t>(Format::count(), 1));
}

// Pins the first and the last number, and one name between them. FORMAT_GROUP_NAMES is indexed by
// the enum value, so a group inserted in the middle shifts the last number and has to be put into
// the names at the same place.
TEST(DescribeFormat, GroupsAreNumberedInMenuOrder) {
    EXPECT_EQ(static_cast<int>(FormatGroup::standard), 0);
    EXPECT_EQ(static_cast<int>(FormatGroup::supercpu), 5);
    EXPECT_EQ(FORMAT_GROUP_NAMES[static_cast<std::size_t>(FormatGroup::borders)], "borders");
}

TEST(DescribeFormat, TwinsComeInPairsOfTheOpenBorderFormats) {
    std::size_t with_twin = 0;
    for (std::size_t i = 0; i < Format::count(); ++i) {
        const FormatInfo& info = describe_format(*Format::from_index(i));
        // Formats without a twin say nothing about pairs; the count after the loop makes sure that
        // not all of them end up here.
        if (!info.twin) continue;
        ++with_twin;
        EXPECT_EQ(info.group, FormatGroup::borders) << info.id.name();
        // Following the link twice must lead back: hiresbdr names hiresbdr-ntsc, which names
        // hiresbdr. A one-sided link, or three formats in a ring, fails.
        EXPECT_EQ(describe_format(*info.twin).twin, info.id) << info.id.name();
        // Rules out a format that is its own twin, which the line above would accept, and two
        // twins for the same standard.
        EXPECT_NE(describe_format(*info.twin).video, info.video);
    }
    // Four pairs. Without this line the loop would pass with no twins at all.
    EXPECT_EQ(with_twin, 8u);
}

// The catalogue and the fitting of settings must agree on every canvas.
TEST(DescribeFormat, CanvasAgreesWithFittedSettings) {
    for (std::size_t i = 0; i < Format::count(); ++i) {
        const FormatInfo& info = describe_format(*Format::from_index(i));
        SCOPED_TRACE(std::string(info.id.name()));
        Settings s;
        s.format = info.id;
        // Zero stands for no size chosen, and the fitting must then fall back to the catalogue's w
        // and h. For sprites that is 96 × 42, well below the largest size of 96 × 189.
        s.w = 0;
        s.h = 0;
        const Settings fitted = s.effective();
        EXPECT_EQ(fitted.w, info.w);
        EXPECT_EQ(fitted.h, info.h);
        // Far above any canvas, so the fitting has to cut it down: to the largest size of a free
        // format, or to the one size of a fixed format.
        s.w = 100000;
        s.h = 100000;
        const Settings largest = s.effective();
        // The branch is also needed for the remainders below, because a fixed format's steps are
        // zero and % by zero is undefined.
        if (info.size.kind == CanvasSize::Kind::fixed) {
            EXPECT_EQ(largest.w, info.w);
            EXPECT_EQ(largest.h, info.h);
        } else {
            EXPECT_EQ(largest.w, info.size.max_w);
            EXPECT_EQ(largest.h, info.size.max_h);
            // One less than the largest size misses the grid wherever the step is above 1. For
            // sprites 95 × 188 must come back as multiples of 12 and 21, for mixed 383 as a
            // multiple of 64. Which way it rounds is left open; with a step of 1 the check holds
            // for any value.
            s.w = info.size.max_w - 1;
            s.h = info.size.max_h - 1;
            const Settings stepped = s.effective();
            EXPECT_EQ(stepped.w % info.size.step_w, 0u);
            EXPECT_EQ(stepped.h % info.size.step_h, 0u);
        }
    }
}

// The whole text is compared, so a field that is added, renamed or dropped fails here. The JSON
// library keeps object keys in alphabetical order, so a new field belongs at its sorted place in
// the literal, not at the end. The raw strings need the delimiter j because the name ends in a
// parenthesis followed by a quote, which would close a plain raw string early.
TEST(FormatInfoJson, EveryFieldByName) {
    EXPECT_EQ(format_info_json(describe_format(Format::koala)).dump(),
              R"j({"background":"cells","band":0,"band_shows":"none","bitmap":"multicolor","border":true,)j"
              R"j("cells":{"ch":8,"colors":3,"cw":4,"kind":"background"},"clash_cell":[4,8],"clocks":[],)j"
              R"j("data_name":"Koala data","data_tag":"","family":"bitmap","group":"standard","h":200,"id":"koala","line_bg":true,)j"
              R"j("line_border":true,"name":"Multicolor bitmap (Koala)","packed":false,"preshrinks":true,"px":[2,1],)j"
              R"j("raced":false,"refinable":true,"screen":{"first_line":51,"h":200,"w":320,"x":0,"y":0},)j"
              R"j("size":{"kind":"fixed"},"sized_from_picture":false,"summary":"160 × 200 wide pixels: one )j"
              R"j(background color for the whole picture and three more in each 4 × 8 cell. Any C64.","text_mode":"none",)j"
              R"j("twin":null,)j"
              R"j("video":null,"w":160})j");
    // A free size brings its limits and steps along, where Koala's fixed one above has only its
    // kind. In the same way cells of kind none leave out the width, height and colors.
    const nlohmann::json mixed = format_info_json(describe_format(Format::mixed));
    EXPECT_EQ(mixed["size"].dump(), R"({"kind":"free","max_h":200,"max_w":384,"step_h":1,"step_w":64})");
    EXPECT_EQ(mixed["cells"].dump(), R"({"kind":"none"})");
    EXPECT_EQ(mixed["clocks"].dump(), "[64,48]");
    // Takes the other side of the fields that are null for Koala: the twin is written as the
    // format's name, not as a number.
    const nlohmann::json ntsc = format_info_json(describe_format(Format::hiresfull_ntsc));
    EXPECT_EQ(ntsc["twin"], "hiresfull");
    EXPECT_EQ(ntsc["video"], "ntsc");
    EXPECT_EQ(ntsc["cells"].dump(), R"({"kind":"special"})");
}

// A picture size and the place it should get. The size counts the format's own pixels and is
// passed on as it stands, so it may differ from the catalogue's.
struct PlacementCase {
    Format format;
    std::size_t w, h;
    ScreenPlacement want;
};

ScreenPlacement placed(std::uint32_t top, std::int32_t left, std::optional<std::uint32_t> frame_lines = std::nullopt,
                       std::optional<std::uint32_t> top_pal = std::nullopt,
                       std::optional<std::string_view> video = std::nullopt) {
    return {top, left, frame_lines, top_pal, video};
}

TEST(PlaceOnScreen, FixedPlacementsAndCentringExamples) {
    // Some formats land on a grid. Characters keep to whole rows of 8 lines: ecm at 64 lines would
    // start 68 down, which becomes 64, so 51 + 64 = 115. Hires240 keeps to multiples of 4 columns,
    // rounded towards the left: 300 wide gives 10 and then 8, 330 wide gives -5 and then -8, while
    // 8 wide gives 156, which fits already. Afli and fli start at 24, right of their left-out
    // band: 24 pixels, or 12 wide ones. Koalascpu sits at 1, one hires pixel to the right.
    const std::vector<PlacementCase> cases{
        {Format::hires, 320, 200, placed(51, 0)},
        {Format::koala, 160, 200, placed(51, 0)},
        {Format::hiresspr, 320, 200, placed(51, 0)},
        {Format::koalaspr, 320, 200, placed(51, 0)},
        {Format::hiresfli, 320, 200, placed(51, 0)},
        {Format::koalafli, 160, 200, placed(51, 0)},
        {Format::chunky160, 160, 200, placed(51, 0)},
        {Format::chunky80, 80, 50, placed(51, 0)},
        {Format::hiresbdr, 320, 264, placed(19, 0, std::nullopt, std::nullopt, "pal")},
        {Format::koalabdr, 320, 264, placed(19, 0, std::nullopt, std::nullopt, "pal")},
        {Format::hiresfull, 384, 264, placed(19, -32, std::nullopt, std::nullopt, "pal")},
        {Format::koalafull, 384, 264, placed(19, -32, std::nullopt, std::nullopt, "pal")},
        {Format::hiresbdr_ntsc, 320, 232, placed(35, 0, 263, std::nullopt, "ntsc")},
        {Format::koalabdr_ntsc, 320, 232, placed(35, 0, 263, std::nullopt, "ntsc")},
        {Format::hiresfull_ntsc, 384, 232, placed(35, -32, 263, std::nullopt, "ntsc")},
        {Format::koalafull_ntsc, 384, 232, placed(35, -32, 263, std::nullopt, "ntsc")},
        {Format::afli, 296, 200, placed(51, 24)},
        {Format::fli, 148, 200, placed(51, 24)},
        {Format::hires16full, 384, 240, placed(31, -32, 263, 32)},
        {Format::hires16pal, 384, 272, placed(16, -32, std::nullopt, std::nullopt, "pal")},
        {Format::koalascpu, 160, 200, placed(51, 1)},
        // The published centring examples.
        {Format::ecm, 160, 64, placed(115, 80)},
        {Format::mcchars, 80, 100, placed(99, 80)},
        {Format::sprites, 96, 42, placed(130, 64)},
        {Format::sprites, 12, 21, placed(140, 148)},
        {Format::hires16, 200, 150, placed(76, 60)},
        {Format::hires16, 384, 200, placed(51, -32)},
        {Format::hires240, 300, 200, placed(51, 8)},
        {Format::hires240, 330, 200, placed(51, -8)},
        {Format::chunky160, 100, 100, placed(101, 60)},
        {Format::chunky80, 20, 10, placed(131, 120)},
        // Nine rows of sprites keep six lines below the window's top; ten rows too.
        {Format::sprites, 96, 189, placed(57, 64)},
        {Format::sprites, 96, 210, placed(57, 64)},
        // Whole screens and beyond.
        {Format::hireschars, 320, 200, placed(51, 0)},
        {Format::ecmchars, 328, 208, placed(51, 0)},
        {Format::mcchars, 160, 200, placed(51, 0)},
        {Format::mixed, 384, 100, placed(101, -32)},
        {Format::hires240, 8, 1, placed(150, 156)},
    };
    // The cases include sizes beyond the catalogue's limits, such as ecmchars at 328 × 208 and
    // sprites at 96 × 210. The characters stay at the window's corner, 51 and 0, instead of moving
    // into the border. For hires16full the two tops belong to the two standards: 31 is 51 - 20 for
    // a frame of 263 lines, and 32 is the PAL one.
    for (const PlacementCase& c : cases) {
        // The size is part of the trace because several formats occur more than once, and the name
        // alone would not tell which case failed.
        SCOPED_TRACE(std::string(c.format.name()) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(place_on_screen(c.format, c.w, c.h), c.want);
    }
}

// Absent fields are left out of the object altogether, unlike in format_info_json, where a missing
// twin or video is written as null. A reader has to test for the key here.
TEST(PlaceOnScreen, ScreenObjectCarriesOnlyThePresentOptionalFields) {
    EXPECT_EQ(screen_placement_json(place_on_screen(Format::koalascpu, 160, 200)).dump(), R"({"left":1,"top":51})");
    // Has frame_lines and top_pal but no video, as the picture shows on both standards.
    EXPECT_EQ(screen_placement_json(place_on_screen(Format::hires16full, 384, 240)).dump(),
              R"({"frame_lines":263,"left":-32,"top":31,"top_pal":32})");
    // The opposite mix: video and frame_lines without top_pal, since a format for NTSC alone needs
    // no second top.
    EXPECT_EQ(screen_placement_json(place_on_screen(Format::koalabdr_ntsc, 320, 232)).dump(),
              R"({"frame_lines":263,"left":0,"top":35,"video":"ntsc"})");
}

}  // namespace
}  // namespace kelvorin::core
