#include "core/fli/encode.hpp"

#include "core/fli/render.hpp"
#include "core/parallel.hpp"
#include "tests/core/fli/fli_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kelvorin::core {
namespace {

const PaletteColors& colodore() { return builtin_palette("colodore"); }
PaletteDistances distances() { return palette_distances(palette_to_lab(colodore())); }

// A picture of one colour, 296 or 148 x 200.
IndexImage filled(bool mc, std::uint8_t color) { return IndexImage(fli_picture_width(mc), FLI_LINES, color); }

// The picture's x of pixel `i` of character column `column`.
std::size_t at_column(bool mc, std::size_t column, std::size_t i) {
    return column * (mc ? 4 : 8) - fli_bug_width(mc) + i;
}

ColorPair pair_of(const FliData& d, std::size_t line, std::size_t column) { return d.screen[line * FLI_COLUMNS + column]; }
std::uint8_t value_of(const FliData& d, std::size_t y, std::size_t x_in_row) {
    return d.bitmap[y * fli_row_width(d.mc) + x_in_row];
}

TEST(FliCellPair, PairsOfTheEntriesColours) {
    const PaletteDistances d = distances();
    struct Case {
        const char* what;
        std::vector<CellEntry> entries;
        OptionalColor fixed;
        CellPair want;
    };
    const std::vector<Case> cases{
        {"no entries", {}, std::nullopt, {0, 0, 0}},
        {"no entries, a fixed colour", {}, 9, {9, 9, 0}},
        {"one colour", {{4, std::nullopt, 8}}, std::nullopt, {4, 4, 0}},
        {"two colours, in entry order", {{6, std::nullopt, 5}, {1, std::nullopt, 3}}, std::nullopt, {6, 1, 0}},
        {"the fixed colour covers one", {{3, std::nullopt, 2}, {7, std::nullopt, 2}, {9, std::nullopt, 2}}, 3,
         {7, 9, 0}},
        {"the extra covers a colour: the first pair wins",
         {{5, std::uint8_t{2}, 4}, {2, std::uint8_t{2}, 4}},
         std::nullopt,
         {5, 5, 0}},
        {"three colours: the rarest goes to the nearer",
         {{0, std::nullopt, 4}, {1, std::nullopt, 3}, {15, std::nullopt, 1}},
         std::nullopt,
         {0, 1, std::min(d[15][0], d[15][1])}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CellPair got = best_cell_pair(c.entries, c.fixed, d);
        EXPECT_EQ(got.first, c.want.first);
        EXPECT_EQ(got.second, c.want.second);
        EXPECT_EQ(got.cost, c.want.cost);
    }
    // Counts weigh the cost: the rarer colour goes.
    const CellPair one = best_cell_pair(std::vector<CellEntry>{{0, std::nullopt, 5}, {1, std::nullopt, 3}, {2, std::nullopt, 2}},
                                        std::nullopt, d);
    EXPECT_EQ(one.first, 0);
    EXPECT_EQ(one.second, 1);
    EXPECT_EQ(one.cost, 2.0f * std::min(d[2][0], d[2][1]));
}

TEST(FliEncodingHires, CellsOfOneLine) {
    const PaletteDistances d = distances();
    IndexImage pixels = filled(false, 0);
    // Line 10, column 5: five of colour 6 and three of colour 1; column 6: four and four.
    for (std::size_t i = 0; i < 8; ++i) {
        pixels.at(at_column(false, 5, i), 10) = i % 3 == 1 ? 1 : 6;
        pixels.at(at_column(false, 6, i), 10) = i < 4 ? 6 : 1;
    }
    // Column 7: line 196 colour 2, lines 197-199 colour 5, chosen together.
    for (std::size_t i = 0; i < 8; ++i)
        for (std::size_t y = 196; y < 200; ++y) pixels.at(at_column(false, 7, i), y) = y == 196 ? 2 : 5;
    // Line 20, column 8: four black, three white and one light grey, which it can't show.
    const std::array<std::uint8_t, 8> three{0, 1, 0, 1, 0, 15, 1, 0};
    for (std::size_t i = 0; i < 8; ++i) pixels.at(at_column(false, 8, i), 20) = three[i];

    const FliEncoding e = encode_fli(pixels.data, false, std::nullopt, {}, colodore());
    const FliData& data = e.data;
    EXPECT_EQ(e.shown.w, 296u);
    EXPECT_EQ(e.shown.h, 200u);
    EXPECT_FALSE(data.mc);
    EXPECT_FALSE(data.color_ram);
    EXPECT_FALSE(data.background);
    EXPECT_FALSE(data.line_backgrounds);
    EXPECT_FALSE(data.line_borders);

    EXPECT_EQ(pair_of(data, 0, 10), (ColorPair{0, 0})) << "a cell of one colour";
    EXPECT_EQ(value_of(data, 0, 80), 0);
    EXPECT_EQ(pair_of(data, 10, 5), (ColorPair{1, 6}));
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(value_of(data, 10, 40 + i), i % 3 == 1 ? 1 : 0);
    EXPECT_EQ(pair_of(data, 10, 6), (ColorPair{6, 1})) << "on equal counts the lower colour is the more frequent";
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(value_of(data, 10, 48 + i), i < 4 ? 1 : 0);
    for (std::size_t y = 196; y < 200; ++y) EXPECT_EQ(pair_of(data, y, 7), (ColorPair{2, 5})) << y;

    // The band: (15, 15), values 0, on every line.
    for (std::size_t y = 0; y < 200; ++y) {
        for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(pair_of(data, y, c), (ColorPair{15, 15}));
        for (std::size_t x = 0; x < 24; ++x) EXPECT_EQ(value_of(data, y, x), 0);
    }

    // Only the light grey pixel is unshown, shown as the nearer of black and white.
    const std::size_t grey = 20 * 296 + at_column(false, 8, 5);
    std::vector<std::uint8_t> want_unshown(pixels.data.size(), 0);
    want_unshown[grey] = 1;
    EXPECT_EQ(e.unshown, want_unshown);
    IndexImage want = pixels;
    want.data[grey] = d[15][1] < d[15][0] ? 1 : 0;
    EXPECT_EQ(e.shown, want);
}

TEST(FliEncodingMulticolour, CellsAndColourRam) {
    IndexImage pixels = filled(true, 6);
    // Character row 1, column 5, line 8: the background and three colours; the cell's other lines
    // the background.
    const std::array<std::uint8_t, 4> four{6, 2, 3, 4};
    for (std::size_t i = 0; i < 4; ++i) pixels.at(at_column(true, 5, i), 8) = four[i];
    // Lines 197-199 have backgrounds of their own and show them.
    ResolvedLines lines;
    lines.bg = LineList(200, 6);
    for (std::size_t y = 197; y < 200; ++y) {
        (*lines.bg)[y] = static_cast<std::uint8_t>(y - 196);
        for (std::size_t x = 0; x < 148; ++x) pixels.at(x, y) = static_cast<std::uint8_t>(y - 196);
    }
    lines.border = LineList(200, 3);

    const FliEncoding e = encode_fli(pixels.data, true, 6, lines, colodore());
    const FliData& data = e.data;
    EXPECT_EQ(e.shown, pixels);
    EXPECT_TRUE(std::ranges::none_of(e.unshown, [](std::uint8_t u) { return u != 0; }));
    EXPECT_EQ(data.background, 6);
    EXPECT_EQ(data.line_backgrounds, lines.bg);
    EXPECT_EQ(data.line_borders, lines.border);
    ASSERT_TRUE(data.color_ram);

    // The four-colour cell: colour RAM 2 (the lowest that costs nothing), the pair (3, 4).
    EXPECT_EQ((*data.color_ram)[45], 2);
    EXPECT_EQ(pair_of(data, 8, 5), (ColorPair{3, 4}));
    const std::array<std::uint8_t, 4> codes{0, 3, 1, 2};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(value_of(data, 8, 20 + i), codes[i]);

    // A cell all background: colour RAM 0, (background, background), values 0.
    EXPECT_EQ((*data.color_ram)[40 + 10], 0);
    for (std::size_t y = 8; y < 16; ++y) EXPECT_EQ(pair_of(data, y, 10), (ColorPair{6, 6}));
    for (std::size_t x = 40; x < 44; ++x) EXPECT_EQ(value_of(data, 9, x), 0);
    // Lines 197-199 repeat line 196's pairs and show their own backgrounds with value 0.
    for (std::size_t y = 197; y < 200; ++y) {
        EXPECT_EQ(pair_of(data, y, 20), pair_of(data, 196, 20));
        EXPECT_EQ(value_of(data, y, 80), 0);
    }
    // The band: colour RAM 0 and (0, 0) on every line, values 0.
    for (std::size_t r = 0; r < 25; ++r)
        for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ((*data.color_ram)[r * 40 + c], 0);
    for (std::size_t y = 0; y < 200; ++y) {
        for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(pair_of(data, y, c), (ColorPair{0, 0}));
        for (std::size_t x = 0; x < 12; ++x) EXPECT_EQ(value_of(data, y, x), 0);
    }

    // A fifth colour in the cell's line can't show: flagged, shown as the nearest it can.
    pixels.at(at_column(true, 5, 0), 8) = 1;
    const FliEncoding painted = encode_fli(pixels.data, true, 6, lines, colodore());
    // Exactly one pixel of the line can't show; it shows the nearest of what its cell offers.
    const auto unshown = std::ranges::find(painted.unshown, 1);
    ASSERT_NE(unshown, painted.unshown.end());
    EXPECT_EQ(std::ranges::count(painted.unshown, 1), 1);
    const std::size_t at = static_cast<std::size_t>(unshown - painted.unshown.begin());
    EXPECT_EQ(at / 148, 8u);
    EXPECT_EQ(at % 148 / 4, 2u);
    const PaletteDistances d = distances();
    const ColorPair pair = pair_of(painted.data, 8, 5);
    const std::array<std::uint8_t, 4> offered{6, pair[0], pair[1], (*painted.data.color_ram)[45]};
    const std::uint8_t p = pixels.data[at];
    const auto nearest = *std::ranges::min_element(offered, [&](std::uint8_t a, std::uint8_t b) { return d[p][a] < d[p][b]; });
    EXPECT_EQ(painted.shown.data[at], nearest);
}

TEST(FliEncodingMulticolour, NoBackgroundIsBlack) {
    const FliEncoding e = encode_fli(filled(true, 0).data, true, std::nullopt, {}, colodore());
    EXPECT_EQ(e.data.background, 0);
    EXPECT_FALSE(e.data.line_backgrounds);
    EXPECT_TRUE(std::ranges::none_of(e.unshown, [](std::uint8_t u) { return u != 0; }));
}

// The code step's ties on a table where every two colours lie the same distance apart.
TEST(FliCodesRow, TiesGoToTheEarlierColour) {
    PaletteDistances even{};
    for (std::size_t a = 0; a < 16; ++a)
        for (std::size_t b = 0; b < 16; ++b) even[a][b] = a == b ? 0.0f : 1.0f;
    for (const bool mc : {false, true}) {
        SCOPED_TRACE(mc ? "multicolour" : "hires");
        const std::size_t width = fli_row_width(mc);
        IndexImage rows(width, 200, 5);
        std::vector<ColorPair> screen(FLI_SCREEN_PAIRS, {3, 4});
        std::vector<std::uint8_t> backgrounds(200, 9), out(width);
        const std::optional<std::vector<std::uint8_t>> ram =
            mc ? std::optional(std::vector<std::uint8_t>(1000, 7)) : std::nullopt;
        encode_fli_codes_row(rows, mc, screen, ram, backgrounds, even, 10, out);
        // A pixel midway between its pair's colours (and the others') shows the first candidate.
        EXPECT_TRUE(std::ranges::all_of(out, [](std::uint8_t v) { return v == 0; }));
        if (!mc) continue;
        // Equal to the background and the colour RAM: 0. Equal to the second colour and the colour
        // RAM: 2.
        std::ranges::fill(backgrounds, 5);
        encode_fli_codes_row(rows, mc, screen, std::vector<std::uint8_t>(1000, 5), backgrounds, even, 10, out);
        EXPECT_EQ(out[50], 0);
        std::ranges::fill(screen, ColorPair{3, 5});
        std::ranges::fill(backgrounds, 9);
        encode_fli_codes_row(rows, mc, screen, std::vector<std::uint8_t>(1000, 5), backgrounds, even, 10, out);
        EXPECT_EQ(out[50], 2);
        EXPECT_EQ(out[11], 0) << "the band";
    }
}

// Any data the C64 can hold, shown and encoded again, shows the same picture with nothing unshown,
// whatever the number of workers.
TEST(FliEncodingProperty, ShownDataEncodesToItself) {
    for (const bool mc : {false, true})
        for (const bool lists : {false, true})
            for (std::uint32_t seed = 1; seed <= 3; ++seed) {
                SCOPED_TRACE(::testing::Message() << (mc ? "multicolour" : "hires") << " lists " << lists << " seed " << seed);
                const FliData d = testing::random_fli_data(mc, seed * 7 + mc + 2 * lists, lists);
                const IndexImage pixels = cut_fli_bug_columns(mc, render_fli_rows(d));
                const ResolvedLines lines{d.line_backgrounds, d.line_borders};
                const FliEncoding e = encode_fli(pixels.data, mc, d.background, lines, colodore());
                EXPECT_EQ(std::ranges::count(e.unshown, 1), 0);
                EXPECT_EQ(e.shown, pixels);
                if (seed > 1) continue;
                const ThreadCap one(1);
                const FliEncoding alone = encode_fli(pixels.data, mc, d.background, lines, colodore());
                EXPECT_EQ(build_fli_memory(alone.data), build_fli_memory(e.data));
                EXPECT_EQ(alone.data.bitmap, e.data.bitmap);
            }
}

TEST(FliEncoding, PixelsOfAnotherCountAreAProgrammingError) {
    EXPECT_THROW(encode_fli(filled(true, 0).data, false, std::nullopt, {}, colodore()), Panic);
    EXPECT_THROW(encode_fli(std::vector<std::uint8_t>(29'601), true, std::nullopt, {}, colodore()), Panic);
}

TEST(FliRender, TheBandAndTheBackgrounds) {
    FliData d = testing::random_fli_data(true, 5);
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 12; ++x) d.bitmap[y * 160 + x] = static_cast<std::uint8_t>(x % 4);
    d.line_backgrounds = LineList(100, 9);
    d.background = 4;
    const IndexImage rows = render_fli_rows(d);
    ASSERT_EQ(rows.w, 160u);
    for (std::size_t y : {0u, 99u, 100u, 199u})
        for (std::size_t x = 0; x < 12; ++x)
            EXPECT_EQ(rows.at(x, y), x % 4 != 0 ? 15 : y < 100 ? 9 : 4) << x << ", " << y;
    // A value counts modulo 4, as the bitmap's bits hold it.
    d.bitmap[5 * 160 + 60] = 4 + 3;
    EXPECT_EQ(render_fli_rows(d).at(60, 5), (*d.color_ram)[15]);
    d.line_backgrounds.reset();
    d.background.reset();
    d.bitmap[5 * 160 + 60] = 0;
    EXPECT_EQ(render_fli_rows(d).at(60, 5), 0) << "no background: black";

    FliData h = testing::random_fli_data(false, 6);
    for (std::size_t x = 0; x < 24; ++x) h.bitmap[7 * 320 + x] = static_cast<std::uint8_t>(x % 2);
    const IndexImage hires = render_fli_rows(h);
    ASSERT_EQ(hires.w, 320u);
    for (std::size_t x = 0; x < 24; ++x) EXPECT_EQ(hires.at(x, 7), 15);
    // Lines 197-199 take line 196's pairs whatever their own hold.
    h.screen[198 * 40 + 10] = {static_cast<std::uint8_t>(h.screen[196 * 40 + 10][0] ^ 1),
                               static_cast<std::uint8_t>(h.screen[196 * 40 + 10][1] ^ 1)};
    const IndexImage moved = render_fli_rows(h);
    for (std::size_t x = 80; x < 88; ++x)
        EXPECT_EQ(moved.at(x, 198), h.screen[196 * 40 + 10][h.bitmap[198 * 320 + x] != 0 ? 0 : 1]);

    const IndexImage cut = cut_fli_bug_columns(false, hires);
    EXPECT_EQ(cut.w, 296u);
    EXPECT_EQ(cut.at(0, 7), hires.at(24, 7));
    EXPECT_THROW(cut_fli_bug_columns(true, hires), Panic);
}

}  // namespace
}  // namespace kelvorin::core
