/*
 * Pins the building blocks of the raced viewer: cycle-exact delays, the speed test with its
 * verdict and failure screens, the raster sync, the line tables, the picture block and the notes
 * that go with the program. Most tests emit one block into a fresh RacedAsm and compare the
 * listing, the labels or the assembled bytes with values written out here; the speed test is
 * compared with acme's output instead. Cycle counts matter as much as the instructions, since a
 * delay one cycle off still runs but breaks the timing built on it. The last tests compare whole
 * sentences, so their budgets follow from the line numbers and cycles per line.
 */
#include "core/prg/raced/blocks.hpp"

#include "core/mixed/mixed.hpp"
#include "core/prg/notice.hpp"
#include "tests/core/prg/listing.hpp"
#include "tests/core/run_tool.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using Lines = std::vector<std::string>;

// A racer at $1000 after `emit`, listed.
template <class Emit>
Lines listed_after(Emit emit) {
    // The fixed origin is what makes the branch targets in the expected lists constant: after a
    // two-byte ldx at $1000 a loop starts at $1002.
    RacedAsm racer(0x1000);
    emit(racer);
    return testing::listing(racer.assembler);
}

// Gives the panic's text, or "no panic" when `emit` returns, so a missing panic shows up as a
// plain mismatch in EXPECT_EQ.
template <class Emit>
std::string panic_of(Emit emit) {
    try {
        RacedAsm racer(0x1000);
        emit(racer);
    } catch (const Panic& panic) {
        return panic.what();
    }
    return "no panic";
}

// ldx #n with its dex and bne loop takes 5n + 1 cycles, as the last bne is not taken. An odd
// filler starts with clc and a bcc to the next instruction, 5 cycles, and nops add 2 each. So 11 =
// 6 + 5, and 1285 = 1276 + 5 + 4 with the largest count, 255.
TEST(RacedDelays, TailsAreALoopAndAFiller) {
    EXPECT_EQ(listed_after([](RacedAsm& r) { emit_delay_tail(r, 11); }),
              (Lines{"ldx #$01", "dl.1:", "dex", "bne $1002", "clc", "bcc $1008"}));
    EXPECT_EQ(listed_after([](RacedAsm& r) { emit_delay_tail(r, 1285); }),
              (Lines{"ldx #$FF", "dl.1:", "dex", "bne $1002", "clc", "bcc $1008", "nop", "nop"}));
    // An even filler: 12 = the loop of 6 and three nops.
    EXPECT_EQ(listed_after([](RacedAsm& r) { emit_delay_tail(r, 12); }),
              (Lines{"ldx #$01", "dl.1:", "dex", "bne $1002", "nop", "nop", "nop"}));
    for (const std::uint64_t n : {0, 10, 1286})
        EXPECT_EQ(panic_of([n](RacedAsm& r) { emit_delay_tail(r, n); }), fmt::format("a delay tail of {} cycles", n));
    // The two nests word their panic differently from the tail and refuse 11, which the tail alone
    // still takes.
    for (const std::uint64_t n : {0, 11}) {
        EXPECT_EQ(panic_of([n](RacedAsm& r) { emit_delay_xy(r, n); }), fmt::format("a delay of {} cycles", n));
        EXPECT_EQ(panic_of([n](RacedAsm& r) { emit_delay_x(r, n); }), fmt::format("a delay of {} cycles", n));
    }
}

// Each listing comes from a new racer, so the label numbers start at 1 in all three and the lists
// can be compared whole.
TEST(RacedDelays, BelowTwentyCyclesTheNestsAreTheTailAlone) {
    for (std::uint64_t n = 12; n <= 19; ++n) {
        const Lines tail = listed_after([n](RacedAsm& r) { emit_delay_tail(r, n); });
        EXPECT_EQ(listed_after([n](RacedAsm& r) { emit_delay_xy(r, n); }), tail) << n;
        EXPECT_EQ(listed_after([n](RacedAsm& r) { emit_delay_x(r, n); }), tail) << n;
    }
}

