/*
 * Builds a viewer program for a banded picture in one pass: the input is checked and turned into a
 * plan, then code is appended to a single assembler whose position every later step depends on.
 * The 6502 code falls from the start through the hold into the frame wait, jumps to the sync page
 * of the detected standard, runs one loop pass a picture line and leaves by mx_end. Both standards
 * share the line routines, so only the loops' delays differ between them. Page alignment and the
 * page checks keep the cycle counts exact. Errors in the input or layout come back as a failed
 * Result.
 */
#include "core/prg/raced/banded.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kelvorin::core::raced {

namespace {

constexpr AddrMode Imp = AddrMode::Imp, Imm = AddrMode::Imm, Zp = AddrMode::Zp, Abs = AddrMode::Abs,
                   Absx = AddrMode::Absx, Rel = AddrMode::Rel;

// The smallest D1: the routines open with a delay of D1min - 17, and a delay is 12 cycles or more.
constexpr std::uint64_t MIN_D1 = 29;
// The closing delay goes through emit_delay_x, which panics below 12 cycles, so the plan must
// leave at least this much of the line.
constexpr std::uint64_t MIN_CLOSE = 12;

std::string at(std::string_view stem, std::string_view what) { return fmt::format("{}.{}", stem, what); }

// Compares page numbers, so $0AFF and $0B00 are on different pages though they are neighbours.
// Callers pass here(a) - 1, because here() is one past the last byte and a piece that fills its
// page exactly must still pass.
bool same_page(std::size_t a, std::size_t b) { return a / 256 == b / 256; }

// Where the assembler stands, without the 16-bit wrap.
std::size_t here(const Asm& a) { return std::size_t{a.origin()} + a.code().size(); }

// The checks in their order, the parts, slots and bytes.
Result<Banded> plan_banded(const BandedPicture& picture, Clock clock, std::uint64_t d1_ntsc, std::uint64_t d1_pal,
                           std::uint64_t fixed, std::uint64_t per_column) {
    const std::size_t w = picture.image.w, h = picture.image.h;
    if (w != 320 && w != 384)
        return std::unexpected(EngineError::msg(fmt::format("a raced picture is 320 or 384 wide, not {}", w)));
    // Past this check 200 - h can't wrap below zero, and h fits the one-byte compare that ends the
    // line loop.
    if (h < 1 || h > 200)
        return std::unexpected(EngineError::msg(fmt::format("a raced picture has 1-200 lines, not {}", h)));
    Banded banded;
    banded.clock = clock;
    banded.w = w;
    banded.h = h;
    banded.columns = w / 8;
    banded.t = static_cast<unsigned>((clock == Clock::mhz64 ? 44 : 48) + (200 - h) / 2);
    banded.shape = picture.chunky;
    const Mixed band{picture.band_top, picture.band_end, picture.chunky};
    const bool clock48 = clock == Clock::mhz48;
    // The plan and the encoder get the same band and clock, since the routines address the encoded
    // bytes by the plan's offsets and strides.
    banded.plan = plan_mixed_parts(h, band, w, clock48);
    banded.bytes = encode_mixed_data(picture.image, band, clock48);
    ensure(banded.plan.line_map.size() == h, "a raced plan without a slot a line");

    // The routines serve both standards, so they can only hold the shorter delay; each loop adds
    // its own difference. With D1 100 and 60, the routine waits 43 cycles and the loops 57 and 17,
    // which add up to 100 and 60 again.
    banded.d1min = std::min(d1_ntsc, d1_pal);
    if (banded.d1min < MIN_D1)
        return std::unexpected(EngineError::msg("the first write's delay D1 must be 29 cycles or more"));
    // What a pass needs besides D1. With 55 and 70 at 64 MHz, 48 columns take 3,427 cycles,
    // leaving D1 at most 668 on NTSC and 542 on PAL.
    const std::uint64_t taken = fixed + per_column * banded.columns + MIN_CLOSE;
    const std::uint64_t ntsc = raced_line_cycles(clock, false), pal = raced_line_cycles(clock, true);
    if (d1_ntsc > ntsc - taken || d1_pal > pal - taken)
        return std::unexpected(EngineError::msg(fmt::format("D1 {} / {} doesn't fit a line", d1_ntsc, d1_pal)));
    // The closing delay is what remains of the raster line. For 40 columns at 64 MHz the routine
    // part is 2,855 cycles, so a D1 of 100 leaves 1,140 on NTSC and 1,014 on PAL. The check above
    // keeps it at 12 or more.
    const std::uint64_t routine = fixed + per_column * banded.columns;
    banded.loops = {StandardLoop{"mx_sntsc", ntsc, d1_ntsc, ntsc - routine - d1_ntsc},
                    StandardLoop{"mx_spal", pal, d1_pal, pal - routine - d1_pal}};
    return banded;
}

// The turbo registers' check (no registers: the turbo-off screen at once), the 320-frame hold, then
// jsr mx_check.
void emit_hold(Asm& a) {
    // $0344: the out value of $D031 that the check keeps too.
    emit_turbo_registers_check(a, "mx", 0x0344);
    a.comment("the turbo's reset hold: 320 frames (5.3 s NTSC, 6.4 s PAL) at 1 MHz");
    // X = 64 frames, then 256 more with Y's second round; each found at raster line 100.
    a.op_imm("ldx", 0x40).op_imm("ldy", 0x02);
    // Both labels share an address: mx_h1 is the poll's target and mx_hold the frame count's. Bit
    // 7 of $D011 is raster bit 8, so the bmi passes over lines from 256 on.
    a.label("mx_hold").label("mx_h1");
    a.op_value("lda", Abs, 0xD011).op_label("bmi", Rel, "mx_h1");
    a.op_value("lda", Abs, 0xD012).op_imm("cmp", 0x64).op_label("bne", Rel, "mx_h1");
    a.label("mx_h2").op_value("lda", Abs, 0xD012).op_imm("cmp", 0x64).op_label("beq", Rel, "mx_h2");
    // X isn't reloaded for the second round: it is 0 there, so the first dex makes it 255 and the
    // round lasts 256 frames.
    a.op("dex", Imp).op_label("bne", Rel, "mx_hold").op("dey", Imp).op_label("bne", Rel, "mx_hold");
    a.op_label("jsr", Abs, "mx_check");
}

// PAL or NTSC into $04, then mx_frame (the wait for line t) and the jump to the standard's sync;
// `go_label` names that jump mx_go.
void emit_standard_and_frame(Asm& a, unsigned t, bool go_label) {
    emit_raced_standard(a, "mx", "the standard by the frame's last line (262 NTSC, 311 PAL), then each frame from line T");
    a.label("mx_frame").op_value("lda", Abs, 0xD011).op_label("bmi", Rel, "mx_frame");
    a.op_value("lda", Abs, 0xD012).op("cmp", Imm, Operand::Num{static_cast<std::uint16_t>(t)});
    a.op_label("bne", Rel, "mx_frame");
    // A jump to mx_go skips the wait, so code that uses it must already be on line t, where the
    // sync expects to be entered.
    if (go_label) a.label("mx_go");
    a.op_value("lda", Zp, 0x04).op_label("beq", Rel, "mx_go_n").op_label("jmp", Abs, "mx_spal");
    a.label("mx_go_n").op_label("jmp", Abs, "mx_sntsc");
}

// Page-aligned mx.speed with its guard; fails when it doesn't sit in one page.
Result<void> emit_speed_test_page(RacedAsm& racer) {
    Asm& a = racer.assembler;
    a.align(256);
    // Taken after the align, so this is the page's first byte and the test has all 256 bytes to
    // itself.
    const std::size_t first = here(a);
    emit_speed_test(racer, "mx");
    a.guard_page("mx.speed", "the speed test: its delay's timing", true);
    if (!same_page(first, here(a) - 1))
        return std::unexpected(EngineError::msg("the speed test must sit in one page"));
    return {};
}

// S.l to jmp mx_end: the line's fetch and routine call between two delays, exactly a raster line.
void emit_line_loop(RacedAsm& racer, const Banded& banded, const StandardLoop& loop) {
    Asm& a = racer.assembler;
    const std::string pass = at(loop.stem, "l"), call = at(loop.stem, "js");
    a.comment("a picture line: its routine (from mx_kl / mx_kh by the line) jsr'd at the same cycle every line");
    a.label(pass);
    // The loop's share of D1: the difference to D1min plus the 17 cycles the routine leaves out.
    // It is never below 17, so the delay's minimum of 12 holds.
    emit_delay_x(racer, loop.d1 - banded.d1min + 17);
    // 23 cycles: the line's row into Y, its routine's address into the jsr.
    a.op_value("ldx", Zp, 0x02).op("ldy", Absx, Operand::Label{"mx_row"});
    // The code patches itself: the address bytes go into the operand of the jsr below, at its
    // offsets 1 and 2. X must still be the line here, and Y keeps the row for the routine.
    a.op("lda", Absx, Operand::Label{"mx_kl"}).op("sta", Abs, Operand::Off{call, 1});
    a.op("lda", Absx, Operand::Label{"mx_kh"}).op("sta", Abs, Operand::Off{call, 2});
    // $FFFF only reserves the operand; both bytes are overwritten before each call.
    a.label(call).op_value("jsr", Abs, 0xFFFF);
    emit_delay_x(racer, loop.close);
    // $02 counts the lines and must be 0 when the loop is entered. The count is reloaded here
    // because the closing delay and the routine don't keep the registers.
    a.op_value("inc", Zp, 0x02).op_value("lda", Zp, 0x02);
    a.op("cmp", Imm, Operand::Num{static_cast<std::uint16_t>(banded.h)}).op_label("bne", Rel, pass);
    a.op_label("jmp", Abs, "mx_end");
}

// The guard from S over its sync and loop; fails when the loop's last byte left S's page.
Result<void> close_standard_page(Asm& a, std::string_view stem) {
    a.guard_page(std::string(stem), "the sync and the line loop: a branch across a page takes a cycle more", true);
    const auto found = a.labels().find(stem);
    ensure(found != a.labels().end(), "a standard's page without its label");
    // Must run before anything else is emitted, since it takes the assembler's position as the end
    // of the loop.
    if (!same_page(found->second, here(a) - 1))
        return std::unexpected(EngineError::msg(fmt::format("{}: the sync and line loop must sit in one page", stem)));
    return {};
}

}  // namespace

