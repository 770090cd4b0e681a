// An assembler's items as a disassembler lists them: labels as "name:", instructions as their
// mnemonic and resolved operand (hexadecimal in capitals), so a test can hold a viewer's code up
// against the instruction sequence it should be.
#pragma once

#include "core/prg/asm.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The labels as (address, name), in address order.
inline std::vector<std::pair<std::uint16_t, std::string>> labels_by_address(const Asm& a) {
    std::vector<std::pair<std::uint16_t, std::string>> out;
    for (const auto& [name, address] : a.labels()) out.emplace_back(address, name);
    std::ranges::sort(out);
    return out;
}

// An absolute store of a value loaded as an immediate: the last label before it, the address, the
// value.
struct ImmediateStore {
    std::string label;
    std::uint16_t address = 0;
    std::uint8_t value = 0;
    friend bool operator==(const ImmediateStore&, const ImmediateStore&) = default;
};

// Every sta (absolute) while A holds an immediate's value, in order; a load of anything else
// forgets the value until the next lda #.
inline std::vector<ImmediateStore> immediate_stores(const Asm& a) {
    std::vector<ImmediateStore> out;
    std::string label;
    int value = -1;  // the immediate A holds, or -1
    for (const AsmItem& item : a.items()) {
        if (const auto* l = std::get_if<AsmItem::Label>(&item.value)) label = l->name;
        const auto* instr = std::get_if<AsmItem::Instr>(&item.value);
        if (instr == nullptr) continue;
        const std::string_view m = instr->mnemonic;
        constexpr std::array<std::string_view, 9> loads_a{"lda", "ora", "and", "eor", "adc",
                                                          "sbc", "pla", "txa", "tya"};
        if (std::ranges::find(loads_a, m) != loads_a.end() || instr->mode == AddrMode::Acc)
            value = m == "lda" && instr->mode == AddrMode::Imm ? static_cast<std::uint8_t>(*a.resolve(instr->operand)) : -1;
        if (m == "sta" && instr->mode == AddrMode::Abs && value >= 0)
            out.push_back({label, static_cast<std::uint16_t>(*a.resolve(instr->operand)), static_cast<std::uint8_t>(value)});
    }
    return out;
}

// The labels and instructions from the label `from` up to, not including, the label `to` (to the
// end without one); empty when `from` is not defined.
inline std::vector<std::string> listing(const Asm& a, std::string_view from,
                                        std::optional<std::string_view> to = std::nullopt) {
    const std::vector<std::string> all = listing(a);
    const auto first = std::ranges::find(all, std::string(from) + ":");
    const auto last = to ? std::find(first, all.end(), std::string(*to) + ":") : all.end();
    return {first, last};
}

// The comments, in order.
inline std::vector<std::string> comments(const Asm& a) {
    std::vector<std::string> out;
    for (const AsmItem& item : a.items())
        if (const auto* c = std::get_if<AsmItem::Comment>(&item.value)) out.push_back(c->text);
    return out;
}

}  // namespace kelvorin::core::testing
