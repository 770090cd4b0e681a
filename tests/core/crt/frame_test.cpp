/*
 * Checks the grid of colour indices that a television frame is built from, before any signal is
 * made of it. Construction lays down blanking and a border colour, then pictures and per-line
 * borders are painted over that. The two painters treat blanking differently: a picture overwrites
 * it, while line borders leave it alone. Expected positions are written out as numbers for each
 * chip, so a change in the centring or blanking rules shows up here.
 */
#include "core/crt/frame.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kelvorin::core {
namespace {

constexpr std::uint8_t B = CRT_BLANK;

IndexImage flat(std::size_t w, std::size_t h, std::uint8_t c) { return IndexImage(w, h, c); }

// Returns the rows that contain c at least once, ascending and without repeats. Callers depend on
// that order when they take front() and back() as the first and last row.
std::vector<std::size_t> rows_holding(const CrtFrame& frame, std::uint8_t c) {
    std::vector<std::size_t> out;
    for (std::size_t r = 0; r < frame.pixels.h; ++r) {
        const auto row = frame.pixels.row(r);
        if (std::find(row.begin(), row.end(), c) != row.end()) out.push_back(r);
    }
    return out;
}

TEST(CrtFrame, BlankingAndBorder) {
    // 0x16 keeps only its low four bits, so the border is colour 6.
    const CrtFrame pal(VicChip::mos6569, 0x16);  // the border's low four bits
    ASSERT_EQ(pal.pixels.w, 410u);
    ASSERT_EQ(pal.pixels.h, 288u);
    for (const std::size_t r : {0u, 1u, 286u, 287u})
        for (const std::uint8_t b : pal.pixels.row(r)) ASSERT_EQ(b, B) << "row " << r;
    // Columns 3 to 405 are lit, on row 2, the first unblanked one.
    for (std::size_t x = 0; x < 410; ++x) EXPECT_EQ(pal.pixels.at(x, 2), x <= 2 || x >= 406 ? B : 6) << x;
    EXPECT_EQ(pal.pixels.at(405, 285), 6);

    // The first and last unblanked rows of each chip.
    const std::pair<VicChip, std::pair<std::size_t, std::size_t>> rows[] = {
        {VicChip::mos6569, {2, 285}}, {VicChip::mos6567r8, {3, 237}}, {VicChip::mos6567r56a, {3, 236}}};
    for (const auto& [chip, range] : rows) {
        const CrtFrame frame(chip, 1);
        const std::vector<std::size_t> lit = rows_holding(frame, 1);
        ASSERT_FALSE(lit.empty());
        EXPECT_EQ(lit.front(), range.first) << chip.name();
        EXPECT_EQ(lit.back(), range.second) << chip.name();
        // As the rows are ascending and distinct, a count equal to the span proves there is no
        // gap: 285 - 2 + 1 = 284 on the 6569.
        EXPECT_EQ(lit.size(), range.second - range.first + 1) << chip.name();
        const auto row = frame.pixels.row(range.first);
        const auto first = static_cast<std::size_t>(std::find(row.begin(), row.end(), 1) - row.begin());
        EXPECT_EQ(first, static_cast<std::size_t>(vis_x(chip))) << chip.name();
        EXPECT_EQ(static_cast<std::size_t>(std::count(row.begin(), row.end(), 1)), chip_timing(chip).vis_w);
    }
}

TEST(CrtFrame, PlacingPictures) {
    // One placement: an empty top centres the picture vertically, a value sets its offset instead.
    // The expected rect is x, y, width and height after scaling and before clipping, so y can be
    // negative.
    struct Case {
        VicChip chip;
        std::size_t w, h;
        PixelShape scale;
        std::optional<std::int32_t> top;
        CrtRect rect;
    };
    // The 6569 rows all follow from a 320x200 area at (51, 37). Centred, 384x272 gives x = 51 +
    // (320 - 384) / 2 = 19 and y = 37 + (200 - 272) / 2 = 1. With a top, y = 37 + top, so -35
    // gives 2. For 321x201 the halves of -1 round down to -1, giving (50, 36), where truncation
    // would leave (51, 37).
    const Case cases[] = {
        {VicChip::mos6569, 320, 200, {1, 1}, {}, {51, 37, 320, 200}},
        {VicChip::mos6567r8, 320, 200, {1, 1}, {}, {53, 13, 320, 200}},
        {VicChip::mos6567r56a, 320, 200, {1, 1}, {}, {57, 13, 320, 200}},
        {VicChip::mos6569, 160, 200, {2, 1}, {}, {51, 37, 320, 200}},
        {VicChip::mos6569, 320, 200, {0, 0}, {}, {51, 37, 320, 200}},  // scale 0 counts as 1
        {VicChip::mos6569, 384, 272, {1, 1}, {}, {19, 1, 384, 272}},
        {VicChip::mos6569, 384, 272, {1, 1}, -35, {19, 2, 384, 272}},
        {VicChip::mos6569, 321, 201, {1, 1}, {}, {50, 36, 321, 201}},  // halvings round down
        {VicChip::mos6569, 10, 400, {1, 1}, {}, {206, -63, 10, 400}},   // taller than the frame
    };
    for (const Case& c : cases) {
        CrtFrame frame(c.chip, 0);
        IndexImage picture = flat(c.w, c.h, 7);
        EXPECT_EQ(frame.place_picture(picture, c.scale, c.top), c.rect) << c.chip.name() << " " << c.w << "x" << c.h;
    }

    // Every covered byte, blanked ones included, takes the picture's pixel (low four bits); the
    // clipped parts write nothing outside.
    CrtFrame frame(VicChip::mos6569, 0);
    IndexImage picture(10, 400);
    // The high bits are set on purpose: they must be gone from the frame afterwards.
    for (std::size_t y = 0; y < 400; ++y)
        for (std::size_t x = 0; x < 10; ++x) picture.at(x, y) = static_cast<std::uint8_t>(0xF0 | ((x + y) % 16));
    frame.place_picture(picture, {1, 1}, std::nullopt);
    // The picture starts at row -63, so frame row 0 shows its row 63, and 63 % 16 = 15. This row
    // would be blanked without the picture.
    EXPECT_EQ(frame.pixels.at(206, 0), (0 + 63) % 16);
    EXPECT_EQ(frame.pixels.at(215, 287), (9 + 63 + 287) % 16);
    // The column just left of the picture keeps the border colour.
    EXPECT_EQ(frame.pixels.at(205, 100), 0);

    CrtFrame wide(VicChip::mos6569, 0);
    IndexImage halves(2, 1);
    halves.at(0, 0) = 3;
    halves.at(1, 0) = 4;
    // Each pixel becomes 2 wide and 3 high. The width of 4 is centred at 51 + (320 - 4) / 2 = 209,
    // and the top puts y at 37 - 35 = 2.
    EXPECT_EQ(wide.place_picture(halves, {2, 3}, -35), (CrtRect{209, 2, 4, 3}));
    for (std::size_t r = 2; r < 5; ++r) {
        EXPECT_EQ(wide.pixels.at(209, r), 3);
        EXPECT_EQ(wide.pixels.at(210, r), 3);
        EXPECT_EQ(wide.pixels.at(211, r), 4);
        EXPECT_EQ(wide.pixels.at(212, r), 4);
    }
    EXPECT_EQ(wide.pixels.at(209, 5), 0);
}

TEST(CrtFrame, LineBorders) {
    CrtFrame frame(VicChip::mos6569, 6);
    std::vector<std::uint8_t> borders(200);
    // Colours 0 to 4 once the high bit is dropped, so a painted row can't be mistaken for the
    // untouched border, 6.
    for (std::size_t k = 0; k < 200; ++k) borders[k] = static_cast<std::uint8_t>(0x10 | (k % 5));
    frame.paint_line_borders(borders, 1, std::nullopt, 200);
    for (std::size_t r = 0; r < 288; ++r) {
        // The 200 lines sit where a centred picture of that height would: rows 37 to 236.
        const bool painted = r >= 37 && r <= 236;
        const std::uint8_t expected = painted ? static_cast<std::uint8_t>((r - 37) % 5) : 6;
        if (r < 2 || r > 285) {
            EXPECT_EQ(frame.pixels.at(100, r), B) << r;
            continue;
        }
        EXPECT_EQ(frame.pixels.at(0, r), B) << r;      // blanked columns stay blanked
        EXPECT_EQ(frame.pixels.at(409, r), B) << r;
        EXPECT_EQ(frame.pixels.at(3, r), expected) << r;
        EXPECT_EQ(frame.pixels.at(405, r), expected) << r;
    }

    // Doubled lines with a top: picture line k covers rows y0 + 2k and y0 + 2k + 1; rows beyond
    // the frame are skipped.
    CrtFrame tall(VicChip::mos6569, 0);
    tall.paint_line_borders(std::vector<std::uint8_t>{1, 2}, 2, -37, 2);
    EXPECT_EQ(tall.pixels.at(100, 0), B);
    EXPECT_EQ(tall.pixels.at(100, 2), 2);
    EXPECT_EQ(tall.pixels.at(100, 3), 2);
    EXPECT_EQ(tall.pixels.at(100, 4), 0);
    // Scale 0 counts as 1, and an empty list changes nothing.
    CrtFrame one(VicChip::mos6567r8, 0);
    // Copied before painting, to have something to compare with.
    const CrtFrame untouched = one;
    one.paint_line_borders({}, 1, std::nullopt, 200);
    EXPECT_EQ(one.pixels, untouched.pixels);
    one.paint_line_borders(std::vector<std::uint8_t>{9}, 0, std::nullopt, 1);
    // A single line is centred in the 200 rows that start at 13 on this chip: (200 - 1) / 2 rounds
    // down to 99, so row 112 alone takes the colour.
    EXPECT_EQ(rows_holding(one, 9), std::vector<std::size_t>{13 + 99});
}

}  // namespace
}  // namespace kelvorin::core