// The picture is stored by column: a column's rows lie together, and the next column starts
// padded_rows bytes later. With offset 512 and 64 padded rows, column 3 is at picture + 704.
Operand picture_column(const MixedPart& part, std::size_t column) {
    return Operand::Off{"picture", static_cast<std::int64_t>(part.offset + column * part.padded_rows)};
}

// Takes 12 cycles, changes A and keeps X and Y. The VIC uses only the low four bits of $D020, so X
// needs no masking: $5A shows colour $A, then $5 from mx_hi.
void emit_pixel_pair(Asm& a) {
    a.op_value("stx", Abs, 0xD020).op("lda", Absx, Operand::Label{"mx_hi"}).op_value("sta", Abs, 0xD020);
}

void nops(Asm& a, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) a.op("nop", Imp);
}

// Each lda takes 4 cycles only while Y stays within the page, and each sta 3. With step 2 and
// first 1, the third byte copied (j = 2) is column 5, stored at $B2.
void emit_zero_page_copy(Asm& a, const MixedPart& part, std::size_t columns, std::size_t step, std::size_t first) {
    for (std::size_t j = 0; j < columns; ++j)
        a.op("lda", AddrMode::Absy, picture_column(part, step * j + first))
            .op_value("sta", Zp, static_cast<std::uint16_t>(0xB0 + j));
}

