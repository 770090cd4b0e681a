/*
 * Builds viewer programs from made-up pictures and checks what comes out: the machine code, the
 * data behind it, the notes and the error texts. A FlisprPicture goes through build_flispr_viewer,
 * wrapped by built() where it has to succeed and by failure() where the error text matters. The
 * code block's Asm is then read back as a text listing, as register stores grouped by label or as
 * a label map, while prg_bytes_at reads the finished PRG. The colours in blank() carry extra bits
 * in their high nibbles, so the expected numbers also test the masking to 4 bits.
 */
#include "core/flispr/program.hpp"
#include "tests/core/flispr/flispr_picture.hpp"
#include "tests/core/flispr/kernel_code.hpp"
#include "tests/core/prg/listing.hpp"
#include "tests/core/prg/prg_hash.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::Store;

// Reports a missing name as a non-fatal failure and falls back to the first block, so the test
// goes on and shows its other mismatches. The reference points into p, which has to outlive it.
const Block& block_named(const Program& p, std::string_view name) {
    for (const Block& b : p.blocks)
        if (b.name == name) return b;
    ADD_FAILURE() << "no block " << name;
    return p.blocks.front();
}

// std::get throws if the block holds another kind than Code. The Asm belongs to p, which is why
// the tests keep the Program in a local before they call this.
const Asm& code_of(const Program& p) { return std::get<Block::Code>(block_named(p, "code").kind).assembler; }

// A PRG file starts with its two-byte load address, and the bytes after it land from $0801
// upwards. So $0830 is at file offset 2 + $2F = 49. There is no bounds check: the address must be
// $0801 or more, and address + n must stay within the program.
Bytes prg_bytes_at(const Program& p, std::uint16_t address, std::size_t n) {
    const auto from = p.prg.begin() + 2 + (address - 0x0801);
    return {from, from + static_cast<std::ptrdiff_t>(n)};
}

// A blank picture with distinct colours: sprite colours $D025 5, $D026 3; border 11.
testing::FlisprPicture blank(bool multicolor) {
    testing::FlisprPicture p;
    p.multicolor = multicolor;
    if (multicolor) p.blocks.color_ram.emplace();
    // The low byte $45 gives $D025 its 5 and the high byte $23 gives $D026 its 3; the 4 and the 2
    // must be masked off. The band colours' $F0 and the border's $1B, written as 11, test the
    // same.
    p.sprite_colors = 0x2345;
    for (std::size_t r = 0; r < SPRITE_BAND_COUNT; ++r) p.band_colors[r] = static_cast<std::uint8_t>(0xF0 | r % 16);
    p.border = 0x1B;
    return p;
}

// For pictures that must build. The error text is only asked for when the expectation fails, since
// gtest evaluates the streamed message in that case alone. The Program is moved out of the result;
// after a failure the caller gets an empty one.
Program built(const testing::FlisprPicture& picture, std::span<const FlisprKernelChip> chips = FLISPR_KERNEL_CHIPS) {
    auto program = build_flispr_viewer(picture.blocks, picture.multicolor, picture.sprite_colors, picture.band_colors,
                                       picture.line_backgrounds, picture.border, chips);
    EXPECT_TRUE(program) << program.error().display();
    return program ? std::move(*program) : Program{};
}

// Folds both outcomes into one string, so that a test can compare with an exact error text or with
// "built".
std::string failure(const testing::FlisprPicture& picture, std::span<const FlisprKernelChip> chips) {
    auto program = build_flispr_viewer(picture.blocks, picture.multicolor, picture.sprite_colors, picture.band_colors,
                                       picture.line_backgrounds, picture.border, chips);
    return program ? "built" : program.error().display();
}

// Entry 0 is the PAL chip, as the "pal" in the errors below shows. The change goes to a copy of
// FLISPR_KERNEL_CHIPS, so one test's timing can't leak into another. The span made from the result
// doesn't own it, so the array must live until the build returns.
std::array<FlisprKernelChip, 2> chips_with_pal(auto change) {
    std::array<FlisprKernelChip, 2> chips = FLISPR_KERNEL_CHIPS;
    change(chips[0]);
    return chips;
}

