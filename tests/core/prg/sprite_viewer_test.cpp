#include "core/prg/sprite_viewer.hpp"

#include "core/prg/notice.hpp"
#include "core/prg/trace.hpp"
#include "tests/core/prg/listing.hpp"
#include "tests/core/prg/test_programs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using Lines = std::vector<std::string>;
using testing::listing;

constexpr HandlerStep write(std::uint16_t address, std::uint8_t value) { return HandlerStep::write(address, value); }
constexpr HandlerStep wait(std::uint16_t line) { return HandlerStep::wait(line); }

// A hires picture of zeros with the given plan; with no plan, one handler at line 251 that stays.
SpriteOverlayInput input(std::vector<RasterHandler> handlers = {{{write(0xD015, 0)}, 0, false, 0x3B, 251}}) {
    SpriteOverlayInput in;
    in.bitmap.assign(8000, 0);
    in.screen.assign(1000, 0);
    in.handlers = std::move(handlers);
    return in;
}

Program built(const SpriteOverlayInput& in) {
    auto program = build_sprite_overlay_viewer(in);
    EXPECT_TRUE(program) << program.error().display();
    return program ? std::move(*program) : Program{};
}

std::string failure(const SpriteOverlayInput& in) {
    const auto program = build_sprite_overlay_viewer(in);
    return program ? "built" : program.error().display();
}

const Asm& code_of(const Program& p) { return std::get<Block::Code>(p.blocks.at(1).kind).assembler; }

const Block* block_named(const Program& p, std::string_view name) {
    const auto it = std::find_if(p.blocks.begin(), p.blocks.end(), [&](const Block& b) { return b.name == name; });
    return it == p.blocks.end() ? nullptr : &*it;
}

std::uint8_t byte_at(const Program& p, std::uint16_t address) { return p.prg.at(2 + address - 0x0801); }

// Whether `lines` hold `run` one after another.
bool holds_run(const Lines& lines, const Lines& run) {
    return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
}

bool has_label(const Asm& a, std::string_view name) { return a.labels().contains(std::string(name)); }

TEST(SpriteOverlayViewer, HoldsUpTo112SpriteBlocksFromPointer16) {
    SpriteOverlayInput in = input();
    for (std::size_t n = 0; n < 112; ++n) {
        SpriteBlock block{};
        block.fill(static_cast<std::uint8_t>(n + 1));
        in.sprite_blocks.push_back(block);
    }
    const Program p = built(in);
    const Block* blocks = block_named(p, "sprite_blocks");
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(blocks->address, 0x4400);
    EXPECT_EQ(blocks->description, "the sprites' 64-byte blocks (21 rows of 3 bytes, then a 0), pointers 16 on");
    const auto& data = std::get<Block::Data>(blocks->kind);
    EXPECT_EQ(data.per_line, 3u);
    ASSERT_EQ(data.sections.size(), 112u);
    EXPECT_EQ(data.sections.back(), (DataSection{64, "sprite block 111: pointer 127"}));
    EXPECT_EQ(byte_at(p, 0x5FC0), 112);  // the last block
    EXPECT_EQ(byte_at(p, 0x5FFF), 112);
    EXPECT_EQ(byte_at(p, 0x5FBF), 111);

    in.sprite_blocks.push_back({});
    EXPECT_EQ(failure(in), "113 sprites: 112 fit");

    Lines names;
    for (const Block& b : built(input()).blocks) names.push_back(b.name);
    EXPECT_EQ(names, (Lines{"basic", "code", "screen", "bitmap"}));
}