void emit_copy_wait(Asm& a, std::size_t columns) {
    std::size_t cycles = 7 * columns;
    // Nops take 2 cycles each, so an odd total needs one 3-cycle bit, which changes only flags.
    // Five columns make 35 cycles: the bit and 16 nops. The picture widths give 40 or 48 columns,
    // both even.
    if (cycles % 2 == 1) {
        a.op_value("bit", Zp, 0xFF);
        cycles -= 3;
    }
    nops(a, cycles / 2);
}

namespace {

void open_routine(RacedAsm& racer, const Banded& banded, std::size_t k, std::string_view about,
                  std::string_view band_kind) {
    const MixedPart& part = banded.plan.parts.at(k);
    Asm& a = racer.assembler;
    a.align(256);
    a.label(fmt::format("mx_r{}", k));
    const std::string kind = part.is_chunky ? fmt::format("chunky {}-wide", part.block_w) : std::string(band_kind);
    a.comment(fmt::format(fmt::runtime(about), kind));
    // This delay keeps Y, which holds the row for the part's reads.
    emit_delay_x(racer, banded.d1min - 17);
}

// 2 x before + 2 x after + 19 cycles a column.
void emit_wide4_writes(Asm& a, const MixedPart& part, std::size_t columns, std::size_t before, std::size_t after) {
    // The wait stands for the 7 cycles a column that a zero-page copy takes. The columns then need
    // 19 cycles plus the nops: 22 nops in all make the 63 cycles of a 64 MHz column, 14 the 47 of
    // a 48 MHz one.
    emit_copy_wait(a, columns);
    for (std::size_t k = 0; k < columns; ++k) {
        a.op("ldx", AddrMode::Absy, picture_column(part, k)).op_value("stx", Abs, 0xD020);
        nops(a, before);
        a.op("lda", Absx, Operand::Label{"mx_hi"}).op_value("sta", Abs, 0xD020).op_value("bit", Zp, 0xFF);
        nops(a, after);
    }
}

void emit_routine(RacedAsm& racer, const Banded& banded, std::size_t k, const BandedSteps& steps) {
    const MixedPart& part = banded.plan.parts[k];
    Asm& a = racer.assembler;
    open_routine(racer, banded, k, steps.routine_about, steps.band_kind);
    // All three kinds of writes must take the same per_column cycles, because the loop has one
    // closing delay whichever routine it called. block_w counts only for chunky parts.
    if (!part.is_chunky)
        steps.band_writes(a, part, banded.columns);
    else if (part.block_w == 2)
        steps.wide2_writes(a, part, banded.columns);
    else
        emit_wide4_writes(a, part, banded.columns, steps.wide4_nops[0], steps.wide4_nops[1]);
    steps.routine_end(a);
}

// Each standard's page from its label: the builder's sync, then the line loop, closed by the page's
// guard; then the builder's line routine of every part.
Result<void> emit_standard_pages(RacedAsm& racer, const Banded& banded, const BandedSteps& steps) {
    Asm& a = racer.assembler;
    for (const StandardLoop& loop : banded.loops) {
        a.align(256);
        a.label(loop.stem);
        steps.sync(racer, banded, loop);
        emit_line_loop(racer, banded, loop);
        if (Result<void> closed = close_standard_page(a, loop.stem); !closed) return closed;
    }
    // The index k becomes the label mx_r{k}, the name by which the line tables find a part's
    // routine.
    for (std::size_t k = 0; k < banded.plan.parts.size(); ++k) emit_routine(racer, banded, k, steps);
    return {};
}

// The line tables, the picture's page, the $D000 test, the blocks, the notes and the run-time
// ranges.
Result<Program> finish_banded(RacedAsm racer, const Banded& banded) {
    emit_line_tables(racer, banded.plan.line_map);
    Asm& a = racer.assembler;
    a.align(256);
    // Read before the assembler is moved into the code block; the data block starts exactly where
    // the code ends.
    const std::size_t picture = here(a);
    a.label("picture");
    const std::size_t end = picture + banded.bytes.size();
    // The end is exclusive, so a picture whose last byte is $CFFF still fits. This also makes the
    // 16-bit cast of the address below lossless.
    if (end > PICTURE_LIMIT)
        return std::unexpected(EngineError::msg(
            fmt::format("the picture and its kernels need ${:04X} bytes of RAM, past $D000 (a .prg can't load past "
                        "the I/O area): make the hires band or the picture smaller, or the blocks bigger",
                        end)));

    std::vector<Block> blocks;
    blocks.push_back(Block::basic(CODE_ORIGIN));
    Result<Block> code = Block::code("code", "the viewer, its line routines (mx_r0...) and tables", std::move(a));
    if (!code) return std::unexpected(std::move(code.error()));
    blocks.push_back(std::move(*code));
    blocks.push_back(raced_picture_block(static_cast<std::uint16_t>(picture), banded.bytes));
    Result<Program> program =
        Program::build(std::move(blocks), raced_program_notes(banded.clock, banded.w, banded.h, banded.t));
    if (!program) return program;
    finish_raced_program(*program, banded.clock, banded.w, banded.h, banded.shape);
    return program;
}

}  // namespace

