// One standard's frame of the full-screen viewer: the sync, a loop pass of exactly one raster line
// for each picture line, and the free time up to the next frame's sync, counted.
#include "core/prg/fullraced.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kelvorin::core {

namespace {

constexpr AddrMode Imp = AddrMode::Imp, Imm = AddrMode::Imm, Zp = AddrMode::Zp, Abs = AddrMode::Abs,
                   Rel = AddrMode::Rel;

constexpr std::uint16_t ROUTINE_0 = 0xEC00, ROUTINE_1 = 0xF5C6;
// Lines 0-255 lie in the columns' pages (routine 0), the rest at $E000 (routine 1).
constexpr std::size_t PAGED_LINES = 256;
// A pass besides its closing delay: the opening delay 456, ldy 3, the call 3,379, inc 5, lda and
// cmp 5, the taken bne 3.
constexpr std::uint64_t PASS_FIXED = 3851;
// The sync's line lies 7 before the picture's first.
constexpr unsigned SYNC_LINES = 7;

std::string at(std::string_view stem, std::string_view what) { return fmt::format("{}.{}", stem, what); }

std::size_t here(const Asm& a) { return std::size_t{a.origin()} + a.code().size(); }

bool same_page(std::size_t a, std::size_t b) { return a / 256 == b / 256; }

// Aligns when an earlier pass found `name` crossing a page; gives where the piece then starts.
std::size_t open_piece(Asm& a, const LayoutFixes& fixes, std::string_view name) {
    if (fixes.aligned.contains(name)) a.align(256);
    return here(a);
}

void close_piece(const Asm& a, LayoutFixes& fixes, std::string_view name, std::size_t first) {
    if (!same_page(first, here(a) - 1)) fixes.crossed.emplace_back(name);
}

// One line pass's call: the opening delay, Y the row, the routine, the closing delay, the next row.
void emit_pass(RacedAsm& racer, std::uint64_t opening, std::uint16_t routine, std::uint64_t closing) {
    Asm& a = racer.assembler;
    emit_delay_tail(racer, opening);
    a.op_value("ldy", Zp, 0x02).op_value("jsr", Abs, routine);
    emit_delay_x(racer, closing);
    a.op_value("inc", Zp, 0x02);
}

// The free-time count, 18 cycles a count: when the picture ends past line 255 of its own frame,
// first while the line stays past 255, then until the sync's line t.
void emit_free_time(Asm& a, std::string_view stem, unsigned t, bool past_255) {
    const std::size_t stages = past_255 ? 2 : 1;
    for (std::size_t i = 0; i < stages; ++i) {
        const std::string loop = fmt::format("{}.f{}", stem, i), step = fmt::format("{}.f{}s", stem, i);
        a.label(loop).op_value("inc", Zp, 0x05).op_label("bne", Rel, step).op_value("inc", Zp, 0x06);
        a.op_label("bne", Rel, step).op_value("inc", Zp, 0x07);
        a.label(step);
        if (i + 1 < stages)
            a.op("nop", Imp).op_value("bit", Abs, 0xD011).op_label("bmi", Rel, loop);
        else
            a.op_value("lda", Abs, 0xD012)
                .op("cmp", Imm, Operand::Num{static_cast<std::uint16_t>(t)})
                .op_label("bne", Rel, loop);
    }
}

}  // namespace

