/*
 * Turns a charset, a map and its colours into an untimed text-mode viewer for hires, multicolour
 * or ECM characters. The mode picks one row of MODES, and that row sets the charset length the
 * check demands, the register values, how many shared colours are written and the notes. The mode
 * and shared colours become immediates in the code, while the picture itself lies in data blocks
 * at fixed addresses. The code copies its colour bytes from such an address, so that block has to
 * stay where emit_chars reads it.
 */
#include "core/prg/element_viewers.hpp"
#include "core/prg/element_viewers/start.hpp"
#include "core/prg/element_viewers/text_screen.hpp"

#include <fmt/format.h>

#include <utility>

namespace kelvorin::core {

namespace {

using namespace element;

// The first address behind a full charset: 2,048 bytes from $4800 end at $4FFF.
constexpr std::uint16_t COLORS = 0x5000;

// What the mode decides, by its number.
struct ModeFacts {
    // ECM has 64 because two of a screen code's eight bits pick the background, leaving six for
    // the glyph.
    std::size_t glyphs;
    std::uint8_t d016, d011;
    // How many registers the mode uses: 1 is $D021 alone, 3 reaches $D023, 4 reaches $D024.
    std::size_t shared_written;  // $D021 on
    std::uint8_t color_around;   // colour RAM outside the map: multicolour's 8 keeps the cells multicolour
    std::string_view text;
};

// Indexed by CharMode's value, so the rows must stay in the enum's order. Multicolour differs in
// bit 4 of $D016, ECM in bit 6 of $D011 ($1B becomes $5B).
constexpr std::array<ModeFacts, 3> MODES{{
    {256, 0x08, 0x1B, 1, 0, "hires characters: a glyph's 1 bits the cell's color, its 0 bits $D021"},
    {256, 0x18, 0x1B, 3, 8,
     "multicolor characters: two bits a wide pixel, %00 $D021, %01 $D022, %10 $D023, %11 the cell's color"},
    {64, 0x08, 0x5B, 4, 0,
     "ECM characters: a glyph's 1 bits the cell's color, its 0 bits the background its screen code's bits 6-7 pick "
     "($D021-$D024)"},
}};

const ModeFacts& facts(CharMode mode) {
    const auto index = static_cast<std::size_t>(mode);
    // An enum can hold a value without a row, so the index is tested before it is used.
    ensure(index < MODES.size(), "a characters mode of 0, 1 or 2");
    return MODES[index];
}

Result<void> check(const CharsViewerInput& in, const ModeFacts& mode) {
    // The ranges are tested before the product, which is therefore at most 40 x 25 = 1,000 and
    // cannot overflow.
    if (in.width < 1 || in.width > COLUMNS || in.height < 1 || in.height > ROWS ||
        in.map.size() != in.width * in.height || in.colors.size() != in.map.size())
        return std::unexpected(EngineError::msg("a character viewer shows 1 to 40 cells across, 1 to 25 down"));
    if (in.charset.size() != mode.glyphs * 8)
        return std::unexpected(
            EngineError::msg(fmt::format("a charset of {} glyphs is {} bytes", mode.glyphs, mode.glyphs * 8)));
    return {};
}

void emit_chars(Asm& a, const CharsViewerInput& in, const ModeFacts& mode) {
    a.comment("the charset at $4800, the colors");
    // Bits 1-3 hold 1, which is $0800 into the bank, so $4800; the high nybble 0 is the screen at
    // $4000.
    store(a, 0xD018, 0x02);
    store(a, 0xD016, mode.d016);
    // The border repeats the first shared colour, the one that also goes to $D021.
    store(a, 0xD020, in.shared[0] & 0x0F);
    // Shared colours the mode does not use are ignored. Each one written adds a lda and a sta, 5
    // bytes, which is why the code's length depends on the mode: 149 bytes with one, 159 with
    // three.
    for (std::size_t k = 0; k < mode.shared_written; ++k)
        store(a, static_cast<std::uint16_t>(0xD021 + k), in.shared[k] & 0x0F);
    a.comment("color RAM from $5000, 250 bytes at a time");
    a.op_imm("ldx", 0);
    a.label("copy");
    for (std::uint16_t k = 0; k < 4; ++k) {
        // The sources start at $5000, $50FA, $51F4 and $52EE; with X up to 249 they cover exactly
        // the 1,000 cells.
        a.op_value("lda", AddrMode::Absx, static_cast<std::uint16_t>(COLORS + 250 * k));
        a.op_value("sta", AddrMode::Absx, static_cast<std::uint16_t>(0xD800 + 250 * k));
    }
    a.op("inx", AddrMode::Imp).op_imm("cpx", 250).op_label("bne", AddrMode::Rel, "copy");
    emit_show_and_idle(a, mode.d011, "the picture shows: code of your own can run here instead");
}

}  // namespace

Result<Program> build_chars_viewer(const CharsViewerInput& in) {
    // Looked up first, because the check needs the mode's glyph count.
    const ModeFacts& mode = facts(in.mode);
    if (Result<void> ok = check(in, mode); !ok) return std::unexpected(std::move(ok.error()));
    Asm a(CODE_ORIGIN);
    emit_element_start(a);
    emit_chars(a, in, mode);
    Result<std::vector<Block>> blocks = basic_and_code(std::move(a));
    if (!blocks) return std::unexpected(std::move(blocks.error()));

    const bool ecm = in.mode == CharMode::ecm, multicolor = in.mode == CharMode::multicolor;
    // Used only for the column and row in the block's description.
    const MapPlace place = centre_map(in.width, in.height);
    blocks->push_back(Block::data(
        SCREEN, "screen",
        fmt::format("the screen: the map (a screen code a cell, {} x {}{}) centered at column {}, row {}; around it "
                    "the blank glyph {}",
                    in.width, in.height, ecm ? ": the glyph in bits 0-5, the background register in bits 6-7" : "",
                    place.left, place.top, in.blank),
        screen_with_map(in.map, in.width, in.height, in.blank), COLUMNS));
    blocks->push_back(charset_block(in.charset, fmt::format("{} glyphs, 8 bytes each: {}", mode.glyphs, mode.text)));
    // Laid out with the map's width and height, so that each colour falls on its own cell; the
    // cells around it take the mode's filler.
    blocks->push_back(Block::data(COLORS, "colors",
                                  fmt::format("color RAM for the screen, copied to $D800 (a byte a cell{})",
                                              multicolor ? ": bit 3 set, multicolor" : ""),
                                  screen_with_map(in.colors, in.width, in.height, mode.color_around), COLUMNS));

    Result<Program> program = Program::build(
        std::move(*blocks),
        {std::string(ROMS_NOTE), std::string(VECTORS_NOTE),
         fmt::format("VIC bank 1 ($DD00 bits 0-1 %10): the screen at $4000, the charset at $4800 ($D018 = $02); "
                     "$D011 = ${:02X}, $D016 = ${:02X}.",
                     mode.d011, mode.d016),
         std::string(UNTIMED_NOTE), std::string(IDLE_NOTE)});
    if (!program) return program;
    program->set_written_at_run_time({vectors_region()},
                                     "the screen, charset and colors blocks; the shared colors and the mode are "
                                     "immediates in the code (the same code for any picture of the same mode and "
                                     "colors)");
    return program;
}

}  // namespace kelvorin::core
