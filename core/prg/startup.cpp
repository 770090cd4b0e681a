/*
 * Appends the 6502 start-up code to the assembler it is given; emit_quiet_machine places the two
 * smaller emitters on either side of its write to $01.
 */
#include "core/prg/startup.hpp"

#include <string>

namespace kelvorin::core {

void emit_vectors(Asm& a, std::string_view nmi, std::string_view irq) {
    for (const auto& [vector, label] : {std::pair<std::uint16_t, std::string_view>{0xFFFA, nmi}, {0xFFFE, irq}}) {
        a.op("lda", AddrMode::Imm, Operand::Lo{std::string(label)}).op_value("sta", AddrMode::Abs, vector);
        a.op("lda", AddrMode::Imm, Operand::Hi{std::string(label)})
            .op_value("sta", AddrMode::Abs, static_cast<std::uint16_t>(vector + 1));
    }
}

void emit_cia_interrupts_off(Asm& a) {
    // Bit 7 clear makes the set bits 0-6 clear their mask bits.
    a.op_imm("lda", 0x7F).op_value("sta", AddrMode::Abs, 0xDC0D).op_value("sta", AddrMode::Abs, 0xDD0D);
    a.op_value("lda", AddrMode::Abs, 0xDC0D).op_value("lda", AddrMode::Abs, 0xDD0D);
}

void emit_quiet_machine(Asm& a, std::string_view nmi, std::string_view irq,
                        std::initializer_list<std::uint16_t> zeroed) {
    // The stores reach the RAM under the KERNAL, so the vectors are ready before $01 uncovers
    // them.
    emit_vectors(a, nmi, irq);
    a.op_imm("lda", 0x35).op_value("sta", AddrMode::Zp, 0x01);
    emit_cia_interrupts_off(a);
    a.op_imm("lda", 0x00);
    for (const std::uint16_t reg : zeroed) a.op_value("sta", AddrMode::Abs, reg);
}

}  // namespace kelvorin::core
