/*
 * Generates the 6502 code and data blocks of the viewer. The picture is first turned into a memory
 * image and a plan of colour writes for each chip; the plan drives unrolled, cycle-counted
 * kernels, and the finished code is then joined with the screens and the bitmap. The planner and
 * the emitter depend on each other: the plan must not ask for more writes than a chip's line has
 * cycles for, and each path through the emitter must fill the line's budget exactly.
 */
#include "core/fli/program.hpp"

#include "core/prg/bitmap/waits.hpp"

#include <fmt/format.h>

#include <string>

namespace kelvorin::core {

namespace {

constexpr AddrMode Imp = AddrMode::Imp, Zp = AddrMode::Zp, Abs = AddrMode::Abs, Absy = AddrMode::Absy;

constexpr std::uint16_t CODE_ORIGIN = 0x0830, SCREENS = 0x4000, BITMAP = 0x6000;
constexpr std::size_t FLI_CHIPS = 2, LAST_FLI_LINE = 196;
constexpr std::uint16_t BORDER = 0xD020, BACKGROUND = 0xD021;
constexpr std::uint16_t FIRST_IRQ_LINE = 35;

// A kernel line is 12 + budget cycles of code and the 40 its forced badline takes.
std::uint64_t line_cycles(std::uint64_t budget) {
    // The 52 is 12 cycles of loads and stores plus the 40 taken by the VIC: PAL gives 11 + 52 = 63
    // cycles a line, the 6567R8 13 + 52 = 65.
    return budget + 52;
}

// A missing or short list falls back to the fill colour, and either source is cut to the 16 VIC
// colours.
std::uint8_t listed_or(const std::optional<LineList>& list, std::size_t y, std::uint8_t fill) {
    return static_cast<std::uint8_t>((list && y < list->size() ? (*list)[y] : fill) & 0x0F);
}

// Takes 6 cycles (2 for the load, 4 for the store) and overwrites X. A, which the kernel lines use
// for $D018 and $D011, is left alone.
void emit_color(Asm& a, std::uint8_t color, std::uint16_t reg) {
    a.op_imm("ldx", color).op_value("stx", Abs, reg);
}

// The colour part of a line: `budget` cycles, or one less when the $D011 store that follows is the
// indexed one (5 cycles, Y = 0). The writes land on cycle 2 (and 6) of the line, on the 6567R8 on
// 3 and 7 for two of one colour, 0 and 6 for two colours.
bool emit_color_part(Asm& a, bool pal, const FliLineWrite& w) {
    // The padding comes in 2 cycles (nop) and 3 (bit on zero page), enough to reach both odd
    // budgets. The bit changes flags but no register.
    const auto nop = [&] { a.op("nop", Imp); };
    const auto bit = [&] { a.op_value("bit", Zp, 0x00); };
    if (!w.write_border && !w.write_background) {
        // PAL: 4 * 2 + 3 = 11 cycles; 6567R8: 5 * 2 + 3 = 13.
        for (int i = 0; i < (pal ? 4 : 5); ++i) nop();
        bit();
        return false;
    }
    if (w.write_border != w.write_background) {
        // The extra nop makes up the 2 cycles between the budgets: 6 + 2 + 3 = 11 on PAL, 13 with
        // it.
        if (!pal) nop();
        if (w.write_border)
            emit_color(a, w.border, BORDER);
        else
            emit_color(a, w.background, BACKGROUND);
        nop();
        bit();
        return false;
    }
    if (w.border == w.background) {
        // One load serves both stores, 10 cycles in all. The 6567R8 adds 3 to reach 13; PAL has 1
        // left, which the indexed $D011 store uses up.
        if (!pal) bit();
        a.op_imm("ldx", w.border).op_value("stx", Abs, BORDER).op_value("stx", Abs, BACKGROUND);
        return pal;
    }
    // plan_fli_line_writes avoids this case on PAL by holding the border back, so reaching it
    // means the writes came from some other plan.
    if (pal) throw Panic("the PAL FLI kernel has no time for two colour writes of two colours");
    emit_color(a, w.border, BORDER);
    emit_color(a, w.background, BACKGROUND);
    // Two full writes take 12 of the 13 cycles, and the indexed store takes the last.
    return true;
}

// The colours lines 197-199 are given: the latest that any entry up to the line asked for.
FliLineWrite latest_colors(std::span<const FliLineWrite> writes, std::size_t upto) {
    // Entry 0 writes both colours, so neither result is left at its default when the list comes
    // from the planner.
    FliLineWrite out;
    for (std::size_t e = 0; e <= upto; ++e) {
        if (writes[e].write_border) out.border = writes[e].border;
        if (writes[e].write_background) out.background = writes[e].background;
    }
    return out;
}

// The code must run without a branch in its timing from the delay to the last line, so any
// instruction added here has to be taken out of a wait.
void emit_kernel(Asm& a, const FliKernelChip& chip, std::optional<std::span<const FliLineWrite>> writes) {
    const std::string name(chip.name);
    const std::uint64_t L = line_cycles(chip.budget);
    a.label("k_" + name);
    a.comment(fmt::format(
        "cycle-exact: the {} kernel, from the stable raster's jmp: a delay, line 0's nops, then each line's $D018 "
        "and $D011 writes (lines 1-{}){}",
        fli_kernel_description(chip.name), LAST_FLI_LINE,
        writes ? ", each line's border and background between them" : ""));
    // Both ways take T + 11 cycles: the line code starts on cycle 11 of raster line 51, a badline.
    if (writes) {
        // Y must stay 0 through the lines, because the indexed $D011 stores add it to the address.
        // The total is 2 + (T - 11) + 6 + 12 + 2 = T + 11 cycles.
        a.op_imm("ldy", 0);
        emit_long_wait(a, chip.start - 11, "dl_" + name);
        emit_nop_wait(a, 6);
        a.comment("line 0's border and background (the horizontal blank before raster 51)");
        emit_color(a, (*writes)[0].border, BORDER);
        emit_color(a, (*writes)[0].background, BACKGROUND);
        a.op("nop", Imp);
    } else {
        // No Y is needed here: without colour writes no line uses the indexed store. The total is
        // (T - 5) + 16 = T + 11.
        emit_long_wait(a, chip.start - 5, "dl_" + name);
        emit_nop_wait(a, 16);
    }
    emit_fli_lines(a, chip.budget, writes);
    if (writes) {
        a.comment("lines 197-199's border and background, then the lower border's at line 251");
        // 6 cycles on PAL and 8 on the 6567R8.
        emit_nop_wait(a, L - 57);
        // These lines force no badline, so the CPU has the whole line: 12 cycles of writes and a
        // wait of L - 12. That is room for both colours even on PAL, so both are written whether
        // or not they changed.
        for (std::size_t e = LAST_FLI_LINE + 1; e < FLI_LINE_WRITES - 1; ++e) {
            const FliLineWrite colors = latest_colors(*writes, e);
            emit_color(a, colors.border, BORDER);
            emit_color(a, colors.background, BACKGROUND);
            emit_long_wait(a, L - 12, fmt::format("dl_{}_{}", name, e));
        }
        emit_color(a, (*writes)[FLI_LINE_WRITES - 1].border, BORDER);
    }
    // Each kernel ends by going back to the shared frame code, so control never runs on into the
    // kernel emitted after it.
    a.op_label("jmp", Abs, "frame");
}

}  // namespace

std::string_view fli_kernel_description(std::string_view name) {
    return name == "pal" ? "PAL (6569)" : "NTSC (6567R8)";
}

// An entry holds the colours the line wants even when its write flags are off, so readers must go
// by the flags. A background is compared with the line before, but a border with the last one
// really written, since it can lag behind.
std::vector<FliLineWrite> plan_fli_line_writes(const ResolvedLines& lines, std::uint8_t background, std::uint8_t border,
                                               bool pal) {
    const auto border_of = [&](std::size_t y) { return listed_or(lines.border, y, border); };
    const auto background_of = [&](std::size_t y) { return listed_or(lines.bg, y, background); };
    std::vector<FliLineWrite> out(FLI_LINE_WRITES);
    out[0] = {true, border_of(0), true, background_of(0)};
    std::uint8_t current = border_of(0);
    for (std::size_t y = 1; y < FLI_LINES; ++y) {
        FliLineWrite& w = out[y];
        w.border = border_of(y);
        w.background = background_of(y);
        w.write_background = w.background != background_of(y - 1);
        const bool held = pal && y <= LAST_FLI_LINE && w.write_background && w.border != w.background;
        if (!held && w.border != current) {
            w.write_border = true;
            // Updated only on a write, so a held border still differs on the next line and is
            // tried again.
            current = w.border;
        }
    }
    out[FLI_LINES] = {true, static_cast<std::uint8_t>(border & 0x0F), false, 0};
    return out;
}

void emit_fli_lines(Asm& a, std::uint64_t budget, std::optional<std::span<const FliLineWrite>> writes) {
    ensure(budget == 11 || budget == 13, "an FLI kernel line has 11 (PAL) or 13 (6567R8) cycles for its colours");
    ensure(!writes || writes->size() == FLI_LINE_WRITES, "an FLI kernel has 201 line writes");
    const bool pal = budget == FLI_PAL_BUDGET;
    for (std::size_t e = 1; e <= LAST_FLI_LINE; ++e) {
        const auto d018 = static_cast<std::uint8_t>((e % 8) * 16 + 8);
        const auto d011 = static_cast<std::uint8_t>(0x38 + (e + 3) % 8);
        // The screen has to be selected before the $D011 store, which starts the fetch from it.
        a.op_imm("lda", d018).op_value("sta", Abs, 0xD018);
        // Without a plan, a default entry has both flags off and yields pure padding, so the line
        // keeps its length.
        const bool indexed = emit_color_part(a, pal, writes ? (*writes)[e] : FliLineWrite{});
        a.op_imm("lda", d011).op_value("sta", indexed ? Absy : Abs, 0xD011);
    }
}

Result<Asm> emit_fli_kernels(const FramePicture& picture, const FliTableData& data) {
    ensure(data.chips.size() == FLI_CHIPS, "the FLI viewer has a kernel for each of two chips");
    KernelFrame frame;
    frame.picture = picture;
    frame.first_irq_line = FIRST_IRQ_LINE;
    frame.old_ntsc_notice = true;
    frame.chips = frame_chips(data.chips);

    const auto kernels = [&](Asm& a) -> Result<void> {
        // Emitted in the table's order, the same index that chip detection leaves in X.
        for (std::size_t i = 0; i < FLI_CHIPS; ++i) {
            const FliKernelChip& chip = data.chips[i];
            std::optional<std::span<const FliLineWrite>> writes;
            // Without line lists the planned writes are ignored and the shorter lead-in without
            // colours is used.
            if (data.line_lists) writes = std::span(data.writes[i]);
            emit_kernel(a, chip, writes);
        }
        return {};
    };
    return emit_kernel_frame(frame, kernels, [](Asm&) {});
}

// The chips must come in the order of FLI_KERNEL_CHIPS and be exactly two, as the plans are stored
// by that index.
Result<Program> build_fli_viewer(const FliData& picture, std::uint8_t border, std::span<const FliKernelChip> chips) {
    const std::vector<std::uint8_t> image = build_fli_memory(picture);
    const std::uint8_t background = picture.background.value_or(0) & 0x0F;
    const ResolvedLines lines{picture.line_backgrounds, picture.line_borders};
    const bool line_lists = lines.bg.has_value() || lines.border.has_value();

    FliTableData data{chips, line_lists, {}};
    ensure(chips.size() == FLI_CHIPS, "the FLI viewer has a kernel for each of two chips");
    for (std::size_t i = 0; i < FLI_CHIPS; ++i)
        data.writes[i] = plan_fli_line_writes(lines, background, border, chips[i].budget == FLI_PAL_BUDGET);
    std::optional<std::span<const std::uint8_t>> color_ram;
    // This is a view into the image, which therefore has to outlive the code emission below.
    if (picture.mc) color_ram = std::span(image).subspan(FLI_COLOR_RAM_AT, FLI_COLOR_RAM_BYTES);
    const FramePicture start{picture.mc, color_ram, static_cast<std::uint8_t>(border & 0x0F), background};

    Result<Asm> code = emit_fli_kernels(start, data);
    if (!code) return std::unexpected(std::move(code.error()));
    // Taken before the code is moved into its block. From $0830 there is room for $37D0 (14,288)
    // bytes; ending exactly at $4000 still fits, because the end is exclusive.
    const std::size_t end = std::size_t{code->origin()} + code->code().size();
    if (end > SCREENS)
        return std::unexpected(
            EngineError::msg(fmt::format("the viewer reaches ${:04X}, past the screens at ${:04X}", end, SCREENS)));

    const std::size_t screens_at = picture.mc ? FLI_SCREENS_MC : FLI_SCREENS_HIRES;
    // Copies the range, so the blocks own their bytes and do not depend on the image.
    const auto cut = [&](std::size_t from, std::size_t n) {
        return std::vector<std::uint8_t>(image.begin() + static_cast<std::ptrdiff_t>(from),
                                         image.begin() + static_cast<std::ptrdiff_t>(from + n));
    };
    std::vector<DataSection> sections;
    // Eight sections of 1,024 bytes cover the screens block's 8,192 bytes exactly.
    for (std::size_t k = 0; k < 8; ++k)
        sections.push_back({1'024, fmt::format("screen {}: the colors of every line y with y mod 8 = {}", k, k)});

    std::vector<Block> blocks;
    blocks.push_back(Block::basic(CODE_ORIGIN));
    Result<Block> block = Block::code(
        "code", picture.mc ? "the viewer and its kernels, then the color RAM's bytes" : "the viewer and its kernels",
        std::move(*code));
    if (!block) return std::unexpected(std::move(block.error()));
    blocks.push_back(std::move(*block));
    blocks.push_back(
        Block::with_sections(Block::data(SCREENS, "screens", "eight screens of 1 KB ($D018 picks one a line)",
                                         cut(screens_at, FLI_SCREENS_BYTES), 40),
                             std::move(sections)));
    // In the image the bitmap follows straight after the screens, as it does in C64 memory from
    // $6000.
    blocks.push_back(Block::data(BITMAP, "bitmap",
                                 picture.mc ? "the multicolor bitmap, cell by cell" : "the hires bitmap, cell by cell",
                                 cut(screens_at + FLI_SCREENS_BYTES, FLI_BITMAP_BYTES), 16));

    std::vector<std::string> notes{
        "$01 = $35: BASIC and the KERNAL switched out, I/O in. The IRQ vector ($FFFE) is set each frame (irq1, irq2: "
        "interrupts at lines 35 and 36 for a stable raster); NMI ($FFFA) points at `rti`. The interrupts never "
        "return: the stack is reset each frame.",
        "$D030 and $D031 written 0: 1 MHz on an Ultimate in a turbo register mode (a stock C64 has no such "
        "registers).",
        "VIC bank 1 ($DD00 bits 0-1 %10): the screens at $4000-$5FFF, the bitmap at $6000.",
        "No zero page but $01. Any PAL (6569) or NTSC (6567R8) C64 at 1 MHz, or a Drean (the 6567R8's kernel; "
        "checked in VICE's model of it): the program finds its chip and runs that kernel. The old NTSC 6567R56A "
        "(64-cycle lines, which no kernel here is timed for) shows a message instead.",
        line_lists ? "The kernels hold the CPU from line 35 to line 251; the rest of the frame is the wait in `idle` "
                     "(free time from line 252 to 34, but the frame's code at line 251 must stay on time)."
                   : "The kernels hold the CPU from line 35 to line 247; the rest of the frame is the wait in `idle` "
                     "(free time from line 248 to 34, but the frame's code at line 251 must stay on time)."};
    if (line_lists)
        notes.push_back(
            "Colors set line by line: each line's $D020 and $D021 written in the horizontal blank before it (the "
            "kernels' `ldx #` immediates). The PAL kernel has time for one write between the forced badlines: a line "
            "changing both to two colors gets its border a line later.");
    notes.push_back("It never returns.");

    Result<Program> program = Program::build(std::move(blocks), std::move(notes));
    if (!program) return program;
    // The list of patchable places depends on line_lists, because the line colours are immediates
    // inside the kernels' code rather than a table.
    program->set_written_at_run_time(
        {RunTimeRegion{0xFFFA, 0xFFFF, "the NMI and IRQ vectors"}},
        fmt::format("the screens, bitmap and color_ram blocks, and the background and border immediates in the code "
                    "($D021, $D020 at the start){}",
                    line_lists ? ", and the kernels' line color writes (their code too)" : ""));
    return program;
}

}  // namespace kelvorin::core