TEST(SpriteOverlayViewer, RefusesInputItCannotShow) {
    const std::string sizes = "the viewer needs an 8,000-byte bitmap and 1,000-byte screen and colors";
    struct Case {
        std::string_view name;
        void (*change)(SpriteOverlayInput&);
        std::string want;
    };
    const std::vector<Case> cases{
        {"a 7,999-byte bitmap", [](SpriteOverlayInput& in) { in.bitmap.pop_back(); }, sizes},
        {"a 1,001-byte screen", [](SpriteOverlayInput& in) { in.screen.push_back(0); }, sizes},
        {"999 colours", [](SpriteOverlayInput& in) { in.colors.emplace(999, 0); }, sizes},
        {"the sprite count before the sizes",
         [](SpriteOverlayInput& in) {
             in.sprite_blocks.resize(200);
             in.bitmap.clear();
         },
         "200 sprites: 112 fit"},
        {"no handlers", [](SpriteOverlayInput& in) { in.handlers.clear(); }, "the raster code has no frame start"},
        {"line 256 without the $D011 writes",
         [](SpriteOverlayInput& in) { in.handlers.push_back({{}, 0, false, 0x3B, 256}); },
         "a raster handler past line 255 needs the open borders' $D011 writes"},
        {"a next outside the list",
         [](SpriteOverlayInput& in) {
             in.handlers[0].next = 1;
             in.handlers.push_back({{}, 3, false, 0x3B, 100});
         },
         "raster handler 1's next (3) isn't there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteOverlayInput in = input();
        c.change(in);
        EXPECT_EQ(failure(in), c.want);
    }
    SpriteOverlayInput open = input({{{}, 0, true, 0x3B, 300}});
    EXPECT_EQ(failure(open), "built");
}

TEST(SpriteOverlayViewer, SetsTheMachineUpAsTheProgramSays) {
    SpriteOverlayInput in = input();
    in.background = 0x16, in.border = 0x2E, in.d025 = 0xF3, in.d026 = 0x04, in.priority = 0x81;
    const Program hires = built(in);
    const Asm& a = code_of(hires);
    EXPECT_EQ(listing(a, "start", "h0"),
              (Lines{"start:",     "sei",        "lda #$A6",   "sta $FFFA",  "lda #$08",   "sta $FFFB",
                     "lda #$A7",   "sta $FFFE",  "lda #$08",   "sta $FFFF",  "lda #$35",   "sta $0001",
                     "lda #$7F",   "sta $DC0D",  "sta $DD0D",  "lda $DC0D",  "lda $DD0D",  "lda #$00",
                     "sta $D015",  "sta $D017",  "sta $D01D",  "lda $DD00",  "and #$FC",   "ora #$02",
                     "sta $DD00",  "lda #$08",   "sta $D018",  "lda #$3B",   "sta $D011",  "lda #$08",
                     "sta $D016",  "lda #$06",   "sta $D021",  "lda #$0E",   "sta $D020",  "lda #$03",
                     "sta $D025",  "lda #$04",   "sta $D026",  "lda #$81",   "sta $D01B",  "lda #$FB",
                     "sta $D012",  "lda #$01",   "sta $D019",  "sta $D01A",  "cli",        "main:",
                     "jmp $08A3",  "nmi:",       "rti"}));
    EXPECT_EQ(a.labels().at("nmi"), 0x08A6);
    EXPECT_EQ(a.labels().at("h0"), 0x08A7);
    EXPECT_FALSE(has_label(a, "copy"));
    EXPECT_FALSE(has_label(a, "colors"));
    EXPECT_EQ(hires.blocks[1].description, "the viewer and its raster interrupts");
    // sta $0001 is absolute: the program uses no zero page but the processor port.
    const std::vector<std::uint8_t> port{0xA9, 0x35, 0x8D, 0x01, 0x00};
    const auto& bytes = std::get<Block::Code>(hires.blocks[1].kind).bytes;
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), port.begin(), port.end()), bytes.end());
    EXPECT_EQ(hires.written_at_run_time, (std::vector<RunTimeRegion>{
                                             {0x43F8, 0x43FF, "the sprite pointers (the interrupts set them)"},
                                             {0xFFFA, 0xFFFF, "the NMI and IRQ vectors"}}));
    EXPECT_EQ(hires.notes.at(3), "No zero page but $01 (written with sta $0001). Any C64, PAL or NTSC, at 1 MHz.");

    in.multicolor = true;
    in.colors.emplace(1000, 0);
    (*in.colors)[999] = 0x0D;
    const Program mc = built(in);
    const Asm& m = code_of(mc);
    const Lines copy = listing(m, "copy", "main");
    EXPECT_EQ(Lines(copy.begin(), copy.begin() + 12),
              (Lines{"copy:", "lda $" + fmt::format("{:04X}", m.labels().at("colors")) + ",x", "sta $D800,x",
                     fmt::format("lda ${:04X},x", m.labels().at("colors") + 250), "sta $D8FA,x",
                     fmt::format("lda ${:04X},x", m.labels().at("colors") + 500), "sta $D9F4,x",
                     fmt::format("lda ${:04X},x", m.labels().at("colors") + 750), "sta $DAEE,x", "inx", "cpx #$FA",
                     "bne $" + fmt::format("{:04X}", m.labels().at("copy"))}));
    EXPECT_TRUE(holds_run(listing(m, "start", "copy"), {"lda #$18", "sta $D016"}));
    EXPECT_EQ(mc.blocks[1].description, "the viewer and its raster interrupts, then the color RAM's bytes");
    EXPECT_EQ(byte_at(mc, static_cast<std::uint16_t>(m.labels().at("colors") + 999)), 0x0D);
}