// The inner loop of 200 takes 1,001 cycles, and dey with a taken bne makes a pass 1,006. Six
// passes are 6,036, less 1 for the last bne and plus 2 for the ldy: 6,037. The tail's 263 is 256
// for 51 turns, 5 for clc and bcc, and 2 for the nop.
TEST(RacedDelays, SixThousandThreeHundredIsSixPassesAndATail) {
    // Six 1,006-cycle passes with the ldy are 6,037 cycles; the tail of 263 is ldx #51, the loop,
    // clc, bcc and a nop.
    EXPECT_EQ(listed_after([](RacedAsm& r) { emit_delay_xy(r, 6300); }),
              (Lines{"ldy #$06", "dy.1:", "ldx #$C8", "dx.2:", "dex", "bne $1004", "dey", "bne $1002", "ldx #$33",
                     "dl.3:", "dex", "bne $100C", "clc", "bcc $1012", "nop"}));
    // emit_delay_x: 1,001-cycle loops leave Y alone: 2,100 is two of them and a tail of 98.
    EXPECT_EQ(listed_after([](RacedAsm& r) { emit_delay_x(r, 2100); }),
              (Lines{"ldx #$C8", "df.1:", "dex", "bne $1002", "ldx #$C8", "df.2:", "dex", "bne $1007", "ldx #$12",
                     "dl.3:", "dex", "bne $100C", "clc", "bcc $1012", "nop"}));
}

// One racer takes all the delays, so a label number used twice would show; the lengths run from a
// bare tail to nests of several passes.
TEST(RacedDelays, NeverShareALabelAndGuardEveryLoop) {
    RacedAsm racer(0x1000);
    for (const std::uint64_t n : {12, 500, 3000, 12000}) {
        emit_delay_xy(racer, n);
        emit_delay_x(racer, n);
        // 1285 is the longest tail that does not panic.
        emit_delay_tail(racer, n > 1285 ? 1285 : n);
    }
    std::vector<std::string> labels, guarded;
    for (const AsmItem& item : racer.assembler.items()) {
        if (const auto* label = std::get_if<AsmItem::Label>(&item.value)) labels.push_back(label->name);
        if (const auto* guard = std::get_if<AsmItem::SamePage>(&item.value)) {
            guarded.push_back(guard->label);
            EXPECT_EQ(guard->reason, "a delay loop: a branch across a page takes a cycle more");
            EXPECT_FALSE(guard->to_last);
        }
    }
    EXPECT_EQ(std::set(labels.begin(), labels.end()).size(), labels.size());
    // Every loop but the inner ones of the xy nests (inside their outer guard) is guarded.
    std::erase_if(labels, [](const std::string& l) { return l.starts_with("dx."); });
    // The order counts too: guards must come in the same order as the loops they name.
    EXPECT_EQ(guarded, labels);
    // The first delay is 12 cycles, a tail alone, so the first label is a tail's and not a nest's.
    EXPECT_EQ(labels.front(), "dl.1");
    EXPECT_TRUE(racer.assembler.assemble());
}

