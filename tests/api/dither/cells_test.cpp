/*
 * Checks the limits that cells put on a dithered piece: a cell may show a few colours of its own
 * beside the free ones and the line colour of the row. The tests build a request and either dither
 * it and look at the indices that come back, or go one step deeper to the piece's colour masks and
 * to the choice between two finished results. Requests are changed in place between runs, so a key
 * set earlier stays until it is overwritten.
 */
#include "api/dither/cells.hpp"

#include "tests/api/dither/piece_requests.hpp"

#include <gtest/gtest.h>

#include <set>

namespace kelvorin::api::dither {
namespace {

using namespace testing;

// Both are multiples of the 4 × 8 cell, so the piece holds 4 × 2 whole cells; a cell width that
// doesn't divide the piece's width would count as no cells at all.
constexpr std::size_t W = 16, H = 16;

// `free` is a mask with one bit per colour index, and `n` is how many colours a cell may choose on
// top of it: koala(1 << 6) opens colour 6 to the whole piece and lets each cell add three.
json::Value koala(std::uint16_t free, std::uint64_t n = 3) { return {{"cw", 4}, {"ch", 8}, {"n", n}, {"free", free}}; }

// Fills the rows after the given ones with (row · 5 + 2) mod 16, so row 4 gets 22 mod 16 = 6 and
// row 5 gets 11. The list must reach H entries, since a shorter one counts as none.
json::Value row_colors(std::initializer_list<int> first) {
    json::Value lines = json::Value::array();
    for (const int c : first) lines.push_back(c);
    while (lines.size() < H) lines.push_back((lines.size() * 5 + 2) % 16);
    return lines;
}

// The colours each 4 × 8 cell shows, counted from the output alone: a pixel of state 1 in the
// free colours, or in its own row's line colour, doesn't count.
std::vector<std::set<std::uint8_t>> cell_colors(const PieceRequest& request, const std::vector<std::uint8_t>& out,
                                                std::uint16_t free, const json::Value& lines = nullptr) {
    std::vector<std::set<std::uint8_t>> cells((W / 4) * (H / 8));
    for (std::size_t y = 0; y < H; ++y)
        for (std::size_t x = 0; x < W; ++x) {
            const std::size_t i = y * W + x;
            // Pixels not to dither come back as 255, which must not reach the shift below.
            if (request.states[i] != 1) continue;
            const std::uint8_t c = out[i];
            if (free >> c & 1) continue;
            if (!lines.is_null() && (lines[y].get<int>() & 15) == c) continue;
            // Cells are numbered row by row, four to a row: pixel (5, 9) falls in cell 1 · 4 + 1 =
            // 5.
            cells[(y / 8) * (W / 4) + x / 4].insert(c);
        }
    return cells;
}

PieceRequest noisy(const MethodCase& m) {
    PieceRequest request = request_for(m, W, H);
    fill_noise(request, 3);
    for (std::size_t i = 0; i < request.states.size(); i += 7) request.states[i] = 2;
    // This loop runs second and wins where both hit: pixel 42 is 6 · 7 and also 3 + 3 · 13, and
    // ends as state 0.
    for (std::size_t i = 3; i < request.states.size(); i += 13) request.states[i] = 0;
    return request;
}

TEST(DitherPieceCells, KoalaCellsHoldThreeColoursBesideTheBackground) {
    const std::uint16_t background = 1 << 6;
    const json::Value lines = row_colors({1, 17, 2, 3});
    for (const MethodCase& m : EVERY_FAMILY) {
        SCOPED_TRACE(name_of(m));
        PieceRequest request = noisy(m);
        request.with("cells", koala(background)).with("px", {2, 1});
        const auto out = dithered(request);
        std::set<std::uint8_t> all;
        for (const auto& cell : cell_colors(request, out, background)) {
            EXPECT_LE(cell.size(), 3u);
            all.insert(cell.begin(), cell.end());
        }
        EXPECT_GE(all.size(), 4u);  // the cells differ: the limit is per cell

        json::Value with_lines = koala(background);
        with_lines["lines"] = lines;
        request.with("cells", with_lines);
        const auto lined = dithered(request);
        for (const auto& cell : cell_colors(request, lined, background, lines)) EXPECT_LE(cell.size(), 3u);
    }
}

TEST(DitherPieceCells, NoOwnColoursLeaveTheFreeOnesAndTheRowsOwn) {
    const std::uint16_t free = 1 << 0 | 1 << 11;
    for (const MethodCase& m : EVERY_FAMILY) {
        SCOPED_TRACE(name_of(m));
        PieceRequest request = noisy(m);
        request.with("cells", koala(free, 0));
        const auto out = dithered(request);
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (request.states[i] == 1) {
                EXPECT_TRUE(free >> out[i] & 1) << i << ": " << int(out[i]);
            }
        }

        // With no free colour either, a row shows only its line colour (the low four bits).
        json::Value only_lines = koala(0, 0);
        // 17 and 33 both have 1 in their low four bits, so rows 0 and 1 show colour 1, and row 2
        // shows colour 2.
        only_lines["lines"] = row_colors({17, 33, 2});
        request.with("cells", only_lines);
        const auto lined = dithered(request);
        for (std::size_t i = 0; i < lined.size(); ++i) {
            if (request.states[i] == 1) {
                EXPECT_EQ(lined[i], only_lines["lines"][i / W].get<int>() & 15) << i;
            }
        }
    }
}

TEST(DitherPieceCells, AllowedEqualToFreeGivesExactlyThem) {
    PieceRequest request = noisy({"floyd", {}});
    const std::uint16_t free = 1 << 2 | 1 << 7 | 1 << 14;
    request.with("allowed", free).with("cells", koala(free));
    const Piece piece = piece_of(request);
    // The masks must match at all 256 pixels, even those that noisy() set to state 0 or 2, and
    // under each of the three plans.
    for (const core::MixPlan& plan : {core::MixPlan::segment(), core::MixPlan::none(), core::MixPlan::flat_only()})
        EXPECT_EQ(pixel_color_masks(piece, plan), std::vector<core::ColorMask>(W * H, free));
}

TEST(DitherPieceCells, AFreeColourOutsideAllowedIsStillUsed) {
    PieceRequest request(W, H, "nearest");
    std::ranges::fill(request.colors, core::Rgb{4, 4, 4});
    request.with("allowed", 0xFFFE).with("cells", koala(1));  // black is free but not allowed
    EXPECT_EQ(dithered(request), std::vector<std::uint8_t>(W * H, 0));
    request.with("cells", nullptr);
    EXPECT_NE(dithered(request), std::vector<std::uint8_t>(W * H, 0));
}

TEST(DitherPieceCells, PixelsOutsideThePieceDontSwayACell) {
    // Each cell: three quarters red, one quarter blue, one colour to choose.
    const auto& palette = core::BUILTIN_PALETTES[0].rgb;
    const core::Rgb red{float(palette[2][0]), float(palette[2][1]), float(palette[2][2])};
    const core::Rgb blue{float(palette[6][0]), float(palette[6][1]), float(palette[6][2])};
    for (const std::uint8_t red_state : {0, 2}) {
        PieceRequest request(W, H, "nearest");
        for (std::size_t i = 0; i < W * H; ++i) {
            // W is a multiple of 4, so blue is the left column of each cell: 8 blue pixels against
            // 24 red.
            const bool is_red = i % 4 != 0;
            request.colors[i] = is_red ? red : blue;
            request.states[i] = is_red ? red_state : 1;
        }
        request.with("cells", koala(0, 1));
        const auto out = dithered(request);
        // Outside pixels are left out of the choice; fixed ones count like the rest.
        const std::uint8_t expected = red_state == 0 ? 6 : 2;
        for (std::size_t i = 0; i < W * H; i += 4) EXPECT_EQ(out[i], expected) << i;
    }
}

TEST(DitherPieceCells, LinesShorterThanThePieceCountAsNone) {
    PieceRequest request = noisy({"ordered", "bayer4"});
    json::Value short_lines = koala(1);
    // Three lines can't cover 16 rows, so the whole list is dropped: rows 0 to 2 get no line
    // colour either.
    short_lines["lines"] = json::Value::array({3, 4, 5});
    request.with("cells", short_lines);
    const auto with_short = dithered(request);
    request.with("cells", koala(1));
    EXPECT_EQ(with_short, dithered(request));
}

TEST(DitherPieceCells, TheLowerErrorWinsAndEqualErrorsKeepTheFirst) {
    PieceRequest request(8, 8, "ordered");
    std::ranges::fill(request.colors, core::Rgb{255, 255, 255});
    const Piece piece = piece_of(request);
    const std::vector<std::uint8_t> black(64, 0), white(64, 1);
    // The better result stands second in one call and first in the next, so a choice by position
    // alone fails.
    EXPECT_EQ(choose_result(piece, black, white), white);
    EXPECT_EQ(choose_result(piece, white, black), white);
    EXPECT_EQ(choose_result(piece, white, white), white);
    EXPECT_LT(piece_error(piece, white, reference_indices(piece)), piece_error(piece, black, reference_indices(piece)));

    // Pixels not to dither are measured with the reference, so two results that differ only there
    // measure the same: the first stays.
    PieceRequest fixed = request;
    std::ranges::fill(fixed.states, 2);
    const Piece fixed_piece = piece_of(fixed);
    EXPECT_EQ(reference_indices(fixed_piece), white);
    EXPECT_EQ(choose_result(fixed_piece, black, white), black);
}

}  // namespace
}  // namespace kelvorin::api::dither