TEST(FlisprViewer, TheStartUpWrites) {
    for (const bool multicolor : {false, true}) {
        SCOPED_TRACE(multicolor ? "multicolour" : "hires");
        const Program p = built(blank(multicolor));
        const Asm& a = code_of(p);
        std::vector<Store> setup;
        // Only the stores made once the chip is known count here. The bound $D400 leaves out the
        // $DD00 bank switch under the same label, and the message's own writes are under old_ntsc.
        for (const Store& s : testing::stores_of(a))
            if (s.label == "not_r56a" && s.reg >= 0xD000 && s.reg < 0xD400) setup.push_back(s);
        // The comparison holds the order of the writes as well as their values. $D010 = $40 is the
        // ninth X bit of sprite 6, so its 32 means 256 + 32 = 288. Sprite 0 is 24 pixels wide and
        // the others 48 ($D01D = $7E), so the positions 24, 48, 96 and on to 288 join without a
        // gap. $D01B puts sprites 1-6 behind the bitmap's foreground in hires and in front of it
        // in multicolour.
        std::vector<std::pair<std::uint16_t, std::uint8_t>> got, want{
            {0xD016, multicolor ? 0x18 : 0x08}, {0xD020, 11}, {0xD021, 0}, {0xD025, 5}, {0xD026, 3},
            {0xD01C, 0x7F}, {0xD017, 0x7F}, {0xD01D, 0x7E}, {0xD01B, multicolor ? 0x00 : 0x7E}, {0xD015, 0x7F},
            {0xD010, 0x40}, {0xD000, 24}, {0xD002, 48}, {0xD004, 96}, {0xD006, 144}, {0xD008, 192}, {0xD00A, 240},
            {0xD00C, 32}, {0xD001, 216}, {0xD003, 218}, {0xD005, 214}, {0xD007, 212}, {0xD009, 210}, {0xD00B, 208},
            {0xD00D, 248}};
        for (const Store& s : setup) got.emplace_back(s.reg, s.value);
        EXPECT_EQ(got, want);

        const std::vector<std::string> start = testing::listing(a);
        // The order matters: both vectors point at rti before $01 takes the KERNAL out. A write to
        // $FFFA goes to the RAM under the ROM, and an NMI right after the switch reads it there.
        // $7F turns off the interrupt sources of a CIA, and reading $DC0D and $DD0D clears what
        // was already pending.
        EXPECT_EQ(std::vector(start.begin(), start.begin() + 24),
                  (std::vector<std::string>{
                      "start:", "sei", fmt::format("lda #${:02X}", a.labels().at("rti") & 0xFF), "sta $FFFA",
                      fmt::format("lda #${:02X}", a.labels().at("rti") >> 8), "sta $FFFB",
                      fmt::format("lda #${:02X}", a.labels().at("rti") & 0xFF), "sta $FFFE",
                      fmt::format("lda #${:02X}", a.labels().at("rti") >> 8), "sta $FFFF", "lda #$35", "sta $01",
                      "lda #$7F", "sta $DC0D", "sta $DD0D", "lda $DC0D", "lda $DD0D", "lda #$00", "sta $D01A",
                      "sta $D015", "sta $D030", "sta $D031", "t1:", "lda $D012"}));
        // The old NTSC chip goes to its message; every other chip picks its kernel.
        EXPECT_EQ(testing::listing_after(a, "chip").front(), "cmp #$05");
        // A jmp is wanted, as old_ntsc lies behind both kernels and a 6502 branch reaches only 127
        // bytes past its own end.
        EXPECT_EQ(testing::listing_after(a, "chip")[2], fmt::format("jmp ${:04X}", a.labels().at("old_ntsc")));
        // X holds the chip's index here, 0 for PAL and 1 for the 6567R8. It picks the kernel's
        // address into kvec and three timing bytes into sync, so the code patches itself once
        // before the first frame. $DD00 then keeps its upper six bits and gets %10 in the lower
        // two.
        const std::vector<std::string> picked = testing::listing_after(a, "not_r56a");
        EXPECT_EQ(std::vector(picked.begin(), picked.begin() + 14),
                  (std::vector<std::string>{
                      fmt::format("lda ${:04X},x", a.labels().at("kvec_lo")), fmt::format("sta ${:04X}", a.labels().at("kvec")),
                      fmt::format("lda ${:04X},x", a.labels().at("kvec_hi")), fmt::format("sta ${:04X}", a.labels().at("kvec") + 1),
                      fmt::format("lda ${:04X},x", a.labels().at("sync0")), fmt::format("sta ${:04X}", a.labels().at("sync")),
                      fmt::format("lda ${:04X},x", a.labels().at("sync1")), fmt::format("sta ${:04X}", a.labels().at("sync") + 1),
                      fmt::format("lda ${:04X},x", a.labels().at("sync2")), fmt::format("sta ${:04X}", a.labels().at("sync") + 2),
                      "lda $DD00", "and #$FC", "ora #$02", "sta $DD00"}));
    }
}