// The speed test, written out as ACME source, must give our bytes.
TEST(RacedSpeed, TestAndVerdictAgainstAcme) {
    testing::TempFolder scratch;
    if (!testing::tool_runs("acme", "--version", scratch)) GTEST_SKIP() << "acme is not installed (scripts/setup)";
    RacedAsm racer(0x1000);
    // The routine starts timer A at $FFFF, keeps its low byte in $05, spends the 6,300 cycles of
    // the delay test above, and returns with A holding how far the low byte fell. The high byte
    // goes to $06 before the timer is stopped. At 64 MHz 6,300 cycles are about 98 microseconds,
    // so the count comes out near 100.
    emit_speed_test(racer, "mx");
    // Both limits are inclusive: 99 passes the bcc, and 101 is still below the 102 of the second
    // compare. The high byte must still be $FF, or the timer ran more than 256 counts and the low
    // byte's difference would mean nothing. The count is stored at $0345 before any test, so it
    // can be read after a failure as well.
    emit_speed_verdict(racer, "mx", 99, 101, 0x0345);
    // The verdict branches to mx.fail without defining it; this stands in for the failure code
    // that would follow.
    racer.assembler.label("mx.fail");
    const auto ours = racer.assembler.assemble();
    ASSERT_TRUE(ours) << ours.error().display();
    testing::put_file(scratch / "in.a", R"(!cpu 6510
* = $1000
speed lda #$ff
    sta $dd04
    sta $dd05
    lda #$11
    sta $dd0e
    lda $dd04
    sta $05
    ldy #6
dy  ldx #200
dx  dex
    bne dx
    dey
    bne dy
    ldx #51
dl  dex
    bne dl
    clc
    bcc +
+   nop
    lda $05
    sec
    sbc $dd04
    ldx $dd05
    stx $06
    ldx #0
    stx $dd0e
    rts
    sta $0345
    ldx $06
    cpx #$ff
    bne fail
    cmp #99
    bcc fail
    cmp #102
    bcs fail
fail
)");
    const auto run = testing::run_tool({"acme", "-f", "plain", "-o", scratch / "out.bin", scratch / "in.a"}, scratch);
    ASSERT_TRUE(run.ok()) << run.out << run.err;
    EXPECT_EQ(std::string(ours->begin(), ours->end()), testing::file_text(scratch / "out.bin"));
    EXPECT_EQ(racer.assembler.labels().at("mx.speed"), 0x1000);
}

TEST(RacedSpeed, FailureShowsOneOfTwoScreens) {
    RacedAsm racer(0x1000);
    emit_speed_failure(racer, "mx", 0x0346, raced_messages(Clock::mhz64));
    const Asm& a = racer.assembler;
    const auto bytes = a.assemble();
    ASSERT_TRUE(bytes) << bytes.error().display();
    const Lines lines = testing::listing(a);
    const auto fr = a.labels().at("mx.fr"), fs = a.labels().at("mx.fs");
    // $D031 reading $FF leads to mx.fr, any other value to mx.fs. The beq only has to hop over the
    // three-byte jmp, while the jmp can reach past the whole first screen.
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 6),
              (Lines{"mx.fail:", "lda $D031", "cmp #$FF", fmt::format("beq ${:04X}", fr), fmt::format("jmp ${:04X}", fs),
                     "mx.fr:"}));
    const auto after = [&](const std::string& label) {
        const auto found = std::ranges::find(lines, label + ":");
        return Lines(found + 1, found + 3);
    };
    // The value at $0346 tells the two apart: 1 for the turbo_off message and 2 for wrong_speed.
    EXPECT_EQ(after("mx.fr"), (Lines{"lda #$01", "sta $0346"}));
    EXPECT_EQ(after("mx.fs"), (Lines{"lda #$02", "sta $0346"}));
    // Each non-empty line's screen codes under its label, the first message's under mx.mr.
    const auto codes_at = [&](const std::string& label, std::size_t n) {
        // Label addresses are absolute and the bytes start at the origin, so the difference is the
        // index.
        const std::size_t at = a.labels().at(label) - a.origin();
        return std::vector<std::uint8_t>(bytes->begin() + static_cast<std::ptrdiff_t>(at),
                                         bytes->begin() + static_cast<std::ptrdiff_t>(at + n));
    };
    const RacedMessages& fast = raced_messages(Clock::mhz64);
    for (const auto& [stem, message] : {std::pair{"mx.mr", fast.turbo_off}, std::pair{"mx.ms", fast.wrong_speed}})
        for (std::size_t i = 0; i < message.size(); ++i) {
            // An empty line has no text and so no label to look up.
            if (message[i].empty()) continue;
            EXPECT_EQ(codes_at(fmt::format("{}.t{}", stem, i), message[i].size()), screen_codes(message[i]))
                << message[i];
        }
    for (const Clock clock : {Clock::mhz64, Clock::mhz48}) {
        EXPECT_EQ(raced_messages(clock).turbo_off.size(), 9u);
        EXPECT_EQ(raced_messages(clock).wrong_speed.size(), 7u);
    }
    EXPECT_EQ(fast.wrong_speed[6], "ULTIMATE 64 TOPS OUT AT 48 MHZ.)");
    EXPECT_EQ(raced_messages(Clock::mhz48).wrong_speed[0], "48 MHZ ON THIS MACHINE ISN'T 47 CYCLES");
}

