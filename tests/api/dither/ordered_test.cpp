#include "api/dither/ordered.hpp"

#include "core/cells/pairs.hpp"
#include "tests/api/dither/piece_requests.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvorin::api::dither {
namespace {

using namespace testing;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// One pixel of a colour, dithered at each threshold given.
std::vector<std::uint8_t> at_thresholds(PieceRequest request, core::Rgb color, const std::vector<float>& thresholds) {
    request.args["w"] = thresholds.size();
    request.args["h"] = 1;
    request.colors.assign(thresholds.size(), color);
    request.states.assign(thresholds.size(), 1);
    request.thresholds = thresholds;
    return dithered(request);
}

std::vector<float> sixteen_levels() {
    std::vector<float> out;
    for (int k = 0; k < 16; ++k) out.push_back((static_cast<float>(k) + 0.5f) / 16.0f);
    return out;
}

const core::Rgb HALF_GREY{188, 188, 188};  // about half the light of white

PieceRequest black_and_white(std::string_view map) {
    PieceRequest request(1, 1, "ordered");
    request.with("allowed", 3).with("map", std::string(map));
    return request;
}

TEST(DitherPieceOrdered, KnollListsRunDarkToLight) {
    const PieceRequest request = black_and_white("bayer4");
    // The last entry at 1 and above, the first below 0 (and for NaN).
    EXPECT_EQ(at_thresholds(request, HALF_GREY, {1.0f, 5.0f, inf, -0.25f, -inf, nan, 0.0f}),
              (std::vector<std::uint8_t>{1, 1, 1, 0, 0, 0, 0}));
    const auto levels = at_thresholds(request, HALF_GREY, sixteen_levels());
    EXPECT_TRUE(std::ranges::is_sorted(levels));
    const auto whites = std::ranges::count(levels, 1);
    EXPECT_GE(whites, 6);
    EXPECT_LE(whites, 10);
}

TEST(DitherPieceOrdered, KnollWithoutStrengthIsTheNearestColour) {
    for (const std::string_view map : {"bayer2", "bayer4", "bayer8", "blue"}) {
        SCOPED_TRACE(map);
        PieceRequest request(16, 16, "ordered");
        fill_noise(request);
        request.with("map", std::string(map)).with("amount", 0);
        PieceRequest nearest = request;
        nearest.with("method", "nearest");
        EXPECT_EQ(dithered(request), dithered(nearest));
        request.with("amount", 1);
        EXPECT_NE(dithered(request), dithered(nearest));
        // An infinite strength is held to 1 like any other.
        PieceRequest huge = request;
        huge.with("amount", 1e39);
        EXPECT_EQ(dithered(huge), dithered(request));
    }
}

TEST(DitherPieceOrdered, KnollKeepsToNearColoursWhenTheSpreadIsHigh) {
    // White is near mid grey, black isn't: a high spread prefers all white to a scattered mix.
    PieceRequest request = black_and_white("bayer8");
    request.with("spread", 4);
    EXPECT_EQ(at_thresholds(request, HALF_GREY, sixteen_levels()), std::vector<std::uint8_t>(16, 1));
    request.with("spread", 0);
    EXPECT_NE(at_thresholds(request, HALF_GREY, sixteen_levels()), std::vector<std::uint8_t>(16, 1));
}

TEST(DitherPieceOrdered, ThePairShowsItsSecondColourWhereTheFractionPassesTheThreshold) {
    const PieceRequest request = black_and_white("cluster8");
    // Mid grey is white for about half the thresholds: those below its light 0.503.
    const auto levels = at_thresholds(request, HALF_GREY, sixteen_levels());
    EXPECT_EQ(levels, (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    // White mixes at fraction 1 exactly: a threshold of 1 is not below it and takes the first colour.
    EXPECT_EQ(at_thresholds(request, {255, 255, 255}, {1.0f, 0.99999994f, 0.0f}), (std::vector<std::uint8_t>{0, 1, 1}));
    EXPECT_EQ(at_thresholds(request, {0, 0, 0}, {-1.0f, 0.0f, 0.5f, 2.0f, nan}), std::vector<std::uint8_t>(5, 0));
}

TEST(DitherPieceOrdered, APaletteColourKeepsItselfAtEveryThreshold) {
    for (const std::string_view map : {"line", "bayer4"}) {
        const PieceRequest request = [&] {
            PieceRequest r(1, 1, "ordered");
            r.with("map", std::string(map));
            return r;
        }();
        const auto& palette = core::BUILTIN_PALETTES[0].rgb;
        for (std::uint8_t c = 0; c < 16; ++c) {
            SCOPED_TRACE(std::string(map) + " colour " + std::to_string(c));
            const core::Rgb rgb{float(palette[c][0]), float(palette[c][1]), float(palette[c][2])};
            EXPECT_EQ(at_thresholds(request, rgb, sixteen_levels()), std::vector<std::uint8_t>(16, c));
            // Fractions round to whole numbers first: 0.4 off is the same colour.
            EXPECT_EQ(at_thresholds(request, {rgb.r + 0.4f, rgb.g - 0.4f, rgb.b}, sixteen_levels()),
                      std::vector<std::uint8_t>(16, c));
        }
    }
}

TEST(DitherPieceOrdered, CellsThatMayShowNothingAreRefused) {
    // Cells of one pixel with nothing to choose and no free colour once gave colour 0 everywhere.
    for (const std::string_view map : {"bayer4", "line"}) {
        PieceRequest request(4, 4, "ordered");
        fill_noise(request);
        request.with("map", std::string(map)).with("cells", {{"cw", 1}, {"ch", 1}, {"n", 0}, {"free", 0}});
        const auto prepared = prepare_dither_piece(read_dither_piece_args(request.args).value(), request.body());
        ASSERT_FALSE(prepared) << map;
        EXPECT_EQ(prepared.error(), "dither_piece: the cells may show no colour (n is 0 and none is free)");
    }
}

TEST(DitherPieceOrdered, PairLevelTableMixesInLinearLight) {
    const auto& palette = core::BUILTIN_PALETTES[0].rgb;
    const PairLevelTable table(palette, 2);
    EXPECT_EQ(table.levels(), 2u);
    // Black and white half and half: linear light 0.5, L* = 116 ∛0.5 − 16.
    const core::Lab half = table.mix(0, 1, 1);
    EXPECT_NEAR(half.l, 116.0f * std::cbrt(0.5f) - 16.0f, 1e-3);
    EXPECT_NEAR(half.a, 0.0f, 1e-3);
    EXPECT_NEAR(half.b, 0.0f, 1e-3);
    for (std::uint8_t i = 0; i < 16; ++i)
        for (std::uint8_t j = i + 1; j < 16; ++j) {
            const auto rgb = [&](std::uint8_t c) {
                return core::Rgb{float(palette[c][0]), float(palette[c][1]), float(palette[c][2])};
            };
            EXPECT_EQ(table.mix(i, j, 0), core::rgb_to_lab(rgb(i)));
            EXPECT_NEAR(table.mix(i, j, 2).l, core::rgb_to_lab(rgb(j)).l, 1e-3);
        }
    EXPECT_THROW(table.mix(3, 3, 0), Panic);
    EXPECT_THROW(table.mix(0, 1, 3), Panic);

    EXPECT_EQ(pair_levels(std::nullopt), 16u);
    EXPECT_EQ(pair_levels(0), 1u);
    EXPECT_EQ(pair_levels(100000), 4096u);
    EXPECT_EQ(PairLevelTable(palette, 4096).mix(14, 15, 4096), PairLevelTable(palette, 1).mix(14, 15, 1));
}

}  // namespace
}  // namespace kelvorin::api::dither
