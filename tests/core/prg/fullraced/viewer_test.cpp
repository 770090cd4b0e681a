// The full-screen viewer as built: its frame loops by shape, the assembly passes and their
// failures, the blocks, notes and run-time ranges, and its refusal screen in the emulator.
#include "core/prg/fullraced.hpp"

#include "core/prg/fullraced/unpacker.hpp"
#include "tests/core/pack16/pictures.hpp"
#include "tests/core/prg/fullraced/run.hpp"
#include "tests/core/prg/listing.hpp"
#include "tests/core/prg/raced/built.hpp"
#include "tests/core/prg/vice_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using Lines = std::vector<std::string>;

const PackedPicture& small_packing(std::size_t rows) {
    static const PackedPicture full = pack16_encode(pack16_test::photo_picture(384, 240, 1), PACK_FIXED_NEAR);
    static const PackedPicture pal = pack16_encode(pack16_test::photo_picture(384, 272, 1), PACK_FIXED_NEAR);
    return rows == 240 ? full : pal;
}

Program built(std::size_t rows) {
    Result<Program> program = build_fullraced_program(small_packing(rows), testing::shape_of_rows(rows));
    EXPECT_TRUE(program) << (program ? "" : program.error().display());
    return program ? std::move(*program) : Program{};
}

bool has_label(const Program& program, std::string_view name) {
    return testing::code_of(program).assembler.labels().contains(std::string(name));
}

// The listing from label `from` up to the next label of none of the given prefixes.
Lines listing_from(const Program& program, std::string_view from, std::size_t n) {
    const Lines all = testing::listing(testing::code_of(program).assembler);
    const auto at = std::find(all.begin(), all.end(), std::string(from) + ":");
    EXPECT_NE(at, all.end()) << from;
    return Lines(at, std::min(all.end(), at + static_cast<std::ptrdiff_t>(n)));
}

TEST(FullracedViewer, FrameLoopsByShape) {
    const Program full = built(240), pal = built(272);
    // hires16full: NTSC and PAL loops, no PAL-only message; one free-time wait on NTSC (its picture
    // ends on line 8 of the next frame), two on PAL (it ends on line 272).
    for (const std::string_view name : {"fr_n.frame", "fr_p.frame", "fr_n.f0", "fr_p.f0", "fr_p.f1", "fr_gp"})
        EXPECT_TRUE(has_label(full, name)) << name;
    for (const std::string_view name : {"fr_n.f1", "fr_ntsc", "fr_np.stop", "fr_p.l2", "fr_n.l2"})
        EXPECT_FALSE(has_label(full, name)) << name;
    // hires16pal: the PAL loop only, the standard test to fr_ntsc on NTSC, 256 lines of routine 0
    // and 16 of routine 1.
    for (const std::string_view name :
         {"fr_p.frame", "fr_ntsc", "fr_pal", "fr_np.stop", "fr_p.l2", "fr_p.l2e", "fr_p.f1"})
        EXPECT_TRUE(has_label(pal, name)) << name;
    for (const std::string_view name : {"fr_n.frame", "fr_gp"}) EXPECT_FALSE(has_label(pal, name)) << name;
    // Loop 1 runs all 256 rows: no compare, its closing delay 5 cycles longer (123).
    EXPECT_EQ(testing::shape_of(listing_from(pal, "fr_p.l1", 18)),
              (Lines{"fr_p:", "ldx #$5A", "dl:", "dex", "bne", "clc", "bcc", "ldy $02", "jsr $EC00", "ldx #$17",
                     "dl:", "dex", "bne", "clc", "bcc", "nop", "inc $02", "bne"}));
    const Lines l2 = listing_from(pal, "fr_p.l2", 30);
    EXPECT_NE(std::find(l2.begin(), l2.end(), "jsr $F5C6"), l2.end());
    EXPECT_NE(std::find(l2.begin(), l2.end(), "cmp #$10"), l2.end());
    // The standard decides before anything is unpacked.
    EXPECT_EQ(
        listing_from(pal, "fr_s4", 6),
        (Lines{"fr_s4:", "sta $04", "lda $04", fmt::format("bne ${:04X}", testing::fullraced_label(pal, "fr_pal")),
               fmt::format("jmp ${:04X}", testing::fullraced_label(pal, "fr_ntsc")), "fr_pal:"}));
}

