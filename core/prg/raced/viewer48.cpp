// The 48 MHz banded viewer: 47 CPU cycles a phi2, too few for a write a hires pixel, so the hires
// band is raced as Hires 240 (three pixels of every four hires columns, a write every 7.83 cycles).
#include "core/prg/raced.hpp"

#include "core/prg/raced/banded.hpp"

#include <fmt/format.h>

namespace kelvorin::core {

namespace {

using raced::Banded;

constexpr AddrMode Imp = AddrMode::Imp, Zp = AddrMode::Zp, Abs = AddrMode::Abs, Absx = AddrMode::Absx,
                   Absy = AddrMode::Absy, Rel = AddrMode::Rel;

constexpr std::string_view ROUTINE_COMMENT =
    "cycle-exact: a {} line's routine (Y the row in its chunk): "
    "a delay, the zero-page copy (or a wait as long), then a $D020 write a pixel as the beam passes";

// The line pass's cycles besides D1, the routine's columns and the closing delay; the routine's
// cycles a column (7 for the zero-page copy or its wait, 47 for the column's writes).
constexpr std::uint64_t PASS_FIXED = 71, PER_COLUMN = 54;

// Hires 240: three bytes a column, the middle one from the zero-page copy: 16 + 15 + 16 = 47
// cycles, writes 8, 7, 8, 8, 8, 8 apart.
void emit_hires240_writes(Asm& a, const MixedPart& part, std::size_t columns) {
    raced::emit_zero_page_copy(a, part, columns, 3, 1);
    for (std::size_t j = 0; j < columns; ++j) {
        a.op("ldx", Absy, raced::picture_column(part, 3 * j));
        raced::emit_pixel_pair(a);
        a.op_value("ldx", Zp, static_cast<std::uint16_t>(0xB0 + j));
        raced::emit_pixel_pair(a);
        a.op("ldx", Absy, raced::picture_column(part, 3 * j + 2));
        raced::emit_pixel_pair(a);
    }
}

// 2-wide blocks: two bytes a column, 24 + 23 cycles, writes 12, 12, 12, 11 apart.
void emit_wide2_writes(Asm& a, const MixedPart& part, std::size_t columns) {
    raced::emit_copy_wait(a, columns);
    for (std::size_t j = 0; j < columns; ++j)
        for (std::size_t half = 0; half < 2; ++half) {
            a.op("ldx", Absy, raced::picture_column(part, 2 * j + half)).op_value("stx", Abs, 0xD020);
            raced::nops(a, 2);
            a.op("lda", Absx, Operand::Label{"mx_hi"}).op_value("sta", Abs, 0xD020);
            if (half == 0)
                raced::nops(a, 2);
            else
                a.op_value("bit", Zp, 0xFF);
        }
}

// The border colour 0 again; 29 cycles with the rts, as long as the 64 MHz routines' end.
void emit_routine_end(Asm& a) {
    a.op_value("ldx", Abs, 0x0003).op_value("stx", Abs, 0xD020).op_value("bit", Zp, 0xFF);
    raced::nops(a, 6);
    a.op("rts", Imp);
}

// The frame counted at $0343, then back to the wait for the sync's line.
Result<void> emit_frame_end(Asm& a, const Banded&) {
    a.comment("here: the frame counted at $0343, then the wait for the sync's line");
    a.label("mx_end").op_value("inc", Abs, 0x0343).op_label("jmp", Abs, "mx_frame");
    return {};
}

// $8F, then $8E where $8F counts 64 MHz, and the count of the speed kept.
void emit_speed_check(Asm& a) {
    a.comment("the speed: $8F, then $8E where $8F counts 63 cycles a phi2 (64 MHz); checked at 47 cycles a phi2 "
              "before the picture");
    // A first count of 117 or more: $8F isn't 64 MHz here (maybe 48 MHz already), so it stays.
    a.label("mx_check").op_imm("lda", 0x8F).op_value("sta", Abs, 0xD031).op_label("jsr", Abs, "mx.speed");
    a.op_imm("cmp", 0x75).op_label("bcs", Rel, "mx_sp48").op_imm("lda", 0x8E).op_value("sta", Abs, 0xD031);
    a.label("mx_sp48").op_value("lda", Abs, 0xD031).op_value("sta", Abs, 0x0344).op_label("jsr", Abs, "mx.speed");
}

// Entered on line T: the poll, then a CIA read, which waits for the next phi2 cycle and so puts
// the processor on the phi2 grid whatever the poll's jitter. The first pass starts on line T + 3.
void emit_sync48(RacedAsm& racer, std::string_view stem, std::uint64_t line_cycles) {
    Asm& a = racer.assembler;
    const std::string poll = fmt::format("{}.w0", stem);
    a.op_value("lda", Abs, 0xD012).label(poll).op_value("cmp", Abs, 0xD012).op_label("beq", Rel, poll);
    emit_delay_tail(racer, 20);
    a.op_value("lda", Abs, 0xDC00);
    emit_delay_xy(racer, 2 * line_cycles - 60);
    a.op_imm("lda", 0x00).op_value("sta", Zp, 0x02);
}

void emit_sync(RacedAsm& racer, const Banded&, const raced::StandardLoop& loop) {
    racer.assembler.comment(fmt::format("cycle-exact from here to the end of the page: the sync (a $D012 poll, then a "
                                        "CIA read that puts the CPU on phi2), then the line loop, each pass exactly "
                                        "a raster line ({} cycles)",
                                        loop.line_cycles));
    emit_sync48(racer, loop.stem, loop.line_cycles);
}

}  // namespace

Result<Program> build_raced48_viewer(const BandedPicture& picture, std::uint64_t d1_ntsc, std::uint64_t d1_pal) {
    const raced::BandedSteps steps{
        .clock = Clock::mhz48,
        .pass_fixed = PASS_FIXED,
        .per_column = PER_COLUMN,
        .start_comment = "the ROMs, the interrupts and the display off, the turbo on ($D031 = $8F; the speed is "
                         "chosen after the hold)",
        .zeroed = {0x0343, 0x0344, 0x0345},
        .go_label = false,
        .frame_end = emit_frame_end,
        .speed_check = emit_speed_check,
        .speed_lo = 133,
        .speed_hi = 135,
        .sync = emit_sync,
        .routine_about = ROUTINE_COMMENT,
        .band_kind = "Hires 240",
        .band_writes = emit_hires240_writes,
        .wide2_writes = emit_wide2_writes,
        .wide4_nops = {8, 6},
        .routine_end = emit_routine_end,
    };
    return raced::build_banded(picture, d1_ntsc, d1_pal, steps);
}

}  // namespace kelvorin::core