// One handler emitted alone, behind the labels its next names.
Lines handler_code(std::span<const HandlerStep> steps, bool writes_d011, std::uint8_t d011,
                   std::optional<NextHandler> next) {
    Asm a(0x1000);
    a.label("h2").label("h9");
    emit_raster_handler(a, "h1", steps, writes_d011, d011, next);
    return listing(a, "h1");
}

TEST(SpriteOverlayViewer, EmitsEachHandlerAsItsStepsSay) {
    const HandlerStep shared[] = {write(0xD001, 0x40), write(0xD003, 0x40), write(0xD005, 0x41)};
    EXPECT_EQ(handler_code(shared, false, 0, std::nullopt),
              (Lines{"h1:", "pha", "lda #$40", "sta $D001", "sta $D003", "lda #$41", "sta $D005", "lda #$01",
                     "sta $D019", "pla", "rti"}));

    const HandlerStep after_wait[] = {write(0xD027, 1), wait(100), write(0xD028, 1)};
    EXPECT_EQ(handler_code(after_wait, false, 0, NextHandler{120, "h2"}),
              (Lines{"h1:", "pha", "lda #$01", "sta $D027", "h1_p1:", "lda $D012", "cmp #$64", "bcc $1006",
                     "lda #$01", "sta $D028", "lda #$01", "sta $D019", "lda #$78", "sta $D012", "h1_lo:", "lda #$00",
                     "sta $FFFE", "h1_hi:", "lda #$10", "sta $FFFF", "pla", "rti"}));

    const HandlerStep late_wait[] = {wait(300), write(0xD001, 44)};
    EXPECT_EQ(handler_code(late_wait, false, 0, std::nullopt),
              (Lines{"h1:", "pha", "h1_q0:", "bit $D011", "bpl $1001", "h1_p0:", "lda $D012", "cmp #$2C",
                     "bcc $1006", "lda #$2C", "sta $D001", "lda #$01", "sta $D019", "pla", "rti"}));

    const HandlerStep open[] = {write(0xD011, 0x33)};
    const Lines to_283 = handler_code(open, true, 0x33, NextHandler{283, "h9"});
    EXPECT_EQ(Lines(to_283.begin() + 6, to_283.begin() + 11),
              (Lines{"lda #$B3", "sta $D011", "lda #$1B", "sta $D012", "h1_lo:"}));
    const Lines to_1 = handler_code(open, true, 0x3B, NextHandler{1, "h2"});
    EXPECT_EQ(Lines(to_1.begin() + 6, to_1.begin() + 10), (Lines{"lda #$3B", "sta $D011", "lda #$01", "sta $D012"}));

    Asm a(0x1000);
    emit_raster_handler(a, "h4", after_wait, false, 0, std::nullopt);
    EXPECT_EQ(testing::comments(a),
              (Lines{"timed: raster interrupt h4, 2 register writes, waiting for line 100 first (each must land "
                     "before its sprite's next use: keep code added here short)"}));
    EXPECT_THROW(emit_raster_handler(a, "h5", std::vector{HandlerStep{HandlerStep::Kind{2}, 0, 0}}, false, 0,
                                     std::nullopt),
                 Panic);
}

