#include "core/koalaspr/plan.hpp"

#include "core/catalogue/catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <random>

namespace kelvorin::core {
namespace {

const CanvasGeometry PLAIN = canvas_geometry(Format::hiresspr);
const CanvasGeometry BDR = canvas_geometry(Format::hiresbdr);
const CanvasGeometry FULL = canvas_geometry(Format::hiresfull);
const CanvasGeometry FULL_NTSC = canvas_geometry(Format::hiresfull_ntsc);

PlacedSprite sprite(std::int32_t x, std::int32_t y, bool pinned = false) {
    return {pinned ? std::optional<std::size_t>(0) : std::nullopt, x, y, true, 1};
}

std::vector<std::uint8_t> assigned(const std::vector<PlacedSprite>& sprites, const CanvasGeometry& canvas,
                                   std::span<const ForcedPair> forced = {}) {
    auto out = assign_hardware_sprites(sprites, forced, canvas);
    EXPECT_TRUE(out.has_value());
    return out.value_or(std::vector<std::uint8_t>{});
}

TEST(RasterPlan, NoSpritesPlansTheEmptyFrame) {
    const RasterPlan plan = plan_sprite_multiplex({}, PLAIN);
    EXPECT_TRUE(plan.timed);
    EXPECT_TRUE(plan.hardware.empty());
    EXPECT_EQ(plan.most, 0u);
    EXPECT_EQ(plan.cycles, 66);
}

TEST(RasterPlan, NineSpritesOnALineAreTooMany) {
    std::vector<PlacedSprite> nine;
    for (int i = 0; i < 9; ++i) nine.push_back(sprite(30 * i, 50));
    const RasterPlan plan = plan_sprite_multiplex(nine, PLAIN);
    EXPECT_FALSE(plan.timed);
    EXPECT_EQ(plan.message, "more than 8 sprites on a line");
    EXPECT_FALSE(plan.blamed.has_value());
    EXPECT_TRUE(plan.hardware.empty());
    EXPECT_EQ(plan.most, 0u);
    EXPECT_EQ(assign_hardware_sprites(nine, {}, PLAIN).error(), 8u);
}

TEST(RasterPlan, AHardwareSpriteIsReusedOnlyPastTheGap) {
    // 21 lines and a gap of 2 (4 with the borders open) between two sprites on one hardware sprite.
    const auto second = [](const CanvasGeometry& canvas, std::int32_t apart) {
        std::vector<PlacedSprite> sprites;
        for (int i = 0; i < 8; ++i) sprites.push_back(sprite(30 * i, 0));
        sprites.push_back(sprite(0, apart));
        return assigned(sprites, canvas).back();
    };
    EXPECT_EQ(second(PLAIN, 23), 0);
    EXPECT_EQ(assign_hardware_sprites(std::vector<PlacedSprite>{sprite(0, 0), sprite(0, 22)}, {}, PLAIN).value(),
              (std::vector<std::uint8_t>{0, 1}));
    EXPECT_FALSE(assign_hardware_sprites(
                     [] {
                         std::vector<PlacedSprite> s;
                         for (int i = 0; i < 8; ++i) s.push_back(sprite(30 * i, 0));
                         s.push_back(sprite(0, 22));
                         return s;
                     }(),
                     {}, PLAIN)
                     .has_value());
    EXPECT_EQ(second(BDR, 25), 0);
    std::vector<PlacedSprite> close;
    for (int i = 0; i < 8; ++i) close.push_back(sprite(30 * i, 0));
    close.push_back(sprite(0, 24));
    EXPECT_FALSE(assign_hardware_sprites(close, {}, BDR).has_value());
}

TEST(RasterPlan, NeverUsedHardwareSpritesFirstThenTheOneFreedEarliest) {
    // In y, then x order: each new sprite takes the next unused hardware sprite, however far down.
    std::vector<PlacedSprite> sprites{sprite(50, 150), sprite(0, 0), sprite(10, 0)};
    for (int i = 0; i < 5; ++i) sprites.push_back(sprite(30 * i, 40 + i));
    sprites.push_back(sprite(200, 176));  // the ninth: hardware sprite 1's last sprite started highest of all
    const auto hw = assigned(sprites, PLAIN);
    EXPECT_EQ(hw, (std::vector<std::uint8_t>{7, 0, 1, 2, 3, 4, 5, 6, 0}));
}

TEST(RasterPlan, FullScreenHardwareSpriteLimits) {
    // Sprite 0 can't start on the raster lines 32-244 of a PAL full screen (canvas line 13 is raster
    // line 32), nor cover a badline's line there (line 12's sprite reaches the bitmap's first), nor
    // sit at x 347 or beyond; sprite 1 not beyond x 352.
    HardwareState free;
    BadlineMasks masks{};
    EXPECT_FALSE(hardware_sprite_fits(0, sprite(100, 13), free, masks, FULL));
    EXPECT_FALSE(hardware_sprite_fits(0, sprite(100, 12), free, masks, FULL));
    EXPECT_TRUE(hardware_sprite_fits(0, sprite(100, 11), free, masks, FULL));
    EXPECT_TRUE(hardware_sprite_fits(0, sprite(100, 243), free, masks, FULL));  // raster line 262
    EXPECT_TRUE(hardware_sprite_fits(0, sprite(100, 13), free, masks, FULL_NTSC));
    EXPECT_FALSE(hardware_sprite_fits(0, sprite(347, 0), free, masks, FULL));
    EXPECT_TRUE(hardware_sprite_fits(0, sprite(346, 0), free, masks, FULL));
    EXPECT_FALSE(hardware_sprite_fits(1, sprite(353, 0), free, masks, FULL));
    EXPECT_TRUE(hardware_sprite_fits(1, sprite(352, 0), free, masks, FULL));
    // The 320-wide canvases know only the reuse gap.
    EXPECT_TRUE(hardware_sprite_fits(0, sprite(296, 100), free, masks, BDR));
    EXPECT_NE(assigned({sprite(100, 13)}, FULL).front(), 0);
    EXPECT_NE(assigned({sprite(353, 0)}, FULL).front(), 1);
}

TEST(RasterPlan, ABadlineLineOfAFullScreenHoldsOnlyTheSetsItsKernelHasTimeFor) {
    // Canvas line 32 is the bitmap's first badline line; sprites 0 and 1 together fit there on NTSC only.
    BadlineMasks masks{};
    masks[0] = 1u << 0;
    HardwareState state;
    state.used[0] = true;
    state.last_y[0] = -100;
    EXPECT_FALSE(hardware_sprite_fits(1, sprite(100, 30), state, masks, FULL));
    EXPECT_TRUE(hardware_sprite_fits(1, sprite(100, 30), state, masks, FULL_NTSC));
    EXPECT_TRUE(hardware_sprite_fits(1, sprite(100, 33), state, masks, FULL));  // past that line
    masks[0] = (1u << 1) | (1u << 2);
    EXPECT_FALSE(hardware_sprite_fits(4, sprite(100, 30), state, masks, FULL));  // three on PAL
    EXPECT_TRUE(hardware_sprite_fits(3, sprite(100, 30), state, masks, FULL_NTSC));

    // One sprite more than the line's limit: 2 on PAL; on NTSC 3, though four in the one set of
    // four ({0, 1, 2, 3}) fit.
    std::vector<PlacedSprite> three{sprite(0, 40), sprite(60, 41), sprite(120, 42)};
    const RasterPlan pal = plan_sprite_multiplex(three, FULL);
    EXPECT_EQ(pal.message,
              "more than 2 sprites on line 48 (with the side borders open, a badline's line has time for 2)");
    EXPECT_EQ(pal.blamed, std::optional<std::size_t>(2));
    EXPECT_TRUE(plan_sprite_multiplex(three, FULL_NTSC).timed);
    three.push_back(sprite(180, 43));
    const RasterPlan four = plan_sprite_multiplex(three, FULL_NTSC);
    EXPECT_TRUE(four.timed) << four.message;
    EXPECT_EQ(four.hardware, (std::vector<std::uint8_t>{0, 1, 2, 3}));
    three.push_back(sprite(240, 44));
    const RasterPlan ntsc = plan_sprite_multiplex(three, FULL_NTSC);
    EXPECT_EQ(ntsc.message,
              "more than 3 sprites on line 48 (with the side borders open, a badline's line has time for 3)");
    EXPECT_EQ(ntsc.blamed, std::optional<std::size_t>(4));
}

TEST(RasterPlan, PinnedSpritesAreNeverBlamed) {
    std::vector<PlacedSprite> three{sprite(0, 40), sprite(60, 41), sprite(120, 42, true)};
    EXPECT_EQ(plan_sprite_multiplex(three, FULL).blamed, std::optional<std::size_t>(1));
    three[1].pin = 1;
    three[0].pin = 2;
    const RasterPlan all = plan_sprite_multiplex(three, FULL);
    EXPECT_FALSE(all.timed);
    EXPECT_FALSE(all.blamed.has_value());
    EXPECT_EQ(blame_sprite_on_line(three, 45), std::nullopt);
    EXPECT_EQ(blame_sprite_on_line(std::vector<PlacedSprite>{sprite(0, 10), sprite(40, 10)}, 20),
              std::optional<std::size_t>(1));
    EXPECT_EQ(blame_sprite_on_line(std::vector<PlacedSprite>{sprite(0, 10), sprite(40, 10)}, 31), std::nullopt);
}

PlacedSprite found(std::int32_t x, std::int32_t y, bool multicolor, std::uint8_t own, bool pinned = false) {
    return {pinned ? std::optional<std::size_t>(0) : std::nullopt, x, y, multicolor, own};
}

TEST(RasterPlan, NtscSpritesNoBadlineSetHoldsFailWithTheSetsMessage) {
    // At most three on each badline's line, but no assignment puts them in allowed sets; the sprite
    // the assignment stopped on is blamed.
    const std::vector<PlacedSprite> sprites{found(204, 69, false, 11), found(356, 49, true, 6, true),
                                            found(94, 61, true, 11, true), found(330, 73, false, 8),
                                            found(234, 59, true, 11, true)};
    const RasterPlan plan = plan_sprite_multiplex(sprites, FULL_NTSC);
    EXPECT_FALSE(plan.timed);
    EXPECT_EQ(plan.message, "the sprites beside each other on a badline's line can't be given hardware sprites that "
                            "fit there (with the side borders open only some sets can)");
    EXPECT_EQ(plan.blamed, std::optional<std::size_t>(3));
    EXPECT_EQ(assign_hardware_sprites(sprites, {}, FULL_NTSC).error(), 3u);
    // Pinned, the sprite stopped on passes the blame to the unpinned one within 20 lines starting lowest.
    std::vector<PlacedSprite> pinned = sprites;
    pinned[3].pin = 3;
    EXPECT_EQ(plan_sprite_multiplex(pinned, FULL_NTSC).blamed, std::optional<std::size_t>(0));
    pinned[0].pin = 4;
    EXPECT_FALSE(plan_sprite_multiplex(pinned, FULL_NTSC).blamed.has_value());
}

TEST(RasterPlan, PalSpritesNoHardwareSpriteTakesFailWithThePairsMessage) {
    // Seven sprites in the top border right of x 352, where neither hardware sprite 0 nor 1 can
    // show: the seventh gets none, though no line holds too many. The blame falls on the lowest
    // badline's line that exactly two sprites cover, and there on the later sprite.
    std::vector<PlacedSprite> sprites(7, sprite(354, 0));
    sprites.push_back(sprite(100, 100));
    sprites.push_back(sprite(200, 100));
    EXPECT_EQ(assign_hardware_sprites(sprites, {}, FULL).error(), 6u);
    const RasterPlan plan = plan_sprite_multiplex(sprites, FULL);
    EXPECT_EQ(plan.message, "the sprites beside each other on a badline's line can't be given hardware sprites that "
                            "fit there (with the side borders open only some pairs can)");
    EXPECT_EQ(plan.blamed, std::optional<std::size_t>(8));
    sprites.resize(7);
    EXPECT_FALSE(plan_sprite_multiplex(sprites, FULL).blamed.has_value());
}

TEST(RasterPlan, TheRepairSearchGivesTheBlamedSpriteAnotherHardwareSprite) {
    const std::vector<PlacedSprite> mended{found(156, 107, true, 9),         found(216, 58, true, 1),
                                           found(186, 48, true, 15),         found(340, 50, false, 7),
                                           found(206, 36, false, 2, true),   found(270, 22, true, 9, true),
                                           found(358, 29, false, 15)};
    const auto first = assigned(mended, FULL_NTSC);
    const RasterPlan untried = time_raster_handlers(mended, first, FULL_NTSC);
    ASSERT_FALSE(untried.timed);
    ASSERT_TRUE(untried.blamed.has_value());
    const RasterPlan plan = plan_sprite_multiplex(mended, FULL_NTSC);
    EXPECT_TRUE(plan.timed) << plan.message;
    EXPECT_NE(plan.hardware, first);

    // When no other hardware sprite helps, the plan is the first failure.
    const std::vector<PlacedSprite> stuck{found(24, 62, false, 2),        found(86, 59, true, 9),
                                          found(272, 41, false, 0, true), found(46, 66, true, 10),
                                          found(198, 49, false, 8, true), found(358, 37, true, 5, true)};
    const RasterPlan first_failure = time_raster_handlers(stuck, assigned(stuck, FULL_NTSC), FULL_NTSC);
    const RasterPlan kept = plan_sprite_multiplex(stuck, FULL_NTSC);
    EXPECT_FALSE(kept.timed);
    EXPECT_EQ(kept.message, "sprite 0 at 24, 62: its raster code can't be done in time (the kernel's lines up to 95 "
                            "are full)");
    EXPECT_EQ(kept.message, first_failure.message);
    EXPECT_EQ(kept.blamed, std::optional<std::size_t>(0));
    EXPECT_EQ(kept.hardware, first_failure.hardware);
}

TEST(SidePlanCheck, AKernelThatCantBeMadeFailsThePlanAndBlamesTheSpriteNearestItsLine) {
    const std::vector<PlacedSprite> sprites{sprite(0, 100), sprite(100, 150), sprite(200, 152, true)};
    std::optional<FullscreenInput> seen;
    const auto failing = [&](std::optional<std::uint16_t> line) {
        return [&seen, line](const FullscreenInput& input) -> std::expected<Program, FullscreenFailure> {
            seen = input;
            return std::unexpected(FullscreenFailure{"no block fits", line});
        };
    };
    RasterPlan plan = check_sprite_plan(sprites, FULL, failing(std::uint16_t{19 + 160}));
    EXPECT_FALSE(plan.timed);
    EXPECT_EQ(plan.message, "the side border's kernel can't be made: no block fits");
    EXPECT_TRUE(plan.line_writes.empty());
    EXPECT_FALSE(plan.start_writes.empty());
    EXPECT_EQ(plan.blamed, std::optional<std::size_t>(1));  // line 179 lies within sprite 1's raster lines
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->sprite_blocks.size(), 3u);
    EXPECT_EQ(seen->bitmap, std::vector<std::uint8_t>(8000, 0));
    EXPECT_EQ(seen->screen, std::vector<std::uint8_t>(1000, 0));
    EXPECT_EQ(seen->colors, std::optional(std::vector<std::uint8_t>(1000, 0)));
    EXPECT_TRUE(seen->multicolor);
    EXPECT_FALSE(seen->ntsc);
    // Sprite 0 shows on raster lines 119-139, sprite 1 on 169-189: line 154 is 15 from both, and the
    // first in the list wins.
    EXPECT_EQ(check_sprite_plan(sprites, FULL, failing(std::uint16_t{151})).blamed, std::optional<std::size_t>(0));
    EXPECT_EQ(check_sprite_plan(sprites, FULL, failing(std::uint16_t{154})).blamed, std::optional<std::size_t>(0));
    EXPECT_EQ(check_sprite_plan(sprites, FULL, failing(std::uint16_t{155})).blamed, std::optional<std::size_t>(1));
    // Without a line the frame's end counts: raster line 19 + 264.
    EXPECT_EQ(check_sprite_plan(sprites, FULL, failing(std::nullopt)).blamed, std::optional<std::size_t>(1));
    const std::vector<PlacedSprite> pinned{sprite(0, 100, true)};
    EXPECT_FALSE(check_sprite_plan(pinned, FULL, failing(std::nullopt)).blamed.has_value());
    // A 320-wide canvas has no kernel to build.
    seen.reset();
    EXPECT_TRUE(check_sprite_plan(sprites, BDR, failing(std::nullopt)).timed);
    EXPECT_FALSE(seen.has_value());
}

TEST(SidePlanCheck, TheRealKernelBuildsBlankAndDensePlans) {
    for (const CanvasGeometry& canvas : {FULL, FULL_NTSC}) {
        const RasterPlan blank = check_sprite_plan({}, canvas);
        EXPECT_TRUE(blank.timed) << blank.message;
        // A row of sprites in the top border and one in the bottom border, no badline under them:
        // eight (four on NTSC, whose borders are 16 lines) each, other colours and kinds below.
        const int n = canvas.ntsc ? 4 : 8;
        std::vector<PlacedSprite> dense;
        for (int i = 0; i < n; ++i)
            dense.push_back({std::nullopt, 8 + 44 * i, canvas.ntsc ? 0 : 4, i % 2 == 0, static_cast<std::uint8_t>(i + 1)});
        for (int i = 0; i < n; ++i)
            dense.push_back({std::nullopt, 8 + 44 * i, canvas.ntsc ? 211 : 238, i % 2 == 1, static_cast<std::uint8_t>(i + 2)});
        const RasterPlan plan = check_sprite_plan(dense, canvas);
        EXPECT_TRUE(plan.timed) << plan.message;
        EXPECT_EQ(plan.most, static_cast<std::size_t>(n));
        if (!canvas.ntsc) {
            EXPECT_GT(plan.line_writes.size(), 40u);  // every hardware sprite reused
        }
    }
}

TEST(RasterPlan, FirstSpareColor) {
    const ColorMask two_and_five = (1u << 2) | (1u << 5);
    EXPECT_EQ(first_spare_color(two_and_five, std::vector<std::uint8_t>{2}), 5);
    EXPECT_EQ(first_spare_color(two_and_five, std::vector<std::uint8_t>{2, 5}), 2);
    EXPECT_EQ(first_spare_color(two_and_five, {}), 2);
    EXPECT_EQ(first_spare_color(0, std::vector<std::uint8_t>{2}), 0);
}

TEST(RasterPlan, ASpriteOutsideTheCanvasIsAProgrammingError) {
    EXPECT_THROW(plan_sprite_multiplex(std::vector<PlacedSprite>{sprite(0, 180)}, PLAIN), Panic);
    EXPECT_THROW(plan_sprite_multiplex(std::vector<PlacedSprite>{sprite(-2, 0)}, PLAIN), Panic);
    EXPECT_THROW(plan_sprite_multiplex(std::vector<PlacedSprite>{sprite(298, 0)}, PLAIN), Panic);
    EXPECT_NO_THROW(plan_sprite_multiplex(std::vector<PlacedSprite>{sprite(296, 179)}, PLAIN));
}


TEST(RasterPlan, TheBadlineSetsOfTheFullScreens) {
    std::size_t pal = 0, ntsc = 0;
    for (unsigned set = 0; set < 256; ++set) {
        const auto s = static_cast<std::uint8_t>(set);
        if (allowed_on_badline(s, false)) {
            ++pal;
            EXPECT_EQ(s & 1u, 0u) << set;  // never sprite 0
            EXPECT_LE(std::popcount(s), 2) << set;
        }
        if (allowed_on_badline(s, true)) {
            ++ntsc;
            EXPECT_TRUE(std::popcount(s) <= 3 || s == 0x0F || s == 0x78) << set;
        }
    }
    EXPECT_EQ(pal, 21u);
    EXPECT_EQ(ntsc, 65u);
    EXPECT_FALSE(allowed_on_badline(0x03, false));
    EXPECT_TRUE(allowed_on_badline(0x03, true));
    EXPECT_TRUE(allowed_on_badline(0xC0, false));  // {6, 7}
    EXPECT_FALSE(allowed_on_badline(0xA0, false));  // {5, 7}
}

// Random sprite lists on every canvas: a plan that is timed keeps each hardware sprite's sprites
// the gap apart, puts only allowed sets on a full screen's badline lines, and counts its lines right.
TEST(RasterPlan, EveryTimedPlanKeepsTheMachinesLimits) {
    std::mt19937 rng(20261227);
    std::size_t timed = 0;
    for (const Format format : {Format::hiresspr, Format::hiresbdr, Format::hiresfull, Format::hiresbdr_ntsc,
                                Format::hiresfull_ntsc}) {
        const CanvasGeometry canvas = canvas_geometry(format);
        for (int round = 0; round < 300; ++round) {
            std::vector<PlacedSprite> sprites(1 + rng() % 20);
            for (PlacedSprite& s : sprites) {
                s.x = static_cast<std::int32_t>(2 * (rng() % ((canvas.w - 24) / 2 + 1)));
                s.y = static_cast<std::int32_t>(rng() % (canvas.h - 20));
                s.multicolor = rng() % 2 == 0;
                s.own = static_cast<std::uint8_t>(rng() % 16);
                if (rng() % 4 == 0) s.pin = 0;
            }
            const RasterPlan plan = plan_sprite_multiplex(sprites, canvas);
            if (!plan.timed) {
                EXPECT_FALSE(plan.message.empty());
                if (plan.blamed) {
                    EXPECT_LT(*plan.blamed, sprites.size());
                }
                continue;
            }
            ++timed;
            ASSERT_EQ(plan.hardware.size(), sprites.size());
            const std::int32_t gap = canvas.bordered() ? 4 : 2;
            for (std::size_t i = 0; i < sprites.size(); ++i)
                for (std::size_t j = i + 1; j < sprites.size(); ++j)
                    if (plan.hardware[i] == plan.hardware[j]) {
                        EXPECT_GE(std::abs(sprites[i].y - sprites[j].y), 21 + gap) << format.name() << " " << i << " " << j;
                    }
            std::size_t most = 0;
            for (std::int64_t line = 0; line < static_cast<std::int64_t>(canvas.h); ++line) {
                std::size_t on = 0;
                std::uint8_t set = 0;
                for (std::size_t i = 0; i < sprites.size(); ++i)
                    if (sprites[i].y <= line && line <= sprites[i].y + 20) {
                        ++on;
                        set = static_cast<std::uint8_t>(set | 1u << plan.hardware[i]);
                    }
                most = std::max(most, on);
                if (canvas.side_borders() && is_badline_line(canvas, line)) {
                    EXPECT_TRUE(allowed_on_badline(set, canvas.ntsc)) << format.name() << " line " << line;
                }
            }
            EXPECT_EQ(plan.most, most);
        }
    }
    EXPECT_GT(timed, 300u);  // the rounds reach the timed plans they are for
}

}  // namespace
}  // namespace kelvorin::core