TEST(RacedSync, PollsThenTestsFourLinesOnwards) {
    RacedAsm racer(0x1000);
    racer.assembler.label("s");
    emit_raced_sync(racer, "s", 3969, 44);
    const Asm& a = racer.assembler;
    ASSERT_TRUE(a.assemble());
    const Lines lines = testing::listing(a);
    // The sync first waits for $D012 to change, so it goes on from the start of a raster line and
    // not from somewhere within one.
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 5), (Lines{"s:", "lda $D012", "s.w0:", "cmp $D012", "beq $1003"}));
    // Each test: lda $D012, cmp with the line, beq over the not-equal path.
    std::vector<std::string> compares;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == "lda $D012" && lines[i + 1].starts_with("cmp #")) compares.push_back(lines[i + 1]);
    EXPECT_EQ(compares, (Lines{"cmp #$2E", "cmp #$2F", "cmp #$30", "cmp #$31"}));
    // The not-equal paths: bne to the next instruction and 3, 1, 0 nops; the last test one nop.
    for (const auto& [test, path] : {std::pair{0, Lines{"bne", "nop", "nop", "nop"}}, std::pair{1, Lines{"bne", "nop"}},
                                     std::pair{2, Lines{"bne"}}, std::pair{3, Lines{"nop"}}}) {
        // The path is what runs when the compare fails, just before the label that the beq jumps
        // to. A taken beq costs 3 cycles; the paths cost 11, 7, 5 and 4 with the untaken beq, so
        // the tests shift the code by 8, 4, 2 and 1 cycles and close in on one position within the
        // line.
        const std::string label = fmt::format("s.t{}:", test);
        const auto end = std::ranges::find(lines, label);
        ASSERT_NE(end, lines.end());
        Lines got;
        // Only the mnemonic is kept, as the bne's operand is an address that differs from test to
        // test.
        for (auto k = end - static_cast<std::ptrdiff_t>(path.size()); k != end; ++k) got.push_back(k->substr(0, 3));
        EXPECT_EQ(got, path) << label;
        EXPECT_TRUE((end - static_cast<std::ptrdiff_t>(path.size()) - 1)->starts_with("beq")) << label;
    }
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{"lda #$00", "sta $02"}));
    EXPECT_NE(std::ranges::find(lines, "lda #$0B"), lines.end());
    EXPECT_NE(std::ranges::find(lines, "sta $D011"), lines.end());
}

