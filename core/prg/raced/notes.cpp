// What the banded raced viewers tell the reader of their source: the program's notes, the room
// left for code of one's own, and the ranges they write while running.
#include "core/prg/raced/blocks.hpp"

#include "core/mixed/mixed.hpp"

#include <fmt/format.h>

namespace kelvorin::core {

namespace {

// The picture's first line (51 + o) and the line on which its last one ends (51 + o + h).
std::size_t first_line(std::size_t h) { return 51 + (200 - h) / 2; }

// $AF + w/8: the last byte of a line's zero-page copy.
std::size_t zero_page_end(std::size_t w) { return 0xAF + w / 8; }

// Lines from `from` up to `to`, never below 0.
std::uint64_t lines_between(std::size_t from, std::size_t to) { return to > from ? to - from : 0; }

}  // namespace

// The two line lengths come first, then the two line counts, PAL before NTSC in each pair. For 105
// and 56 lines at 64 MHz the products are 416,745 and 229,320 cycles.
std::string free_time_budget(std::uint64_t pal_line_cycles, std::uint64_t ntsc_line_cycles, std::uint64_t pal_lines,
                             std::uint64_t ntsc_lines) {
    return fmt::format("about {} lines PAL ({} cycles), {} NTSC ({} cycles)", pal_lines,
                       format_thousands(pal_lines * pal_line_cycles), ntsc_lines,
                       format_thousands(ntsc_lines * ntsc_line_cycles));
}

std::string raced_own_code_note(Clock clock, std::size_t w, std::size_t h, std::size_t t) {
    // Checked first because 200 - h is unsigned and would wrap for a taller picture.
    ensure(h >= 1 && h <= 200, "a raced picture of 1-200 lines");
    // The picture's last line ends where the next begins: 251 for 200 lines, 201 for 100. This is
    // where mx_end is reached and every budget starts.
    const std::size_t e = first_line(h) + h;
    const std::uint64_t pal = raced_line_cycles(clock, true), ntsc = raced_line_cycles(clock, false);
    // To the next frame's sync line: the rest of this frame and t lines of the next.
    const std::string to_sync = free_time_budget(pal, ntsc, lines_between(e, t + 312), lines_between(e, t + 263));
    std::string where;
    // Only the 64 MHz text offers two choices, so it has two budgets. Keeping the count means
    // finishing before the frame's last line: after a 200-line picture that is 60 lines on PAL and
    // 11 on NTSC, far less than the wait for the next sync allows.
    if (clock == Clock::mhz64)
        where = fmt::format(
            "replace the free-time count (from mx_end to its jmp mx_go) with your code and a jmp mx_frame, which waits "
            "for line {0} (the next frame's sync): your code must end before line {0}, or a frame is skipped (all "
            "black); budget {1}. Or keep the count after your code: it first waits for line 256, so your code must "
            "then end before the frame's last line (311 PAL, 262 NTSC); budget {2}",
            t, to_sync, free_time_budget(pal, ntsc, lines_between(e, 311), lines_between(e, 262)));
    else
        where = fmt::format(
            "put your code before its jmp mx_frame, which waits for line {0} (the next frame's sync): your code must "
            "end before line {0}, or a frame is skipped (all black); budget {1}",
            t, to_sync);
    // The zero-page limit follows the width, as the copy takes a byte a column from $B0: up to $D7
    // for 320 pixels and $DF for 384.
    return fmt::format(
        "Code of your own: at mx_end, reached as the picture's last line ends (line {}): {}. It may use A, X, Y, the "
        "stack, and zero page but $02-$07 and $B0-${:02X}; keep the interrupts off (sei), the display blanked and "
        "the sprites off.",
        e, where, zero_page_end(w));
}

std::vector<std::string> raced_program_notes(Clock clock, std::size_t w, std::size_t h, std::size_t t) {
    // The clock changes which out values and zero-page bytes are listed, because the free-time
    // count exists only at 64 MHz; it also selects the text on $D031.
    const bool fast = clock == Clock::mhz64;
    // The order is the order shown to the reader, ending with the note on own code. The line range
    // here is inclusive, so 200 lines read 51-250, while that last note gives 251 as the line
    // where the picture ends.
    return {
        fmt::format("Zero page: $02 the line, $03 the border color (0), $04 the standard (0 NTSC, 1 PAL), {}, "
                    "$B0-${:02X} a line's zero-page pairs.",
                    fast ? "$05-$07 the free-time count and the speed test" : "$05-$06 the speed test",
                    zero_page_end(w)),
        fmt::format("Out, for checks: {}$0343 a frame counter, $0344 the $D031 value, $0345 the speed test's count, "
                    "$0346 0 racing (1 or 2: the message shown).",
                    fast ? "$0340-$0342 the last frame's free-time count (18 cycles a count), " : ""),
        "$01 = $35: BASIC and the KERNAL switched out, I/O in. sei and no cli: no IRQ ever (the CIA interrupts off, "
        "the IRQ vector unset); the NMI vector ($FFFA) points at mx_rti (RESTORE does nothing).",
        fmt::format("The turbo registers: $D031 = {} (Turbo Control set to C64U Turbo Registers); $D030 and "
                    "$D07A/$D07B are never written.",
                    fast ? "$8F: 64 MHz, badline timing off"
                         : "$8F; then $8E (48 MHz) when the speed test finds $8F running at 64 MHz (a C64 Ultimate "
                           "or Ultimate 64 Elite-II); else $8F stays"),
        "The display blanked ($D011 = $0B): all border, no badlines, the VIC never takes the bus; the picture is $D020 "
        "writes, a pixel each, as the beam passes. No sprites.",
        "When the speed is wrong it shows a message on the text screen (VIC bank 0, $0400, the character ROM) and "
        "stops.",
        fmt::format("Each frame from line {} the CPU is the picture's: the sync, then lines {}-{} (a loop pass a "
                    "raster line each). It never returns.",
                    t, first_line(h), first_line(h) + h - 1),
        raced_own_code_note(clock, w, h, t),
    };
}

void finish_raced_program(Program& program, Clock clock, std::size_t w, std::size_t h, Chunky shape) {
    // The shape is turned into its block's width and height for the text below, which names what
    // must match before the picture block alone can be exchanged.
    const auto [block_w, block_h] = chunky_block(shape);
    // Both ends of a range are included. The out values begin at $0340 at 64 MHz, where three
    // bytes hold the free-time count, and at $0343 with the frame counter otherwise. The message
    // screen's 1,000 characters end at $07E7. These ranges must follow the addresses the emitted
    // code stores to.
    program.set_written_at_run_time(
        {RunTimeRegion{clock == Clock::mhz64 ? std::uint16_t{0x0340} : std::uint16_t{0x0343}, 0x0346,
                       "the viewer's out values"},
         RunTimeRegion{0x0400, 0x07E7, "the message screen (only when the speed is wrong)"},
         RunTimeRegion{0xFFFA, 0xFFFB, "the NMI vector"}},
        fmt::format("only the picture block: the code and tables are the same for any picture of the same size ({} x "
                    "{} hires pixels), band and chunky blocks ({} x {}) at {} MHz",
                    w, h, block_w, block_h, raced_mhz(clock)));
}

}  // namespace kelvorin::core