void emit_frame_loop(RacedAsm& racer, LayoutFixes& fixes, std::string_view stem, std::uint64_t line_cycles,
                     unsigned first, std::size_t rows, unsigned frame_lines) {
    ensure(first >= SYNC_LINES && rows >= 1 && rows <= 2 * PAGED_LINES, "emit_frame_loop: a picture off the screen");
    ensure(line_cycles > PASS_FIXED + 12, "emit_frame_loop: a raster line too short for the routine");
    Asm& a = racer.assembler;
    const unsigned t = first - SYNC_LINES;
    const std::string frame = at(stem, "frame"), sync = at(stem, "sync"), end = at(stem, "end");

    const std::size_t loop_start = open_piece(a, fixes, stem);
    a.label(frame).comment(fmt::format("to line {} (bit 8 clear)", t));
    a.op_value("lda", Abs, 0xD011).op_label("bmi", Rel, frame);
    a.op_value("lda", Abs, 0xD012)
        .op("cmp", Imm, Operand::Num{static_cast<std::uint16_t>(t)})
        .op_label("bne", Rel, frame);
    a.label(sync);
    emit_raced_sync(racer, stem, line_cycles, t);

    // Loop 1 drops its compare when it runs all 256 rows (inc wraps $02 to 0): 5 more cycles of delay.
    const bool full_first = rows >= PAGED_LINES;
    const std::string l1 = at(stem, "l1");
    a.comment(fmt::format("a picture line: routine 0 jsr'd at the same cycle every line, Y the row ({} lines)",
                          std::min(rows, PAGED_LINES)));
    a.label(l1);
    emit_pass(racer, 456, ROUTINE_0, line_cycles - PASS_FIXED + (full_first ? 5 : 0));
    if (!full_first) a.op_value("lda", Zp, 0x02).op("cmp", Imm, Operand::Num{static_cast<std::uint16_t>(rows)});
    a.op_label("bne", Rel, l1);
    a.guard_page(l1, "a line loop: a branch across a page takes a cycle more");
    if (rows > PAGED_LINES) {
        // Leaving loop 1 (bne not taken 2, jmp 3) costs what a pass of loop 2 spends before its
        // delay (bne taken 3, nop 2).
        const std::string l2 = at(stem, "l2"), l2e = at(stem, "l2e");
        a.op_label("jmp", Abs, l2e);
        a.comment(fmt::format("the last {} lines: routine 1", rows - PAGED_LINES));
        a.label(l2).op("nop", Imp);
        a.label(l2e);
        emit_pass(racer, 454, ROUTINE_1, line_cycles - PASS_FIXED);
        a.op_value("lda", Zp, 0x02).op("cmp", Imm, Operand::Num{static_cast<std::uint16_t>(rows - PAGED_LINES)});
        a.op_label("bne", Rel, l2);
        a.guard_page(l2, "a line loop: a branch across a page takes a cycle more");
    }
    a.op_label("jmp", Abs, end);
    a.guard_page(frame, "the sync and the line loops: a branch across a page takes a cycle more", true);
    close_piece(a, fixes, stem, loop_start);

    const std::size_t count_start = open_piece(a, fixes, end);
    a.label(end).op_imm("lda", 0x00).op_value("sta", Zp, 0x05).op_value("sta", Zp, 0x06).op_value("sta", Zp, 0x07);
    const std::size_t e = first + rows;
    emit_free_time(a, stem, t, e > 255 && e < frame_lines);
    a.op_value("lda", Zp, 0x05).op_value("sta", Zp, 0xF8).op_value("lda", Zp, 0x06).op_value("sta", Zp, 0xF9);
    a.op_value("lda", Zp, 0x07).op_value("sta", Zp, 0xFA).op_value("inc", Zp, 0xFB).op_label("jmp", Abs, sync);
    a.guard_page(end, "the free-time count: a branch across a page takes a cycle more", true);
    close_piece(a, fixes, end, count_start);
}

std::string own_code_note(std::size_t rows, std::string_view stem, unsigned first, unsigned frame_lines,
                          std::uint64_t line_cycles, std::string_view name) {
    const std::size_t e = first + rows;
    ensure(frame_lines > rows + SYNC_LINES, "own_code_note: a picture longer than its frame");
    const std::uint64_t lines = frame_lines - rows - SYNC_LINES;
    return fmt::format(
        "{0}: at {1}.end, reached as the picture's last line ends (line {2}{3}), replace the free-time count (to its "
        "jmp {1}.sync) with your code and a jmp {1}.frame, which waits for line {4} (the next frame's sync); your "
        "code must end before then, or a frame is skipped (all black): about {5} lines, {6} cycles",
        name, stem, e % frame_lines, e >= frame_lines ? ", the next frame's" : "", first - SYNC_LINES, lines,
        format_thousands(lines * line_cycles));
}

}  // namespace kelvorin::core
