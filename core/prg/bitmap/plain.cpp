/*
 * Builds the viewer by appending machine code to one Asm in the order it runs: setup, mode and
 * colours, the colour RAM copy in multicolour, then the display and the idle loop. Code and colour
 * bytes share that Asm, and labels are used before they are placed: `rti` is named in the setup
 * and placed last, `colors` is named in the copy and placed behind the code. The finished Asm
 * moves into bitmap_viewer_blocks, which adds the screen and bitmap, and Program::build takes the
 * blocks. Input is checked before anything is emitted, and errors go back as results.
 */
#include "core/prg/bitmap/plain.hpp"
#include "core/prg/startup.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace kelvorin::core {

namespace {

constexpr AddrMode Imp = AddrMode::Imp, Imm = AddrMode::Imm, Abs = AddrMode::Abs, Absx = AddrMode::Absx,
                   Rel = AddrMode::Rel;

constexpr std::size_t BITMAP_BYTES = 8000, CELLS = 1000;
constexpr std::uint16_t CODE_ORIGIN = 0x0830;

// Everything before the colour copy: the ROMs and interrupts off, the vectors, the VIC on bank 1.
void emit_setup(Asm& a) {
    a.label("start");
    a.comment("the ROMs and the interrupts off, the VIC on bank 1, the display blanked");
    a.op("sei", Imp);
    // $0B has bit 4 clear, which keeps the display off while the registers and colour RAM change.
    a.op_imm("lda", 0x0B).op_value("sta", Abs, 0xD011);
    // An NMI (the RESTORE key) or a stray IRQ returns at once: the KERNAL is switched out.
    emit_quiet_machine(a, "rti", "rti", {0xD015, 0xD01A, 0xD017, 0xD01D});
    // Writing 1 bits to $D019 clears the interrupts the VIC has latched.
    a.op_imm("lda", 0xFF).op_value("sta", Abs, 0xD019);
    // Bits 0-1 of the port must be outputs, or the bank number written next would not reach the
    // VIC.
    a.op_value("lda", Abs, 0xDD02).op_imm("ora", 0x03).op_value("sta", Abs, 0xDD02);
    // Only bits 0-1 change, so the serial bus lines on the same port keep their state: $97 becomes
    // $94, then $96.
    a.op_value("lda", Abs, 0xDD00).op_imm("and", 0xFC).op_imm("ora", 0x02).op_value("sta", Abs, 0xDD00);
}

void emit_mode(Asm& a, bool multicolor, std::uint8_t background, std::uint8_t border) {
    a.comment("the mode, where the screen and bitmap are, the colors");
    a.label_at("background", background).label_at("border", border);
    // The high nybble 0 puts the screen at the bank's start, $4000; bit 3 puts the bitmap $2000
    // above it.
    a.op_imm("lda", 0x08).op_value("sta", Abs, 0xD018);
    // Bit 4 turns multicolour on; bit 3 keeps the full 40 columns in both modes.
    a.op_imm("lda", multicolor ? 0x18 : 0x08).op_value("sta", Abs, 0xD016);
    a.op("lda", Imm, Operand::Label{"background"}).op_value("sta", Abs, 0xD021);
    a.op("lda", Imm, Operand::Label{"border"}).op_value("sta", Abs, 0xD020);
}

void emit_color_copy(Asm& a) {
    a.comment("the color RAM from `colors`, 4 x 250 bytes");
    a.op_imm("ldx", 0x00).label("copy");
    // X runs from 0 to 249 and each pass moves four bytes, to $D800, $D8FA, $D9F4 and $DAEE plus
    // X, so the last one lands at $DBE7. Four whole pages would read 24 bytes past the end of
    // `colors`.
    for (std::uint16_t k = 0; k < 4; ++k) {
        a.op("lda", Absx, Operand::Off{"colors", 250 * k});
        a.op_value("sta", Absx, static_cast<std::uint16_t>(0xD800 + 250 * k));
    }
    a.op("inx", Imp).op_imm("cpx", 250).op_label("bne", Rel, "copy");
}

// Turns the display on below the picture, so the first frame shown is whole; then idles.
void emit_show_and_idle(Asm& a) {
    a.label("vb").op_value("lda", Abs, 0xD011).op_label("bpl", Rel, "vb");
    // $3B sets bit 5 for bitmap mode and bit 4 for the display, with 25 rows and the normal
    // vertical scroll of 3.
    a.op_imm("lda", 0x3B).op_value("sta", Abs, 0xD011);
    a.comment("the picture shows: code of your own can run here instead");
    a.label("main").op_label("jmp", Abs, "main");
    // The jmp above never falls through, so this is reached only through the interrupt vectors.
    a.label("rti").op("rti", Imp);
}

}  // namespace