// The label list fixes the layout: start-up, frame, interrupts, a kernel for each chip, rti, the
// patched vector and its tables, then the message. Hires has neither the copy loop nor its data.
TEST(FlisprViewer, LabelsInAddressOrderAndTheColorRamOnlyInMulticolour) {
    for (const bool multicolor : {false, true}) {
        SCOPED_TRACE(multicolor ? "multicolour" : "hires");
        const testing::FlisprPicture picture = testing::noise_picture(multicolor, 7);
        const Program p = built(picture);
        const Asm& a = code_of(p);
        std::vector<std::string> names;
        for (const auto& [address, name] : testing::labels_by_address(a)) names.push_back(name);
        std::vector<std::string> want{"start", "t1", "t2", "f1", "f2", "chip", "not_r56a"};
        if (multicolor) want.push_back("ccopy");
        for (const char* n : {"frame",  "w0",     "idle",  "irq1",  "irq2",     "d1",    "sync",    "sync_end",
                              "stable", "k_pal",  "dl_pal", "k_r8", "dl_r8",    "rti",   "kvec",    "kvec_lo",
                              "kvec_hi", "sync0", "sync1", "sync2", "old_ntsc", "on.clr", "on.l0",  "on.l1",
                              "on.l2",  "on.stop", "on.t0", "on.t1", "on.t2"})
            want.push_back(n);
        if (multicolor) want.push_back("color_ram");
        EXPECT_EQ(names, want);
        if (!multicolor) continue;
        // One index covers all 1000 bytes: four copies 250 apart with X running from 0 to 249, so
        // the last byte goes to $DAEE + 249 = $DBE7. Four full pages would be 1024 bytes and read
        // past the data. The loop falls straight through into frame.
        const std::vector<std::string> copy = testing::listing_after(a, "ccopy");
        const std::uint16_t ram = a.labels().at("color_ram");
        EXPECT_EQ(std::vector(copy.begin(), copy.begin() + 12),
                  (std::vector<std::string>{
                      fmt::format("lda ${:04X},x", ram), "sta $D800,x", fmt::format("lda ${:04X},x", ram + 250),
                      "sta $D8FA,x", fmt::format("lda ${:04X},x", ram + 500), "sta $D9F4,x",
                      fmt::format("lda ${:04X},x", ram + 750), "sta $DAEE,x", "inx", "cpx #$FA",
                      fmt::format("bne ${:04X}", a.labels().at("ccopy")), "frame:"}));
        EXPECT_EQ(prg_bytes_at(p, ram, 1000), Bytes(picture.blocks.color_ram->begin(), picture.blocks.color_ram->end()));
        EXPECT_EQ(std::size_t{ram} + 1000, a.origin() + a.code().size());  // the code's last bytes
    }
}