TEST(RacedTables, OneLineStillHasAWholeNybbleTable) {
    // $1010 is off a page start on purpose: the four tables then have to align themselves, and
    // mx_r0 has a low byte other than zero to be found in mx_kl.
    RacedAsm racer(0x1010);
    racer.assembler.label("mx_r0");
    emit_line_tables(racer, {MixedLine{0, 0}});
    const Asm& a = racer.assembler;
    const auto bytes = a.assemble();
    ASSERT_TRUE(bytes);
    for (const char* table : {"mx_hi", "mx_row", "mx_kl", "mx_kh"}) EXPECT_EQ(a.labels().at(table) % 256, 0) << table;
    const std::size_t hi = a.labels().at("mx_hi") - a.origin();
    // mx_hi turns a byte into its high nybble, so it needs 256 entries however few lines there
    // are; $A7 gives $0A.
    for (std::size_t v = 0; v < 256; ++v) EXPECT_EQ((*bytes)[hi + v], v >> 4);
    EXPECT_EQ(a.labels().at("mx_row"), a.labels().at("mx_hi") + 256);
    EXPECT_EQ(a.labels().at("mx_kl"), a.labels().at("mx_row") + 256);
    EXPECT_EQ(a.labels().at("mx_kh"), a.labels().at("mx_kl") + 256);
    // One byte each past mx_kh's page start.
    EXPECT_EQ(a.origin() + bytes->size(), a.labels().at("mx_kh") + 1u);
    EXPECT_EQ((*bytes)[a.labels().at("mx_kl") - a.origin()], 0x10);
    EXPECT_EQ((*bytes)[a.labels().at("mx_kh") - a.origin()], 0x10);
    std::vector<std::string> starts;
    for (const AsmItem& item : a.items())
        if (const auto* guard = std::get_if<AsmItem::PageStart>(&item.value)) {
            starts.push_back(guard->label);
            EXPECT_EQ(guard->reason, "the line loop's and routines' indexed reads must not cross a page");
        }
    EXPECT_EQ(starts, (Lines{"mx_hi", "mx_row", "mx_kl", "mx_kh"}));
}