TEST(FullracedViewer, BlocksAndLayout) {
    for (const std::size_t rows : {240, 272}) {
        SCOPED_TRACE(rows);
        const Program program = built(rows);
        ASSERT_EQ(program.blocks.size(), 3u);
        EXPECT_EQ(program.blocks[0].name, "basic");
        EXPECT_EQ(program.blocks[1].name, "code");
        EXPECT_EQ(program.blocks[1].address, 0x0830);
        const Block& packed = program.blocks[2];
        EXPECT_EQ(packed.name, "packed");
        EXPECT_EQ(testing::data_of(program, "packed"), small_packing(rows).bytes);
        EXPECT_EQ(packed.description,
                  fmt::format("the picture, packed ({} bytes for 384 x {} pixels): moved to end at $D6FF (the I/O "
                              "switched out) and unpacked into the columns' pages at run time",
                              small_packing(rows).bytes.size(), rows));
        // fr_hi on the last page before the picture's pages, the tables after it, the packed bytes
        // right after them: at the latest code end the packer measures against.
        const std::uint16_t hi = testing::fullraced_label(program, "fr_hi");
        EXPECT_EQ(hi % 256, 0);
        EXPECT_LE(hi + 256, 0x1600);
        EXPECT_EQ(testing::fullraced_label(program, "fr_tabs"), hi + 256);
        EXPECT_EQ(packed.address, hi + 256 + 1808);
        EXPECT_LE(packed.address, LATEST_CODE_END);
        const std::vector<std::uint8_t> tables = testing::memory_at(program, hi + 256, 1808);
        EXPECT_TRUE(std::ranges::equal(tables, unpacker_tables()));
        const std::vector<std::uint8_t> high = testing::memory_at(program, hi, 256);
        for (std::size_t v = 0; v < 256; ++v) EXPECT_EQ(high[v], v >> 4);
        // The timed pieces each on one page: the speed test, the sync and line loops, the counts.
        for (const std::string_view name : {"fr.speed", "fr_p.frame", "fr_p.end"}) {
            const std::uint16_t at = testing::fullraced_label(program, name);
            EXPECT_TRUE(name == "fr.speed" || at % 256 == 0) << name;
        }
        EXPECT_EQ(std::string(program.prg.begin() + 7, program.prg.begin() + 11), "2096");
    }
}

// A stand-in pass: a few bytes of code, and `crossing` reported whatever is aligned.
FullracedCode stand_in_pass(const std::vector<std::string>& crossing, LayoutFixes& fixes) {
    Asm a(0x0830);
    a.label("start").op_label("jmp", AddrMode::Abs, "start");
    fixes.crossed.insert(fixes.crossed.end(), crossing.begin(), crossing.end());
    return {std::move(a), 0x0833};
}