TEST(FlisprViewer, TheFrameTheInterruptsAndTheStableRaster) {
    const testing::FlisprPicture picture = blank(false);
    const Program p = built(picture);
    const Asm& a = code_of(p);
    std::vector<std::string> code = testing::listing_after(a, "frame");
    EXPECT_EQ(std::vector(code.begin(), code.begin() + 7),
              (std::vector<std::string>{"ldx #$FF", "txs", "w0:", "lda $D012", "cmp #$FB",
                                        fmt::format("bne ${:04X}", a.labels().at("w0")), "lda #$00"}));

    std::vector<std::pair<std::uint16_t, std::uint8_t>> got, want;
    for (const Store& s : testing::stores_of(a))
        if (s.label == "w0") got.emplace_back(s.reg, s.value);
    // Sprite 0 starts the frame with block 0, sprite s with block 5 * s. A pointer counts 64-byte
    // steps from the bank's $4000, so block r has pointer r + 64. Sprite 2 gets block 10: colour
    // $FA & $0F = 10 and pointer 74, the block at $5280, written to $43FA, $47FA, $4BFA and $4FFA.
    // All four screens need it, as the VIC reads the pointers from the screen in use.
    for (unsigned s = 0; s < 7; ++s) {
        const std::size_t r = s == 0 ? 0 : 5 * s;
        want.emplace_back(0xD027 + s, picture.band_colors[r] & 0x0F);
        for (const std::uint16_t screen : {0x4000, 0x4400, 0x4800, 0x4C00})
            want.emplace_back(screen + 0x3F8 + s, static_cast<std::uint8_t>(r + 64));
    }
    const std::uint16_t irq1 = a.labels().at("irq1");
    // Vector and raster line come first, then the 1 in $D019 clears a raster interrupt left from
    // before, and $D01A enables new ones. Without that clearing a stale one would fire at the cli,
    // on the wrong line. $D011 = $3B also keeps bit 7 clear, the ninth bit of the line to compare
    // with.
    for (const auto& w : std::vector<std::pair<std::uint16_t, std::uint8_t>>{
             {0xD011, 0x3B}, {0xD018, 0x08}, {0xFFFE, irq1 & 0xFF}, {0xFFFF, irq1 >> 8}, {0xD012, 35}, {0xD019, 1},
             {0xD01A, 1}})
        want.push_back(w);
    EXPECT_EQ(got, want);

    const std::uint16_t irq2 = a.labels().at("irq2"), d1 = a.labels().at("d1"), kvec = a.labels().at("kvec");
    // irq1 only prepares the second interrupt: a new vector, inc $D012 (which reads the current
    // line, 35, and writes 36 as the next to compare with) and an acknowledge. tsx keeps the stack
    // pointer in X, and cli lets irq2 interrupt irq1.
    std::vector<std::string> irq{"cli", "idle:", fmt::format("jmp ${:04X}", a.labels().at("idle")), "irq1:",
                                 fmt::format("lda #${:02X}", irq2 & 0xFF), "sta $FFFE",
                                 fmt::format("lda #${:02X}", irq2 >> 8), "sta $FFFF", "inc $D012", "lda #$01",
                                 "sta $D019", "tsx", "cli"};
    irq.insert(irq.end(), 30, "nop");
    // The last cycle of jitter goes with a beq to the very next instruction. If both reads of
    // $D012 see the same line, the branch is taken and costs 3 cycles; if the line changes between
    // them, it costs 2. The code goes on at stable either way, so the cycles before it, the delay
    // loop and the sync bytes, must add up exactly for each chip.
    for (const std::string& s :
         {std::string("irq2:"), std::string("txs"), std::string("ldx #$08"), std::string("d1:"), std::string("dex"),
          fmt::format("bne ${:04X}", d1), std::string("sync:"), std::string("sync_end:"), std::string("lda $D012"),
          std::string("cmp $D012"), fmt::format("beq ${:04X}", a.labels().at("stable")), std::string("stable:"),
          std::string("sei"), std::string("lda #$00"), std::string("sta $D01A"), std::string("lda #$01"),
          std::string("sta $D019"), std::string("ldx #$00"), fmt::format("jmp (${:04X})", kvec), std::string("k_pal:")})
        irq.push_back(s);
    code = testing::listing(a);
    // The program's first cli is the one that ends the frame's set-up. The ASSERT stops the test
    // before the iterator is used if there is none.
    const auto at = std::ranges::find(code, "cli");
    ASSERT_NE(at, code.end());
    EXPECT_EQ(std::vector(at, at + static_cast<std::ptrdiff_t>(irq.size())), irq);
    // A taken branch costs a cycle more when it crosses a page. d1 + 3 is the address after dex
    // and bne, and the XOR stays under 256 only if the high bytes match: $09FE and $0A01 would
    // give $03FF.
    EXPECT_LT(d1 ^ (d1 + 3), 256);  // d1's loop on one page
}