TEST(SpriteOverlayViewer, ChainsTheHandlersThroughTheVector) {
    // Two handlers: h0 at 251 hands on to h1 at 100, which returns to h0.
    const Program p = built(input({{{write(0xD015, 0)}, 1, false, 0x3B, 251}, {{write(0xD001, 120)}, 0, false, 0x3B, 100}}));
    const Asm& a = code_of(p);
    const auto h0 = a.labels().at("h0"), h1 = a.labels().at("h1");
    EXPECT_EQ(listing(a, "h1"),
              (Lines{"h1:", "pha", "lda #$78", "sta $D001", "lda #$01", "sta $D019", "lda #$FB", "sta $D012",
                     "h1_lo:", fmt::format("lda #${:02X}", h0 & 0xFF), "sta $FFFE", "h1_hi:",
                     fmt::format("lda #${:02X}", h0 >> 8), "sta $FFFF", "pla", "rti"}));
    const Lines first = listing(a, "h0", "h1");
    EXPECT_EQ(first.at(6), "lda #$64");
    EXPECT_EQ(first.at(9), fmt::format("lda #${:02X}", h1 & 0xFF));
    EXPECT_FALSE(has_label(a, "h0n"));
    EXPECT_FALSE(has_label(a, "chip1"));  // no top sprites: no chip check

    // A handler that stays the interrupt past line 255 keeps its line with bit 7 of its $D011 write;
    // at line 255 itself the bit stays clear.
    for (const auto& [line, d011] : {std::pair<std::uint16_t, const char*>{300, "lda #$BB"}, {255, "lda #$3B"}}) {
        const Program stays = built(input({{{}, 0, true, 0x3B, line}}));
        EXPECT_EQ(listing(code_of(stays), "h0"), (Lines{"h0:", "pha", "lda #$01", "sta $D019", d011, "sta $D011",
                                                        "pla", "rti"}))
            << line;
    }
}

TEST(SpriteOverlayViewer, WakesTheTopSpritesAtLine40OnPal) {
    std::vector<HandlerStep> start{write(0xD001, 50)};
    for (std::uint16_t s = 1; s < 8; ++s) start.push_back(write(static_cast<std::uint16_t>(0xD001 + 2 * s), 100));
    start.push_back(write(0xD015, 0xFF));
    const std::vector<RasterHandler> plan{{start, 1, false, 0x3B, 251}, {{write(0xD001, 130)}, 0, false, 0x3B, 125}};
    EXPECT_EQ(find_top_border_sprites(plan), (TopBorderSprites{0x01, 0xFF}));

    const Program p = built(input(plan));
    const Asm& a = code_of(p);
    EXPECT_TRUE(holds_run(listing(a, "h0", "hw"), {"lda #$FE", "sta $D015", "lda #$01", "sta $D019", "lda #$28"}));
    const auto lo = [&](std::string_view label) { return fmt::format("lda #${:02X}", a.labels().at(std::string(label)) & 0xFF); };
    const auto hi = [&](std::string_view label) { return fmt::format("lda #${:02X}", a.labels().at(std::string(label)) >> 8); };
    EXPECT_EQ(listing(a, "hw", "h1"), (Lines{"hw:", "pha", "lda #$FF", "sta $D015", "lda #$01", "sta $D019", "lda #$7D",
                                             "sta $D012", "hw_lo:", lo("h1"), "sta $FFFE", "hw_hi:", hi("h1"),
                                             "sta $FFFF", "pla", "rti"}));
    EXPECT_EQ(listing(a, "h1", "h0n").at(9), lo("h0"));  // PAL: back to h0
    const Lines h0n = listing(a, "h0n");
    EXPECT_TRUE(holds_run(h0n, {"lda #$FF", "sta $D015", "lda #$01", "sta $D019", "lda #$7D"}));  // next h1 at 125
    // On NTSC the chip check puts h0n into the vector and into h1's loads.
    const Lines check = listing(a, "chip1", "main");
    const auto h1_lo = a.labels().at("h1_lo"), h1_hi = a.labels().at("h1_hi");
    EXPECT_EQ(Lines(check.begin() + 6, check.end()),
              (Lines{"cmp #$07", fmt::format("bcs ${:04X}", a.labels().at("pal")), lo("h0n"), "sta $FFFE", hi("h0n"),
                     "sta $FFFF", lo("h0n"), fmt::format("sta ${:04X}", h1_lo + 1), hi("h0n"),
                     fmt::format("sta ${:04X}", h1_hi + 1), "pal:", "lda #$FB", "sta $D012", "lda #$01", "sta $D019",
                     "sta $D01A", "cli"}));

    std::vector<RasterHandler> high = plan;
    high[0].steps[0].value = 41;
    EXPECT_EQ(failure(input(high)), "a sprite's Y (41) is above the PAL wake's line");
    high[0].steps[0].value = 42;
    EXPECT_EQ(failure(input(high)), "built");
    std::vector<RasterHandler> early = plan;
    early[1].line = 41;
    EXPECT_EQ(failure(input(early)), "raster handler 1's line (41) is before the PAL wake's end");
    early[1].line = 42;
    EXPECT_EQ(failure(input(early)), "built");
    // With open borders the top sprites are the chip check's business.
    high[0].steps[0].value = 41;
    SpriteOverlayInput open = input(high);
    open.open_borders = true;
    EXPECT_EQ(failure(open), "built");
}

