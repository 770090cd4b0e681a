/*
 * Emits the opening that the viewers share and turns a finished assembler into the program's first
 * two blocks. A builder calls the start first, appends its own code, which has to define the label
 * `rti`, and then hands the assembler over to be linked.
 */
#include "core/prg/element_viewers/start.hpp"

#include "core/prg/element_viewers.hpp"
#include "core/prg/startup.hpp"

#include <fmt/format.h>

namespace kelvorin::core {

namespace element {

RunTimeRegion vectors_region() { return {0xFFFA, 0xFFFF, "the NMI and IRQ vectors"}; }

void store(Asm& a, std::uint16_t reg, std::uint8_t value) {
    a.op_imm("lda", value).op_value("sta", AddrMode::Abs, reg);
}

Result<std::vector<Block>> basic_and_code(Asm a) {
    // One past the last byte, held in a wide type so that it can't wrap at 64 KB; code ending
    // exactly at $3FFF is accepted.
    const std::size_t end = std::size_t{a.origin()} + a.code().size();
    if (end > BANK_START)
        return std::unexpected(
            EngineError::msg(fmt::format("the viewer's code reaches ${:04X}, past ${:04X}", end, BANK_START)));
    Result<Block> code = Block::code("code", "the viewer", std::move(a));
    if (!code) return std::unexpected(std::move(code.error()));
    std::vector<Block> blocks;
    blocks.push_back(Block::basic(CODE_ORIGIN));
    blocks.push_back(std::move(*code));
    return blocks;
}

}  // namespace element

void emit_element_start(Asm& a) {
    constexpr AddrMode Abs = AddrMode::Abs;
    a.label("start");
    a.comment("the ROMs and the interrupts off, the VIC on bank 1, the display blanked");
    a.op("sei", AddrMode::Imp);
    element::store(a, 0xD011, 0x0B);
    // An NMI (the RESTORE key) or a stray IRQ returns at once: the KERNAL is switched out.
    emit_quiet_machine(a, "rti", "rti", {0xD015, 0xD01A, 0xD017, 0xD01D, 0xD01B});
    element::store(a, 0xD019, 0xFF);
    // The two bank bits must be outputs before $DD00 can drive them. Both registers are read,
    // changed and written back to keep their other bits.
    a.op_value("lda", Abs, 0xDD02).op_imm("ora", 0x03).op_value("sta", Abs, 0xDD02);
    a.op_value("lda", Abs, 0xDD00).op_imm("and", 0xFC).op_imm("ora", 0x02).op_value("sta", Abs, 0xDD00);
}

std::vector<DataSection> glyph_pieces(std::size_t glyphs) {
    std::vector<DataSection> out;
    out.reserve(glyphs);
    for (std::size_t i = 0; i < glyphs; ++i) out.push_back({8, fmt::format("glyph {}", i)});
    return out;
}

}  // namespace kelvorin::core