TEST(RacedTables, EachLineNamesItsRoutineAndRow) {
    RacedAsm racer(0x1000);
    Asm& a = racer.assembler;
    // The second align does nothing, as $1000 is a page start already; the rts then pushes the
    // third to $1100. So routine 0 is at $1000 and routine 1 at $1100, which gives the $10 and $11
    // expected from mx_kh.
    a.align(256).label("mx_r0").align(256).op("rts", AddrMode::Imp).align(256).label("mx_r1");
    // Each slot is a routine and a row; the repeated {0, 0} must give two entries, not one.
    const std::vector<MixedLine> slots{{0, 0}, {0, 0}, {0, 1}, {1, 0}, {1, 5}};
    emit_line_tables(racer, slots);
    const auto bytes = a.assemble();
    ASSERT_TRUE(bytes);
    const auto table = [&](const char* name) {
        const std::size_t at = a.labels().at(name) - a.origin();
        return std::vector<std::uint8_t>(bytes->begin() + static_cast<std::ptrdiff_t>(at),
                                         bytes->begin() + static_cast<std::ptrdiff_t>(at + slots.size()));
    };
    EXPECT_EQ(table("mx_row"), (std::vector<std::uint8_t>{0, 0, 1, 0, 5}));
    EXPECT_EQ(table("mx_kl"), (std::vector<std::uint8_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(table("mx_kh"), (std::vector<std::uint8_t>{0x10, 0x10, 0x10, 0x11, 0x11}));
}

TEST(RacedPictureBlock, SaysWhereTheRoutinesRead) {
    // 768 bytes are three whole pages from a page start; the size in the description comes from
    // the bytes given.
    const Block block = raced_picture_block(0x2F00, std::vector<std::uint8_t>(768, 7));
    EXPECT_EQ(block.name, "picture");
    EXPECT_EQ(block.address, 0x2F00);
    EXPECT_EQ(block.description,
              "the picture (768 bytes, page-aligned): its chunks' nybble pairs, column-major, the left pixel in the low "
              "nybble; the routines read it at picture+offset,y");
    EXPECT_EQ(block.note, "the routines' reads at picture+offset,y must not cross a page");
    const auto& data = std::get<Block::Data>(block.kind);
    EXPECT_EQ(data.bytes.size(), 768u);
    EXPECT_EQ(data.per_line, 16u);
}

TEST(RacedNotes, FreeTimeBudgetCountsLinesAndCycles) {
    // 105 * 3,969 = 416,745 and 56 * 4,095 = 229,320.
    EXPECT_EQ(free_time_budget(3969, 4095, 105, 56), "about 105 lines PAL (416,745 cycles), 56 NTSC (229,320 cycles)");
    EXPECT_EQ(free_time_budget(2961, 3055, 0, 0), "about 0 lines PAL (0 cycles), 0 NTSC (0 cycles)");
}

TEST(RacedNotes, CodeOfYourOwnAtBothSpeeds) {
    const std::string tail = " It may use A, X, Y, the stack, and zero page but $02-$07 and $B0-$D7; keep the interrupts "
                             "off (sei), the display blanked and the sprites off.";
    EXPECT_EQ(raced_own_code_note(Clock::mhz64, 320, 200, 44),
              "Code of your own: at mx_end, reached as the picture's last line ends (line 251): replace the free-time "
              "count (from mx_end to its jmp mx_go) with your code and a jmp mx_frame, which waits for line 44 (the "
              "next frame's sync): your code must end before line 44, or a frame is skipped (all black); budget about "
              "105 lines PAL (416,745 cycles), 56 NTSC (229,320 cycles). Or keep the count after your code: it first "
              "waits for line 256, so your code must then end before the frame's last line (311 PAL, 262 NTSC); budget "
              "about 60 lines PAL (238,140 cycles), 11 NTSC (45,045 cycles)." +
                  tail);
    EXPECT_EQ(raced_own_code_note(Clock::mhz64, 320, 1, 143),
              "Code of your own: at mx_end, reached as the picture's last line ends (line 151): replace the free-time "
              "count (from mx_end to its jmp mx_go) with your code and a jmp mx_frame, which waits for line 143 (the "
              "next frame's sync): your code must end before line 143, or a frame is skipped (all black); budget about "
              "304 lines PAL (1,206,576 cycles), 255 NTSC (1,044,225 cycles). Or keep the count after your code: it "
              "first waits for line 256, so your code must then end before the frame's last line (311 PAL, 262 NTSC); "
              "budget about 160 lines PAL (635,040 cycles), 111 NTSC (454,545 cycles)." +
                  tail);
    // At 48 MHz there is no free-time count to replace or keep, so the note has one budget and not
    // two. The width of 384 takes 384 / 8 = 48 zero-page bytes, $B0-$DF, against 40 for 320, which
    // is why `tail` does not fit here.
    EXPECT_EQ(raced_own_code_note(Clock::mhz48, 384, 200, 48),
              "Code of your own: at mx_end, reached as the picture's last line ends (line 251): put your code before "
              "its jmp mx_frame, which waits for line 48 (the next frame's sync): your code must end before line 48, or "
              "a frame is skipped (all black); budget about 109 lines PAL (322,749 cycles), 60 NTSC (183,300 cycles). It "
              "may use A, X, Y, the stack, and zero page but $02-$07 and $B0-$DF; keep the interrupts off (sei), the "
              "display blanked and the sprites off.");
    EXPECT_EQ(raced_own_code_note(Clock::mhz48, 320, 1, 147),
              "Code of your own: at mx_end, reached as the picture's last line ends (line 151): put your code before "
              "its jmp mx_frame, which waits for line 147 (the next frame's sync): your code must end before line 147, "
              "or a frame is skipped (all black); budget about 308 lines PAL (911,988 cycles), 259 NTSC (791,245 "
              "cycles)." +
                  tail);
}

TEST(RacedNotes, EightNotesInTheirOrder) {
    const Lines fast = raced_program_notes(Clock::mhz64, 320, 200, 44);
    ASSERT_EQ(fast.size(), 8u);
    EXPECT_EQ(fast[0],
              "Zero page: $02 the line, $03 the border color (0), $04 the standard (0 NTSC, 1 PAL), $05-$07 the "
              "free-time count and the speed test, $B0-$D7 a line's zero-page pairs.");
    EXPECT_EQ(fast[1],
              "Out, for checks: $0340-$0342 the last frame's free-time count (18 cycles a count), $0343 a frame "
              "counter, $0344 the $D031 value, $0345 the speed test's count, $0346 0 racing (1 or 2: the message "
              "shown).");
    EXPECT_EQ(fast[2],
              "$01 = $35: BASIC and the KERNAL switched out, I/O in. sei and no cli: no IRQ ever (the CIA interrupts "
              "off, the IRQ vector unset); the NMI vector ($FFFA) points at mx_rti (RESTORE does nothing).");
    EXPECT_EQ(fast[3],
              "The turbo registers: $D031 = $8F: 64 MHz, badline timing off (Turbo Control set to C64U Turbo "
              "Registers); $D030 and $D07A/$D07B are never written.");
    EXPECT_EQ(fast[4],
              "The display blanked ($D011 = $0B): all border, no badlines, the VIC never takes the bus; the picture is "
              "$D020 writes, a pixel each, as the beam passes. No sprites.");
    EXPECT_EQ(fast[5],
              "When the speed is wrong it shows a message on the text screen (VIC bank 0, $0400, the character ROM) "
              "and stops.");
    EXPECT_EQ(fast[6],
              "Each frame from line 44 the CPU is the picture's: the sync, then lines 51-250 (a loop pass a raster line "
              "each). It never returns.");
    // The last note is raced_own_code_note's text unchanged, so its wording is pinned once, in the
    // test above.
    EXPECT_EQ(fast[7], raced_own_code_note(Clock::mhz64, 320, 200, 44));

    // Without the free-time count the notes drop $07 and $0340-$0342, and the turbo note gains the
    // step from $8F to $8E.
    const Lines slow = raced_program_notes(Clock::mhz48, 384, 1, 147);
    ASSERT_EQ(slow.size(), 8u);
    EXPECT_EQ(slow[0],
              "Zero page: $02 the line, $03 the border color (0), $04 the standard (0 NTSC, 1 PAL), $05-$06 the speed "
              "test, $B0-$DF a line's zero-page pairs.");
    EXPECT_EQ(slow[1],
              "Out, for checks: $0343 a frame counter, $0344 the $D031 value, $0345 the speed test's count, $0346 0 "
              "racing (1 or 2: the message shown).");
    EXPECT_EQ(slow[3],
              "The turbo registers: $D031 = $8F; then $8E (48 MHz) when the speed test finds $8F running at 64 MHz (a "
              "C64 Ultimate or Ultimate 64 Elite-II); else $8F stays (Turbo Control set to C64U Turbo Registers); "
              "$D030 and $D07A/$D07B are never written.");
    EXPECT_EQ(slow[6],
              "Each frame from line 147 the CPU is the picture's: the sync, then lines 150-150 (a loop pass a raster "
              "line each). It never returns.");
}

TEST(RacedFinish, RangesAndWhatDiffersPerPicture) {
    for (const auto& [clock, from, shape, text] :
         {std::tuple{Clock(Clock::mhz64), std::uint16_t{0x0340}, Chunky(Chunky::c4x4),
                     "only the picture block: the code and tables are the same for any picture of the same size (320 x "
                     "200 hires pixels), band and chunky blocks (4 x 4) at 64 MHz"},
          std::tuple{Clock(Clock::mhz48), std::uint16_t{0x0343}, Chunky(Chunky::c2x1),
                     "only the picture block: the code and tables are the same for any picture of the same size (320 x "
                     "200 hires pixels), band and chunky blocks (2 x 1) at 48 MHz"}}) {
        // An empty program is enough: the regions and the text follow from the clock, the size and
        // the shape, not from any block.
        Program program;
        finish_raced_program(program, clock, 320, 200, shape);
        // The out values start at $0340 at 64 MHz, where the free-time count is kept, and at $0343
        // at 48 MHz. Both ends belong to a region, so $0400-$07E7 is the 1,000 cells of the text
        // screen.
        EXPECT_EQ(program.written_at_run_time,
                  (std::vector<RunTimeRegion>{{from, 0x0346, "the viewer's out values"},
                                              {0x0400, 0x07E7, "the message screen (only when the speed is wrong)"},
                                              {0xFFFA, 0xFFFB, "the NMI vector"}}));
        EXPECT_EQ(program.per_picture, text);
    }
}

}  // namespace
}  // namespace kelvorin::core