TEST(FlisprViewer, TheChipTablesAndThePatchedBytes) {
    for (const bool multicolor : {false, true}) {
        SCOPED_TRACE(multicolor ? "multicolour" : "hires");
        const Program p = built(blank(multicolor));
        const Asm& a = code_of(p);
        const auto at = [&](const char* name) { return a.labels().at(name); };
        // In the file itself sync holds three nops and kvec a zero vector, placeholders until the
        // start-up has copied the chip's table entries over them.
        EXPECT_EQ(prg_bytes_at(p, at("sync"), 3), (Bytes{0xEA, 0xEA, 0xEA}));
        EXPECT_EQ(prg_bytes_at(p, at("kvec"), 2), (Bytes{0, 0}));
        // On the 6502 a jmp (kvec) with the vector at $xxFF takes its high byte from the start of
        // the same page, not from the next one.
        EXPECT_NE(at("kvec") & 0xFF, 0xFF);
        EXPECT_EQ(prg_bytes_at(p, at("kvec_lo"), 2),
                  (Bytes{static_cast<std::uint8_t>(at("k_pal")), static_cast<std::uint8_t>(at("k_r8"))}));
        EXPECT_EQ(prg_bytes_at(p, at("kvec_hi"), 2),
                  (Bytes{static_cast<std::uint8_t>(at("k_pal") >> 8), static_cast<std::uint8_t>(at("k_r8") >> 8)}));
        // PAL: jmp sync_end (3 cycles); 6567R8: nop, bit $00 (5).
        EXPECT_EQ(prg_bytes_at(p, at("sync0"), 2), (Bytes{0x4C, 0xEA}));
        // Each table holds one byte position for both chips, so an instruction reads across the
        // tables: PAL's is $4C, then sync_end's low byte, then its high byte.
        EXPECT_EQ(prg_bytes_at(p, at("sync1"), 2), (Bytes{static_cast<std::uint8_t>(at("sync_end")), 0x24}));
        EXPECT_EQ(prg_bytes_at(p, at("sync2"), 2), (Bytes{static_cast<std::uint8_t>(at("sync_end") >> 8), 0x00}));
        // rti is a one-byte instruction; with the default chips the vector follows it with no
        // padding.
        EXPECT_EQ(at("rti") + 1, at("kvec"));
    }
}

// Every code length once: kvec is never the last byte of a page, and only then is a byte put before it.
TEST(FlisprViewer, KvecNeverAtTheEndOfAPage) {
    std::size_t padded = 0;
    for (std::int32_t k = 0; k < 256; ++k) {
        // Two more cycles of lead-in make the code one byte longer, so 256 steps take rti through
        // all 256 low bytes.
        const auto chips = chips_with_pal([&](FlisprKernelChip& c) { c.lead_in = 1400 + 2 * k; });
        const Program p = built(blank(false), chips);
        const Asm& a = code_of(p);
        const std::uint16_t rti = a.labels().at("rti"), kvec = a.labels().at("kvec");
        EXPECT_NE(kvec & 0xFF, 0xFF) << k;
        // With rti at $12FE the vector would start at $12FF; a byte of padding puts it at $1300, a
        // distance of 2. Otherwise it follows at once, a distance of 1.
        EXPECT_EQ(kvec - rti, (rti & 0xFF) == 0xFE ? 2 : 1) << k;
        padded += kvec - rti == 2;
    }
    EXPECT_EQ(padded, 1u);
}

