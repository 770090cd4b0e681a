// Reading a built element viewer: its blocks by name, and the register writes of its set-up.
#pragma once

#include "core/prg/element_viewers.hpp"
#include "core/prg/program.hpp"
#include "tests/core/prg/listing.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace kelvorin::core::testing {

inline const Block& block_named(const Program& program, std::string_view name) {
    for (const Block& b : program.blocks)
        if (b.name == name) return b;
    ADD_FAILURE() << "no block " << name;
    return program.blocks.front();
}

inline const Block::Code& code_of(const Program& program) {
    return std::get<Block::Code>(block_named(program, "code").kind);
}

inline const std::vector<std::uint8_t>& data_of(const Program& program, std::string_view name) {
    return std::get<Block::Data>(block_named(program, name).kind).bytes;
}

// The immediate stores after the shared start and before the code's next label.
inline std::vector<ImmediateStore> setup_stores(const Asm& a) {
    Asm start(a.origin());
    emit_element_start(start);
    std::vector<ImmediateStore> out = immediate_stores(a);
    out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(immediate_stores(start).size()));
    std::erase_if(out, [](const ImmediateStore& s) { return s.label != "start"; });
    return out;
}

}  // namespace kelvorin::core::testing
