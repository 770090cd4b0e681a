/*
 * Tests the viewer that rewrites the background colour $D021 cycle after cycle with a SuperCPU, so
 * that multicolour cells get a background of their own on each line. Its 18,000 data bytes are
 * 8,000 of bitmap, 1,000 of screen, 1,000 of colour RAM and 8,000 backgrounds (200 lines of 40).
 * The tests follow such data to fixed addresses in the PRG, check the listing of the kernels that
 * read it, and watch the writes on a timing model and the picture in the emulator. For the last
 * two, planned_writes and expected_scpu_screen work out the result from the data alone, without
 * the viewer's code.
 */
#include "core/prg/scpu_viewer.hpp"

#include "core/prg/trace.hpp"
#include "tests/core/prg/listing.hpp"
#include "tests/core/prg/prg_hash.hpp"
#include "tests/core/prg/test_programs.hpp"
#include "tests/core/prg/vice_screen.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using testing::listing;

// Made-up picture data: every byte its own function of its position and a seed.
Bytes picture_data(unsigned seed) {
    // The i / 251 term shifts the pattern as i grows, so it doesn't simply repeat every 256 bytes,
    // and a block that lands a page off shows up in a comparison. The colour RAM bytes keep their
    // high four bits here, which the tests expect to find unchanged in the PRG.
    Bytes data(SCPU_DATA_BYTES);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>((i * 7 + seed * 13 + i / 251) & 0xFF);
    for (std::size_t i = 10'000; i < data.size(); ++i) data[i] &= 0x0F;  // backgrounds are colours
    return data;
}

// A failed build is reported here and gives an empty Program. The helpers below read it with at(),
// which throws on the missing block or byte instead of reading past the end.
Program built(std::span<const std::uint8_t> data, std::uint8_t border) {
    auto program = build_scpu_viewer(data, border);
    EXPECT_TRUE(program) << program.error().display();
    return program ? std::move(*program) : Program{};
}

// The reference points into p, so the Program has to outlive it: keep it in a variable. Block 1
// has to be the code, or std::get throws.
const Asm& code_of(const Program& p) { return std::get<Block::Code>(p.blocks.at(1).kind).assembler; }
std::uint16_t at(const Program& p, std::string_view label) { return code_of(p).labels().at(std::string(label)); }
// The file starts with the two bytes of its load address, so the byte for $0801 is at index 2 and
// the one for $0830 at 2 + $2F = 49.
std::uint8_t byte_at(const Program& p, std::size_t address) { return p.prg.at(2 + address - 0x0801); }

// 25,802 is the two bytes of load address plus $0801-$6CC8. A border of 5 makes the code longer
// but not the file: the code grows into the zeros before the screen at $0C00, and what follows
// stays at its fixed addresses.
TEST(ScpuViewer, IsTheSameProgramForAnyPictureButItsData) {
    const Bytes a = picture_data(1), b = picture_data(2);
    const Program pa = built(a, 0), pb = built(b, 0);
    ASSERT_EQ(pa.prg.size(), 25'802u);
    ASSERT_EQ(pb.prg.size(), 25'802u);
    EXPECT_EQ(built(a, 5).prg.size(), 25'802u);
    EXPECT_EQ(pa.prg[0], 0x01);
    EXPECT_EQ(pa.prg[1], 0x08);

    Lines names;
    for (const Block& block : pa.blocks) names.push_back(block.name);
    EXPECT_EQ(names, (Lines{"basic", "code", "screen", "color_ram", "bitmap", "backgrounds"}));
    // Outside the four data blocks the two programs are the same bytes.
    const auto in_data = [](std::size_t address) {
        return (address >= 0x0C00 && address < 0x0FE8) || (address >= 0x1000 && address < 0x13E8) ||
               (address >= 0x2000 && address < 0x3F40) || (address >= 0x4000 && address < 0x67C9);
    };
    std::size_t differ = 0;
    for (std::size_t address = 0x0801; address < 0x6CC9; ++address) {
        if (in_data(address)) {
            differ += byte_at(pa, address) != byte_at(pb, address);
            continue;
        }
        ASSERT_EQ(byte_at(pa, address), byte_at(pb, address)) << fmt::format("${:04X}", address);
    }
    // Shows that the two pictures really differ. With equal data the comparison outside the blocks
    // would prove nothing.
    EXPECT_GT(differ, 10'000u);
    EXPECT_EQ(pa.per_picture, "the screen, color_ram, bitmap and backgrounds blocks: the code is the same for any picture");

    // The data blocks hold the data as it came, and zeros lie between the pieces.
    for (std::size_t i = 0; i < 8000; ++i) ASSERT_EQ(byte_at(pa, 0x2000 + i), a[i]);
    for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(byte_at(pa, 0x0C00 + i), a[8000 + i]);
    for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(byte_at(pa, 0x1000 + i), a[9000 + i]);
    for (const auto& [from, to] : {std::pair<std::size_t, std::size_t>{0x0A30, 0x0C00}, {0x0FE8, 0x1000}, {0x13E8, 0x2000}, {0x3F40, 0x4000},
                                   {0x67C9, 0x6800}})
        for (std::size_t address = from; address < to; ++address)
            ASSERT_EQ(byte_at(pa, address), 0) << fmt::format("${:04X}", address);
}

TEST(ScpuViewer, LaysTheBackgroundsOutAColumnAPage) {
    const Bytes data = picture_data(3);
    const Program p = built(data, 0);
    const auto background = [&](std::size_t y, std::size_t k) { return data[10'000 + y * 40 + k]; };
    for (std::size_t k = 1; k < 40; ++k) {
        for (std::size_t y = 0; y < 200; ++y) ASSERT_EQ(byte_at(p, 0x3F00 + k * 0x100 + y), background(y, k));
        for (std::size_t y = 200; y < 256; ++y) ASSERT_EQ(byte_at(p, 0x3F00 + k * 0x100 + y), 0);
    }
    for (std::size_t y = 0; y < 200; ++y) ASSERT_EQ(byte_at(p, 0x6700 + y), background(y, 0));
    EXPECT_EQ(byte_at(p, 0x67C8), background(0, 0));

    const Block& block = p.blocks.at(5);
    EXPECT_EQ(block.address, 0x4000);
    EXPECT_EQ(block.note, "each table on a page of its own (slow on the SuperCPU across one)");
    const auto& sections = std::get<Block::Data>(block.kind).sections;
    ASSERT_EQ(sections.size(), 40u);
    EXPECT_EQ(sections.front(), (DataSection{256, "cell 1's backgrounds ($D021), a byte a line (200 used)"}));
    EXPECT_EQ(sections[38].text, "cell 39's backgrounds ($D021), a byte a line (200 used)");
    EXPECT_EQ(sections.back(), (DataSection{201, "the lead colors at $6700: line y's first column and cell 0 (a "
                                                 "badline's one color); [200] is line 0's again"}));
}

// lda #$05 and sta $D020 are 2 + 3 = 5 bytes, so what follows them in the first segment moves by
// 5: rti goes from $0993 to $0998. The kernels stay at $6800, because they are a segment with an
// address of its own. Of the border value the low four bits count: $10 gives the same program as
// 0.
TEST(ScpuViewer, ABorderColourAddsOneWrite) {
    const Bytes data = picture_data(4);
    const Program plain = built(data, 0), five = built(data, 5);
    EXPECT_EQ(built(data, 0x10).prg, plain.prg);
    struct Want {
        const Program* p;
        std::uint16_t rti, msg, tcols;
    };
    for (const Want& w : {Want{&plain, 0x0993, 0x0994, 0x0A08}, Want{&five, 0x0998, 0x0999, 0x0A0D}}) {
        EXPECT_EQ(at(*w.p, "rti"), w.rti);
        EXPECT_EQ(at(*w.p, "msg"), w.msg);
        EXPECT_EQ(at(*w.p, "tcols"), w.tcols);
        EXPECT_EQ(at(*w.p, "frame_pal"), 0x6800);
        EXPECT_EQ(at(*w.p, "tlead"), 0x6C00);
        const std::vector<AsmSegment> segments = code_of(*w.p).segments();
        ASSERT_EQ(segments.size(), 2u);
        EXPECT_EQ(segments[0].address + segments[0].end - segments[0].start, w.tcols + 40u);
        EXPECT_EQ(segments[1].name, "kernels");
        EXPECT_EQ(segments[1].address, 0x6800);
    }
    const Lines zeros = listing(code_of(five), "turbo", "mirror");
    const auto dc03 = std::find(zeros.begin(), zeros.end(), "sta $DC03");
    ASSERT_NE(dc03, zeros.end());
    EXPECT_EQ(Lines(dc03, dc03 + 4), (Lines{"sta $DC03", "lda #$05", "sta $D020", "lda #$FF"}));
    const Lines none = listing(code_of(plain), "turbo", "mirror");
    EXPECT_EQ(std::count(none.begin(), none.end(), "sta $D020"), 1);
}

// sep #$01 sets the carry on a 65816, so bcc isn't taken there and the check goes on. Bit 7 of
// $D0BC clear then leads to found, where bit 6 of $D0B8 decides: clear goes on to $0857, set loads
// X with the start of the second message. Both refusals share the print loop at $083C, which runs
// to a zero byte and returns to BASIC.
TEST(ScpuViewer, StartsOnlyOnA65816AtTwentyMegahertz) {
    const Program p = built(picture_data(5), 0);
    const Asm& a = code_of(p);
    EXPECT_EQ(listing(a, "start", "turbo"),
              (Lines{"start:", "clc", "bcc $083A", "lda $D0BC", "bpl $0848", "none:", "ldx #$00", "say:",
                     "lda $0994,x", "beq $0847", "jsr $FFD2", "inx", "bne $083C", "said:", "rts", "found:", "sei",
                     "sta $D07B", "bit $D0B8", "bvc $0857", "cli", "ldx #$20", "jmp $083C"}));
    EXPECT_EQ(byte_at(p, 0x0831), 0xE2);  // sep #$01, as two bytes
    EXPECT_EQ(byte_at(p, 0x0832), 0x01);
    const std::string one = "THIS PICTURE NEEDS A SUPERCPU.\r";
    const std::string two = "THE SUPERCPU RUNS AT 1 MHZ: SET IT TO\rTURBO (ITS SPEED SWITCH) AND RUN THIS\rAGAIN.\r";
    Bytes messages;
    for (const std::string& m : {one, two}) {
        messages.insert(messages.end(), m.begin(), m.end());
        messages.push_back(0);
    }
    // The first message has 31 characters and its zero, 32 bytes in all, which is why ldx #$20
    // selects the second. Both together stay below 256 bytes, so the 8-bit X reaches them all, and
    // $0994 + 116 = $0A08 is where tcols follows. A change to the first text has to keep that
    // index in step.
    ASSERT_EQ(messages.size(), 116u);
    for (std::size_t i = 0; i < messages.size(); ++i) ASSERT_EQ(byte_at(p, 0x0994 + i), messages[i]) << i;
    // Even columns have colour 1 in the high four bits and odd ones colour 6, the same alternation
    // the test pattern's kernel loads for its backgrounds.
    for (std::size_t k = 0; k < 40; ++k) ASSERT_EQ(byte_at(p, 0x0A08 + k), k % 2 == 0 ? 0x10 : 0x60);

    // Documented opcodes only: one undocumented instruction more and the code no longer links.
    Asm more = a;
    // Done on a copy, so that a still gives the address where the added instruction starts, which
    // is the one the error has to name.
    more.op_value("lax", AddrMode::Abs, 0x1234);
    const auto linked = more.assemble();
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().display(), fmt::format("undocumented opcode lax at ${:04X} in code that must run on a "
                                                    "65816 (documented opcodes only)",
                                                    a.current_address()));

    EXPECT_EQ(p.written_at_run_time, (std::vector<RunTimeRegion>{{0x8C00, 0x8FE7, "the test pattern's screen"},
                                                                {0xA000, 0xBFFF, "the test pattern's bitmap"},
                                                                {0xFFFA, 0xFFFF, "the NMI and IRQ vectors"}}));
    ASSERT_EQ(p.notes.size(), 7u);
    EXPECT_EQ(p.notes.back(), "It never returns once running: between frames it reads the keys (+, -, T) and waits "
                              "for the lower border.");
}

TEST(ScpuViewer, KernelsWriteD021OnEveryCycleOfALine) {
    const Program p = built(picture_data(6), 0);
    const Asm& a = code_of(p);
    for (const bool test : {false, true}) {
        SCOPED_TRACE(test ? "test pattern" : "picture");
        const std::string tag = test ? "_pal_t" : "_pal";
        const std::uint16_t lead = test ? at(p, "tlead") : 0x6700;
        const Lines bad = listing(a, "bad" + tag, "reg" + tag);
        Lines want{"bad" + tag + ":", fmt::format("lda ${:04X},y", lead), "bp" + tag + ":", "cpx $D012",
                   fmt::format("bne ${:04X}", at(p, "bp" + tag)), "nop", "nop", "nop", "nop", "bj" + tag + ":",
                   fmt::format("jmp ${:04X}", at(p, "bs" + tag)), "bs" + tag + ":"};
        // These are the 20 slots for the lead colour. The jump before them, as stored, enters at
        // the first; with s slots skipped, 20 - s of them run, which shifts the later writes to
        // earlier cycles.
        want.insert(want.end(), 20, "sta $D021");
        want.insert(want.end(), {fmt::format("lda ${:04X},y", lead + 1), "sta $D021", "inx", "iny"});
        EXPECT_EQ(bad, want);

        const Lines reg = listing(a, "reg" + tag, "row" + tag);
        // 12 lines of label, load, wait and jump, the 20 slots, a load and a store for each of
        // columns 1-39, and 8 for the next line's lead and the loop. Column k's load is therefore
        // at 32 + 2 * (k - 1). The test pattern loads constants where the picture reads its
        // tables.
        ASSERT_EQ(reg.size(), 12u + 20 + 2 * 39 + 8);
        EXPECT_EQ(std::count(reg.begin(), reg.end(), "sta $D021"), 20 + 39 + 1);
        for (std::size_t k = 1; k < 40; ++k)
            ASSERT_EQ(reg[32 + 2 * (k - 1)], test ? fmt::format("lda #${:02X}", k % 2 == 1 ? 6 : 1)
                                                  : fmt::format("lda ${:04X},y", 0x3F00 + k * 0x100));
        EXPECT_EQ(Lines(reg.end() - 6, reg.end()),
                  (Lines{"inx", "iny", "tya", "and #$07", fmt::format("beq ${:04X}", at(p, "row" + tag)),
                         fmt::format("jmp ${:04X}", at(p, "reg" + tag))}));
        EXPECT_EQ(listing(a, "row" + tag, "done" + tag),
                  (Lines{"row" + tag + ":", "cpy #$C8", fmt::format("beq ${:04X}", at(p, "done" + tag)),
                         fmt::format("jmp ${:04X}", at(p, "bad" + tag))}));
        // Bit 7 of $D011 is the raster line's ninth bit. The first loop waits until it is set, the
        // second until it is clear again, so the kernel starts from the top of a new frame and
        // can't begin in the middle of one.
        EXPECT_EQ(listing(a, "frame" + tag, "bad" + tag),
                  (Lines{"frame" + tag + ":", "f1" + tag + ":", "bit $D011", fmt::format("bpl ${:04X}", at(p, "f1" + tag)),
                         "f2" + tag + ":", "bit $D011", fmt::format("bmi ${:04X}", at(p, "f2" + tag)), "ldx #$33",
                         "ldy #$00"}));
    }
    // The chip's kernel: NTSC times like PAL, so both take the PAL kernels.
    EXPECT_FALSE(a.labels().contains("frame_ntsc"));
    const auto to = [&](std::string_view mnemonic, std::string_view label) {
        return fmt::format("{} ${:04X}", mnemonic, at(p, label));
    };
    // $03 chooses between the picture and the test pattern, $02 between PAL and NTSC. The NTSC
    // arms are there but jump to the same kernels as PAL's.
    EXPECT_EQ(listing(a, "k_bank", "tlead"),
              (Lines{"k_bank:", "sta $DD00", "lda $03", to("bne", "k_t"), "lda $02", to("bne", "k_n"),
                     to("jmp", "frame_pal"), "k_n:", to("jmp", "frame_pal"), "k_t:", "lda $02", to("bne", "k_tn"),
                     to("jmp", "frame_pal_t"), "k_tn:", to("jmp", "frame_pal_t")}));
}

// The screen the viewer should give: the multicolour bitmap one pixel right ($D016 = $19), each
// 4 x 1 cell's own background, on a badline cell column 0's across the line; the border around.
IndexImage expected_scpu_screen(std::span<const std::uint8_t> data, std::uint8_t border) {
    const testing::ViceFrame frame = testing::vice_frame(testing::ViceModel::scpu);
    IndexImage screen(frame.w, frame.h, border);
    for (std::size_t y = 0; y < 200; ++y) {
        const std::size_t row = 51 + y - frame.first_line;
        for (std::size_t x = 0; x < 320; ++x) {
            // The shift by one pixel leaves x = 0 with no bitmap pixel, so it shows the
            // background, and pushes bitmap pixel 319 out on the right. A multicolour pixel is two
            // bits wide: for x = 6, hires is 5, 5 % 8 / 2 * 2 = 4, and the shift by 6 - 4 = 2
            // picks bits 3 and 2 of the byte.
            const std::size_t hires = x == 0 ? 0 : x - 1, column = hires / 8, cell = y / 8 * 40 + column;
            const unsigned code = data[cell * 8 + y % 8] >> (6 - hires % 8 / 2 * 2) & 3;
            const std::uint8_t background = data[10'000 + y * 40 + (y % 8 == 0 ? 0 : column)];
            const std::uint8_t colors[] = {background, static_cast<std::uint8_t>(data[8000 + cell] >> 4),
                                           static_cast<std::uint8_t>(data[8000 + cell] & 15),
                                           static_cast<std::uint8_t>(data[9000 + cell] & 15)};
            screen.data[row * frame.w + frame.window_x + x] = x == 0 ? background : colors[code];
        }
    }
    return screen;
}

TEST(ScpuViewer, TheSuperCpuShowsEveryCellsBackground) {
    KELVORIN_NEED_VICE(vice);
    // Bits and colours from a small generator; about a third of the pixels show their background.
    Bytes data(SCPU_DATA_BYTES);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : data) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    for (std::size_t i = 9000; i < 10'000; ++i) data[i] &= 0x0F;
    // expected_scpu_screen copies a background into the image as it is, while the VIC shows four
    // bits of it. With higher bits left in, the two screens could not match.
    for (std::size_t i = 10'000; i < data.size(); ++i) data[i] &= 0x0F;
    const std::uint8_t border = 14;
    const Program p = built(data, border);
    // The 6569 (not the 8565, which shows a grey dot at each colour write), as x64sc's PAL C64 has.
    const auto shot = vice.run(p.prg, testing::ViceModel::scpu, 150, {"-VICIImodel", "6569"});
    ASSERT_TRUE(shot) << shot.error();
    EXPECT_EQ(testing::screen_diff(expected_scpu_screen(data, border), *shot), "");
}

// One byte too few and one too many pin the exact length, and 0 shows that empty data is refused
// like any other.
TEST(ScpuViewer, RefusesDataOfAnotherLength) {
    for (const std::size_t n : {0u, 17'999u, 18'001u}) {
        const Bytes data(n, 0);
        const auto program = build_scpu_viewer(data, 0);
        ASSERT_FALSE(program);
        EXPECT_EQ(program.error().display(),
                  fmt::format("the SuperCPU viewer needs the picture's 18,000 data bytes, not {}", format_thousands(n)));
    }
}

// ---- on the timing model with a SuperCPU ----

// The program with `skipped` as $04's start value, as presses of + and - would leave it.
Program with_skipped(std::span<const std::uint8_t> data, std::uint8_t skipped) {
    // Changes the start value in the finished PRG rather than pressing keys. The six bytes are
    // compared first, so a change to the code around is_ntsc is reported instead of the patch
    // silently landing in another instruction. Offset 3 is the operand of lda #$04.
    Program p = built(data, 0);
    const std::size_t at_is_ntsc = 2 + at(p, "is_ntsc") - 0x0801;
    // is_ntsc: stx $02; lda #$04; sta $04
    EXPECT_EQ(Bytes(p.prg.begin() + static_cast<std::ptrdiff_t>(at_is_ntsc),
                    p.prg.begin() + static_cast<std::ptrdiff_t>(at_is_ntsc + 6)),
              (Bytes{0x86, 0x02, 0xA9, 0x04, 0x85, 0x04}));
    p.prg.at(at_is_ntsc + 3) = skipped;
    return p;
}

// A line's $D021 writes: the phi2 cycle and the value.
using LineWrites = std::vector<std::pair<std::uint64_t, std::uint8_t>>;

// Picture line y's writes by the kernel's cycle plan with s slots skipped: 20 - s of the lead
// colour, on a line that is no badline cell columns 1-39, then the next line's lead; the n-th on
// cycle n, on a badline from the 14th on 40 later (the VIC has the bus on cycles 14-53).
LineWrites planned_writes(std::span<const std::uint8_t> data, std::size_t y, std::size_t s) {
    const auto background = [&](std::size_t line, std::size_t k) { return data[10'000 + line * 40 + k]; };
    const bool badline = y % 8 == 0;
    std::vector<std::uint8_t> values(20 - s, background(y, 0));
    if (!badline)
        for (std::size_t k = 1; k < 40; ++k) values.push_back(background(y, k));
    values.push_back(background((y + 1) % 200, 0));
    LineWrites out;
    for (std::size_t n = 1; n <= values.size(); ++n) out.emplace_back(badline && n > 13 ? n + 40 : n, values[n - 1]);
    return out;
}

// The $D021 writes of the fourth frame (the start-up takes the first two), by raster line.
std::map<std::uint64_t, LineWrites> model_writes(std::span<const std::uint8_t> data, std::uint8_t skipped,
                                                 Standard standard) {
    constexpr std::uint64_t FRAME = 3;
    // Frames count from 0, so FRAME = 3 is the fourth and FRAME + 1 frames have to be run to get
    // it whole. If the trace fails, the map stays empty and the comparisons in the callers fail
    // too.
    const auto writes = trace_writes(with_skipped(data, skipped).prg, {standard, true, FRAME + 1, {0xD021}});
    EXPECT_TRUE(writes) << writes.error().display();
    std::map<std::uint64_t, LineWrites> out;
    if (writes)
        for (const TracedWrite& w : *writes)
            if (w.frame == FRAME) out[w.line].emplace_back(w.cycle, w.value);
    return out;
}

TEST(ScpuViewer, OnTheModelEachCellColumnIsWrittenOnItsPhi2Cycle) {
    const Bytes data = picture_data(7);
    const auto background = [&](std::size_t y, std::size_t k) { return data[10'000 + y * 40 + k]; };
    for (const std::uint8_t skipped : {4, 8, 0})
        for (const Standard standard : {Standard::pal, Standard::ntsc}) {
            // The leading :: is needed: inside kelvorin::core plain testing is the project's own
            // namespace, not GoogleTest's.
            SCOPED_TRACE(::testing::Message() << int{skipped} << " skipped, " << testing::name_of(standard));
            // Whole maps are compared, so a write to $D021 on a raster line outside 51-250 fails
            // the test just as a missing or late one does.
            std::map<std::uint64_t, LineWrites> want;
            for (std::size_t y = 0; y < 200; ++y) want[51 + y] = planned_writes(data, y, skipped);
            EXPECT_EQ(model_writes(data, skipped, standard), want);
        }
    // At 4 skipped, on raster line 52 (picture line 1): the lead on 1-16, cell columns 1-39 on
    // 17-55, the next lead on 56.
    const LineWrites regular = model_writes(data, 4, Standard::pal)[52];
    ASSERT_EQ(regular.size(), 56u);
    for (std::uint64_t n = 1; n <= 16; ++n) EXPECT_EQ(regular[n - 1], std::pair(n, background(1, 0)));
    // Index 15 + k holds write number 16 + k, since the vector counts from 0: column 1 is at index
    // 16, on cycle 17.
    for (std::size_t k = 1; k < 40; ++k) EXPECT_EQ(regular[15 + k], std::pair(std::uint64_t{16 + k}, background(1, k)));
    EXPECT_EQ(regular.back(), std::pair(std::uint64_t{56}, background(2, 0)));
    // With 8 skipped, on the badline 59 (picture line 8) the 13th write is already line 9's lead.
    const LineWrites bad = model_writes(data, 8, Standard::pal)[59];
    ASSERT_EQ(bad.size(), 13u);
    EXPECT_EQ(bad[11], std::pair(std::uint64_t{12}, background(8, 0)));
    EXPECT_EQ(bad[12], std::pair(std::uint64_t{13}, background(9, 0)));
}

TEST(ScpuViewer, OnTheModelFindsTheChipByTheFramesLastLine) {
    const Program p = built(picture_data(8), 0);
    for (const Standard standard : {Standard::pal, Standard::ntsc}) {
        SCOPED_TRACE(testing::name_of(standard));
        Machine m(standard, true);
        m.load_prg(p.prg);
        // Stops at apply, after the chip has been detected and the start values are stored. $FD
        // keeps the low byte that the detection read, $02 its result, and $04 the 4 skipped slots
        // that with_skipped replaces.
        testing::run_to(m, at(p, "apply"));
        EXPECT_EQ(m.cycles_per_phi2(), 20u);
        // Line 311's low byte is $37, line 262's $06: below $10 is NTSC.
        EXPECT_EQ(m.ram[0xFD], standard == Standard::pal ? 0x37 : 0x06);
        EXPECT_EQ(m.ram[0x02], standard == Standard::pal ? 0 : 1);
        EXPECT_EQ(m.ram[0x03], 0);
        EXPECT_EQ(m.ram[0x04], 4);
        EXPECT_EQ(m.ram[0x05], 0);
    }
    // Without a SuperCPU $E2 $01 is a two-byte nop: the carry stays clear, clc, nop, bcc to `none`.
    Machine m(Standard::pal, false);
    m.load_prg(p.prg);
    testing::run_to(m, at(p, "none"), 3);
    EXPECT_EQ(m.cycles_per_phi2(), 1u);
}

// The whole PRG of fixed pictures, as the viewer builds it today: a change to how its code is
// written must not move a byte.
TEST(ScpuViewer, TheWholeProgramOfFixedPictures) {
    struct Case {
        unsigned seed;
        std::uint8_t border;
        std::string hash;
    };
    // The second case has a border above 15, so the way the builder reduces it is part of what the
    // hash pins.
    for (const Case& c : {Case{1, 0, "0x51d3f9ea923ef5a5"}, Case{2, 0x15, "0x6ed085854e305752"}}) {
        SCOPED_TRACE(c.seed);
        const Program p = built(picture_data(c.seed), c.border);
        EXPECT_EQ(fmt::format("{:#x}", testing::prg_hash(p.prg)), c.hash);
    }
}

}  // namespace
}  // namespace kelvorin::core
