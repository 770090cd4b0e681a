/*
 * Assembles a C64 program that shows a multicolor bitmap with a background color per 4 x 1 cell
 * (one color on badlines), by storing to $D021 once a phi2 cycle from a SuperCPU.
 * build_scpu_viewer checks and slices the picture data, runs the emit functions into one assembler
 * in a fixed order, since some routines fall into the next, and wraps code and data as blocks at
 * fixed addresses. On the machine, control passes from the processor test through the set-up to
 * `apply`, then loops: kernel, `keys`, `apply`. The stages share label names and a few zero-page
 * bytes.
 */
#include "core/prg/scpu_viewer.hpp"
#include "core/prg/startup.hpp"

#include <fmt/format.h>

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core {

namespace {

constexpr AddrMode Imp = AddrMode::Imp, Acc = AddrMode::Acc, Imm = AddrMode::Imm, Zp = AddrMode::Zp,
                   Abs = AddrMode::Abs, Absx = AddrMode::Absx, Absy = AddrMode::Absy, Indy = AddrMode::Indy,
                   Rel = AddrMode::Rel;

// The addresses depend on each other: 39 pages of backgrounds from $4000 end at $6700, where LEAD
// must lie, and the kernels take the next page. The $D018 value in emit_show encodes SCREEN and
// BITMAP, and TEST_SCREEN and $A000 are the same offsets in VIC bank 2, so one value serves both
// pictures.
constexpr std::uint16_t CODE_ORIGIN = 0x0830, SCREEN = 0x0C00, COLOR_RAM = 0x1000, BITMAP = 0x2000,
                        BACKGROUNDS = 0x4000, LEAD = 0x6700, KERNELS = 0x6800, TEST_SCREEN = 0x8C00;
constexpr std::size_t BITMAP_BYTES = 8000, CELLS = 1000, LINES = 200, COLUMNS = 40;
constexpr std::uint8_t FIRST_LINE = 51;  // the display window's first line, picture line 0

// Zero page.
constexpr std::uint8_t CHIP = 0x02, TEST_ON = 0x03, SKIPPED = 0x04, KEYS_LAST = 0x05, TEMP = 0x06, PTR = 0xFB,
                       LAST_LINE = 0xFD;
// A kernel has lead_writes + 4 slots, so skipping 4 makes exactly lead_writes stores and leaves
// the keys four steps either way: of 20 slots, 12 to 20 are run.
constexpr std::uint8_t START_SKIPPED = 4;

// The chips the kernels are made for, in order: one whose two numbers equal an earlier chip's uses
// that chip's kernels.
struct ScpuChip {
    std::string_view label;    // in labels: frame_pal
    std::string_view comment;  // in comments
    unsigned lead_writes;      // the slots before cell column 1 at the start value
    unsigned nops;             // after the poll
};
// The order is fixed: emit_show stores 0 for PAL and 1 for NTSC, and the dispatch uses these as
// indexes. While both entries hold 16 and 4, only the PAL kernels are emitted and both chips run
// them.
constexpr std::array<ScpuChip, 2> SCPU_CHIPS{{{"pal", "PAL", 16, 4}, {"ntsc", "NTSC", 16, 4}}};
// $02 holds 0 or 1: the dispatch has an entry for each of the two.
static_assert(SCPU_CHIPS.size() == 2);

// The chip whose kernels chip `c` runs.
std::size_t kernel_chip(std::size_t c) {
    // Only earlier chips are compared, so the recursion moves to ever smaller indexes and ends:
    // kernel_chip(1) matches k = 0 and returns 0.
    for (std::size_t k = 0; k < c; ++k)
        if (SCPU_CHIPS[k].lead_writes == SCPU_CHIPS[c].lead_writes && SCPU_CHIPS[k].nops == SCPU_CHIPS[c].nops)
            return kernel_chip(k);
    return c;
}

// The two messages, PETSCII, each ending in a 0; the second starts 32 bytes after the first.
std::vector<std::uint8_t> message(std::initializer_list<std::string_view> lines) {
    // The characters go in unchanged, which works for capitals, digits and this punctuation, whose
    // ASCII and PETSCII codes agree; lowercase letters would print as something else.
    std::vector<std::uint8_t> out;
    for (const std::string_view line : lines) {
        out.insert(out.end(), line.begin(), line.end());
        // A carriage return after each line counts in the offsets: the first message is 30
        // characters, this byte and the 0, so 32 in all.
        out.push_back(0x0D);
    }
    out.push_back(0x00);
    return out;
}

// Each test leaves by a branch: no carry from the byte pair, or bit 7 set in $D0BC, ends at
// `none`; bit 6 set in $D0B8 ends at the second message. The KERNAL must still be switched in,
// since both messages print through it.
void emit_processor_test(Asm& a) {
    a.label("start");
    a.comment("a 65816 and the SuperCPU's registers? (else a message and back to BASIC)");
    // The carry has to be clear beforehand, as it is the only sign of which processor ran the pair
    // that follows.
    a.op("clc", Imp);
    a.comment("sep #$01 on a 65816 (the carry set); a two-byte nop on a 6510");
    const std::uint8_t sep[] = {0xE2, 0x01};
    a.bytes(sep);
    a.op_label("bcc", Rel, "none");
    a.op_value("lda", Abs, 0xD0BC).op_label("bpl", Rel, "found");
    // X is the offset into `msg`, so entering at `say` with another X prints another message.
    a.label("none").op_imm("ldx", 0x00);
    a.label("say").op("lda", Absx, Operand::Label{"msg"}).op_label("beq", Rel, "said");
    // $FFD2 keeps X. The two messages take 116 bytes together, so X never wraps to 0 here and the
    // bne serves as a short jump.
    a.op_value("jsr", Abs, 0xFFD2).op("inx", Imp).op_label("bne", Rel, "say");
    a.label("said").op("rts", Imp);
    // Nothing loads A for this store: it writes whatever $D0BC gave. The switch is read only after
    // it.
    a.label("found").op("sei", Imp).op_value("sta", Abs, 0xD07B);
    a.op_value("bit", Abs, 0xD0B8).op_label("bvc", Rel, "turbo");
    // Interrupts go back on before the return to BASIC, and X = $20 skips the first message's 32
    // bytes.
    a.op("cli", Imp).op_imm("ldx", 0x20).op_label("jmp", Abs, "say");  // the 1 MHz message
}

// Runs straight on into the code of emit_show, with no jump between them. The steps pass registers
// along: Y and the pointer's low byte are still 0 from the first loop when the third one starts.
void emit_turbo_setup(Asm& a, std::uint8_t border) {
    a.label("turbo");
    a.comment("20 MHz: the interrupts and the ROMs off, every write mirrored to the C64's RAM, the VIC's bytes "
              "written back, the test pattern made");
    // $0B has bit 4 clear, which blanks the display while its memory and color RAM are being
    // filled.
    a.op_imm("lda", 0x0B).op_value("sta", Abs, 0xD011);
    emit_quiet_machine(a, "rti", "rti", {0xD015, 0xD01A, 0xD017, 0xD01D, 0xD020, 0xDC03});
    // Only the low nybble is a color. For 0 no store is emitted, and $D020 is left to the register
    // list of the call above.
    if ((border & 0x0F) != 0) a.op_imm("lda", border & 0x0F).op_value("sta", Abs, 0xD020);
    a.op_imm("lda", 0xFF);
    for (const std::uint16_t reg : {0xD019, 0xDC02, 0xD07E, 0xD077, 0xD07F}) a.op_value("sta", Abs, reg);

    // Written back through the mirroring, the VIC's data reaches the C64's own RAM.
    a.op_imm("lda", 0x00).op_value("sta", Zp, PTR).op_imm("lda", SCREEN >> 8).op_value("sta", Zp, PTR + 1);
    // Copies $0C00-$3FFF onto itself, a page per round of Y, which covers the screen, color_ram
    // and bitmap blocks. The mirroring registers must be written before this, or the stores would
    // not reach the C64's RAM.
    a.op_imm("ldy", 0x00);
    a.label("mirror").op_value("lda", Indy, PTR).op_value("sta", Indy, PTR);
    a.op("iny", Imp).op_label("bne", Rel, "mirror");
    a.op_value("inc", Zp, PTR + 1).op_value("lda", Zp, PTR + 1).op_imm("cmp", 0x40).op_label("bne", Rel, "mirror");

    a.op_imm("ldx", 0x00);
    a.label("colors");
    // One round of X moves all four pages, 1,024 bytes; the last 24 lie beyond the 1,000 cells
    // shown.
    for (std::uint16_t page = 0; page < 4; ++page) {
        a.op_value("lda", Absx, static_cast<std::uint16_t>(COLOR_RAM + 0x100 * page));
        a.op_value("sta", Absx, static_cast<std::uint16_t>(0xD800 + 0x100 * page));
    }
    a.op("inx", Imp).op_label("bne", Rel, "colors");

    // $11 is the pixel pairs 00 01 00 01, so each test cell alternates the background with the
    // screen's high nybble.
    a.op_imm("lda", 0xA0).op_value("sta", Zp, PTR + 1).op_imm("lda", 0x11);
    a.label("tbits").op_value("sta", Indy, PTR).op("iny", Imp).op_label("bne", Rel, "tbits");
    // The page is compared through X because A holds the fill byte for the whole of $A000-$BFFF.
    a.op_value("inc", Zp, PTR + 1).op_value("ldx", Zp, PTR + 1).op_imm("cpx", 0xC0).op_label("bne", Rel, "tbits");

    // Counting down from 39 lets bpl end the loop when X becomes $FF, after column 0 has been
    // stored.
    a.op_imm("ldx", COLUMNS - 1);
    a.label("tscreen").op("lda", Absx, Operand::Label{"tcols"});
    // All 25 rows are alike, so one load per column feeds 25 stores, the last row's ending at
    // $8FE7.
    for (std::uint16_t row = 0; row < 25; ++row)
        a.op_value("sta", Absx, static_cast<std::uint16_t>(TEST_SCREEN + COLUMNS * row));
    a.op("dex", Imp).op_label("bpl", Rel, "tscreen");
}

// Turns the display on and finds the chip by the length of its frame, then enters the endless loop
// at `apply`, which must set the slot jumps before a kernel runs.
void emit_show(Asm& a) {
    // The two low bits of port A pick the VIC bank; they are made outputs first, then set to 11
    // for bank 0.
    a.op_value("lda", Abs, 0xDD02).op_imm("ora", 0x03).op_value("sta", Abs, 0xDD02);
    a.op_value("lda", Abs, 0xDD00).op_imm("ora", 0x03).op_value("sta", Abs, 0xDD00);
    a.op_imm("lda", 0x38).op_value("sta", Abs, 0xD018);
    // $19 is multicolor, 40 columns and a horizontal scroll of 1 pixel.
    a.op_imm("lda", 0x19).op_value("sta", Abs, 0xD016);
    a.op_value("lda", Abs, LEAD).op_value("sta", Abs, 0xD021);
    // The lower border, then the wrap to line 0: $FD keeps the low byte of the frame's last line.
    a.label("t1").op_value("bit", Abs, 0xD011).op_label("bpl", Rel, "t1");
    // $D012 is read before bit 8 is tested, and stored only if that bit is still set, so a low
    // byte from the new frame is never kept.
    a.label("t2").op_value("lda", Abs, 0xD012).op_value("bit", Abs, 0xD011).op_label("bpl", Rel, "t3");
    a.op_value("sta", Zp, LAST_LINE).op_label("jmp", Abs, "t2");
    a.label("t3").op_imm("lda", 0x3B).op_value("sta", Abs, 0xD011);
    // PAL's last line is 311, low byte $37; NTSC's is 262, low byte $06. Comparing with $10
    // separates them, and the two ldx leave the carry alone.
    a.op_imm("ldx", 0x01).op_value("lda", Zp, LAST_LINE).op_imm("cmp", 0x10).op_label("bcc", Rel, "is_ntsc");
    a.op_imm("ldx", 0x00);
    a.label("is_ntsc").op_value("stx", Zp, CHIP);
    a.op_imm("lda", START_SKIPPED).op_value("sta", Zp, SKIPPED);
    // No key counts as held and the picture is shown first.
    a.op_imm("lda", 0x00).op_value("sta", Zp, TEST_ON).op_value("sta", Zp, KEYS_LAST);
    a.op_label("jmp", Abs, "apply");
    // Out of the way behind the jmp, this is the target of the interrupt vectors.
    a.label("rti").op("rti", Imp);
}

// `msg` must hold both texts back to back in this order, since the 1 MHz path reaches the second
// by its offset alone.
void emit_start_data(Asm& a) {
    a.label("msg");
    a.comment("\"THIS PICTURE NEEDS A SUPERCPU.\", then \"THE SUPERCPU RUNS AT 1 MHZ...\" (PETSCII, each ending in 0)");
    a.bytes(message({"THIS PICTURE NEEDS A SUPERCPU."}), 16);
    a.bytes(message({"THE SUPERCPU RUNS AT 1 MHZ: SET IT TO", "TURBO (ITS SPEED SWITCH) AND RUN THIS", "AGAIN."}), 16);
    a.label("tcols");
    a.comment("the test pattern's screen: each column's color in the high nybble");
    std::vector<std::uint8_t> tcols(COLUMNS);
    // The colors are 1 on even columns and 6 on odd ones, the same that the test kernel writes to
    // $D021 for each cell. When the writes land in place a cell is one solid color; a cell too
    // early or late, it shows stripes.
    for (std::size_t k = 0; k < COLUMNS; ++k) tcols[k] = k % 2 == 0 ? 0x10 : 0x60;
    a.bytes(tcols, 40);
}

// One kernel: lines 51-250, a poll of $D012 and then a $D021 write on every phi2 cycle.
void emit_kernel(Asm& a, const ScpuChip& chip, bool test) {
    const std::string tag = test ? fmt::format("{}_t", chip.label) : std::string(chip.label);
    const auto l = [&](std::string_view stem) { return fmt::format("{}_{}", stem, tag); };
    const Operand lead = test ? Operand{Operand::Label{"tlead"}} : Operand{Operand::Num{LEAD}};
    const Operand next_lead = test ? Operand{Operand::Off{"tlead", 1}} : Operand{Operand::Num{LEAD + 1}};
    // The four extra slots are the room that the start value of $04 skips.
    const unsigned slots = chip.lead_writes + 4;

    a.comment(fmt::format("cycle-exact: the {} kernel ({}), timed by the phi2 cycles of its $D021 writes after each "
                          "line's $D012 poll; the jmp into the sta slots is set by `apply`",
                          chip.comment, test ? "the test pattern" : "the picture"));
    a.label(l("frame"));
    a.label(l("f1")).op_value("bit", Abs, 0xD011).op_label("bpl", Rel, l("f1"));
    a.label(l("f2")).op_value("bit", Abs, 0xD011).op_label("bmi", Rel, l("f2"));
    a.op_imm("ldx", FIRST_LINE).op_imm("ldy", 0x00);
    // The poll, the nops and the jump into the slots; `apply` sets where the jump lands.
    const auto poll_and_slots = [&](std::string_view poll, std::string_view jump, std::string_view first_slot) {
        // The color is loaded before the poll, so that nothing but the nops and the jump lies
        // between the line's start and the first store.
        a.op("lda", Absy, lead);
        a.label(l(poll)).op_value("cpx", Abs, 0xD012).op_label("bne", Rel, l(poll));
        for (unsigned n = 0; n < chip.nops; ++n) a.op("nop", Imp);
        a.label(l(jump)).op_label("jmp", Abs, l(first_slot));
        a.label(l(first_slot));
        // All slots store the same color, so skipping some changes only how many phi2 cycles pass
        // before cell column 1 gets its own.
        for (unsigned n = 0; n < slots; ++n) a.op_value("sta", Abs, 0xD021);
    };
    const auto next_line = [&] {
        a.op("lda", Absy, next_lead).op_value("sta", Abs, 0xD021);
        a.op("inx", Imp).op("iny", Imp);
    };
    // Runs on into `reg` without a check: Y is then one past a multiple of 8, so a regular line
    // must follow.
    a.label(l("bad"));
    poll_and_slots("bp", "bj", "bs");
    next_line();
    a.label(l("reg"));
    poll_and_slots("rp", "rj", "rs");
    // The picture's table for cell k sits at $4000 + $100 * (k - 1): $4000 for column 1, $6600 for
    // column 39. Y stays below 200, so no read leaves its page.
    for (unsigned k = 1; k < COLUMNS; ++k) {
        if (test)
            a.op_imm("lda", k % 2 == 1 ? 6 : 1);
        else
            a.op_value("lda", Absy, static_cast<std::uint16_t>(BACKGROUNDS - 0x100 + 0x100 * k));
        a.op_value("sta", Abs, 0xD021);
    }
    next_line();
    // Y is already the next line's number here. A multiple of 8 leaves for `row`; the way back is
    // a jmp because the unrolled line is longer than a branch can reach.
    a.op("tya", Imp).op_imm("and", 0x07).op_label("beq", Rel, l("row")).op_label("jmp", Abs, l("reg"));
    // 200 is a multiple of 8 too, so the end of the picture needs testing only here, before
    // another badline.
    a.label(l("row")).op_imm("cpy", LINES).op_label("beq", Rel, l("done")).op_label("jmp", Abs, l("bad"));
    a.label(l("done")).op_label("jmp", Abs, "keys");
}

// Must be emitted directly before emit_apply, since the last key's code falls through into
// `apply`.
void emit_keys(Asm& a) {
    a.comment("between frames, the keys: + a write more, - a write fewer (the backgrounds 8 pixels right or left), T "
              "the test pattern or the picture");
    a.label("keys");
    // Column 5 holds + (row 0) and - (row 3); column 2 holds T (row 6).
    a.op_imm("lda", 0xDF).op_value("sta", Abs, 0xDC00);
    // A pressed key reads as 0, so the byte is inverted; the mask keeps rows 0 and 3.
    a.op_value("lda", Abs, 0xDC01).op_imm("eor", 0xFF).op_imm("and", 0x09).op_value("sta", Zp, TEMP);
    a.op_imm("lda", 0xFB).op_value("sta", Abs, 0xDC00);
    // T's bit 6 can't clash with bits 0 and 3, so one byte holds all three keys.
    a.op_value("lda", Abs, 0xDC01).op_imm("eor", 0xFF).op_imm("and", 0x40).op_value("ora", Zp, TEMP);
    a.op_value("sta", Zp, TEMP);
    a.op_imm("ldx", 0xFF).op_value("stx", Abs, 0xDC00);
    // A held key acts once: only the keys that were up last frame count.
    a.op_value("lda", Zp, KEYS_LAST).op_imm("eor", 0xFF).op_value("and", Zp, TEMP);
    // The full key state goes to $05 before $06 is overwritten with the new presses. With + held,
    // the first frame gives $01 and the next $01 and $FE, which is 0.
    a.op_value("ldx", Zp, TEMP).op_value("stx", Zp, KEYS_LAST).op_value("sta", Zp, TEMP);
    a.op_imm("and", 0x01).op_label("beq", Rel, "k_minus");
    // At 0 the count stays, as there is no slot before the first to jump to.
    a.op_value("lda", Zp, SKIPPED).op_label("beq", Rel, "k_minus").op_value("dec", Zp, SKIPPED);
    a.label("k_minus").op_value("lda", Zp, TEMP).op_imm("and", 0x08).op_label("beq", Rel, "k_test");
    // The limit of 8 keeps the jump inside the slots, with 12 of the 20 still run.
    a.op_value("lda", Zp, SKIPPED).op_imm("cmp", 0x08).op_label("bcs", Rel, "k_test").op_value("inc", Zp, SKIPPED);
    a.label("k_test").op_value("lda", Zp, TEMP).op_imm("and", 0x40).op_label("beq", Rel, "apply");
    a.op_value("lda", Zp, TEST_ON).op_imm("eor", 0x01).op_value("sta", Zp, TEST_ON);
}

// Runs before every frame, keys or not, and patches all emitted kernels, so switching to the test
// pattern keeps the position. `kernel_tags` must name only kernels that were emitted, or the
// labels would not exist.
void emit_apply(Asm& a, std::span<const std::string> kernel_tags) {
    a.comment("every kernel's two jumps into its slots (self-modified): 3 bytes a slot skipped");
    a.label("apply");
    // Three times the count, as 2n + n, since sta absolute is 3 bytes: 4 slots skipped move the
    // target by 12.
    a.op_value("lda", Zp, SKIPPED).op("asl", Acc).op("clc", Imp).op_value("adc", Zp, SKIPPED);
    a.op_value("sta", Zp, TEMP);
    for (const std::string& tag : kernel_tags)
        for (const auto& [jump, slots] : {std::pair{"bj", "bs"}, std::pair{"rj", "rs"}}) {
            // Bytes 1 and 2 of the jmp are its target. The carry from the low byte survives the
            // sta and lda in between and goes into the high byte.
            const std::string j = fmt::format("{}_{}", jump, tag), s = fmt::format("{}_{}", slots, tag);
            a.op("clc", Imp).op("lda", Imm, Operand::Lo{s}).op_value("adc", Zp, TEMP);
            a.op("sta", Abs, Operand::Off{j, 1});
            a.op("lda", Imm, Operand::Hi{s}).op_imm("adc", 0x00).op("sta", Abs, Operand::Off{j, 2});
        }
    // The bank bits are inverted: 11 is bank 0, and flipping bit 1 gives 01, bank 2, with the test
    // pattern.
    a.op_value("lda", Abs, 0xDD00).op_imm("and", 0xFC).op_imm("ora", 0x03);
    a.op_value("ldx", Zp, TEST_ON).op_label("beq", Rel, "k_bank").op_imm("eor", 0x02);
    a.label("k_bank").op_value("sta", Abs, 0xDD00);
    // The dispatch: the picture's or the test pattern's kernel of the chip found at start.
    const auto entries = [&](bool test, std::string_view ntsc_entry) {
        // Goes through kernel_chip so that a chip without kernels of its own gets the label of the
        // one it shares.
        const auto frame = [&](std::size_t c) {
            const ScpuChip& k = SCPU_CHIPS[kernel_chip(c)];
            return test ? fmt::format("frame_{}_t", k.label) : fmt::format("frame_{}", k.label);
        };
        // Branches only hop over the jmp, since the kernels are too far away for a relative
        // branch.
        a.op_value("lda", Zp, CHIP).op_label("bne", Rel, std::string(ntsc_entry));
        a.op_label("jmp", Abs, frame(0));
        a.label(std::string(ntsc_entry)).op_label("jmp", Abs, frame(1));
    };
    a.op_value("lda", Zp, TEST_ON).op_label("bne", Rel, "k_t");
    entries(false, "k_n");
    a.label("k_t");
    entries(true, "k_tn");
}

// Only the test kernels read this table; the picture's own lead colors lie at LEAD, in the same
// layout.
void emit_test_lead(Asm& a) {
    a.align(256);
    a.label("tlead");
    a.guard_page_start("tlead", "the test kernels' indexed reads of tlead must not cross a page (slow on the "
                                "SuperCPU)");
    a.comment("the test pattern's lead colors (line y's first column and cell 0; a badline's color), on a page of its "
              "own");
    std::vector<std::uint8_t> lead(LINES + 1);
    // Color 1 matches cell 0 of the pattern, while 11 marks the badlines, which have no cell
    // writes.
    for (std::size_t y = 0; y <= LINES; ++y) lead[y] = y % 8 == 0 || y == LINES ? 11 : 1;
    a.bytes(lead, 16);
}

// Cell column k (1-39) on its own page, a byte a line; then the lead colours: column 0 of each
// line and line 0's again for the frame's end.
std::vector<std::uint8_t> backgrounds_block(std::span<const std::uint8_t> b) {
    std::vector<std::uint8_t> out((COLUMNS - 1) * 0x100 + LINES + 1, 0);
    for (std::size_t k = 1; k < COLUMNS; ++k)
        for (std::size_t y = 0; y < LINES; ++y) out[(k - 1) * 0x100 + y] = b[y * COLUMNS + k];
    const std::size_t lead = (COLUMNS - 1) * 0x100;
    for (std::size_t y = 0; y < LINES; ++y) out[lead + y] = b[y * COLUMNS];
    out[lead + LINES] = b[0];
    return out;
}

// The sections follow the order and sizes of backgrounds_block, 39 times 256 bytes and then 201; a
// change to one must be made in both.
std::vector<DataSection> backgrounds_sections() {
    std::vector<DataSection> out;
    for (std::size_t k = 1; k < COLUMNS; ++k)
        out.push_back({0x100, fmt::format("cell {}'s backgrounds ($D021), a byte a line (200 used)", k)});
    out.push_back({LINES + 1, fmt::format("the lead colors at ${:04X}: line y's first column and cell 0 (a badline's "
                                          "one color); [200] is line 0's again",
                                          LEAD)});
    return out;
}

const std::vector<std::string>& scpu_notes() {
    static const std::vector<std::string> notes{
        "Needs a SuperCPU at 20 MHz (its speed switch at Turbo): it writes $D07B (20 MHz) and $D07E / $D077 / $D07F "
        "(every write mirrored to the C64's RAM); without one, or at 1 MHz, it prints a message and returns to BASIC.",
        "Documented opcodes only (a 65816 runs the 6510's undocumented ones as other instructions); the $E2 $01 byte "
        "pair at the start is the 65816 test.",
        "Zero page: $02 the chip (0 PAL, 1 NTSC), $03 the test pattern on, $04 the slots skipped, $05 the keys last "
        "frame, $06 a temporary, $FB-$FD pointers.",
        "$01 = $35: BASIC and the KERNAL switched out, I/O in. The IRQ and NMI vectors point at `rti`; the CIA and VIC "
        "interrupts off; CIA 1's ports set for the keyboard.",
        "VIC bank 0: the screen at $0C00, the bitmap at $2000 ($D018 = $38, $D016 = $19); the test pattern in bank 2 "
        "($8C00, $A000).",
        "The kernels poll $D012 for each line, then write $D021 once a phi2 cycle (lines 51-250, the whole display "
        "window): no time is free in them.",
        "It never returns once running: between frames it reads the keys (+, -, T) and waits for the lower border.",
    };
    return notes;
}

}  // namespace

// `data` is the bitmap (8,000 bytes), the screen and color RAM (1,000 each) and the backgrounds
// (8,000, row by row). Bad sizes and overlong code come back as errors.
Result<Program> build_scpu_viewer(std::span<const std::uint8_t> data, std::uint8_t border) {
    // Comes before the slicing, because subspan doesn't check its bounds.
    if (data.size() != SCPU_DATA_BYTES)
        return std::unexpected(EngineError::msg(fmt::format(
            "the SuperCPU viewer needs the picture's 18,000 data bytes, not {}", format_thousands(data.size()))));
    const std::span<const std::uint8_t> bitmap = data.subspan(0, BITMAP_BYTES),
                                        screen = data.subspan(BITMAP_BYTES, CELLS),
                                        color_ram = data.subspan(BITMAP_BYTES + CELLS, CELLS),
                                        backgrounds = data.subspan(BITMAP_BYTES + 2 * CELLS);

    Asm a(CODE_ORIGIN);
    a.documented_only = true;
    emit_processor_test(a);
    emit_turbo_setup(a, border);
    emit_show(a);
    emit_start_data(a);
    // The current address is the next free byte, so ending exactly at the screen is still allowed.
    if (a.current_address() > SCREEN)
        return std::unexpected(EngineError::msg(fmt::format(
            "the SuperCPU viewer's code reaches ${:04X}, past the screen at ${:04X}", a.current_address(), SCREEN)));

    a.org("kernels", KERNELS);
    a.comment("the kernels: the picture's and the test pattern's for each chip (one when the two time alike)");
    std::vector<std::string> tags;
    for (std::size_t c = 0; c < SCPU_CHIPS.size(); ++c) {
        // A chip that shares kernels adds no code and no tags; with the present numbers the tags
        // are pal and pal_t.
        if (kernel_chip(c) != c) continue;
        for (const bool test : {false, true}) {
            emit_kernel(a, SCPU_CHIPS[c], test);
            tags.push_back(test ? fmt::format("{}_t", SCPU_CHIPS[c].label) : std::string(SCPU_CHIPS[c].label));
        }
    }
    emit_keys(a);
    emit_apply(a, tags);
    emit_test_lead(a);
    // Worked out before the assembler is moved into its block below.
    const std::size_t end = std::size_t{a.origin()} + a.code().size();
    if (end > TEST_SCREEN)
        return std::unexpected(EngineError::msg(fmt::format(
            "the SuperCPU viewer's code reaches ${:04X}, past the test pattern at ${:04X}", end, TEST_SCREEN)));

    std::vector<Block> blocks;
    blocks.push_back(Block::basic(CODE_ORIGIN));
    Result<Block> code = Block::code("code", "the start-up code and messages", std::move(a));
    if (!code) return std::unexpected(std::move(code.error()));
    blocks.push_back(std::move(*code));
    blocks.push_back(Block::data(SCREEN, "screen", "the screen (VIC bank 0): bits %01 the high nybble, %10 the low",
                                 {screen.begin(), screen.end()}, 40));
    blocks.push_back(Block::data(COLOR_RAM, "color_ram", "color RAM's bytes (bits %11), copied to $D800",
                                 {color_ram.begin(), color_ram.end()}, 40));
    blocks.push_back(Block::data(BITMAP, "bitmap", "the multicolor bitmap, cell by cell", {bitmap.begin(), bitmap.end()},
                                 16));
    Block tables = Block::with_sections(
        Block::data(BACKGROUNDS, "backgrounds",
                    "each 4 x 1 cell's background, a table a cell column on a page of its own (an indexed read across "
                    "a page is slow on the SuperCPU), then the lead colors",
                    backgrounds_block(backgrounds), 40),
        backgrounds_sections());
    tables.note = "each table on a page of its own (slow on the SuperCPU across one)";
    blocks.push_back(std::move(tables));

    Result<Program> program = Program::build(std::move(blocks), scpu_notes());
    if (!program) return program;
    program->set_written_at_run_time({{TEST_SCREEN, 0x8FE7, "the test pattern's screen"},
                                      {0xA000, 0xBFFF, "the test pattern's bitmap"},
                                      {0xFFFA, 0xFFFF, "the NMI and IRQ vectors"}},
                                     "the screen, color_ram, bitmap and backgrounds blocks: the code is the same for "
                                     "any picture");
    return program;
}

}  // namespace kelvorin::core
