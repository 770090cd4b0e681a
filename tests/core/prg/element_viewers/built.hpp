// Reading a built element viewer: its blocks by name, the register writes of its set-up, and
// the machine it leaves when run on the timing model up to its idle loop.
#pragma once

#include "core/prg/element_viewers.hpp"
#include "core/prg/emu.hpp"
#include "core/prg/program.hpp"
#include "tests/core/prg/listing.hpp"
#include "tests/core/prg/test_programs.hpp"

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

// The viewer run on the model from its SYS until it sits in `main`, with what the shared start
// leaves checked: the ROMs out, the VIC on bank 1, the NMI vector at `rti`.
inline Machine run_to_main(const Program& program, Standard standard) {
    const Asm& a = code_of(program).assembler;
    Machine m(standard, false);
    m.load_prg(program.prg);
    run_to(m, a.labels().at("main"));
    EXPECT_TRUE(m.in_idle_loop());
    EXPECT_EQ(m.ram[0x01], 0x35);
    EXPECT_EQ(m.io[0xDD00 - 0xD000] & 3, 2);
    EXPECT_EQ(m.ram[0xFFFA] | m.ram[0xFFFB] << 8, a.labels().at("rti"));
    return m;
}

}  // namespace kelvorin::core::testing
