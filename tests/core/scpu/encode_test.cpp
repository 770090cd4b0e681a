#include "core/scpu/encode.hpp"

#include "core/parallel.hpp"
#include "tests/core/scpu/scpu_pictures.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::plain_scpu_data;
using testing::random_scpu_data;

const PaletteColors& colodore() { return builtin_palette("colodore"); }

// Every colour 1 from every other: a cost counts the pixels that can't show.
PaletteDistances uniform_distances() {
    PaletteDistances d{};
    for (std::size_t a = 0; a < 16; ++a)
        for (std::size_t b = 0; b < 16; ++b) d[a][b] = a == b ? 0.0f : 1.0f;
    return d;
}

void paint_line(Bytes& pixels, std::size_t x0, std::size_t y, std::array<std::uint8_t, 4> colours) {
    std::ranges::copy(colours, pixels.begin() + static_cast<std::ptrdiff_t>(y * 160 + x0));
}

// The picture that data renders, encoded with that data as its hint under the same chip, keeps
// every colour and background and shows exactly; codes may differ only where a cell repeats a colour.
TEST(EncodeScpu, APictureItsHintShowsExactlyKeepsTheHint) {
    for (const VicModel vic : {VicModel::c64, VicModel::c64c})
        for (const std::uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(fmt::format("{} seed {}", vic.name(), seed));
            const ScpuData hint = random_scpu_data(seed, vic);
            const IndexImage pixels = render_scpu(hint);
            const ScpuEncoding e = encode_scpu(pixels.data, hint, colodore(), vic);
            EXPECT_EQ(e.data.cells, hint.cells);
            EXPECT_EQ(e.data.backgrounds, hint.backgrounds);
            EXPECT_EQ(e.shown, pixels);
            EXPECT_EQ(std::ranges::count(e.unshown, std::uint8_t{1}), 0);
            EXPECT_EQ(render_scpu(e.data), pixels);
        }
}