TEST(FullracedViewer, PassesRealignWhatCrossedAndFailWhatStillDoes) {
    const PackedPicture& packed = small_packing(240);
    // A speed test found across a page is aligned in the next pass: the pass is asked again with
    // it in `aligned`, and the code then starts it on a page.
    std::vector<std::set<std::string, std::less<>>> asked;
    const Result<Program> realigned =
        build_fullraced_program_with(packed, HIRES16FULL_LAYOUT, [&](std::uint16_t, std::uint16_t, LayoutFixes& fixes) {
            asked.push_back(fixes.aligned);
            return stand_in_pass(asked.size() == 1 ? std::vector<std::string>{"fr.speed"} : std::vector<std::string>{},
                                 fixes);
        });
    ASSERT_TRUE(realigned) << realigned.error().display();
    EXPECT_EQ(asked, (std::vector<std::set<std::string, std::less<>>>{{}, {"fr.speed"}, {"fr.speed"}}));
    // The real code starts it on a page then. But from the speed test to the end of its message
    // screens the code is 772 bytes, so the frame loops behind it move a page on, past the page
    // fr_hi must end by: a realigned speed test doesn't fit. No coding makes it cross (its place is
    // the same for every coding).
    LayoutFixes speed_only{{"fr.speed"}, {}};
    const Result<FullracedCode> aligned = emit_fullraced_code(packed, HIRES16FULL_LAYOUT, 0x1000, 0xC000, speed_only);
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->assembler.labels().at("fr.speed") % 256, 0);
    std::size_t passes = 0;
    const Result<Program> forced = build_fullraced_program_with(
        packed, HIRES16FULL_LAYOUT, [&](std::uint16_t load, std::uint16_t moved, LayoutFixes& fixes) {
            if (++passes == 1) fixes.crossed.emplace_back("fr.speed");
            return emit_fullraced_code(packed, HIRES16FULL_LAYOUT, load, moved, fixes);
        });
    ASSERT_FALSE(forced);
    EXPECT_EQ(forced.error().display(), "the viewer's code reaches $1700, past $1600 where the picture's pages start");
    EXPECT_EQ(passes, 2u);
    // Crossing again once aligned.
    for (const std::string name : {"fr.speed", "fr_n.end"}) {
        std::size_t passes = 0;
        const Result<Program> failed = build_fullraced_program_with(
            packed, HIRES16FULL_LAYOUT, [&](std::uint16_t, std::uint16_t, LayoutFixes& fixes) {
                ++passes;
                return stand_in_pass({name}, fixes);
            });
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().display(), name + ": longer than a page");
        EXPECT_EQ(passes, 2u);
    }

    // The real code: stand-in addresses until the layout settles, then the true ones (loaded at the
    // code's end, moved to end at $D6FF), and the packed block where the first passes ended.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> addresses;
    std::vector<std::uint16_t> ends;
    const Result<Program> program = build_fullraced_program_with(
        packed, HIRES16FULL_LAYOUT, [&](std::uint16_t load, std::uint16_t moved, LayoutFixes& fixes) {
            addresses.emplace_back(load, moved);
            Result<FullracedCode> code = emit_fullraced_code(packed, HIRES16FULL_LAYOUT, load, moved, fixes);
            if (code) ends.push_back(code->code_end);
            return code;
        });
    ASSERT_TRUE(program) << program.error().display();
    ASSERT_GE(addresses.size(), 2u);
    for (std::size_t i = 0; i + 1 < addresses.size(); ++i)
        EXPECT_EQ(addresses[i], (std::pair<std::uint16_t, std::uint16_t>{0x1000, 0xC000}));
    const std::uint16_t u = ends[ends.size() - 2];
    EXPECT_EQ(addresses.back(), (std::pair<std::uint16_t, std::uint16_t>{u, 0xD700 - packed.bytes.size()}));
    EXPECT_EQ(program->blocks[2].address, u);

    // The second pass may end earlier (the packed bytes still start at the first pass's end),
    // never later.
    const auto second_pass_end = [&](int change) {
        return [&packed, change](std::uint16_t load, std::uint16_t moved, LayoutFixes& fixes) {
            Result<FullracedCode> code = emit_fullraced_code(packed, HIRES16FULL_LAYOUT, load, moved, fixes);
            if (code && load != 0x1000) code->code_end = static_cast<std::uint16_t>(code->code_end + change);
            return code;
        };
    };
    const Result<Program> shorter = build_fullraced_program_with(packed, HIRES16FULL_LAYOUT, second_pass_end(-5));
    ASSERT_TRUE(shorter);
    EXPECT_EQ(shorter->blocks[2].address, program->blocks[2].address);
    const Result<Program> longer = build_fullraced_program_with(packed, HIRES16FULL_LAYOUT, second_pass_end(1));
    ASSERT_FALSE(longer);
    EXPECT_EQ(longer.error().display(), "the viewer's code changed between passes");
    const Result<Program> crossing = build_fullraced_program_with(
        packed, HIRES16FULL_LAYOUT, [&](std::uint16_t load, std::uint16_t moved, LayoutFixes& fixes) {
            Result<FullracedCode> code = emit_fullraced_code(packed, HIRES16FULL_LAYOUT, load, moved, fixes);
            if (load != 0x1000) fixes.crossed.emplace_back("fr_p");
            return code;
        });
    ASSERT_FALSE(crossing);
    EXPECT_EQ(crossing.error().display(), "the viewer's code changed between passes");
}