TEST(SpriteOverlayViewer, OpenBordersNeedTheirOwnChip) {
    for (const bool ntsc : {false, true}) {
        SCOPED_TRACE(ntsc ? "NTSC" : "PAL");
        SpriteOverlayInput in = input({{{write(0xD015, 1)}, 1, true, 0x3B, ntsc ? std::uint16_t{5} : std::uint16_t{1}},
                                       {{write(0xD011, 0x33)}, ntsc ? 0u : 2u, true, 0x33, 248},
                                       {{write(0xD015, 0)}, 0, true, 0x3B, 283}});
        if (ntsc) in.handlers.pop_back();
        in.open_borders = true, in.ntsc = ntsc;
        const Program p = built(in);
        const Asm& a = code_of(p);
        const Lines check = listing(a, "chip1", "main");
        EXPECT_EQ(Lines(check.begin(), check.begin() + 10),
                  (Lines{"chip1:", "lda $D012", "chip2:", "cmp $D012", fmt::format("beq ${:04X}", a.labels().at("chip2")),
                         fmt::format("bmi ${:04X}", a.labels().at("chip1")), ntsc ? "cmp #$06" : "cmp #$37",
                         fmt::format("beq ${:04X}", a.labels().at("pal")),
                         fmt::format("jmp ${:04X}", a.labels().at("not_pal")), "pal:"}));
        const Lines idle = listing(a, "start", "chip1");
        EXPECT_EQ(Lines(idle.end() - 2, idle.end()), (Lines{"lda #$00", "sta $7FFF"}));
        EXPECT_TRUE(has_label(a, "np.stop"));
        const std::string need = ntsc ? "IT NEEDS AN NTSC C64." : "IT NEEDS A PAL C64.";
        const Lines said = testing::comments(a);
        EXPECT_NE(std::find(said.begin(), said.end(), "\"THIS PICTURE OPENS THE BORDERS:\" (screen codes)"), said.end());
        EXPECT_NE(std::find(said.begin(), said.end(), "\"" + need + "\" (screen codes)"), said.end());
        EXPECT_TRUE(p.notes.at(3).starts_with(ntsc ? "No zero page but $01 (written with sta $0001). An NTSC (6567R8) "
                                                     "C64 at 1 MHz (on another the viewer says so). The top and bottom"
                                                   : "No zero page but $01 (written with sta $0001). A PAL C64 at 1 MHz "
                                                     "(on another the viewer says so). The top and bottom"))
            << p.notes.at(3);
        EXPECT_TRUE(p.notes.at(3).ends_with(ntsc ? "NTSC only (the 6567R8)." : "PAL only."));
        // The handler that opens the borders hands on to line 283 with bit 7 (PAL), to line 5 without (NTSC).
        const Lines opener = listing(a, "h1", "h2");
        EXPECT_EQ(opener.at(6), ntsc ? "lda #$33" : "lda #$B3");
        EXPECT_EQ(opener.at(8), ntsc ? "lda #$05" : "lda #$1B");
        EXPECT_EQ(p.written_at_run_time.back(),
                  (RunTimeRegion{0x7FFF, 0x7FFF, "the VIC's idle byte (0: the open borders show the background)"}));
    }
}