TEST(EncodeScpu, ACellOfOneColourTheHintCantShowTakesItThreeTimes) {
    const ScpuData hint = plain_scpu_data(0);
    Bytes pixels(32'000, 0);
    // Cell (row 3, column 7).
    for (std::size_t y = 24; y < 32; ++y)
        for (std::size_t x = 28; x < 32; ++x) pixels[y * 160 + x] = 13;
    const ScpuEncoding e = encode_scpu(pixels, hint, colodore(), VicModel::c64c);
    EXPECT_EQ(e.data.cells[3 * 40 + 7], (ScpuCell{13, 13, 13}));
    EXPECT_EQ(e.shown.data, pixels);
    EXPECT_EQ(std::ranges::count(e.unshown, std::uint8_t{1}), 0);
    // The other cells and every background keep the hint's.
    EXPECT_EQ(e.data.backgrounds, hint.backgrounds);
    for (std::size_t i = 0; i < 1000; ++i) {
        if (i != 3 * 40 + 7) {
            ASSERT_EQ(e.data.cells[i], hint.cells[i]) << i;
        }
    }
}

// Noise of five colours: every badline holds all five and can't show them all; each badline keeps
// one background, and every pixel shows the nearest colour it may, flagged where that isn't its own.
TEST(EncodeScpu, EveryBadlineKeepsOneBackgroundAndTheRestShowsTheNearest) {
    const PaletteDistances d = palette_distances(palette_to_lab(colodore()));
    const std::array<std::uint8_t, 5> five{0, 2, 5, 6, 7};
    std::mt19937 rng(4);
    Bytes pixels(32'000);
    for (std::uint8_t& p : pixels) p = five[rng() % 5];
    for (const VicModel vic : {VicModel::c64, VicModel::c64c}) {
        SCOPED_TRACE(vic.name());
        const ScpuEncoding e = encode_scpu(pixels, plain_scpu_data(0), colodore(), vic);
        std::size_t flagged_on_badlines = 0;
        for (std::size_t y = 0; y < 200; ++y) {
            for (std::size_t c = 1; y % 8 == 0 && c < 40; ++c)
                ASSERT_EQ(e.data.backgrounds[y * 40 + c], e.data.backgrounds[y * 40]) << y;
            for (std::size_t x = 0; x < 160; ++x) {
                const std::size_t i = y * 160 + x;
                const ScpuCell& cell = e.data.cells[y / 8 * 40 + x / 4];
                std::vector<std::uint8_t> may{cell.begin(), cell.end()};
                if (!is_grey_dot_pixel(x, y, vic)) may.push_back(e.data.backgrounds[y * 40 + x / 4]);
                const std::uint8_t shown = e.shown.data[i], wanted = pixels[i];
                ASSERT_NE(std::ranges::find(may, shown), may.end()) << x << ", " << y;
                float nearest = d[wanted][may[0]];
                for (const std::uint8_t m : may) nearest = std::min(nearest, d[wanted][m]);
                ASSERT_EQ(d[wanted][shown], nearest) << x << ", " << y;
                ASSERT_EQ(e.unshown[i], shown != wanted ? 1 : 0) << x << ", " << y;
                if (y % 8 == 0) flagged_on_badlines += e.unshown[i];
            }
        }
        EXPECT_GT(flagged_on_badlines, 0u);
    }
}

// Cell (row 1, column 0): lines 8-14 show (0, 1, 2, 12) with background 0 and the cell's 1, 2, 12;
// line 15 shows (1, 2, 12, 11), the 11 its background's, on the pixel the C64C's grey dot takes.
ScpuData grey_dot_hint() {
    ScpuData data = plain_scpu_data(0);
    data.cells[40] = {1, 2, 12};
    for (std::size_t y = 8; y < 15; ++y)
        for (std::size_t x = 0; x < 4; ++x) data.codes[y * 160 + x] = static_cast<std::uint8_t>(x);
    for (std::size_t x = 0; x < 4; ++x) data.codes[15 * 160 + x] = static_cast<std::uint8_t>((x + 1) % 4);
    data.backgrounds[15 * 40] = 11;
    return data;
}

TEST(EncodeScpu, AColourOnlyTheBackgroundGivesAtAGreyDotShowsTheNearestCellColour) {
    const ScpuData hint = grey_dot_hint();
    const IndexImage pixels = render_scpu(hint);
    ASSERT_EQ(pixels.at(3, 15), 11);
    const std::size_t at = 15 * 160 + 3;

    const ScpuEncoding c64 = encode_scpu(pixels.data, hint, colodore(), VicModel::c64);
    EXPECT_EQ(c64.data.codes[at], 0);
    EXPECT_EQ(c64.shown, pixels);
    EXPECT_EQ(c64.unshown[at], 0);

    const ScpuEncoding c64c = encode_scpu(pixels.data, hint, colodore(), VicModel::c64c);
    EXPECT_EQ(c64c.data.cells[40], (ScpuCell{1, 2, 12}));
    EXPECT_NE(c64c.data.codes[at], 0);
    const PaletteDistances d = palette_distances(palette_to_lab(colodore()));
    const ScpuCell cell{1, 2, 12};
    const std::uint8_t nearest = *std::ranges::min_element(cell, {}, [&](std::uint8_t c) { return d[11][c]; });
    EXPECT_EQ(c64c.shown.data[at], nearest);
    EXPECT_EQ(c64c.unshown[at], 1);
    EXPECT_EQ(std::ranges::count(c64c.unshown, std::uint8_t{1}), 1);
}

TEST(ScpuPixelCodes, TiesGoToCodeOneThenTwoThenThreeAndCodeZeroOnlyWhenStrictlyNearer) {
    struct Case {
        std::array<float, 4> d;  // from the wanted colour to the background and the three cell colours
        std::uint8_t code;
        std::uint8_t at_grey_dot;
    };
    const std::vector<Case> cases{
        {{2, 1, 1, 2}, 1, 1},  // midway between the first and the second colour
        {{1, 2, 2, 1}, 3, 3},  // as near the background as a cell colour
        {{1, 1, 2, 2}, 1, 1},
        {{2, 2, 1, 1}, 2, 2},
        {{2, 2, 2, 1}, 3, 3},
        {{2, 3, 2, 2}, 2, 2},
        {{2, 1, 1, 1}, 1, 1},
        {{1, 2, 2, 2}, 0, 1},
        {{0, 3, 2, 1}, 0, 3},
    };
    ScpuData data = plain_scpu_data(0);
    for (ScpuCell& cell : data.cells) cell = {1, 2, 3};
    PaletteDistances d = uniform_distances();
    Bytes wanted(32'000, 0);
    // Case k wants colour 4 + k at the last pixel of strip k on line 1 (a grey-dot pixel of the
    // C64C) and on line 2 at the strip's first pixel (none).
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const auto w = static_cast<std::uint8_t>(4 + k);
        for (std::size_t j = 0; j < 4; ++j) d[w][j] = cases[k].d[j];
        wanted[1 * 160 + 4 * k + 3] = w;
        wanted[2 * 160 + 4 * k] = w;
    }
    for (const VicModel vic : {VicModel::c64, VicModel::c64c}) {
        scpu_pixel_codes(data, wanted, d, vic);
        for (std::size_t k = 0; k < cases.size(); ++k) {
            EXPECT_EQ(data.codes[2 * 160 + 4 * k], cases[k].code) << vic.name() << " case " << k;
            EXPECT_EQ(data.codes[1 * 160 + 4 * k + 3], vic == VicModel::c64c ? cases[k].at_grey_dot : cases[k].code)
                << vic.name() << " case " << k;
        }
    }
}

TEST(ScpuLineCost, SumsTheNearestColourOfEachPixelTheGreyDotLeavingOutTheBackground) {
    const PaletteDistances d = uniform_distances();
    const ScpuCell colours{1, 2, 3};
    struct Case {
        std::array<std::uint8_t, 4> wanted;
        bool grey_dot;
        std::uint8_t background;
        float cost;
    };
    for (const Case& c : {Case{{1, 2, 3, 4}, false, 4, 0}, {{1, 2, 3, 4}, true, 4, 1}, {{4, 1, 2, 3}, true, 4, 0},
                          {{5, 5, 6, 6}, false, 5, 2}, {{5, 5, 5, 5}, true, 5, 1}, {{7, 8, 9, 10}, false, 0, 4}}) {
        EXPECT_EQ(scpu_line_cost({c.wanted, c.grey_dot}, c.background, colours, d), c.cost);
    }
}

TEST(FitScpuCell, LineZeroTakesTheBadlineAndTheOthersTheHintFirstThenTheFirstCheaperColour) {
    const PaletteDistances d = uniform_distances();
    ScpuCellLines lines{};
    lines[0] = {{4, 1, 2, 3}, false};
    lines[1] = {{1, 1, 1, 1}, true};  // the hint's background costs nothing: kept
    lines[2] = {{4, 5, 4, 5}, false};  // 4 and 5 cost the same: the left one
    lines[3] = {{1, 2, 6, 3}, true};   // only 6 shows the line exactly
    for (std::size_t k = 4; k < 8; ++k) lines[k] = {{7, 8, 7, 8}, false};
    const ScpuCellFit fit = fit_scpu_cell(lines, {1, 2, 3}, 9, {9, 9, 9, 9, 9, 9, 9, 9}, d);
    EXPECT_EQ(fit.backgrounds, (std::array<std::uint8_t, 8>{9, 9, 4, 6, 7, 7, 7, 7}));
    EXPECT_EQ(fit.colors, (ScpuCell{1, 2, 3}));
    EXPECT_EQ(fit.cost, 1 + 0 + 2 + 0 + 4 * 2);
}

// Cell (row 0, column 0) wants 9 eleven times and 3, 5, 7 seven times each; any three of them and
// the fourth as the lines' background show lines 1-7. The first exact triple of the list (9, 3, 5)
// is kept.
TEST(FitScpuRow, TriesTheCommonestColoursInOrderAndStopsAtTheFirstExactTriple) {
    const PaletteDistances d = uniform_distances();
    const ScpuData hint = plain_scpu_data(0);
    Bytes wanted(32'000, 0);
    paint_line(wanted, 0, 0, {9, 9, 9, 9});
    for (std::size_t y = 1; y < 8; ++y) paint_line(wanted, 0, y, {7, 9, 3, 5});
    const ScpuEncoder encoder{wanted, hint, d, VicModel::c64};
    const auto [fits, cost] = fit_scpu_row(encoder, 0, 9);
    EXPECT_EQ(cost, 0);
    EXPECT_EQ(fits[0].colors, (ScpuCell{9, 3, 5}));
    EXPECT_EQ(fits[0].backgrounds, (std::array<std::uint8_t, 8>{9, 7, 7, 7, 7, 7, 7, 7}));
}

TEST(FitScpuRow, TriesNoMoreThanTheElevenCommonestColours) {
    const PaletteDistances d = uniform_distances();
    const ScpuData hint = plain_scpu_data(15);
    // Cell (row 2, column 1): all 16 colours twice, colour 12 three times; ties by the lower colour.
    Bytes wanted(32'000, 0);
    for (std::size_t k = 0; k < 32; ++k) wanted[(16 + k / 4) * 160 + 4 + k % 4] = static_cast<std::uint8_t>(k % 16);
    wanted[16 * 160 + 4] = 12;  // was colour 0
    const ScpuEncoder encoder{wanted, hint, d, VicModel::c64};
    const auto [fits, cost] = fit_scpu_row(encoder, 2, 15);
    EXPECT_GT(cost, 0);
    // The list: 12, then 1-10 (0 now counts once); nothing above 10 but the 12 is tried.
    for (const std::uint8_t c : fits[1].colors) EXPECT_TRUE(c == 12 || (c >= 1 && c <= 10)) << int(c);
}

// Every cell's badline wants (5, 1, 2, 3) and the rest of its lines 1: the hint's badline colour 0
// leaves a pixel of every cell unshown, colour 1 (the lowest on the badline) shows the row exactly.
TEST(EncodeScpuRow, TriesTheBadlinesOwnColoursInAscendingOrder) {
    const PaletteDistances d = uniform_distances();
    const ScpuData hint = plain_scpu_data(0);
    Bytes wanted(32'000, 1);
    for (std::size_t c = 0; c < 40; ++c) paint_line(wanted, 4 * c, 8, {5, 1, 2, 3});
    const ScpuEncoder encoder{wanted, hint, d, VicModel::c64};
    const auto fits = encode_scpu_row(encoder, 1);
    for (std::size_t c = 0; c < 40; ++c) {
        EXPECT_EQ(fits[c].backgrounds[0], 1) << c;
        EXPECT_EQ(fits[c].cost, 0) << c;
    }
    // Row 0, all 1, fits with the hint's badline colour under cells of 1: kept.
    const auto first = encode_scpu_row(encoder, 0);
    EXPECT_EQ(first[0].backgrounds[0], 0);
}

// A row keeps each cell's lines 1-7 over the badline colours it tries; on noise that needs every
// trial, the rows are those of fitting the row afresh for each colour and keeping the first cheapest.
TEST(EncodeScpuRow, KeepsWhatFittingAfreshForEachBadlineColourKeeps) {
    const PaletteDistances d = palette_distances(palette_to_lab(colodore()));
    std::mt19937 rng(12);
    Bytes wanted(32'000);
    for (std::uint8_t& p : wanted) p = static_cast<std::uint8_t>(rng() % 16);
    const ScpuData hint = random_scpu_data(12, VicModel::c64c);
    const ScpuEncoder encoder{wanted, hint, d, VicModel::c64c};
    for (const std::size_t row : {0u, 13u, 24u}) {
        auto [want, cost] = fit_scpu_row(encoder, row, hint.backgrounds[row * 320]);
        for (std::uint8_t colour = 0; colour < 16; ++colour) {
            if (colour == hint.backgrounds[row * 320]) continue;
            ASSERT_NE(std::ranges::find(wanted.begin() + 1280 * row, wanted.begin() + 1280 * row + 160, colour),
                      wanted.begin() + 1280 * row + 160);
            const auto [fits, tried] = fit_scpu_row(encoder, row, colour);
            if (tried < cost) {
                want = fits;
                cost = tried;
            }
        }
        EXPECT_EQ(encode_scpu_row(encoder, row), want) << row;
    }
}

TEST(EncodeScpu, AnyPixelCountBut32000IsABrokenInvariant) {
    const ScpuData hint = plain_scpu_data(0);
    for (const std::size_t n : {0u, 31'999u, 32'001u, 64'000u})
        EXPECT_THROW((void)encode_scpu(Bytes(n, 0), hint, colodore(), VicModel::c64), Panic) << n;
    ScpuData short_hint = hint;
    short_hint.backgrounds.resize(7'999);
    EXPECT_THROW((void)encode_scpu(Bytes(32'000, 0), short_hint, colodore(), VicModel::c64), Panic);
    short_hint = hint;
    short_hint.cells.resize(999);
    EXPECT_THROW((void)encode_scpu(Bytes(32'000, 0), short_hint, colodore(), VicModel::c64), Panic);
}

TEST(EncodeScpu, GivesTheSameDataOnOneWorkerAndOnEight) {
    std::mt19937 rng(8);
    Bytes pixels(32'000);
    for (std::uint8_t& p : pixels) p = static_cast<std::uint8_t>(rng() % 16);
    const ScpuData hint = random_scpu_data(8, VicModel::c64c);
    const auto encode = [&](std::size_t workers) {
        ThreadCap cap(workers);
        return encode_scpu(pixels, hint, colodore(), VicModel::c64c);
    };
    const ScpuEncoding one = encode(1), eight = encode(8);
    EXPECT_EQ(one.data, eight.data);
    EXPECT_EQ(one.shown, eight.shown);
    EXPECT_EQ(one.unshown, eight.unshown);
}

}  // namespace
}  // namespace kelvorin::core