Result<Program> build_banded(const BandedPicture& picture, std::uint64_t d1_ntsc, std::uint64_t d1_pal,
                             const BandedSteps& steps) {
    Result<Banded> planned = plan_banded(picture, steps.clock, d1_ntsc, d1_pal, steps.pass_fixed, steps.per_column);
    if (!planned) return std::unexpected(std::move(planned.error()));
    const Banded& banded = *planned;

    RacedAsm racer(CODE_ORIGIN);
    Asm& a = racer.assembler;
    // These pieces run into each other without jumps, so their order is the program's: start, hold
    // with its call of mx_check, standard, frame wait.
    emit_raced_start(a, "mx_rti", steps.start_comment, steps.zeroed);
    emit_hold(a);
    emit_standard_and_frame(a, banded.t, steps.go_label);
    a.comment(raced_own_code_note(steps.clock, banded.w, banded.h, banded.t));
    if (Result<void> ended = steps.frame_end(a, banded); !ended) return std::unexpected(ended.error());
    a.label("mx_rti").op("rti", Imp);

    if (Result<void> placed = emit_speed_test_page(racer); !placed) return std::unexpected(placed.error());
    // The check, the verdict and the return form one subroutine, mx_check, and must stay adjacent.
    // A good speed falls through to status 0 and the rts back into the hold; a wrong one goes to
    // the failure code, which never returns.
    steps.speed_check(a);
    emit_speed_verdict(racer, "mx", steps.speed_lo, steps.speed_hi, RACED_SPEED_COUNT);
    a.op_imm("lda", 0x00).op_value("sta", Abs, RACED_STATUS).op("rts", Imp);
    emit_speed_failure(racer, "mx", RACED_STATUS, raced_messages(steps.clock));

    if (Result<void> pages = emit_standard_pages(racer, banded, steps); !pages) return std::unexpected(pages.error());
    return finish_banded(std::move(racer), banded);
}

}  // namespace kelvorin::core::raced