TEST(FlisprViewer, CodeUpToTheScreens) {
    // A longer PAL lead-in only lengthens the filler after its delay loop, a byte for two cycles.
    const auto end_with = [](std::int32_t lead_in) -> std::optional<std::size_t> {
        const auto chips = chips_with_pal([&](FlisprKernelChip& c) { c.lead_in = lead_in; });
        const testing::FlisprPicture picture = blank(true);
        auto p = build_flispr_viewer(picture.blocks, true, 0, picture.band_colors, std::nullopt, 0, chips);
        if (!p) return std::nullopt;
        const Asm& a = code_of(*p);
        // The end is exclusive: $4000 means that the last byte is at $3FFF, directly under screen
        // 0.
        return a.origin() + a.code().size();
    };
    const std::size_t base = *end_with(1400);
    // Each byte still free takes two cycles of lead-in. From a base of $2000, for instance, 8192
    // bytes would make 1400 + 16384 = 17784.
    std::int32_t lead_in = 1400 + 2 * static_cast<std::int32_t>(0x4000 - base);
    // A failed build gives an empty optional, which also differs from $4000, so the loop steps
    // back from an overshoot one byte at a time.
    for (int i = 0; i < 4 && end_with(lead_in) != 0x4000u; ++i) lead_in -= 2;  // past kvec's padding byte, if any
    ASSERT_EQ(end_with(lead_in), 0x4000u);
    const auto chips = chips_with_pal([&](FlisprKernelChip& c) { c.lead_in = lead_in + 2; });
    testing::FlisprPicture picture = blank(true);
    // The same zeros that end_with passes, so that the code measured there and the code built here
    // differ only in the lead-in.
    picture.border = 0;
    picture.sprite_colors = 0;
    EXPECT_EQ(failure(picture, chips), "the viewer reaches $4001, past the screens at $4000");
}

TEST(FlisprViewer, LineBackgrounds) {
    testing::FlisprPicture picture = blank(true);
    picture.line_backgrounds.emplace();
    picture.line_backgrounds->fill(0x17);  // all 7: as good as none
    const Program same = built(picture);
    // Label and value of each $D021 store, in the order stores_of gives them; the label tells
    // which part of the program writes.
    const auto d021 = [](const Program& p) {
        std::vector<std::pair<std::string, std::uint8_t>> out;
        for (const Store& s : testing::stores_of(code_of(p)))
            if (s.reg == 0xD021) out.emplace_back(s.label, s.value);
        return out;
    };
    using Writes = std::vector<std::pair<std::string, std::uint8_t>>;
    // The start's, and the old NTSC chip's message's black.
    EXPECT_EQ(d021(same), (Writes{{"not_r56a", 7}, {"old_ntsc", 0}}));
    // With the capacity of rows kept, a chip that only just fits still builds.
    const auto tight = chips_with_pal([](FlisprKernelChip& c) { c.fli_start = 15, c.fli_budget = 40, c.plain_budget = 39; });
    EXPECT_EQ(failure(picture, tight), "built");

    (*picture.line_backgrounds)[5] = 2;
    const Program changing = built(picture);
    // The start, the frame (line 0's), then each kernel's line 5 and back on line 7 (after their
    // delay loops' labels).
    EXPECT_EQ(d021(changing), (Writes{{"not_r56a", 7}, {"w0", 7}, {"dl_pal", 2}, {"dl_pal", 7}, {"dl_r8", 2},
                                      {"dl_r8", 7}, {"old_ntsc", 0}}));
    // The chip that just fitted before has no room once the extra background writes are in. $4FFD
    // is $4C00 + $3F8 + 5, sprite 5's pointer in screen 3.
    EXPECT_EQ(failure(picture, tight), "pal: no line for $4FFD (rows 33-37)");
}

TEST(FlisprViewer, FailuresPassOn) {
    const testing::FlisprPicture picture = blank(false);
    // Different stages can fail, and the text names the chip first: the raster wait, a row's cycle
    // count, or the search for a line to put a write on.
    EXPECT_EQ(failure(picture, chips_with_pal([](FlisprKernelChip& c) { c.sync = 6; })),
              "pal: no stable raster wait of 6 cycles");
    EXPECT_EQ(failure(picture, chips_with_pal([](FlisprKernelChip& c) { c.fli_budget = 45; })),
              "pal row 29: 2 cycles too many");
    // PAL keeps its values here, so the error shows that the second chip's budgets count too.
    // $D00D is sprite 6's Y register.
    std::array<FlisprKernelChip, 2> both = FLISPR_KERNEL_CHIPS;
    both[1].fli_budget = both[1].plain_budget = 12;
    EXPECT_EQ(failure(picture, both), "r8: no line for $D00D (rows 1-27)");
}

