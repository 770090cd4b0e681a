/*
 * Checks how a frame's cycles are shared out between a viewer's kernel, the VIC and what is left,
 * and how sprites are counted per raster line. Small programs built with the test assembler run
 * through the model for PAL and NTSC, while the raced and SuperCPU viewers are held to fixed
 * numbers. Sprite spans become bands of lines. The last tests compare the two ways out, streamed
 * text and a JSON tree, which order their keys differently.
 */
#include "core/prg/usage.hpp"

#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "tests/core/prg/test_programs.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

using testing::Code;
using testing::prg_of;

// A raster interrupt at frame line 0 whose handler acknowledges it, then spends about
// `outer` x 1,280 cycles (or never returns, with outer 0) before going back to the idle loop.
std::vector<std::uint8_t> interrupt_viewer(std::uint8_t outer) {
    Code code;
    // The vector is two separate stores, so interrupts stay off from the sei until the cli that
    // ends the set-up.
    code({0x78, 0xA9, 0x00, 0x8D, 0xFE, 0xFF, 0xA9, 0x09, 0x8D, 0xFF, 0xFF});  // sei; vector → $0900
    code({0xA9, 0x01, 0x8D, 0x1A, 0xD0, 0xA9, 0x00, 0x8D, 0x12, 0xD0, 0x58});  // raster at 0; cli
    code.idle();
    // Pads with zeros so the handler lands on the vector's $0900: that is offset 208, and the
    // set-up plus idle loop fill 25 bytes. Set-up code longer than 208 bytes would be cut off
    // here.
    code.bytes.resize(0x0900 - testing::CODE, 0);
    // Without this write to $D019 the interrupt would stay pending and fire again right after the
    // rti.
    code({0xA9, 0x01, 0x8D, 0x19, 0xD0});  // acknowledge
    // One outer pass takes 1,286 cycles: ldy 2, the dey/bne loop 256 x 5 - 1, dex 2, bne 3. An
    // outer of 14 thus gives about 18,000, between the NTSC frame of 17,095 and the PAL frame of
    // 19,656.
    if (outer == 0) {
        const std::uint16_t spin = code.here();
        code({0xEA, 0x4C, static_cast<std::uint8_t>(spin), static_cast<std::uint8_t>(spin >> 8)});
    } else {
        // ldx #outer; ldy #0; dey; bne -3; dex; bne -6; rti
        code({0xA2, outer, 0xA0, 0x00, 0x88, 0xD0, 0xFD, 0xCA, 0xD0, 0xF8, 0x40});
    }
    return prg_of(code);
}

