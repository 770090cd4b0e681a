// The full-screen viewer's assembly passes and its program: blocks, notes and run-time ranges.
#include "core/prg/fullraced.hpp"

#include "core/pack16/fullscreen.hpp"

#include <fmt/format.h>

#include <optional>

namespace kelvorin::core {

namespace {

// Stand-ins for the first passes: the code's length doesn't depend on them.
constexpr std::uint16_t FIRST_LOAD = 0x1000, FIRST_MOVED = 0xC000;
// Five pieces can cross a page, each aligned once: six passes at most.
constexpr std::size_t MAX_PASSES = 6;
constexpr unsigned PAL_LINES = 312, NTSC_LINES = 263;

// A label the code doesn't define gives 0 instead of an error, so the notes can still be written;
// program_notes tests for that 0 before it subtracts from an address.
std::uint16_t label_or_zero(const Asm& a, std::string_view name) {
    const auto found = a.labels().find(name);
    return found == a.labels().end() ? std::uint16_t{0} : found->second;
}

// "lines 31-270 (263-270: the next frame's 0-7)" where the picture runs into the next frame.
std::string line_range(unsigned first, std::size_t rows, unsigned frame_lines) {
    // The last line is inclusive and counted on from the picture's own frame, so it may pass the
    // frame's end. With first 24, 240 rows and 263 lines it is 263, which adds "(263-263: the next
    // frame's 0-0)"; with 312 lines nothing is added.
    const std::size_t last = first + rows - 1;
    std::string out = fmt::format("lines {}-{}", first, last);
    if (last >= frame_lines)
        out += fmt::format(" ({}-{}: the next frame's 0-{})", std::max<std::size_t>(first, frame_lines), last,
                           last - frame_lines);
    return out;
}

std::vector<std::string> program_notes(const Asm& a, std::size_t n, const FullScreenLayout& shape) {
    const bool ntsc = shape.ntsc != 0;
    const std::size_t rows = shape.lines;
    const std::uint16_t unpack = label_or_zero(a, "fr_unpack"), speed = label_or_zero(a, "fr.speed");
    const std::uint64_t pal_line = raced_line_cycles(Clock::mhz64, true),
                        ntsc_line = raced_line_cycles(Clock::mhz64, false);
    std::string frames, own;
    // The NTSC texts are made only for a shape that has an NTSC picture. own_code_note insists on
    // more frame lines than rows + 7, so 256 rows would already fail against NTSC's 263, while 272
    // rows pass against PAL's 312.
    if (ntsc) {
        frames =
            fmt::format("Each frame from the sync's line the CPU is the picture's: NTSC {}, PAL {}. It never returns.",
                        line_range(shape.first_ntsc, rows, NTSC_LINES), line_range(shape.first_pal, rows, PAL_LINES));
        own = own_code_note(rows, "fr_n", shape.first_ntsc, NTSC_LINES, ntsc_line, "NTSC") + ". ";
    } else {
        frames = fmt::format(
            "PAL only (on NTSC: a message). Each frame from the sync's line the CPU is the picture's: "
            "{}. It never returns.",
            line_range(shape.first_pal, rows, PAL_LINES));
    }
    own += own_code_note(rows, "fr_p", shape.first_pal, PAL_LINES, pal_line, "PAL");
    // The addresses here are written out by hand and must follow the emitters: emit_frame_loop,
    // for one, copies $05-$07 to $F8-$FA and counts frames in $FB. Change both together.
    return {
        fmt::format(
            "Zero page: $02 the line, $03 the border color (0), $04 the standard (0 NTSC, 1 PAL), $05-$07 the "
            "free-time count, $10-$62 the unpacker's, $B0-$DF a line's zero-page pairs, ${:02X}-${:02X} the out "
            "values.",
            0xF8, 0xFE),
        fmt::format("Out, for checks: ${:02X}-${:02X} the last frame's free-time count (18 cycles a count), ${:02X} a "
                    "frame counter, ${:02X} the $D031 value, ${:02X} the speed test's count, ${:02X} 0 racing (1 or 2: "
                    "the speed message shown, 3 the standard's).",
                    0xF8, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE),
        "$01 = $35: BASIC and the KERNAL switched out, I/O in. sei and no cli: no IRQ ever; the NMI vector ($FFFA) "
        "points at an rti (RESTORE does nothing).",
        "The turbo registers: $D031 = $8F (64 MHz, badline timing off; Turbo Control set to C64U Turbo Registers).",
        "The display blanked ($D011 = $0B): all border, no badlines; the picture is $D020 writes, a pixel each, as the "
        "beam passes. No sprites.",
        fmt::format("After the turbo's reset hold (the speed tested once a frame until it's 64 MHz, {} frames at most) "
                    "it switches the I/O out ($01 = $34), copies the coder's tables to $DE00-$DFFF, $FB00-$FFF3 and "
                    "$53-$62, moves the packed picture ({} bytes) to end at $D6FF, unpacks it into the columns' pages "
                    "(about 1.3-1.6 s at 64 MHz), switches the I/O back in and writes its line routines from $EC00.",
                    FULLRACED_HOLD_FRAMES, n),
        frames,
        fmt::format("Code of your own runs between frames. {}. It may use A, X, Y, the stack, zero page but $02-$07, "
                    "$B0-$DF and the out values (${:02X}-${:02X}), and once the picture shows, the RAM of the unpacker "
                    "and the line routines' writer (${:04X}-${:04X}: not needed again); keep the interrupts off (sei), "
                    "$01 = $35, the display blanked and the sprites off.",
                    own, 0xF8, 0xFE, unpack, speed == 0 ? 0 : speed - 1),
    };
}

}  // namespace

// Puts the program together from three blocks: the BASIC start, the code and the packed picture at
// `load`. `load` must be the address the code was emitted for, since nothing here compares the
// two.
Result<Program> make_fullraced_program(Asm code, std::span<const std::uint8_t> packed, const FullScreenLayout& shape,
                                       std::uint16_t load) {
    // The notes and the origin are read before the code is moved into its block below; afterwards
    // `code` must not be used.
    std::vector<std::string> notes = program_notes(code, packed.size(), shape);
    std::vector<Block> blocks;
    blocks.push_back(Block::basic(code.origin()));
    Result<Block> linked = Block::code(
        "code", "the viewer: its unpacker and line-routine writer, the sync and line loops, the coder's tables",
        std::move(code));
    if (!linked) return std::unexpected(std::move(linked.error()));
    blocks.push_back(std::move(*linked));
    // The bytes are copied into the block, so the caller's span needs to last only for this call.
    blocks.push_back(Block::data(load, "packed",
                                 fmt::format("the picture, packed ({} bytes for {} x {} pixels): moved to end at $D6FF "
                                             "(the I/O switched out) and unpacked into the columns' pages at run time",
                                             packed.size(), 384, shape.lines),
                                 std::vector<std::uint8_t>(packed.begin(), packed.end()), 16));
    Result<Program> program = Program::build(std::move(blocks), std::move(notes));
    if (!program) return program;
    // The column regions follow emit_pair_page: columns 0-5 take pages $02-$07, and from column 6
    // on the page is the column + 16, so 6 lies at $16 and 191 at $CF. Moving the columns means
    // changing both places.
    program->set_written_at_run_time(
        {RunTimeRegion{0x0200, 0x07FF, "byte columns 0-5 (the picture)"},
         RunTimeRegion{0x1600, 0xCFFF, "byte columns 6-191 (the picture), the packed bytes moved here first"},
         RunTimeRegion{0xD000, 0xDFFF,
                       "the RAM under the I/O while unpacking: the packed bytes' last, model 2, the "
                       "coder's tables"},
         RunTimeRegion{0xE000, 0xFFF9,
                       "rows 256-271; while unpacking model 1 and the models' tables, then the line "
                       "routines"},
         RunTimeRegion{0xFFFA, 0xFFFB, "the NMI vector"}},
        "the packed picture and its neighbors (in fr_f0, fr_f1, fr_sc and the fast pointers' setup); the rest is the "
        "same for every picture of the shape");
    return program;
}

Result<Program> build_fullraced_program_with(const PackedPicture& packed, const FullScreenLayout& shape,
                                             const FullracedEmitter& emit) {
    LayoutFixes fixes;
    std::optional<FullracedCode> first;
    // Each pass that doesn't settle adds at least one new name to `aligned` or returns an error,
    // so the loop ends once the pieces run out.
    for (std::size_t pass = 0; !first; ++pass) {
        ensure(pass < MAX_PASSES, "the full-screen viewer's layout doesn't settle");
        Result<FullracedCode> code = emit(FIRST_LOAD, FIRST_MOVED, fixes);
        if (!code) return std::unexpected(std::move(code.error()));
        if (fixes.crossed.empty()) {
            first.emplace(std::move(*code));
            break;
        }
        // Aligning cures a crossing only for a piece of at most 256 bytes. One of 200 bytes at
        // $1390 ends at $1457 and crosses; moved to $1400 it ends at $14C7. One of 300 bytes at
        // $1400 ends at $152B, so a second crossing can't be mended.
        for (const std::string& name : fixes.crossed)
            if (fixes.aligned.contains(name))
                return std::unexpected(EngineError::msg(fmt::format("{}: longer than a page", name)));
        fixes.aligned.insert(fixes.crossed.begin(), fixes.crossed.end());
        // Emitting appends to this list. A name left over would be found in `aligned` after the
        // next pass and wrongly reported as longer than a page.
        fixes.crossed.clear();
    }
    // The packed bytes load directly behind the code, so the code's end is their address.
    const std::uint16_t load = first->code_end;
    Result<std::uint16_t> moved = check_packed_room(packed, shape, load);
    if (!moved) return std::unexpected(std::move(moved.error()));
    // The settled fixes go in again, so the same pieces are aligned; the code from the first stage
    // gave only its length and is dropped.
    Result<FullracedCode> code = emit(load, *moved, fixes);
    if (!code) return std::unexpected(std::move(code.error()));
    // Code ending past `load` would overlap the packed bytes. A shorter result is accepted, as it
    // only leaves a gap before them.
    if (code->code_end > load || !fixes.crossed.empty())
        return std::unexpected(EngineError::msg("the viewer's code changed between passes"));
    return make_fullraced_program(std::move(code->assembler), packed.bytes, shape, load);
}

// The lambda holds references to both arguments, which is enough because the emitter is called
// only before this call returns.
Result<Program> build_fullraced_program(const PackedPicture& packed, const FullScreenLayout& shape) {
    return build_fullraced_program_with(packed, shape,
                                        [&](std::uint16_t load, std::uint16_t moved, LayoutFixes& fixes) {
                                            return emit_fullraced_code(packed, shape, load, moved, fixes);
                                        });
}

}  // namespace kelvorin::core