TEST(FlisprViewer, BlocksNotesAndRegions) {
    for (const bool multicolor : {false, true}) {
        SCOPED_TRACE(multicolor ? "multicolour" : "hires");
        const testing::FlisprPicture picture = testing::noise_picture(multicolor, 11);
        const Program p = built(picture);
        std::vector<std::tuple<std::string, std::uint16_t, std::string>> blocks;
        for (const Block& b : p.blocks) blocks.emplace_back(b.name, b.address, b.description);
        // $0830 is 2096, the address in the BASIC line's SYS, so moving the code means changing
        // both.
        std::vector<std::tuple<std::string, std::uint16_t, std::string>> want{
            {"basic", 0x0801, "the BASIC line: 10 SYS2096:REM KELVORIN V1.5.7"},
            {"code", 0x0830,
             multicolor ? "the viewer and its kernels, then the color RAM's bytes" : "the viewer and its kernels"}};
        for (std::uint16_t k = 0; k < 4; ++k)
            want.emplace_back(fmt::format("screen{}", k), 0x4000 + 0x400 * k,
                              fmt::format("screen {0}: line pairs 4n + {0}'s colors (the sprite pointers at +$3F8 set "
                                          "by the kernels)",
                                          k));
        want.emplace_back("sprite_blocks", 0x5000, "the sprite bands' 64-byte blocks (21 rows of 3 bytes, then a 0)");
        want.emplace_back("bitmap", 0x6000, multicolor ? "the multicolor bitmap, cell by cell" : "the hires bitmap, cell by cell");
        EXPECT_EQ(blocks, want);

        for (std::uint16_t k = 0; k < 4; ++k) {
            // Blocks 2 to 5 are the screens, by the order compared above.
            const auto& data = std::get<Block::Data>(p.blocks[2 + k].kind);
            EXPECT_EQ(data.per_line, 40u);
            EXPECT_EQ(prg_bytes_at(p, 0x4000 + 0x400 * k, 1000),
                      Bytes(picture.blocks.screens[k].begin(), picture.blocks.screens[k].end()));
        }
        const auto& sprites = std::get<Block::Data>(block_named(p, "sprite_blocks").kind);
        EXPECT_EQ(sprites.per_line, 3u);
        ASSERT_EQ(sprites.sections.size(), 36u);
        // A sprite is 63 bytes but pointers count in 64s, so a zero fills each block up. Block 35
        // has pointer 99 and starts at $58C0, which makes $58FF the last byte of the 36.
        for (std::size_t r = 0; r < 36; ++r) {
            EXPECT_EQ(sprites.sections[r], (DataSection{64, fmt::format("band block {}: pointer {}", r, r + 64)}));
            Bytes block(picture.blocks.sprite_blocks[r].begin(), picture.blocks.sprite_blocks[r].end());
            block.push_back(0);
            EXPECT_EQ(prg_bytes_at(p, static_cast<std::uint16_t>(0x5000 + 64 * r), 64), block) << r;
        }
        EXPECT_EQ(std::get<Block::Data>(block_named(p, "bitmap").kind).per_line, 16u);
        EXPECT_EQ(prg_bytes_at(p, 0x6000, 8000), Bytes(picture.blocks.bitmap.begin(), picture.blocks.bitmap.end()));
        // The bitmap comes last and ends before $6000 + 8000 = $7F40; the 2 is the load address.
        EXPECT_EQ(p.prg.size(), 2u + 0x7F40 - 0x0801);

        EXPECT_EQ(p.notes,
                  (std::vector<std::string>{
                      "$01 = $35: BASIC and the KERNAL switched out, I/O in. The IRQ vector ($FFFE) is set each frame "
                      "(irq1, irq2: interrupts at lines 35 and 36 for a stable raster); NMI ($FFFA) points at `rti`. "
                      "The interrupts never return: the stack is reset each frame.",
                      "$D030 and $D031 written 0: 1 MHz on an Ultimate in a turbo register mode (a stock C64 has no "
                      "such registers).",
                      "VIC bank 1 ($DD00 bits 0-1 %10): four screens at $4000-$4FFF, the sprite blocks from $5000, "
                      "the bitmap at $6000; sprites 0-6 expanded, multiplexed in bands.",
                      "No zero page but $01. Any PAL (6569) or NTSC (6567R8) C64 at 1 MHz, or a Drean (the "
                      "6567R8's kernel; checked in VICE's model of it): the program finds its chip and runs that "
                      "kernel. The old NTSC 6567R56A (64-cycle lines, which no kernel here is timed for) shows a "
                      "message instead.",
                      "The kernels hold the CPU from line 35 to the picture's end; the rest of the frame is the wait "
                      "in `idle`, but the frame's code at line 251 must stay on time.",
                      "It never returns."}));
        const std::string pointers = "the sprite pointers (the kernels set them)";
        // Both ends belong to a region: $43F8 to $43FE are seven pointers, for sprites 0 to 6.
        EXPECT_EQ(p.written_at_run_time,
                  (std::vector<RunTimeRegion>{{0x43F8, 0x43FE, pointers},
                                              {0x47F8, 0x47FE, pointers},
                                              {0x4BF8, 0x4BFE, pointers},
                                              {0x4FF8, 0x4FFE, pointers},
                                              {0xFFFA, 0xFFFF, "the NMI and IRQ vectors"}}));
        EXPECT_EQ(p.per_picture,
                  "everything: the kernels write each sprite band's colors as immediates, and the blocks, screens, "
                  "bitmap and colors are the picture's");
        const Asm& a = code_of(p);
        const auto end = static_cast<std::uint16_t>(a.origin() + a.code().size());
        // What the blocks and run-time regions leave over, both ends included. $43E8 is $4000 +
        // 1000, just after the screen's cells, and that run stops before the pointers at $43F8.
        // The code's exclusive end is itself the first free byte. The I/O area at $D000-$DFFF
        // isn't listed.
        EXPECT_EQ(p.free_ram(), (std::vector<FreeRun>{{0x0200, 0x0800},
                                                      {end, 0x3FFF},
                                                      {0x43E8, 0x43F7},
                                                      {0x47E8, 0x47F7},
                                                      {0x4BE8, 0x4BF7},
                                                      {0x4FE8, 0x4FF7},
                                                      {0x5900, 0x5FFF},
                                                      {0x7F40, 0xCFFF},
                                                      {0xE000, 0xFFF9}}));
    }
}

