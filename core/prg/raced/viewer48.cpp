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

void emit_routine(RacedAsm& racer, const Banded& banded, std::size_t k) {
    const MixedPart& part = banded.plan.parts[k];
    Asm& a = racer.assembler;
    raced::open_routine(racer, banded, k, ROUTINE_COMMENT, "Hires 240");
    if (!part.is_chunky)
        emit_hires240_writes(a, part, banded.columns);
    else if (part.block_w == 2)
        emit_wide2_writes(a, part, banded.columns);
    else
        raced::emit_wide4_writes(a, part, banded.columns, 8, 6);
    // The border colour 0 again; 29 cycles with the rts, as long as the 64 MHz routines' end.
    a.op_value("ldx", Abs, 0x0003).op_value("stx", Abs, 0xD020).op_value("bit", Zp, 0xFF);
    raced::nops(a, 6);
    a.op("rts", Imp);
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

}  // namespace

Result<Program> build_raced48_viewer(const BandedPicture& picture, std::uint64_t d1_ntsc, std::uint64_t d1_pal) {
    Result<Banded> planned = raced::plan_banded(picture, Clock::mhz48, d1_ntsc, d1_pal, PASS_FIXED, PER_COLUMN);
    if (!planned) return std::unexpected(std::move(planned.error()));
    const Banded& banded = *planned;

    RacedAsm racer(raced::CODE_ORIGIN);
    Asm& a = racer.assembler;
    emit_raced_start(a, "mx_rti",
                     "the ROMs, the interrupts and the display off, the turbo on ($D031 = $8F; the speed is chosen "
                     "after the hold)",
                     {0x0343, 0x0344, 0x0345});
    raced::emit_hold(a);
    raced::emit_standard_and_frame(a, banded.t, false);
    a.comment(raced_own_code_note(Clock::mhz48, banded.w, banded.h, banded.t));
    a.comment("here: the frame counted at $0343, then the wait for the sync's line");
    a.label("mx_end").op_value("inc", Abs, 0x0343).op_label("jmp", Abs, "mx_frame");
    a.label("mx_rti").op("rti", Imp);

    if (Result<void> placed = raced::emit_speed_test_page(racer); !placed) return std::unexpected(placed.error());
    a.comment("the speed: $8F, then $8E where $8F counts 63 cycles a phi2 (64 MHz); checked at 47 cycles a phi2 "
              "before the picture");
    // A first count of 117 or more: $8F isn't 64 MHz here (maybe 48 MHz already), so it stays.
    a.label("mx_check").op_imm("lda", 0x8F).op_value("sta", Abs, 0xD031).op_label("jsr", Abs, "mx.speed");
    a.op_imm("cmp", 0x75).op_label("bcs", Rel, "mx_sp48").op_imm("lda", 0x8E).op_value("sta", Abs, 0xD031);
    a.label("mx_sp48").op_value("lda", Abs, 0xD031).op_value("sta", Abs, 0x0344).op_label("jsr", Abs, "mx.speed");
    emit_speed_verdict(racer, "mx", 133, 135, RACED_SPEED_COUNT);
    a.op_imm("lda", 0x00).op_value("sta", Abs, RACED_STATUS).op("rts", Imp);
    emit_speed_failure(racer, "mx", RACED_STATUS, raced_messages(Clock::mhz48));

    const auto sync = [](RacedAsm& r, const raced::StandardLoop& loop) {
        r.assembler.comment(fmt::format("cycle-exact from here to the end of the page: the sync (a $D012 poll, then a "
                                        "CIA read that puts the CPU on phi2), then the line loop, each pass exactly "
                                        "a raster line ({} cycles)",
                                        loop.line_cycles));
        emit_sync48(r, loop.stem, loop.line_cycles);
    };
    const auto routine = [&](RacedAsm& r, std::size_t k) { emit_routine(r, banded, k); };
    if (Result<void> pages = raced::emit_standard_pages(racer, banded, sync, routine); !pages)
        return std::unexpected(pages.error());
    return raced::finish_banded(std::move(racer), banded);
}

}  // namespace kelvorin::core
