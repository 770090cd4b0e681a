// Reading a kernel of the FLI + sprites viewer back: its stores in order and its instructions as a
// listing.
#pragma once

#include "core/flispr/kernel.hpp"
#include "core/prg/asm.hpp"
#include "tests/core/prg/listing.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <algorithm>
#include <string>
#include <variant>
#include <vector>

namespace kelvorin::core::testing {

// A store (absolute or absolute,X) of a value loaded as an immediate, with the last label before it.
struct Store {
    std::uint16_t reg = 0;
    std::uint8_t value = 0;
    bool indexed = false;
    std::string label;
    friend bool operator==(const Store&, const Store&) = default;
};

inline std::vector<Store> stores_of(const Asm& a) {
    std::vector<Store> out;
    bool known = false;  // A holds an immediate's value
    std::uint8_t value = 0;
    std::string label;
    for (const AsmItem& item : a.items()) {
        if (const auto* l = std::get_if<AsmItem::Label>(&item.value)) label = l->name;
        const auto* instr = std::get_if<AsmItem::Instr>(&item.value);
        if (instr == nullptr) continue;
        if (instr->mnemonic == "lda") {
            known = instr->mode == AddrMode::Imm;
            value = known ? static_cast<std::uint8_t>(*a.resolve(instr->operand)) : 0;
        }
        if (instr->mnemonic == "sta" && known && (instr->mode == AddrMode::Abs || instr->mode == AddrMode::Absx))
            out.push_back({static_cast<std::uint16_t>(*a.resolve(instr->operand)), value,
                           instr->mode == AddrMode::Absx, label});
    }
    return out;
}

// One chip's kernel alone at `origin`, with `frame` defined after it so that it links.
inline Asm kernel_alone(const FlisprKernelChip& chip, const std::array<std::uint8_t, SPRITE_BAND_COUNT>& colors,
                        const std::optional<std::array<std::uint8_t, 200>>& backgrounds = std::nullopt,
                        std::uint16_t origin = 0x1000) {
    Asm a(origin);
    const Result<void> done = emit_flispr_kernel(a, chip, colors, backgrounds);
    EXPECT_TRUE(done) << done.error().display();
    a.label("frame");
    return a;
}

// The listing from the first instruction after label `name` on.
inline std::vector<std::string> listing_after(const Asm& a, const std::string& name) {
    const std::vector<std::string> all = listing(a);
    const auto at = std::ranges::find(all, name + ":");
    EXPECT_NE(at, all.end()) << "no label " << name;
    return {at == all.end() ? all.end() : at + 1, all.end()};
}

}  // namespace kelvorin::core::testing
