#include "core/koalaspr/plan.hpp"

#include "core/catalogue/catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvorin::core {
namespace {

const CanvasGeometry PLAIN = canvas_geometry(Format::koalaspr);
const CanvasGeometry BDR = canvas_geometry(Format::koalabdr);
const CanvasGeometry FULL = canvas_geometry(Format::koalafull);
const CanvasGeometry BDR_NTSC = canvas_geometry(Format::koalabdr_ntsc);
const CanvasGeometry FULL_NTSC = canvas_geometry(Format::koalafull_ntsc);

PlacedSprite sprite(std::int32_t x, std::int32_t y, std::uint8_t own = 1, bool multicolor = true) {
    return {std::nullopt, x, y, multicolor, own};
}

std::vector<HandlerStep> writes(std::initializer_list<std::pair<std::uint16_t, std::uint8_t>> list) {
    std::vector<HandlerStep> out;
    for (const auto& [address, value] : list) out.push_back(HandlerStep::write(address, value));
    return out;
}

std::optional<RegisterWrite> start_write_to(const RasterPlan& plan, std::uint16_t address) {
    const auto w = std::ranges::find(plan.start_writes, address, &RegisterWrite::address);
    return w == plan.start_writes.end() ? std::nullopt : std::optional(*w);
}

TEST(RasterTiming, AnEmptyPlainPictureIsOneHandlerAtTheFrameStart) {
    const RasterPlan plan = time_raster_handlers({}, {}, PLAIN);
    ASSERT_TRUE(plan.timed) << plan.message;
    ASSERT_EQ(plan.handlers.size(), 1u);
    EXPECT_EQ(plan.handlers[0].line, 251);
    EXPECT_EQ(plan.handlers[0].steps, writes({{0xD010, 0}, {0xD01C, 0}, {0xD015, 0}}));
    EXPECT_EQ(plan.handlers[0].next, 0u);
    EXPECT_EQ(plan.handlers[0].d011, 0x3B);
    EXPECT_FALSE(plan.handlers[0].open);
    EXPECT_EQ(plan.cycles, 66);
    EXPECT_EQ(plan.most, 0u);
}

TEST(RasterTiming, OneSpriteIsSetAtTheFrameStart) {
    const std::vector<PlacedSprite> sprites{sprite(0, 0, 7)};
    const RasterPlan plan = time_raster_handlers(sprites, std::vector<std::uint8_t>{0}, PLAIN);
    ASSERT_TRUE(plan.timed) << plan.message;
    ASSERT_EQ(plan.handlers.size(), 1u);
    EXPECT_EQ(plan.handlers[0].steps, writes({{0xD001, 50},
                                              {0xD000, 24},
                                              {0x43F8, 16},
                                              {0xD027, 7},
                                              {0xD010, 0},
                                              {0xD01C, 1},
                                              {0xD015, 1}}));
    EXPECT_EQ(plan.cycles, 90);
    EXPECT_EQ(plan.most, 1u);
}

TEST(RasterTiming, AReuseStartsItsOwnHandlerAndWritesOnlyWhatChanges) {
    // Sprite 1 reuses hardware sprite 0, 23 lines below sprite 0; its colour and kind are the same.
    const std::vector<PlacedSprite> sprites{sprite(100, 20, 3), sprite(100, 43, 3)};
    const RasterPlan plan = time_raster_handlers(sprites, std::vector<std::uint8_t>{0, 0}, PLAIN);
    ASSERT_TRUE(plan.timed) << plan.message;
    ASSERT_EQ(plan.handlers.size(), 2u);
    EXPECT_EQ(plan.handlers[0].next, 1u);
    EXPECT_EQ(plan.handlers[1].next, 0u);
    // The job may start on the line after sprite 0's last (51 + 20 + 21) and must end by sprite 1's
    // first line less two (51 + 43 - 2).
    EXPECT_EQ(plan.handlers[1].line, 92);
    EXPECT_EQ(plan.handlers[1].steps, writes({{0xD001, 93}, {0xD000, 124}, {0x43F8, 17}}));
    EXPECT_EQ(plan.cycles, 14 + 6 * 7 + 34 + 14 + 6 * 3 + 34);
    // Another colour, the X high bit and the kind each add their write.
    const std::vector<PlacedSprite> changed{sprite(100, 20, 3), sprite(300, 43, 4, false)};
    const RasterPlan other = time_raster_handlers(changed, std::vector<std::uint8_t>{0, 0}, PLAIN);
    ASSERT_TRUE(other.timed) << other.message;
    EXPECT_EQ(other.handlers[1].steps,
              writes({{0xD001, 93}, {0xD000, 68}, {0x43F8, 17}, {0xD027, 4}, {0xD010, 1}, {0xD01C, 0}}));
}

TEST(RasterTiming, AFirstSpritePastLine255GetsItsYLater) {
    // 320 x 264 PAL: Y 258 starts as 0, then 2 is written between lines 3 and 255.
    const std::vector<PlacedSprite> late{sprite(0, 240)};
    const RasterPlan plan = time_raster_handlers(late, std::vector<std::uint8_t>{0}, BDR);
    ASSERT_TRUE(plan.timed) << plan.message;
    EXPECT_EQ(plan.handlers[0].line, 1);
    EXPECT_EQ(plan.handlers[0].steps.front(), HandlerStep::write(0xD001, 0));
    // Line 3 is too close for a handler of its own: handler 0 waits for it.
    const auto& steps = plan.handlers[0].steps;
    const auto wait = std::ranges::find(steps, HandlerStep::wait(3));
    ASSERT_NE(wait, steps.end());
    ASSERT_NE(wait + 1, steps.end());
    EXPECT_EQ(*(wait + 1), HandlerStep::write(0xD001, 2));
    // Y 256 fits the frame start's write as 0.
    const RasterPlan exact = time_raster_handlers(std::vector<PlacedSprite>{sprite(0, 238)},
                                                  std::vector<std::uint8_t>{0}, BDR);
    EXPECT_EQ(exact.handlers[0].steps.front(), HandlerStep::write(0xD001, 0));
    for (const RasterHandler& h : exact.handlers)
        EXPECT_EQ(std::ranges::count(h.steps, HandlerStep::write(0xD001, 0)), h.line == 1 ? 1 : 0);

    // 384 x 264 PAL: Y 256 starts as 255, then 0 is written on one of the kernel lines up to 254.
    const RasterPlan full = time_border_kernel(std::vector<PlacedSprite>{sprite(0, 238)},
                                               std::vector<std::uint8_t>{0}, FULL);
    ASSERT_TRUE(full.timed) << full.message;
    EXPECT_EQ(start_write_to(full, 0xD001)->value, 255);
    const auto y0 = std::ranges::find(full.line_writes, 0xD001, &LineWrite::address);
    ASSERT_NE(y0, full.line_writes.end());
    EXPECT_EQ(y0->value, 0);
    EXPECT_GE(y0->first, 15);
    EXPECT_LE(y0->first, 254);
    // Y 255 needs no later write.
    const RasterPlan at255 = time_border_kernel(std::vector<PlacedSprite>{sprite(0, 237)},
                                                std::vector<std::uint8_t>{0}, FULL);
    EXPECT_EQ(start_write_to(at255, 0xD001)->value, 255);
    EXPECT_EQ(std::ranges::count(at255.line_writes, 0xD001, &LineWrite::address), 0);
}

TEST(RasterTiming, XWrapsAsEachChipCounts) {
    // x 0 on a full screen is 8 pixels left of the X register's 0.
    const std::vector<PlacedSprite> left{sprite(0, 100)};
    const RasterPlan pal = time_border_kernel(left, std::vector<std::uint8_t>{2}, FULL);
    EXPECT_EQ(start_write_to(pal, 0xD004)->value, 496 & 0xFF);
    EXPECT_EQ(start_write_to(pal, 0xD010)->value, 1 << 2);
    const RasterPlan ntsc = time_border_kernel(left, std::vector<std::uint8_t>{2}, FULL_NTSC);
    EXPECT_EQ(start_write_to(ntsc, 0xD004)->value, 504 & 0xFF);
    EXPECT_EQ(start_write_to(ntsc, 0xD010)->value, 1 << 2);
}

TEST(RasterTiming, APalBorderedFrameParksSpritesLeftHighOnTheScreen) {
    // Y 18 would match again on raster line 274: after its sprite it is moved to 39.
    const std::vector<PlacedSprite> top{sprite(0, 0)};
    const RasterPlan pal = time_raster_handlers(top, std::vector<std::uint8_t>{0}, BDR);
    ASSERT_TRUE(pal.timed) << pal.message;
    bool parked = false;
    for (const RasterHandler& h : pal.handlers) parked = parked || std::ranges::count(h.steps, HandlerStep::write(0xD001, 39));
    EXPECT_TRUE(parked);
    // The frame's last handler turns the sprites off at line 283; the open ones keep $33.
    EXPECT_EQ(pal.handlers.back().line, 283);
    EXPECT_EQ(pal.handlers.back().steps, writes({{0xD015, 0}}));
    EXPECT_EQ(pal.handlers.back().d011, 0x3B);
    EXPECT_EQ(pal.handlers[0].d011, 0x3B);
    EXPECT_TRUE(std::ranges::all_of(pal.handlers, &RasterHandler::open));
    EXPECT_EQ(std::ranges::count(pal.handlers, 0x33, &RasterHandler::d011), 1);

    const RasterPlan ntsc = time_raster_handlers(std::vector<PlacedSprite>{sprite(0, 0)}, std::vector<std::uint8_t>{0},
                                                 BDR_NTSC);
    ASSERT_TRUE(ntsc.timed) << ntsc.message;
    for (const RasterHandler& h : ntsc.handlers) EXPECT_EQ(std::ranges::count(h.steps, HandlerStep::write(0xD001, 39)), 0);
    EXPECT_EQ(ntsc.handlers[0].line, 5);
    EXPECT_EQ(ntsc.handlers.back().d011, 0x33);
    EXPECT_EQ(ntsc.handlers.back().next, 0u);
}

TEST(RasterTiming, FreeCyclesAfterBadlinesAndSpriteFetches) {
    const auto empty = free_cycles_per_line({}, {}, PLAIN);
    EXPECT_EQ(empty[51], 16);
    EXPECT_EQ(empty[52], 59);
    EXPECT_EQ(free_cycles_per_line({}, {}, BDR_NTSC)[52], 61);
    std::vector<PlacedSprite> eight;
    std::vector<std::uint8_t> hardware;
    for (std::uint8_t n = 0; n < 8; ++n) {
        eight.push_back(sprite(24 * n, 0));
        hardware.push_back(n);
    }
    const auto full = free_cycles_per_line(eight, hardware, PLAIN);
    EXPECT_EQ(full[52], 59 - 16 - 3);
    EXPECT_EQ(full[51], 0);  // a badline with every sprite: nothing left
    // The line before a sprite's first fetches it too; the line after its last doesn't.
    EXPECT_EQ(full[50], 40);
    EXPECT_EQ(full[72], 59);
    // Runs of sprite numbers: 0, 1 and 2 cost 6 + 3; 0 and 2 cost 4 + 6.
    const std::vector<PlacedSprite> three{sprite(0, 50), sprite(30, 50), sprite(60, 50)};
    EXPECT_EQ(free_cycles_per_line(three, std::vector<std::uint8_t>{0, 1, 2}, PLAIN)[110], 59 - 9);
    const std::vector<PlacedSprite> two{sprite(0, 50), sprite(60, 50)};
    EXPECT_EQ(free_cycles_per_line(two, std::vector<std::uint8_t>{0, 2}, PLAIN)[110], 59 - 10);
}


TEST(RasterTiming, WaitsCostMorePastLine255) {
    // Two reuses 2 lines apart in a bordered frame: the second waits in the first's handler, for a
    // line past 255.
    const std::vector<PlacedSprite> sprites{sprite(0, 214), sprite(0, 239), sprite(40, 216), sprite(40, 241)};
    const RasterPlan plan = time_raster_handlers(sprites, std::vector<std::uint8_t>{0, 0, 1, 1}, BDR);
    ASSERT_TRUE(plan.timed) << plan.message;
    const auto handler = std::ranges::find(plan.handlers, 254, &RasterHandler::line);
    ASSERT_NE(handler, plan.handlers.end());
    EXPECT_EQ(std::ranges::count(handler->steps, HandlerStep::wait(256)), 1);
    // Handler 0 (start writes of two sprites), the border's, the reuses' with its wait, the frame end's.
    EXPECT_EQ(plan.cycles, (14 + 6 * 11 + 40) + (14 + 6 + 40) + (14 + 6 * 3 + 20 + 6 * 3 + 40) + 60);
}

TEST(RasterTiming, AReuseTooLateBlamesItsSpriteWithItsLines) {
    // The window is one badline, whose 16 free cycles can't hold the handler.
    const std::vector<PlacedSprite> sprites{sprite(100, 19), sprite(100, 42)};
    const RasterPlan plain = time_raster_handlers(sprites, std::vector<std::uint8_t>{0, 0}, PLAIN);
    EXPECT_FALSE(plain.timed);
    EXPECT_EQ(plain.message,
              "sprite 1 at 100, 42: its raster code can't be done in time (it ends on line 92, the sprite starts on 93)");
    EXPECT_EQ(plain.blamed, std::optional<std::size_t>(1));
    EXPECT_TRUE(plain.handlers.empty());
    EXPECT_EQ(plain.cycles, 0);
    EXPECT_EQ(plain.hardware, (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(plain.most, 1u);

    const std::vector<PlacedSprite> full{sprite(24, 31, 4), sprite(62, 17, 10, false), sprite(356, 0, 13, false),
                                         sprite(290, 16, 7, false), sprite(142, 19, 3)};
    const RasterPlan kernel = time_border_kernel(full, std::vector<std::uint8_t>{2, 1, 2, 0, 3}, FULL_NTSC);
    EXPECT_FALSE(kernel.timed);
    EXPECT_EQ(kernel.message, "sprite 0 at 24, 31: its raster code can't be done in time (the kernel's lines up to 64 "
                              "are full)");
    EXPECT_EQ(kernel.blamed, std::optional<std::size_t>(0));
    EXPECT_TRUE(kernel.line_writes.empty());
    EXPECT_TRUE(kernel.start_writes.empty());
}

TEST(RasterTiming, TheBordersOpenOnlyIfTheKernelsLines248To250HaveRoom) {
    // Three reuses due by line 250 take lines 248, 249 and 250 whole (a new colour and kind each);
    // five more sprites over those lines leave each line 32 cycles.
    std::vector<PlacedSprite> sprites;
    std::vector<std::uint8_t> hardware;
    for (std::uint8_t n = 0; n < 3; ++n) {
        sprites.push_back(sprite(40 * n, 208, 1, true));
        sprites.push_back(sprite(40 * n, 233, 2, false));
        hardware.insert(hardware.end(), {n, n});
    }
    for (std::uint8_t n = 3; n < 8; ++n) {
        sprites.push_back(sprite(40 * n, 220));
        hardware.push_back(n);
    }
    const RasterPlan plan = time_border_kernel(sprites, hardware, FULL);
    EXPECT_FALSE(plan.timed);
    EXPECT_EQ(plan.message, "the borders can't be opened in time (the kernel's lines 248-250 are full)");
    EXPECT_FALSE(plan.blamed.has_value());
    // One colour the same: the reuses leave room for the border's write.
    sprites[1].own = 1;
    sprites[3].own = 1;
    sprites[5].own = 1;
    const RasterPlan roomy = time_border_kernel(sprites, hardware, FULL);
    EXPECT_TRUE(roomy.timed) << roomy.message;
    const auto opened = std::ranges::find(roomy.line_writes, 0xD011, &LineWrite::address);
    ASSERT_NE(opened, roomy.line_writes.end());
    EXPECT_EQ(opened->value, 0x33);
    EXPECT_EQ(opened->first, 248);
    EXPECT_EQ(opened->last, 248);
}

}  // namespace
}  // namespace kelvorin::core
