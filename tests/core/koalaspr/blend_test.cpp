#include "core/koalaspr/blend.hpp"

#include "core/catalogue/catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvorin::core {
namespace {

const CanvasGeometry PLAIN = canvas_geometry(Format::koalaspr);
const CanvasGeometry BDR = canvas_geometry(Format::koalabdr);
const CanvasGeometry FULL = canvas_geometry(Format::koalafull);

PlacedSprite sprite(std::int32_t x, std::int32_t y) { return {std::nullopt, x, y, true, 1}; }

CoverageMask mask_of(const std::vector<PlacedSprite>& sprites, std::size_t which, const CanvasGeometry& canvas,
                     float blend = 0.5f) {
    const std::vector<CoverageMask> masks = blend_sprite_edges(sprites, blend, canvas);
    EXPECT_EQ(masks.size(), sprites.size());
    return masks.at(which);
}

std::uint8_t at(const CoverageMask& mask, std::size_t k, std::size_t j) { return mask[j * 12 + k]; }

bool all_ones(const CoverageMask& mask) {
    return std::ranges::all_of(mask, [](std::uint8_t v) { return v == 1; });
}

TEST(SpriteEdgeBlending, TheRampOfTheDefaultBlend) {
    // Four lone sprites at each of the four matrix columns and rows: together each mask position
    // meets all 16 thresholds.
    std::array<std::size_t, 12> across{};  // ones of column k, lines 4-7
    std::array<std::size_t, 21> down{};    // ones of line j, columns 4-7
    for (std::int32_t d = 0; d < 4; ++d) {
        const CoverageMask mask = mask_of({sprite(64 + 2 * d, 80 + d)}, 0, PLAIN);
        for (std::size_t k = 0; k < 12; ++k)
            for (std::size_t j = 4; j < 8; ++j) across[k] += at(mask, k, j);
        for (std::size_t j = 0; j < 21; ++j)
            for (std::size_t k = 4; k < 8; ++k) down[j] += at(mask, k, j);
    }
    EXPECT_EQ(across, (std::array<std::size_t, 12>{4, 12, 16, 16, 16, 16, 16, 16, 16, 16, 12, 4}));
    // G = 1/6, 1/2, 5/6 down from each side.
    EXPECT_EQ(down, (std::array<std::size_t, 21>{3, 8, 13, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
                                                 13, 8, 3}));
    // A wider blend ramps further: 4 wide pixels and 6 lines at 1.
    const CoverageMask wide = mask_of({sprite(64, 80)}, 0, PLAIN, 1.0f);
    EXPECT_EQ(at(wide, 3, 10) + at(wide, 2, 10) + at(wide, 1, 10) + at(wide, 0, 10), 2);
    EXPECT_FALSE(all_ones(wide));
    EXPECT_TRUE(all_ones(mask_of({sprite(64, 80)}, 0, PLAIN, 0.0f)));
}

TEST(SpriteEdgeBlending, SidesAgainstSpritesOrTheCanvasEdgeStayHard) {
    const auto column = [](const CoverageMask& m, std::size_t k) {
        std::size_t n = 0;
        for (std::size_t j = 4; j < 17; ++j) n += at(m, k, j);
        return n;
    };
    const auto line = [](const CoverageMask& m, std::size_t j) {
        std::size_t n = 0;
        for (std::size_t k = 3; k < 9; ++k) n += at(m, k, j);
        return n;
    };
    // At the top-left corner with a sprite right beside it: only the bottom meets bitmap.
    const CoverageMask corner = mask_of({sprite(0, 0), sprite(24, 0)}, 0, PLAIN);
    EXPECT_EQ(column(corner, 0), 13u);
    EXPECT_EQ(column(corner, 11), 13u);
    EXPECT_EQ(line(corner, 0), 6u);
    EXPECT_LT(line(corner, 20), 6u);
    // One line lower, the neighbour leaves one pixel of the right side on bitmap: it ramps.
    EXPECT_LT(column(mask_of({sprite(0, 0), sprite(24, 1)}, 0, PLAIN), 11), 13u);
    // Ending on the canvas's right edge and bottom line: those sides are hard; four neighbours all round.
    const CoverageMask far = mask_of({sprite(296, 179)}, 0, PLAIN);
    EXPECT_EQ(column(far, 11), 13u);
    EXPECT_EQ(line(far, 20), 6u);
    EXPECT_LT(column(far, 0), 13u);
    EXPECT_LT(line(far, 0), 6u);
    const std::vector<PlacedSprite> boxed{sprite(100, 100), sprite(76, 100), sprite(124, 100), sprite(100, 79),
                                          sprite(100, 121)};
    EXPECT_TRUE(all_ones(mask_of(boxed, 0, PLAIN)));
}

TEST(SpriteEdgeBlending, TheOpenBordersAlwaysShowTheSprite) {
    // Lines 20-31 of the bordered canvas lie above the bitmap; its ramp shows only on lines from 32.
    const CoverageMask top = mask_of({sprite(100, 20)}, 0, BDR);
    for (std::size_t j = 0; j < 12; ++j)
        for (std::size_t k = 0; k < 12; ++k) EXPECT_EQ(at(top, k, j), 1) << k << ", " << j;
    EXPECT_FALSE(all_ones(top));
    // Canvas columns 20-31 of the full screen are its left border.
    const CoverageMask left = mask_of({sprite(20, 100)}, 0, FULL);
    for (std::size_t j = 0; j < 21; ++j)
        for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(at(left, k, j), 1) << k << ", " << j;
    EXPECT_FALSE(all_ones(left));
}

TEST(SpriteOwners, TheLaterSpriteWhereBoxesMeet) {
    EXPECT_TRUE(std::ranges::all_of(map_sprite_owners({}, {}, 320, 200),
                                    [](const std::optional<SpriteOwner>& o) { return !o.has_value(); }));
    const std::vector<PlacedSprite> sprites{sprite(0, 0), sprite(20, 10), sprite(200, 100)};
    CoverageMask first{}, second{};
    first.fill(1);
    second[0] = 1;  // only its top-left pixel shows
    const std::vector<CoverageMask> masks{first, second};
    const std::vector<std::optional<SpriteOwner>> owners = map_sprite_owners(sprites, masks, 320, 200);
    ASSERT_EQ(owners.size(), 160u * 200u);
    const auto owner = [&](std::size_t u, std::size_t v) { return owners[v * 160 + u]; };
    EXPECT_EQ(owner(0, 0), (SpriteOwner{0, 1}));
    EXPECT_EQ(owner(9, 9), (SpriteOwner{0, 1}));
    EXPECT_EQ(owner(10, 10), (SpriteOwner{1, 1}));
    EXPECT_EQ(owner(11, 20), (SpriteOwner{1, 0}));  // the second's, though it doesn't show there
    EXPECT_EQ(owner(21, 30), (SpriteOwner{1, 0}));
    EXPECT_EQ(owner(22, 30), std::nullopt);
    EXPECT_EQ(owner(100, 100), std::nullopt);  // the third sprite has no mask
}

}  // namespace
}  // namespace kelvorin::core
