/*
 * Builds a C64 program that shows a map of character cells centred on a screen of one filler
 * glyph, in a single ink, and then idles. The input is checked first because the centring
 * arithmetic subtracts the map's size unguarded; then the shared start, the register and color
 * writes and the shared ending go into one assembler. The screen and charset are data blocks
 * placed directly in bank 1, so the code copies neither; just the colors and the mode end up in
 * instructions.
 */
#include "core/prg/element_viewers.hpp"
#include "core/prg/element_viewers/start.hpp"
#include "core/prg/element_viewers/text_screen.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace kelvorin::core {

namespace {

using namespace element;

constexpr std::size_t MAX_GLYPHS = 256, ECM_GLYPHS = 64;

Result<void> check(const CharsetLogoInput& in) {
    if (in.width < 1 || in.width > COLUMNS || in.height < 1 || in.height > ROWS ||
        in.map.size() != in.width * in.height)
        return std::unexpected(EngineError::msg("a charset logo viewer shows 1 to 40 cells across, 1 to 25 down"));
    if (in.charset.size() > MAX_GLYPHS * 8 || in.charset.size() % 8 != 0)
        return std::unexpected(EngineError::msg("a charset is up to 256 glyphs of 8 bytes"));
    // ECM takes bits 6-7 of a code for the background register; the logo shows $D021 only.
    const auto beyond_ecm = [](std::uint8_t code) { return code >= ECM_GLYPHS; };
    // The fill is tested like the map because it is a screen code too. Code $45, for example,
    // would show glyph 5 on the background that bits 6-7 = 1 select.
    if (in.ecm && (beyond_ecm(in.fill) || std::ranges::any_of(in.map, beyond_ecm)))
        return std::unexpected(EngineError::msg("an ECM charset has 64 glyphs"));
    return {};
}

void emit_logo(Asm& a, const CharsetLogoInput& in) {
    const std::uint8_t background = in.background & 0x0F;
    a.comment("the charset at $4800, the colors");
    // The high nibble 0 puts the screen at the bank's start, $4000; bits 1-3 = 1 put the charset 1
    // x $800 further on, at $4800.
    store(a, 0xD018, 0x02);
    store(a, 0xD016, 0x08);
    store(a, 0xD020, in.border & 0x0F);
    // In ECM a cell picks one of these four by its top two bits; giving them one color keeps the
    // background uniform.
    for (const std::uint16_t reg : {0xD021, 0xD022, 0xD023, 0xD024}) store(a, reg, background);
    a.comment("color RAM: all ink");
    a.op_imm("lda", in.ink & 0x0F).op_imm("ldx", 0);
    a.label("fill");
    // Four stores 250 bytes apart cover 4 x 250 = 1,000 cells, $D800 to $DBE7, with one 8-bit
    // index and nothing written past the last cell.
    for (const std::uint16_t quarter : {0xD800, 0xD8FA, 0xD9F4, 0xDAEE}) a.op_value("sta", AddrMode::Absx, quarter);
    a.op("inx", AddrMode::Imp).op_imm("cpx", 250).op_label("bne", AddrMode::Rel, "fill");
    emit_show_and_idle(a, in.ecm ? 0x5B : 0x1B, "the logo shows: code of your own can run here instead");
}

}  // namespace

Result<Program> build_charset_logo_viewer(const CharsetLogoInput& in) {
    if (Result<void> ok = check(in); !ok) return std::unexpected(std::move(ok.error()));
    Asm a(CODE_ORIGIN);
    emit_element_start(a);
    emit_logo(a, in);
    Result<std::vector<Block>> blocks = basic_and_code(std::move(a));
    if (!blocks) return std::unexpected(std::move(blocks.error()));

    // Needed here for the description's text alone: screen_with_map works out the same place for
    // itself.
    const MapPlace place = centre_map(in.width, in.height);
    blocks->push_back(Block::data(
        SCREEN, "screen",
        fmt::format("the screen: the map (a glyph number a cell, {} x {}) centered at column {}, row {}; around it "
                    "glyph {}",
                    in.width, in.height, place.left, place.top, in.fill),
        screen_with_map(in.map, in.width, in.height, in.fill), COLUMNS));
    blocks->push_back(charset_block(
        in.charset, fmt::format("{} glyphs, 8 bytes each (a byte a row, bit 7 the leftmost pixel: 1 ink, 0 the "
                                "letter's color)",
                                in.charset.size() / 8)));

    Result<Program> program = Program::build(
        std::move(*blocks),
        {std::string(ROMS_NOTE), std::string(VECTORS_NOTE),
         fmt::format("VIC bank 1 ($DD00 bits 0-1 %10): the screen at $4000, the charset at $4800 ($D018 = $02); {}.",
                     in.ecm ? "extended color mode ($D011 = $5B)" : "character mode ($D011 = $1B)"),
         std::string(UNTIMED_NOTE), std::string(IDLE_NOTE)});
    if (!program) return program;
    program->set_written_at_run_time({vectors_region()},
                                     "the screen and charset blocks; the colors and the mode are immediates in the "
                                     "code (the same code for any logo of the same mode and colors)");
    return program;
}

}  // namespace kelvorin::core
