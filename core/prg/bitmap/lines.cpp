/*
 * Builds the viewer that gives each picture line its own border and background colour. The checked
 * input becomes two 201-entry tables, the kernel frame is emitted with one kernel per chip and
 * those tables, and the result is packed with screen and bitmap into a Program. In a kernel X
 * counts lines while A and Y carry the next line's colours from one block to the next, so the
 * blocks depend on each other's registers as well as on exact cycle counts.
 */
#include "core/prg/bitmap/lines.hpp"

#include "core/prg/bitmap/plain.hpp"
#include "core/prg/bitmap/waits.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace kelvorin::core {

namespace {

constexpr AddrMode Imp = AddrMode::Imp, Abs = AddrMode::Abs, Absx = AddrMode::Absx, Rel = AddrMode::Rel;

constexpr std::size_t PICTURE_LINES = 200;
constexpr std::uint16_t FIRST_IRQ_LINE = 45;

// Line y's entry of a list, or `fill` where the list is absent or ends before it.
std::uint8_t entry_or(const std::optional<LineList>& list, std::size_t y, std::uint8_t fill) {
    return static_cast<std::uint8_t>((list && y < list->size() ? (*list)[y] : fill) & 0x0F);
}

// This line's colours, then the next line's into A and Y.
void emit_line_writes(Asm& a) {
    // These take 10 cycles. The inx already points X at the next line, which the loads rely on.
    a.op_value("sta", Abs, 0xD020).op_value("sty", Abs, 0xD021).op("inx", Imp);
}

void emit_next_colors(Asm& a) {
    // These take 8 cycles as long as neither read crosses a page; with the 10 of the writes that
    // makes the 18 each block counts on.
    a.op("lda", Absx, Operand::Label{"line_borders"}).op("ldy", Absx, Operand::Label{"line_backgrounds"});
}

// Every block is L cycles: 18 of instructions and L − 61 of padding on a badline (which takes 43),
// 18 and a wait of L − 18 on lines 1-6, 25 (with the row's end) and a wait of L − 25 on line 7.
void emit_kernel(Asm& a, const LineKernelChip& chip) {
    const std::string name(chip.name);
    const std::uint64_t L = chip.cycles;
    a.label("k_" + name);
    a.comment(fmt::format(
        "cycle-exact: the {} kernel, from the stable raster's jmp: a delay, then a block a line, each writing the "
        "line's border and background in the horizontal blank before it",
        line_kernel_description(chip.name)));
    emit_long_wait(a, chip.start - 15, "dl_" + name);
    a.op_imm("ldx", 0).op_label("lda", Abs, "line_borders").op_label("ldy", Abs, "line_backgrounds");

    a.label("row_" + name);
    a.comment(
        "a character row: its first line a badline (the CPU stopped from cycle 11 to 54, in the lda), then 7 lines");
    emit_line_writes(a);
    emit_next_colors(a);
    // The padding follows the loads here, so it must keep A, X and Y. On a 63-cycle line it is 2
    // cycles: 18 + 43 + 2 = 63.
    emit_nop_wait(a, L - 61);

    a.comment("lines 1-6 of the row: the line's colors, a wait, the next line's");
    // Here the wait stands between the writes and the loads: A and Y are free in it, but X must
    // survive. Each wait gets a label name of its own, since a second definition would take over
    // the first one's references. With 63 cycles a line, the wait is 45.
    for (int i = 1; i <= 6; ++i) {
        emit_line_writes(a);
        emit_short_wait(a, L - 18, fmt::format("w_{}_{}", name, i));
        emit_next_colors(a);
    }

    a.comment(
        "line 7 of the row: the line's colors, a wait, the next line's, then the next row (or raster 251 after the "
        "last)");
    emit_line_writes(a);
    emit_short_wait(a, L - 25, fmt::format("w_{}_7", name));
    emit_next_colors(a);
    // X is the next line's number, so it reaches 200 only after the last row, when the loads have
    // fetched the lower border's entry. Otherwise cpx, the beq not taken and the jmp cost 2 + 2 +
    // 3 = 7 cycles, the difference between 25 and 18.
    a.op_imm("cpx", static_cast<std::uint8_t>(PICTURE_LINES)).op_label("beq", Rel, "end_" + name);
    a.label("next_" + name).op_label("jmp", Abs, "row_" + name);

    a.label("end_" + name);
    a.guard_page("next_" + name, "the last row's beq: taken, it counts 3 cycles (a page crossed would make it 4)");
    a.comment("(the beq taken: a cycle more than the jmp's way, a nop less) raster 251: the lower border");
    // The cpx, the beq taken and this nop make 2 + 3 + 2 = 7 cycles as well, so the last write
    // falls on the same cycle as any line's.
    a.op("nop", Imp);
    a.op_value("sta", Abs, 0xD020).op_value("sty", Abs, 0xD021);
    a.op_label("jmp", Abs, "frame");
}

void emit_table(Asm& a, const std::string& label, const std::string& comment, std::span<const std::uint8_t> table,
                const std::string& guard_reason) {
    // Code ending at $1234 gets 204 zeros, so the table starts at $1300; its 201 entries end at
    // $13C8, and X up to 200 stays on that page. A second such table then needs 55 zeros.
    a.align(256);
    a.label(label);
    a.comment(comment);
    a.bytes(table, 40);
    a.guard_page(label, guard_reason, true);
}

}  // namespace