TEST(FullracedViewer, PassesOnTheRoomChecksFailure) {
    // The code ends at $1D10: 45,808 bytes of room.
    PackedPicture packed = small_packing(240);
    packed.bytes.resize(46001, 0x55);
    const Result<Program> too_big = build_fullraced_program(packed, HIRES16FULL_LAYOUT);
    ASSERT_FALSE(too_big);
    EXPECT_EQ(too_big.error().display(),
              "the picture packs to 46,001 bytes, 193 more than its C64 program has room for");
}

TEST(FullracedViewer, OwnCodeNotes) {
    EXPECT_EQ(own_code_note(240, "fr_p", 32, 312, 3969, "PAL"),
              "PAL: at fr_p.end, reached as the picture's last line ends (line 272), replace the free-time count (to "
              "its jmp fr_p.sync) with your code and a jmp fr_p.frame, which waits for line 25 (the next frame's "
              "sync); your code must end before then, or a frame is skipped (all black): about 65 lines, 257,985 "
              "cycles");
    EXPECT_EQ(own_code_note(240, "fr_n", 31, 263, 4095, "NTSC"),
              "NTSC: at fr_n.end, reached as the picture's last line ends (line 8, the next frame's), replace the "
              "free-time count (to its jmp fr_n.sync) with your code and a jmp fr_n.frame, which waits for line 24 "
              "(the next frame's sync); your code must end before then, or a frame is skipped (all black): about 16 "
              "lines, 65,520 cycles");
    EXPECT_NE(own_code_note(272, "fr_p", 16, 312, 3969, "PAL").find("(line 288), "), std::string::npos);
    EXPECT_NE(own_code_note(272, "fr_p", 16, 312, 3969, "PAL").find("waits for line 9 (the next"), std::string::npos);
    EXPECT_TRUE(own_code_note(272, "fr_p", 16, 312, 3969, "PAL").ends_with("about 33 lines, 130,977 cycles"));
}