// Steps that make the code block exactly `end` long: one handler of repeated and new values.
SpriteOverlayInput code_ending_at(std::size_t end) {
    SpriteOverlayInput in = input({{{}, 0, false, 0x3B, 251}});
    in.colors.emplace(1000, 0);
    const auto length = [](const SpriteOverlayInput& i) {
        const auto p = build_sprite_overlay_viewer(i);
        return p ? std::get<Block::Code>(p->blocks.at(1).kind).bytes.size() : std::size_t{0};
    };
    const std::size_t rest = end - 0x0830 - length(in);
    // A write of a new value costs 5 bytes, one repeating the value before 3.
    std::size_t fresh = 1;
    while ((rest - 5 * fresh) % 3 != 0) ++fresh;
    for (std::size_t k = 0; k < fresh; ++k) in.handlers[0].steps.push_back(write(0xD027, static_cast<std::uint8_t>(k)));
    for (std::size_t k = 0; k < (rest - 5 * fresh) / 3; ++k) in.handlers[0].steps.push_back(in.handlers[0].steps.back());
    return in;
}

TEST(SpriteOverlayViewer, CodeMayEndAtTheScreen) {
    const Program p = built(code_ending_at(0x4000));
    EXPECT_EQ(0x0830 + std::get<Block::Code>(p.blocks.at(1).kind).bytes.size(), 0x4000u);
    EXPECT_EQ(failure(code_ending_at(0x4001)), "the viewer's code reaches $4001, past the screen at $4000");
}

TEST(TopBorderSprites, AreTheFrameStartsSpritesAboveLine56) {
    struct Case {
        std::string_view name;
        std::vector<HandlerStep> steps;
        std::optional<TopBorderSprites> want;
    };
    const std::vector<Case> cases{
        {"one of two", {write(0xD001, 60), write(0xD003, 50), write(0xD015, 0x03)}, TopBorderSprites{0x02, 0x03}},
        {"the last Y counts", {write(0xD001, 30), write(0xD001, 60), write(0xD015, 0x01)}, std::nullopt},
        {"the last enable counts", {write(0xD015, 0x01), write(0xD001, 30), write(0xD015, 0x02)}, std::nullopt},
        {"a sprite left off", {write(0xD001, 30), write(0xD003, 30), write(0xD015, 0x02)}, TopBorderSprites{0x02, 0x02}},
        {"X and high bits are no Y", {write(0xD000, 10), write(0xD010, 1), write(0xD015, 0x01)}, std::nullopt},
        {"55 is above, 56 not", {write(0xD001, 55), write(0xD003, 56), write(0xD015, 0x03)}, TopBorderSprites{0x01, 0x03}},
        {"a wait's line is no write", {wait(0xD001), write(0xD015, 0x01)}, std::nullopt},
        {"no enable write", {write(0xD001, 30)}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find_top_border_sprites(std::vector<RasterHandler>{{c.steps, 0, false, 0x3B, 251}}), c.want);
    }
    EXPECT_EQ(find_top_border_sprites({}), std::nullopt);
    // Only handler 0 counts.
    EXPECT_EQ(find_top_border_sprites(std::vector<RasterHandler>{{{}, 1, false, 0x3B, 251},
                                                                 {{write(0xD001, 30), write(0xD015, 1)}, 0, false, 0x3B, 100}}),
              std::nullopt);
}

TEST(LowestSpriteY, IsTheLowestYWrittenToAMaskedSprite) {
    const std::vector<HandlerStep> steps{write(0xD000, 5), write(0xD010, 1), write(0xD001, 60), write(0xD003, 50),
                                         write(0xD00F, 20), wait(10)};
    EXPECT_EQ(lowest_sprite_y(steps, 0x03), 50);
    EXPECT_EQ(lowest_sprite_y(steps, 0x01), 60);
    EXPECT_EQ(lowest_sprite_y(steps, 0x80), 20);
    EXPECT_EQ(lowest_sprite_y(steps, 0x7C), std::nullopt);
    EXPECT_EQ(lowest_sprite_y(steps, 0x00), std::nullopt);
    EXPECT_EQ(lowest_sprite_y({}, 0xFF), std::nullopt);
}

// ---- on the timing model ----

// A raster interrupt as the model takes it: the handler entered and the line and cycle its first
// instruction starts on.
struct Entry {
    std::string handler;
    std::uint64_t line = 0, cycle = 0;
};

// The handlers' labels: h0, h1, ..., and hw and h0n where the PAL wake is used.
std::map<std::uint16_t, std::string> handler_labels(const Asm& a) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::map<std::uint16_t, std::string> out;
    for (const auto& [name, address] : a.labels())
        if (name == "hw" || name == "h0n" ||
            (name.size() > 1 && name[0] == 'h' && std::all_of(name.begin() + 1, name.end(), digit)))
            out[address] = name;
    return out;
}

