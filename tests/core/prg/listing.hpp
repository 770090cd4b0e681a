// An assembler's items as a disassembler lists them, for tests that read a viewer's code as text:
// "lda #$01", "sta $D019", labels as "h0_lo:". Operands are resolved through the assembler's labels
// and written in upper-case hexadecimal.
#pragma once

#include "core/prg/asm.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kelvorin::core::testing {

// One instruction: mnemonic and operand.
inline std::string listed(const Asm& a, const AsmItem::Instr& instr) {
    const std::int64_t v = a.resolve(instr.operand).value_or(-1);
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

// The instructions and labels from the label `from` up to, not including, the label `to` (to the
// end without one); empty when `from` is not defined.
inline std::vector<std::string> listing(const Asm& a, std::string_view from,
                                        std::optional<std::string_view> to = std::nullopt) {
    std::vector<std::string> out;
    bool inside = false;
    for (const AsmItem& item : a.items()) {
        if (const auto* label = std::get_if<AsmItem::Label>(&item.value)) {
            if (label->name == from) inside = true;
            if (inside && to && label->name == *to) break;
            if (inside) out.push_back(label->name + ":");
        } else if (const auto* instr = std::get_if<AsmItem::Instr>(&item.value); instr && inside) {
            out.push_back(listed(a, *instr));
        }
    }
    return out;
}

// The comments, in order.
inline std::vector<std::string> comments(const Asm& a) {
    std::vector<std::string> out;
    for (const AsmItem& item : a.items())
        if (const auto* c = std::get_if<AsmItem::Comment>(&item.value)) out.push_back(c->text);
    return out;
}

}  // namespace kelvorin::core::testing