Result<void> check_bitmap_viewer_input(std::span<const std::uint8_t> bitmap, std::span<const std::uint8_t> screen,
                                       std::optional<std::span<const std::uint8_t>> colors) {
    // Absent colours pass and mean hires; colours that are present but empty fail.
    if (bitmap.size() != BITMAP_BYTES || screen.size() != CELLS || (colors && colors->size() != CELLS))
        return std::unexpected(
            EngineError::msg("a bitmap viewer needs 8,000 bytes of bitmap, 1,000 of screen (and 1,000 of colors)"));
    return {};
}

Result<std::vector<Block>> bitmap_viewer_blocks(Asm code, std::string_view about, bool multicolor,
                                                std::span<const std::uint8_t> screen,
                                                std::span<const std::uint8_t> bitmap) {
    // `end` is one past the last byte, so code whose last byte is at $3FFF still fits. It is
    // worked out here because `code` is moved away below.
    const std::size_t end = std::size_t{code.origin()} + code.code().size();
    if (end > BITMAP_VIEWER_SCREEN)
        return std::unexpected(EngineError::msg(
            fmt::format("the viewer's code reaches ${:04X}, past the screen at ${:04X}", end, BITMAP_VIEWER_SCREEN)));
    std::vector<Block> blocks;
    blocks.push_back(Block::basic(code.origin()));
    Result<Block> block = Block::code("code", std::string(about), std::move(code));
    if (!block) return std::unexpected(std::move(block.error()));
    blocks.push_back(std::move(*block));
    blocks.push_back(Block::data(
        BITMAP_VIEWER_SCREEN, "screen",
        fmt::format("the screen, a byte a cell, row by row: {}",
                    multicolor ? "two of its colors (high, low nybble)" : "its two colors (high: 1 bits, low: 0 bits)"),
        {screen.begin(), screen.end()}, 40));
    blocks.push_back(Block::data(BITMAP_VIEWER_BITMAP, "bitmap",
                                 "the bitmap, cell by cell (8 bytes a cell, 40 cells a row)",
                                 {bitmap.begin(), bitmap.end()}, 16));
    return blocks;
}

Result<Program> build_bitmap_viewer(std::span<const std::uint8_t> bitmap, std::span<const std::uint8_t> screen,
                                    std::optional<std::span<const std::uint8_t>> colors, std::uint8_t background,
                                    std::uint8_t border) {
    if (Result<void> checked = check_bitmap_viewer_input(bitmap, screen, colors); !checked)
        return std::unexpected(checked.error());
    const bool multicolor = colors.has_value();

    Asm a(CODE_ORIGIN);
    emit_setup(a);
    // The masks keep the constants to a colour's four bits: $1E becomes $0E.
    emit_mode(a, multicolor, background & 0x0F, border & 0x0F);
    if (multicolor) emit_color_copy(a);
    emit_show_and_idle(a);
    if (multicolor) {
        // The bytes lie behind the idle loop and the rti, where the processor never runs into
        // them. The label must exist whenever emit_color_copy ran, hence the same condition.
        a.label("colors");
        a.comment("color RAM, a byte a cell: its third color (low nybble); copied to $D800");
        a.bytes(*colors, 40);
    }
    Result<std::vector<Block>> blocks = bitmap_viewer_blocks(
        std::move(a), multicolor ? "the viewer, then the color RAM's bytes" : "the viewer", multicolor, screen, bitmap);
    if (!blocks) return std::unexpected(std::move(blocks.error()));

    Result<Program> program = Program::build(
        std::move(*blocks),
        {"$01 = $35: BASIC and the KERNAL switched out (RAM under them), I/O in.",
         "The IRQ and NMI vectors ($FFFE, $FFFA: RAM under the KERNAL) point at `rti`; no CIA or VIC interrupts, "
         "no sprites.",
         "VIC bank 1 ($DD00 bits 0-1 %10): the screen at $4000, the bitmap at $6000 ($D018 = $08).",
         "No zero page but $01. Nothing is timed: any C64, PAL or NTSC.",
         "It never returns: it ends in `main`, a jmp to itself."});
    if (!program) return program;
    program->set_written_at_run_time(
        {RunTimeRegion{0xFFFA, 0xFFFF, "the NMI and IRQ vectors"}},
        multicolor ? "the screen, bitmap and colors blocks and the background and border constants: the code is "
                     "the same for any picture"
                   : "the screen and bitmap blocks (and the background and border constants): the code is the same "
                     "for any picture");
    return program;
}

}  // namespace kelvorin::core