// Every interrupt of the first `frames` frames; a handler's first byte is reached by its interrupt
// alone (nothing jumps there).
std::vector<Entry> handler_entries(const Program& p, Standard standard, std::uint64_t frames) {
    const std::map<std::uint16_t, std::string> handlers = handler_labels(code_of(p));
    const std::uint64_t line = cycles_per_line(standard);
    Machine m(standard, false);
    m.load_prg(p.prg);
    std::vector<Entry> out;
    while (m.phi2() < frames * cycles_per_frame(standard)) {
        testing::step_ok(m);
        if (const auto it = handlers.find(m.pc); it != handlers.end())
            out.push_back({it->second, m.phi2() / line % lines_per_frame(standard), m.phi2() % line});
    }
    return out;
}

std::vector<std::string> names_of(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const Entry& e : entries) out.push_back(e.handler);
    return out;
}

std::uint16_t word_at(const Machine& m, std::uint16_t address) {
    return static_cast<std::uint16_t>(m.ram[address] | m.ram[address + 1u] << 8);
}

// The 16-bit operand of the two loads `name`_lo and `name`_hi: the vector a handler sets.
std::uint16_t vector_set_by(const Machine& m, const Asm& a, const std::string& name) {
    return static_cast<std::uint16_t>(m.ram[a.labels().at(name + "_lo") + 1u] |
                                      m.ram[a.labels().at(name + "_hi") + 1u] << 8);
}

TEST(SpriteOverlayViewer, OnThePalModelEachHandlerRunsAndStoresOnItsLine) {
    // Three handlers on lines without a badline or a sprite fetch; sprite 0 shows between h1 and h2.
    const std::vector<RasterHandler> plan{
        {{write(0xD001, 119), write(0xD000, 60), write(0x43F8, 16), write(0xD015, 0x01)}, 1, false, 0x3B, 251},
        {{write(0xD027, 3), write(0xD028, 4), write(0xD029, 5)}, 2, false, 0x3B, 100},
        {{write(0xD02A, 6), write(0xD02B, 6), write(0xD02C, 7)}, 0, false, 0x3B, 180},
    };
    const Program p = built(input(plan));
    constexpr std::uint64_t FRAMES = 4;

    // A frame's I/O writes by line: each handler's own, its acknowledgement and the next one's line.
    std::map<std::uint64_t, std::vector<std::pair<std::uint16_t, std::uint8_t>>> want;
    for (const RasterHandler& h : plan) {
        auto& on_line = want[h.line];
        for (const HandlerStep& s : h.steps)
            if (s.word >= 0xD000) on_line.emplace_back(s.word, s.value);
        on_line.emplace_back(0xD019, 1);
        on_line.emplace_back(0xD012, static_cast<std::uint8_t>(plan[h.next].line));
    }
    const auto writes = trace_writes(p.prg, {Standard::pal, false, FRAMES, {}});
    ASSERT_TRUE(writes) << writes.error().display();
    for (std::uint64_t frame = 1; frame < FRAMES; ++frame) {
        SCOPED_TRACE(frame);
        std::map<std::uint64_t, std::vector<std::pair<std::uint16_t, std::uint8_t>>> got;
        for (const TracedWrite& w : *writes)
            if (w.frame == frame) got[w.line].emplace_back(w.address, w.value);
        EXPECT_EQ(got, want);
    }

    // From `main` each handler starts within 13 cycles of its line, in the chain's order.
    const std::vector<Entry> entries = handler_entries(p, Standard::pal, FRAMES);
    ASSERT_GE(entries.size(), 3 * (FRAMES - 1));
    for (std::size_t k = 0; k < entries.size(); ++k) {
        SCOPED_TRACE(entries[k].handler);
        EXPECT_EQ(entries[k].handler, fmt::format("h{}", k % 3));
        EXPECT_EQ(entries[k].line, plan[k % 3].line);
        EXPECT_LE(entries[k].cycle, 13u);
    }
}

