// The 64 MHz banded viewer: 63 CPU cycles a phi2, a write every 7.875 cycles in the hires band.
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
    "a delay, the zero-page copy, then a $D020 write a pixel as the beam passes";

// The line pass's cycles besides D1, the routine's columns and the closing delay; the routine's
// cycles a column (7 for the zero-page copy or its wait, 63 for the column's writes).
constexpr std::uint64_t PASS_FIXED = 55, PER_COLUMN = 70;

// The free-time count's three loops, in bytes.
constexpr std::size_t COUNT_BYTES = 49;

// The mx_end count: the free time to line T of the next frame, 18 cycles a count, then straight
// into the sync again.
Result<void> emit_free_time_count(Asm& a, unsigned t) {
    a.label("mx_end");
    a.op_imm("lda", 0x00).op_value("sta", Zp, 0x05).op_value("sta", Zp, 0x06).op_value("sta", Zp, 0x07);
    const std::size_t first = std::size_t{a.origin()} + a.code().size();
    // No branch of the loops may cross a page, and the last one's next instruction counts too.
    if (first / 256 != (first + COUNT_BYTES) / 256) a.op_label("jmp", Abs, "mx_count").align(256).label("mx_count");
    const std::size_t start = a.code().size();
    // Until line 256, while past 255, then until line T.
    for (const std::string_view name : {"mx_f0", "mx_f1", "mx_f2"}) {
        const std::string loop(name), step = fmt::format("{}s", name);
        // A pass without carry: inc 5, bne 3, then 10 cycles of waiting for the line: 18.
        a.label(loop).op_value("inc", Zp, 0x05).op_label("bne", Rel, step).op_value("inc", Zp, 0x06);
        a.op_label("bne", Rel, step).op_value("inc", Zp, 0x07);
        a.label(step);
        if (name == "mx_f0")
            a.op("nop", Imp).op_value("bit", Abs, 0xD011).op_label("bpl", Rel, loop);
        else if (name == "mx_f1")
            a.op("nop", Imp).op_value("bit", Abs, 0xD011).op_label("bmi", Rel, loop);
        else
            a.op_value("lda", Abs, 0xD012).op("cmp", AddrMode::Imm, Operand::Num{static_cast<std::uint16_t>(t)})
                .op_label("bne", Rel, loop);
    }
    const std::size_t bytes = a.code().size() - start;
    const std::size_t loops_at = std::size_t{a.origin()} + start;
    a.guard_page("mx_f0", "the free-time count: a branch across a page takes a cycle more");
    if (bytes != COUNT_BYTES || loops_at / 256 != (loops_at + bytes) / 256)
        return std::unexpected(EngineError::msg("the free-time count must sit in one page"));
    a.op_value("lda", Zp, 0x05).op_value("sta", Abs, 0x0340);
    a.op_value("lda", Zp, 0x06).op_value("sta", Abs, 0x0341);
    a.op_value("lda", Zp, 0x07).op_value("sta", Abs, 0x0342);
    a.op_value("inc", Abs, 0x0343).op_label("jmp", Abs, "mx_go");
    return {};
}

// The frame's free time counted, then straight into the sync again.
Result<void> emit_frame_end(Asm& a, const Banded& banded) {
    a.comment(
        "here: the frame's free time, counted (18 cycles a count) to $0340: to line 256, past it, then to the sync's "
        "line");
    return emit_free_time_count(a, banded.t);
}

// $D031 as the hold left it, and the count of the speed kept.
void emit_speed_check(Asm& a) {
    a.comment("the speed check: $D031 and the test's count kept at $0344, $0345; on to the picture only at 63 CPU "
              "cycles a phi2");
    a.label("mx_check").op_value("lda", Abs, 0xD031).op_value("sta", Abs, 0x0344).op_label("jsr", Abs, "mx.speed");
}

void emit_sync(RacedAsm& racer, const Banded& banded, const raced::StandardLoop& loop) {
    emit_raced_sync(racer, loop.stem, loop.line_cycles, banded.t);
}

// The hires band: four bytes a column, the fourth from the zero-page copy, so a column's writes
// take 16 + 16 + 16 + 15 = 63 cycles.
void emit_hires_writes(Asm& a, const MixedPart& part, std::size_t columns) {
    raced::emit_zero_page_copy(a, part, columns, 4, 3);
    for (std::size_t k = 0; k < 4 * columns; ++k) {
        if (k % 4 != 3)
            a.op("ldx", Absy, raced::picture_column(part, k));
        else
            a.op_value("ldx", Zp, static_cast<std::uint16_t>(0xB0 + k / 4));
        raced::emit_pixel_pair(a);
    }
}

// 2-wide blocks: two bytes a column, the second from the zero page: 32 + 31 cycles.
void emit_wide2_writes(Asm& a, const MixedPart& part, std::size_t columns) {
    raced::emit_zero_page_copy(a, part, columns, 2, 1);
    for (std::size_t k = 0; k < 2 * columns; ++k) {
        if (k % 2 == 0)
            a.op("ldx", Absy, raced::picture_column(part, k));
        else
            a.op_value("ldx", Zp, static_cast<std::uint16_t>(0xB0 + k / 2));
        a.op_value("stx", Abs, 0xD020);
        raced::nops(a, 4);
        a.op("lda", Absx, Operand::Label{"mx_hi"}).op_value("sta", Abs, 0xD020);
        raced::nops(a, 4);
    }
}

// The border colour 0 again, 7 cycles after the last pixel's write.
void emit_routine_end(Asm& a) { a.op_value("lda", Zp, 0x03).op_value("sta", Abs, 0xD020).op("rts", Imp); }

}  // namespace

Result<Program> build_raced_viewer(const BandedPicture& picture, std::uint64_t d1_ntsc, std::uint64_t d1_pal) {
    const raced::BandedSteps steps{
        .clock = Clock::mhz64,
        .pass_fixed = PASS_FIXED,
        .per_column = PER_COLUMN,
        .start_comment = "the ROMs, the interrupts and the display off, the turbo on ($D031 = $8F: 64 MHz, badline "
                         "timing off)",
        .zeroed = {0x0340, 0x0341, 0x0342, 0x0343},
        .go_label = true,
        .frame_end = emit_frame_end,
        .speed_check = emit_speed_check,
        .speed_lo = 99,
        .speed_hi = 101,
        .sync = emit_sync,
        .routine_about = ROUTINE_COMMENT,
        .band_kind = "hires",
        .band_writes = emit_hires_writes,
        .wide2_writes = emit_wide2_writes,
        .wide4_nops = {12, 10},
        .routine_end = emit_routine_end,
    };
    return raced::build_banded(picture, d1_ntsc, d1_pal, steps);
}

}  // namespace kelvorin::core