std::string_view line_kernel_description(std::string_view name) {
    if (name == "pal") return "PAL (6569)";
    if (name == "r8") return "NTSC (6567R8) and Drean";
    // Any name other than the two above gets this text.
    return "old NTSC (6567R56A)";
}

LineTables make_line_tables(const ResolvedLines& lines, std::uint8_t background, std::uint8_t border) {
    LineTables t;
    for (std::size_t y = 0; y < PICTURE_LINES; ++y) {
        t.line_borders[y] = entry_or(lines.border, y, border);
        t.line_backgrounds[y] = entry_or(lines.bg, y, background);
    }
    t.line_borders[PICTURE_LINES] = border & 0x0F;
    t.line_backgrounds[PICTURE_LINES] = t.line_backgrounds[PICTURE_LINES - 1];
    return t;
}

Result<Asm> emit_line_colors_kernels(const FramePicture& picture, std::span<const LineKernelChip> chips,
                                     const LineTableData& data) {
    // The frame puts 2 in X on an old NTSC chip, so a third kernel must exist and be that chip's.
    ensure(chips.size() == 3, "the per-line colour viewer has a kernel for each of three chips");
    KernelFrame frame;
    frame.picture = picture;
    frame.first_irq_line = FIRST_IRQ_LINE;
    frame.old_ntsc_kernel = true;
    frame.chips = frame_chips(chips);

    // Both callbacks capture by reference, which holds because emit_kernel_frame calls them before
    // it returns and keeps neither.
    const auto kernels = [&](Asm& a) -> Result<void> {
        for (const LineKernelChip& chip : chips) emit_kernel(a, chip);
        return {};
    };
    const auto tables = [&](Asm& a) {
        emit_table(a, "line_borders", "each line's border ($D020), then the lower border's (raster 251)",
                   data.tables.line_borders, data.guard_reason);
        emit_table(a, "line_backgrounds",
                   picture.multicolor ? "each line's background ($D021), then raster 251's (unseen)"
                                   : "each line's background ($D021: a hires bitmap shows none), then raster 251's",
                   data.tables.line_backgrounds, data.guard_reason);
    };
    return emit_kernel_frame(frame, kernels, tables);
}

Result<Program> build_line_colors_viewer(std::span<const std::uint8_t> bitmap, std::span<const std::uint8_t> screen,
                                         std::optional<std::span<const std::uint8_t>> colors, std::uint8_t background,
                                         std::uint8_t border, const ResolvedLines& lines,
                                         std::span<const LineKernelChip> chips) {
    if (Result<void> checked = check_bitmap_viewer_input(bitmap, screen, colors); !checked)
        return std::unexpected(checked.error());
    const bool multicolor = colors.has_value();

    LineTableData data{"the kernel's indexed reads of the line tables must not cross a page (a cycle more)",
                       make_line_tables(lines, background, border)};
    const FramePicture start{multicolor, colors, static_cast<std::uint8_t>(border & 0x0F),
                             static_cast<std::uint8_t>(background & 0x0F)};
    Result<Asm> code = emit_line_colors_kernels(start, chips, data);
    if (!code) return std::unexpected(std::move(code.error()));
    Result<std::vector<Block>> blocks =
        bitmap_viewer_blocks(std::move(*code),
                             multicolor ? "the viewer and its kernels, the line tables, then the color RAM's bytes"
                                        : "the viewer and its kernels, then the line tables",
                             multicolor, screen, bitmap);
    if (!blocks) return std::unexpected(std::move(blocks.error()));

    Result<Program> program = Program::build(
        std::move(*blocks),
        {"$01 = $35: BASIC and the KERNAL switched out, I/O in. The IRQ vector ($FFFE) is set each frame (irq1, "
         "irq2: interrupts at lines 45 and 46 for a stable raster); NMI ($FFFA) points at `rti`. The interrupts never "
         "return: the stack is reset each frame.",
         "$D030 and $D031 written 0: 1 MHz on an Ultimate in a turbo register mode (a stock C64 has no such "
         "registers).",
         "VIC bank 1 ($DD00 bits 0-1 %10): the screen at $4000, the bitmap at $6000 ($D018 = $08).",
         "No zero page but $01. Any PAL (6569) or NTSC (6567R8, the old 6567R56A) C64 at 1 MHz, or a Drean (the "
         "6567R8's kernel): the program finds its chip and runs that kernel.",
         "Each line's $D020 and $D021 from line_borders and line_backgrounds, written in the horizontal blank before "
         "it; line_borders' last entry is the lower border's (raster 251 to the next frame's line 50).",
         "The kernels hold the CPU from line 45 to line 251; the rest of the frame is the wait in `idle` (free time "
         "from line 252 to 44, but the frame's code at line 251 must stay on time).",
         "It never returns."});
    if (!program) return program;
    program->set_written_at_run_time(
        {RunTimeRegion{0xFFFA, 0xFFFF, "the NMI and IRQ vectors"}},
        multicolor ? "the screen, bitmap and color_ram blocks and the line_borders and line_backgrounds tables (and "
                     "the background and border immediates at the start): the kernels are the same for any picture"
                   : "the screen and bitmap blocks and the line_borders table (and the background and border "
                     "immediates at the start): the kernels are the same for any picture");
    return program;
}

}  // namespace kelvorin::core
