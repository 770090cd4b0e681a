// An assembler's items as a disassembler lists them: labels as "name:", instructions as their
// mnemonic and resolved operand (hexadecimal in capitals), so a test can hold a viewer's code up
// against the instruction sequence it should be.
#pragma once

#include <fmt/format.h>

#include <string>
#include <vector>

#include "core/prg/asm.hpp"

namespace kelvorin::core::testing {

// One instruction item: "lda #$0B", "sta $D011", "bne $08BC", "sta $D800,x".
inline std::string listed(const Asm& a, const AsmItem::Instr& instr) {
    const std::int64_t v = *a.resolve(instr.operand);
    const std::string m(instr.mnemonic);
    switch (instr.mode) {
        case AddrMode::Imp:
        case AddrMode::Acc:
            return m;
        case AddrMode::Imm:
            return fmt::format("{} #${:02X}", m, v);
        case AddrMode::Zp:
            return fmt::format("{} ${:02X}", m, v);
        case AddrMode::Zpx:
            return fmt::format("{} ${:02X},x", m, v);
        case AddrMode::Zpy:
            return fmt::format("{} ${:02X},y", m, v);
        case AddrMode::Abs:
        case AddrMode::Rel:
            return fmt::format("{} ${:04X}", m, v);
        case AddrMode::Absx:
            return fmt::format("{} ${:04X},x", m, v);
        case AddrMode::Absy:
            return fmt::format("{} ${:04X},y", m, v);
        case AddrMode::Ind:
            return fmt::format("{} (${:04X})", m, v);
        case AddrMode::Indx:
            return fmt::format("{} (${:02X},x)", m, v);
        case AddrMode::Indy:
            return fmt::format("{} (${:02X}),y", m, v);
    }
    return m;
}

// The labels ("name:") and instructions of an assembler, in order; comments and data are left out.
inline std::vector<std::string> listing(const Asm& a) {
    std::vector<std::string> out;
    for (const AsmItem& item : a.items()) {
        if (const auto* label = std::get_if<AsmItem::Label>(&item.value)) out.push_back(label->name + ":");
        if (const auto* instr = std::get_if<AsmItem::Instr>(&item.value)) out.push_back(listed(a, *instr));
    }
    return out;
}

}  // namespace kelvorin::core::testing
