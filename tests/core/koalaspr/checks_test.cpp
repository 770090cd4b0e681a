#include "core/koalaspr/checks.hpp"

#include "core/catalogue/catalogue.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

const CanvasGeometry PLAIN = canvas_geometry(Format::koalaspr);
const CanvasGeometry FULL = canvas_geometry(Format::koalafull);

PlacedSprite sprite(std::int32_t x, std::int32_t y, std::uint8_t own = 1) { return {std::nullopt, x, y, true, own}; }

TEST(SpriteZoneCheck, TheZoneAndItsFetchLine) {
    const std::vector<SpriteZone> zones{{0, 0, 10, 10}, {100, 50, 124, 71}};
    EXPECT_EQ(check_sprite_zones(zones, false, 110, 60), "it would be in sprite-free zone 2 (24 × 21 at 100, 50)");
    EXPECT_EQ(check_sprite_zones(zones, true, 110, 60), "it would be in sprite-free zone 2 (24 × 21 at 100, 50)");
    // Just below the zone: fine, unless the VIC fetches the first line's data on the zone's last line.
    EXPECT_EQ(check_sprite_zones(zones, false, 110, 71), std::nullopt);
    EXPECT_EQ(check_sprite_zones(zones, true, 110, 71),
              "the VIC would fetch its first line's data on line 70, in sprite-free zone 2 (lines 50-70): it starts a "
              "line further down at least");
    EXPECT_EQ(check_sprite_zones(zones, true, 110, 72), std::nullopt);
    // Beside it and above it: the box's edges are exclusive.
    EXPECT_EQ(check_sprite_zones(zones, true, 124, 60), std::nullopt);
    EXPECT_EQ(check_sprite_zones(zones, true, 76, 60), std::nullopt);
    EXPECT_EQ(check_sprite_zones(zones, true, 78, 60), "it would be in sprite-free zone 2 (24 × 21 at 100, 50)");
    EXPECT_EQ(check_sprite_zones(zones, true, 110, 29), std::nullopt);
    EXPECT_EQ(check_sprite_zones(zones, false, 0, 0), "it would be in sprite-free zone 1 (10 × 10 at 0, 0)");
    // An empty zone touches nothing.
    EXPECT_EQ(check_sprite_zones(std::vector<SpriteZone>{{}}, true, 0, 0), std::nullopt);
}

TEST(SpriteSpotCheck, ThePlaceIsEvenInsideTheCanvasAndFreeOfOtherSprites) {
    // x 7 is 6 (24 from a sprite at 30: no overlap, where 7 would be 23); x -3 is 0 (-4 clamped: 22
    // from a sprite at 22); x 310 is 296 on a 320-wide canvas, and x 400 is 360 on a 384-wide one.
    EXPECT_EQ(try_sprite_at(std::vector<PlacedSprite>{sprite(30, 0)}, false, 0, 7, 0, PLAIN), std::nullopt);
    EXPECT_EQ(try_sprite_at(std::vector<PlacedSprite>{sprite(28, 0)}, false, 0, 7, 0, PLAIN),
              "it overlaps another sprite");
    EXPECT_EQ(try_sprite_at(std::vector<PlacedSprite>{sprite(24, 0)}, false, 0, -3, 0, PLAIN), std::nullopt);
    EXPECT_EQ(try_sprite_at(std::vector<PlacedSprite>{sprite(22, 0)}, false, 0, -3, 0, PLAIN),
              "it overlaps another sprite");
    EXPECT_EQ(try_sprite_at(std::vector<PlacedSprite>{sprite(272, 0)}, false, 0, 310, 0, PLAIN), std::nullopt);
    EXPECT_EQ(try_sprite_at(std::vector<PlacedSprite>{sprite(274, 0)}, false, 0, 310, 0, PLAIN),
              "it overlaps another sprite");
    EXPECT_EQ(try_sprite_at(std::vector<PlacedSprite>{sprite(336, 0)}, false, 0, 400, 0, FULL), std::nullopt);
    EXPECT_EQ(try_sprite_at(std::vector<PlacedSprite>{sprite(338, 0)}, false, 0, 400, 0, FULL),
              "it overlaps another sprite");
    EXPECT_EQ(try_sprite_at(std::vector<PlacedSprite>{sprite(332, 0)}, false, 0, 310, 0, FULL),
              "it overlaps another sprite");  // 310 stays inside the wider canvas
    // 23 apart across or 20 down overlap; 24 or 21 don't.
    const std::vector<PlacedSprite> one{sprite(100, 100)};
    EXPECT_EQ(try_sprite_at(one, false, 0, 123, 100, PLAIN), "it overlaps another sprite");
    EXPECT_EQ(try_sprite_at(one, false, 0, 124, 100, PLAIN), std::nullopt);
    EXPECT_EQ(try_sprite_at(one, false, 0, 100, 120, PLAIN), "it overlaps another sprite");
    EXPECT_EQ(try_sprite_at(one, false, 0, 100, 121, PLAIN), std::nullopt);
    EXPECT_EQ(try_sprite_at(one, false, 0, 100, 200, PLAIN), std::nullopt);  // clamped to line 179
    // A sprite moved onto its own old spot doesn't overlap itself.
    EXPECT_EQ(try_sprite_at(one, true, 0, 102, 101, PLAIN), std::nullopt);
}

TEST(SpriteSpotCheck, TheRasterCodeMustStillShowEverySprite) {
    // Eight on a line: a ninth beside them is refused by the plan; moving one of the eight keeps eight.
    std::vector<PlacedSprite> eight;
    for (int i = 0; i < 8; ++i) eight.push_back(sprite(24 * i, 50));
    EXPECT_EQ(try_sprite_at(eight, false, 0, 250, 55, PLAIN), "more than 8 sprites on a line");
    EXPECT_EQ(try_sprite_at(eight, true, 7, 250, 55, PLAIN), std::nullopt);
    EXPECT_EQ(try_sprite_at(eight, false, 0, 250, 73, PLAIN), std::nullopt);  // past the reuse gap
    // A new sprite is multicolour in colour 0 without a pin; a moved one keeps its own.
    EXPECT_EQ(try_sprite_at(std::vector<PlacedSprite>{sprite(0, 19), sprite(150, 100)}, false, 0, 0, 42, PLAIN),
              std::nullopt);
    // A full screen's badline limit reaches the tool too.
    const std::vector<PlacedSprite> two{sprite(0, 40), sprite(60, 41)};
    EXPECT_EQ(try_sprite_at(two, false, 0, 120, 42, FULL),
              "more than 2 sprites on line 48 (with the side borders open, a badline's line has time for 2)");
}

}  // namespace
}  // namespace kelvorin::core