TEST(MeasureViewerUsage, AnIdleViewerLeavesAllButTheVicsCycles) {
    const std::vector<std::uint8_t> prg = prg_of(Code()({0x78}).idle());
    const Result<Usage> usage = measure_viewer_usage(prg, "");
    ASSERT_TRUE(usage) << usage.error().display();
    for (const Measure& m : {usage->pal, usage->ntsc}) {
        EXPECT_EQ(m.kernel, 0u);
        EXPECT_GT(m.vic, 0u);  // the display is on: badlines
        // With no interrupt handler the kernel's share is zero, so frame = left + vic must hold
        // exactly.
        EXPECT_EQ(m.left, m.frame - m.vic);
    }
    EXPECT_EQ(usage->pal.frame, 19'656u);
    EXPECT_EQ(usage->ntsc.frame, 17'095u);
    EXPECT_EQ(usage->per_phi2, 1u);
    EXPECT_EQ(usage->clock, "1 MHz");
    EXPECT_FALSE(usage->whole);
    EXPECT_TRUE(usage->how.starts_with("Counted by running the viewer's code on a model of the C64:")) << usage->how;

    const Result<Usage> noted = measure_viewer_usage(prg, "  One interrupt.");
    ASSERT_TRUE(noted);
    // The note goes in front of the generated text, with its leading blanks gone and one space
    // between the two.
    EXPECT_TRUE(noted->how.starts_with("One interrupt. Counted by running")) << noted->how;
}

TEST(MeasureViewerUsage, WholeOnlyWhenNoStandardHasCyclesLeft) {
    const Result<Usage> all = measure_viewer_usage(interrupt_viewer(0), "");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->pal.left, 0u);
    EXPECT_EQ(all->ntsc.left, 0u);
    // The display is still on here, so cycles the VIC steals while the handler runs count as the
    // kernel's.
    EXPECT_EQ(all->pal.kernel, all->pal.frame);
    EXPECT_TRUE(all->whole);

    // About 17,900 cycles a frame: more than NTSC has, less than PAL.
    const Result<Usage> some = measure_viewer_usage(interrupt_viewer(14), "");
    ASSERT_TRUE(some);
    EXPECT_GT(some->pal.left, 0u);
    EXPECT_GT(some->pal.kernel, 17'000u);
    EXPECT_EQ(some->ntsc.left, 0u);
    // PAL still has cycles left, and one such standard is enough to make this false.
    EXPECT_FALSE(some->whole);
}

TEST(MeasureViewerUsage, TheModelsErrorEndsIt) {
    const Result<Usage> usage = measure_viewer_usage(prg_of(Code()({0x02})), "");
    ASSERT_FALSE(usage);
    EXPECT_EQ(usage.error().display(), "no opcode $02 at $0830");
}

TEST(RacedViewerUsage, TheGoldens) {
    const Usage fast = raced_viewer_usage(200, Clock::mhz64);
    // The fields are frame, kernel, left, vic. PAL's frame is 19,656 x 63; its kernel is (200 + 7)
    // lines x 3,969 + 8 = 821,591, and left is the difference.
    EXPECT_EQ(fast.pal, (Measure{1'238'328, 821'591, 416'737, 0}));
    EXPECT_EQ(fast.ntsc, (Measure{1'076'985, 847'673, 229'312, 0}));
    EXPECT_EQ(fast.per_phi2, 63u);
    EXPECT_EQ(fast.clock, "64 MHz");
    EXPECT_FALSE(fast.whole);
    EXPECT_EQ(fast.how,
              "Each of the picture's 200 lines is a loop exactly a raster line long (3,969 turbo cycles PAL, 4,095 "
              "NTSC), after a sync of 7 lines; the screen is blanked, so the VIC takes nothing. The time from the "
              "picture's end to the next frame's sync is free (the viewer counts it, at $0340). The kernel's lines "
              "include the cycles they wait for the line's end: only cycle-exact code could use those.");

    const Usage slow = raced_viewer_usage(200, Clock::mhz48);
    // Here a phi2 cycle holds 47 turbo cycles and the sync is 3 lines: 203 x 2,961 - 5 = 601,078.
    EXPECT_EQ(slow.pal, (Measure{923'832, 601'078, 322'754, 0}));
    EXPECT_EQ(slow.ntsc, (Measure{803'465, 620'160, 183'305, 0}));
    EXPECT_EQ(slow.clock, "48 MHz");
    EXPECT_NE(slow.how.find("(2,961 turbo cycles PAL, 3,055 NTSC), after a sync of 3 lines"), std::string::npos);
    // The remark about the count at $0340 belongs to the 64 MHz text only.
    EXPECT_NE(slow.how.find("sync is free. The kernel's"), std::string::npos);

    const Usage tall = raced_viewer_usage(272, Clock::mhz64);
    // 279 x 4,095 + 8 exceeds NTSC's frame of 1,076,985, so left stops at 0 instead of wrapping
    // around, while the kernel keeps its full count.
    EXPECT_EQ(tall.ntsc.kernel, 1'142'513u);
    EXPECT_EQ(tall.ntsc.left, 0u);
    EXPECT_EQ(tall.pal.left, 130'969u);
    EXPECT_FALSE(tall.whole);

    EXPECT_EQ(raced_viewer_usage(0, Clock::mhz48).pal.kernel, 2'961u * 3 - 5);
    EXPECT_EQ(raced_viewer_usage(~std::uint64_t{0}, Clock::mhz64).pal.kernel, ~std::uint64_t{0});  // saturates
}

TEST(CountSpriteUse, BandsOfLinesWithTheSameCount) {
    const std::vector<SpriteSpan> spans{{-5, 10}, {3, 4}};
    const SpriteUse use = count_sprite_use(8, spans, 10, {"a role."});
    EXPECT_EQ(use.bands, (std::vector<SpriteUse::Band>{{0, 2, 1}, {3, 4, 2}, {5, 6, 1}}));
    EXPECT_EQ(use.most, 2u);
    EXPECT_EQ(use.placed, 2u);
    EXPECT_EQ(use.hardware, 8u);
    EXPECT_EQ(use.roles, std::vector<std::string>{"a role."});

    std::vector<SpriteSpan> outside = spans;
    // These three miss the picture: one starts just below its last line, one ends at -11, and one
    // has a start plus height that overflows 64 bits. They leave the bands alone but still count
    // as placed.
    outside.push_back({10, 5});
    outside.push_back({-30, 20});
    outside.push_back({std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()});
    const SpriteUse more = count_sprite_use(8, outside, 10, {});
    EXPECT_EQ(more.bands, use.bands);
    EXPECT_EQ(more.placed, 5u);

    const SpriteUse none = count_sprite_use(0, {}, 0, {});
    EXPECT_TRUE(none.bands.empty());
    EXPECT_EQ(none.most, 0u);
}

TEST(UsageJson, CompactTextInItsKeyOrder) {
    json::TextWriter w;
    // The frame is not 20 x 19,656 = 393,120: it follows the unrounded ratio of about 20.30, while
    // per_phi2 reports a plain 20.
    scpu_viewer_usage().to_json(w);
    EXPECT_EQ(w.text(),
              R"j({"per_phi2":20,"clock":"20 MHz (SuperCPU)","pal":{"frame":399006,"kernel":255915,"left":143091,"vic":0},)j"
              R"j("ntsc":{"frame":334302,"kernel":254320,"left":79982,"vic":0},"whole":false,"how":"The kernel holds )j"
              R"j(raster lines 51-250 by construction: each line polls for the next, then writes $D021 once a phi2 )j"
              R"j(cycle. From line 251 to line 50 the viewer only waits for the next frame. The SuperCPU runs from its )j"
              R"j(own memory: the VIC slows only its I/O. Its 20 MHz isn't locked to phi2: 20.30 cycles a phi2 cycle )j"
              R"j(on PAL, 19.56 on NTSC."})j");

    json::TextWriter s;
    count_sprite_use(2, std::vector<SpriteSpan>{{-5, 10}, {3, 4}}, 10, {"one.", "two."}).to_json(s);
    EXPECT_EQ(s.text(),
              R"j({"hardware":2,"placed":2,"roles":["one.","two."],"bands":[[0,2,1],[3,4,2],[5,6,1]],"most":2})j");
}

TEST(UsageJson, TreesHoldUnsignedNumbers) {
    const json::Value usage = scpu_viewer_usage().to_json();
    // Signed and unsigned numbers print alike, so comparing text would miss a wrong number type in
    // the tree.
    EXPECT_TRUE(usage.at("per_phi2").is_number_unsigned());
    EXPECT_TRUE(usage.at("pal").at("frame").is_number_unsigned());
    EXPECT_EQ(usage.at("ntsc").at("left").get<std::uint64_t>(), 79'982u);
    EXPECT_EQ(usage.at("whole"), false);
    EXPECT_EQ(usage.size(), 6u);

    const json::Value sprites = count_sprite_use(2, std::vector<SpriteSpan>{{3, 4}}, 10, {"a."}).to_json();
    // The tree sorts its keys by name, unlike the streamed text, where hardware comes first.
    EXPECT_EQ(json::compact_text(sprites), R"({"bands":[[3,6,1]],"hardware":2,"most":1,"placed":1,"roles":["a."]})");
    EXPECT_TRUE(sprites.at("bands").at(0).at(0).is_number_unsigned());

    json::Value report = json::Value::object();
    // Four different values show which field each position fills, the order the golden measures
    // above rely on.
    Measure{1, 2, 3, 4}.to_json(report, "m");
    EXPECT_EQ(json::compact_text(report), R"({"m":{"frame":1,"kernel":2,"left":3,"vic":4}})");
}

}  // namespace
}  // namespace kelvorin::core