TEST(FullracedViewer, NotesAndRunTimeRanges) {
    const Program full = built(240), pal = built(272);
    ASSERT_EQ(full.notes.size(), 8u);
    ASSERT_EQ(pal.notes.size(), 8u);
    EXPECT_EQ(full.notes[0],
              "Zero page: $02 the line, $03 the border color (0), $04 the standard (0 NTSC, 1 PAL), $05-$07 the "
              "free-time count, $10-$62 the unpacker's, $B0-$DF a line's zero-page pairs, $F8-$FE the out values.");
    EXPECT_EQ(full.notes[1],
              "Out, for checks: $F8-$FA the last frame's free-time count (18 cycles a count), $FB a frame counter, $FC "
              "the $D031 value, $FD the speed test's count, $FE 0 racing (1 or 2: the speed message shown, 3 the "
              "standard's).");
    EXPECT_EQ(full.notes[5],
              fmt::format("After the turbo's reset hold (the speed tested once a frame until it's 64 MHz, 400 frames "
                          "at most) it switches the I/O out ($01 = $34), copies the coder's tables to $DE00-$DFFF, "
                          "$FB00-$FFF3 and $53-$62, moves the packed picture ({} bytes) to end at $D6FF, unpacks it "
                          "into the columns' pages (about 1.3-1.6 s at 64 MHz), switches the I/O back in and writes "
                          "its line routines from $EC00.",
                          small_packing(240).bytes.size()));
    EXPECT_EQ(full.notes[6],
              "Each frame from the sync's line the CPU is the picture's: NTSC lines 31-270 (263-270: the "
              "next frame's 0-7), PAL lines 32-271. It never returns.");
    EXPECT_EQ(pal.notes[6],
              "PAL only (on NTSC: a message). Each frame from the sync's line the CPU is the picture's: "
              "lines 16-287. It never returns.");
    EXPECT_EQ(
        full.notes[7],
        fmt::format("Code of your own runs between frames. {}. {}. It may use A, X, Y, the stack, zero page but "
                    "$02-$07, $B0-$DF and the out values ($F8-$FE), and once the picture shows, the RAM of the "
                    "unpacker and the line routines' writer (${:04X}-${:04X}: not needed again); keep the "
                    "interrupts off (sei), $01 = $35, the display blanked and the sprites off.",
                    own_code_note(240, "fr_n", 31, 263, 4095, "NTSC"), own_code_note(240, "fr_p", 32, 312, 3969, "PAL"),
                    testing::fullraced_label(full, "fr_unpack"), testing::fullraced_label(full, "fr.speed") - 1));
    EXPECT_TRUE(pal.notes[7].starts_with("Code of your own runs between frames. PAL: at fr_p.end"));
    const std::vector<RunTimeRegion> regions{
        {0x0200, 0x07FF, "byte columns 0-5 (the picture)"},
        {0x1600, 0xCFFF, "byte columns 6-191 (the picture), the packed bytes moved here first"},
        {0xD000, 0xDFFF, "the RAM under the I/O while unpacking: the packed bytes' last, model 2, the coder's tables"},
        {0xE000, 0xFFF9, "rows 256-271; while unpacking model 1 and the models' tables, then the line routines"},
        {0xFFFA, 0xFFFB, "the NMI vector"}};
    EXPECT_EQ(full.written_at_run_time, regions);
    EXPECT_EQ(full.per_picture,
              "the packed picture and its neighbors (in fr_f0, fr_f1, fr_sc and the fast pointers' "
              "setup); the rest is the same for every picture of the shape");
    // Only the packed block and the coding's own code differ between two pictures' programs.
    const Program other = testing::fullraced_program(pack16_test::photo_picture(384, 240, 9), PACK_FIXED_NEAR);
    EXPECT_EQ(testing::code_of(other).bytes.size(), testing::code_of(full).bytes.size());
}

// The emulator has no turbo: $D031 reads $FF there, so the viewer shows its turbo-off message
// within its first 10 frames, without the hold (not yet started at one count, the message 10 frames
// later); the PAL-only picture on NTSC says it needs PAL first.
TEST(FullracedViewer, RefusesTheEmulatorsOneMegahertzWithItsMessage) {
    KELVORIN_NEED_VICE(vice);
    KELVORIN_NEED_CHARACTER_ROM(rom);
    const std::vector<std::string> needs_pal{"THIS PICTURE IS PAL'S WHOLE SCREEN:", "IT NEEDS A PAL MACHINE.", "",
                                             "SET SYSTEM MODE TO PAL", "AND RUN IT AGAIN."};
    struct Case {
        std::size_t rows;
        testing::ViceModel model;
        const std::vector<std::string>& message;
    };
    for (const Case& c : {Case{240, testing::ViceModel::pal, raced_messages(Clock::mhz64).turbo_off},
                          Case{240, testing::ViceModel::ntsc, raced_messages(Clock::mhz64).turbo_off},
                          Case{272, testing::ViceModel::pal, raced_messages(Clock::mhz64).turbo_off},
                          Case{272, testing::ViceModel::ntsc, needs_pal}}) {
        SCOPED_TRACE(c.rows);
        const Program program = built(c.rows);
        const unsigned before = testing::frames_before_start(c.model);
        const auto waiting = vice.run(program.prg, c.model, before, testing::STEADY_AUTOSTART);
        ASSERT_TRUE(waiting) << waiting.error();
        EXPECT_EQ(waiting->at(0, 0), testing::BASIC_BORDER) << "the program had started";
        const auto shot = vice.run(program.prg, c.model, before + 10, testing::STEADY_AUTOSTART);
        ASSERT_TRUE(shot) << shot.error();
        EXPECT_EQ(testing::screen_diff(testing::notice_screen(c.message, rom, c.model), *shot), "");
    }
}

}  // namespace
}  // namespace kelvorin::core