TEST(FlisprViewer, MulticolourWithoutColorRamGetsZeros) {
    testing::FlisprPicture picture = blank(true);
    // The multicolour viewer keeps its copy loop and its data even so, and 1000 zeros have to
    // stand in for the missing colours.
    picture.blocks.color_ram.reset();
    const Program p = built(picture);
    EXPECT_EQ(prg_bytes_at(p, code_of(p).labels().at("color_ram"), 1000), Bytes(1000, 0));
}

// The whole PRG of fixed pictures, as the viewer builds it today: a change to how its code is
// written must not move a byte.
TEST(FlisprViewer, TheWholeProgramOfFixedPictures) {
    struct Case {
        bool multicolor, line_backgrounds;
        std::string hash;
    };
    for (const Case& c : {Case{false, false, "0xa38bd14841433fbf"}, Case{true, false, "0xb788f77c8660872"},
                          Case{true, true, "0xb5c7b49cc6d8314f"}}) {
        SCOPED_TRACE(fmt::format("{}{}", c.multicolor ? "multicolour" : "hires",
                                 c.line_backgrounds ? " with line backgrounds" : ""));
        // The seed is fixed, so the picture and with it the hash stay the same from run to run.
        const Program p = built(testing::noise_picture(c.multicolor, 5, c.line_backgrounds));
        // This format drops leading zeros, so a hash can have fewer than 16 digits, as the second
        // one does.
        EXPECT_EQ(fmt::format("{:#x}", testing::prg_hash(p.prg)), c.hash);
    }
}

}  // namespace
}  // namespace kelvorin::core