TEST(SpriteOverlayViewer, OnTheNtscModelThePalWakeGivesWayToH0n) {
    // Sprite 0 starts at Y 50: on PAL h0 leaves it off and hw turns it on at line 40.
    const std::vector<RasterHandler> plan{
        {{write(0xD001, 50), write(0xD003, 100), write(0xD015, 0x03)}, 1, false, 0x3B, 251},
        {{write(0xD027, 1)}, 2, false, 0x3B, 120},
        {{write(0xD028, 2)}, 0, false, 0x3B, 200},
    };
    const Program p = built(input(plan));
    const Asm& a = code_of(p);
    struct Case {
        Standard standard;
        std::string frame_start;
        std::vector<std::string> chain;
        std::vector<std::pair<std::uint64_t, std::uint8_t>> enables;  // a frame's $D015 writes: line, value
    };
    const Case cases[] = {
        {Standard::pal, "h0", {"h0", "hw", "h1", "h2"}, {{40, 0x03}, {251, 0x02}}},
        {Standard::ntsc, "h0n", {"h0n", "h1", "h2"}, {{251, 0x03}}},
    };
    constexpr std::uint64_t FRAMES = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::name_of(c.standard));
        Machine m(c.standard, false);
        m.load_prg(p.prg);
        testing::run_to(m, a.labels().at("main"));
        const std::uint16_t frame_start = a.labels().at(c.frame_start);
        EXPECT_EQ(word_at(m, 0xFFFE), frame_start);
        EXPECT_EQ(vector_set_by(m, a, "h2"), frame_start);       // the handler back to the frame start
        EXPECT_EQ(vector_set_by(m, a, "h1"), a.labels().at("h2"));  // the one that is not

        // The chain as it runs, from the first frame start on (the chip check waits for a frame's end).
        std::vector<std::string> names = names_of(handler_entries(p, c.standard, FRAMES));
        const auto first = std::find(names.begin(), names.end(), c.frame_start);
        ASSERT_NE(first, names.end());
        names.erase(names.begin(), first);
        ASSERT_GE(names.size(), 3 * c.chain.size());
        for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(names[k], c.chain[k % c.chain.size()]) << k;

        const auto enables = trace_writes(p.prg, {c.standard, false, FRAMES, {0xD015}});
        ASSERT_TRUE(enables) << enables.error().display();
        for (std::uint64_t frame = 2; frame < FRAMES; ++frame) {
            std::vector<std::pair<std::uint64_t, std::uint8_t>> seen;
            for (const TracedWrite& w : *enables)
                if (w.frame == frame) seen.emplace_back(w.line, w.value);
            EXPECT_EQ(seen, c.enables) << frame;
        }
    }
}

TEST(SpriteOverlayViewer, OnTheOtherChipsModelOpenBordersShowTheMessage) {
    for (const bool ntsc : {false, true}) {
        SCOPED_TRACE(ntsc ? "an NTSC picture on PAL" : "a PAL picture on NTSC");
        const std::uint16_t line = ntsc ? 5 : 1;
        SpriteOverlayInput in = input({{{write(0xD015, 0)}, 0, true, 0x3B, line}});
        in.open_borders = true, in.ntsc = ntsc;
        const Program p = built(in);
        const Asm& a = code_of(p);
        Machine m(ntsc ? Standard::pal : Standard::ntsc, false);
        m.load_prg(p.prg);
        testing::run_to(m, a.labels().at("np.stop"));
        // The text screen at $0400: blanks, the two lines from row 2, column 1.
        std::vector<std::uint8_t> screen(1000, 0x20);
        const std::string lines[] = {"THIS PICTURE OPENS THE BORDERS:",
                                     ntsc ? "IT NEEDS AN NTSC C64." : "IT NEEDS A PAL C64."};
        for (std::size_t i = 0; i < 2; ++i)
            std::ranges::copy(screen_codes(lines[i]), screen.begin() + static_cast<std::ptrdiff_t>(40 * (2 + i) + 1));
        EXPECT_EQ(std::vector<std::uint8_t>(m.ram.begin() + 0x0400, m.ram.begin() + 0x0400 + 1000), screen);
        EXPECT_EQ(m.vic[0x18], 0x15);
        EXPECT_EQ(m.io[0xDD00 - 0xD000] & 3, 3);

        // On its own chip the same program reaches `main`.
        Machine own(ntsc ? Standard::ntsc : Standard::pal, false);
        own.load_prg(p.prg);
        testing::run_to(own, a.labels().at("main"));
    }
}

}  // namespace
}  // namespace kelvorin::core
