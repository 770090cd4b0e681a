// Building the full-screen viewer for tests and running it on the timing model: up to the end of
// the unpacking, and the columns' pages read back as a picture.
#pragma once

#include "core/pack16/fullscreen.hpp"
#include "core/prg/emu.hpp"
#include "core/prg/fullraced.hpp"
#include "tests/core/prg/element_viewers/built.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace kelvorin::core::testing {

inline const FullScreenLayout& shape_of_rows(std::size_t rows) {
    return rows == 240 ? HIRES16FULL_LAYOUT : HIRES16PAL_LAYOUT;
}

// The program of `picture` packed with `coding`; a failure fails the test.
inline Program fullraced_program(const IndexImage& picture, const PackCandidate& coding) {
    const PackedPicture packed = pack16_encode(picture, coding);
    Result<Program> built = build_fullraced_program(packed, shape_of_rows(picture.h));
    EXPECT_TRUE(built) << (built ? "" : built.error().display());
    return built ? std::move(*built) : Program{};
}

inline std::uint16_t fullraced_label(const Program& program, std::string_view name) {
    const auto& labels = code_of(program).assembler.labels();
    const auto found = labels.find(name);
    if (found == labels.end()) {
        ADD_FAILURE() << "no label " << name;
        return 0;
    }
    return found->second;
}

// The machine once the program's unpacker has returned: $01 back at $35 after it was $34.
// `before_step` sees the machine before each instruction.
template <class Observe>
Machine run_until_unpacked(const Program& program, Standard standard, Observe&& before_step,
                           std::size_t limit = 400'000'000) {
    Machine m(standard, false);
    m.load_prg(program.prg);
    bool unpacking = false;
    for (std::size_t n = 0; n < limit; ++n) {
        before_step(m);
        if (const Result<void> stepped = m.step(); !stepped) {
            ADD_FAILURE() << stepped.error().display();
            return m;
        }
        if (m.ram[0x01] == 0x34) unpacking = true;
        if (unpacking && m.ram[0x01] == 0x35) return m;
    }
    ADD_FAILURE() << "the unpacker didn't return";
    return m;
}

inline Machine run_until_unpacked(const Program& program, Standard standard) {
    return run_until_unpacked(program, standard, [](const Machine&) {});
}

// The picture as the line routines read it: pair p's line y at column_page(p) × 256 + y, lines
// 256-271 at $E000 + 16p + (y − 256); the left pixel in the low nybble.
inline IndexImage columns_picture(const Machine& m, std::size_t rows) {
    IndexImage out(FULL_SCREEN_WIDTH, rows);
    for (std::size_t p = 0; p < FULL_SCREEN_WIDTH / 2; ++p)
        for (std::size_t y = 0; y < rows; ++y) {
            const std::size_t at = y < 256 ? column_page(p) * 256 + y : 0xE000 + 16 * p + (y - 256);
            out.at(2 * p, y) = m.ram[at] & 0x0F;
            out.at(2 * p + 1, y) = m.ram[at] >> 4;
        }
    return out;
}

}  // namespace kelvorin::core::testing

namespace kelvorin::core::testing {

struct FullracedWrite {
    std::uint64_t cycle = 0;  // the CPU cycle count right after the write
    std::uint8_t value = 0;
};

// One picture line's loop pass.
struct FullracedPass {
    std::uint64_t start = 0;       // the CPU cycle count as the pass begins
    bool at_label = false;         // begun at S.l1 or S.l2 (not entered from loop 1)
    std::uint64_t frame_line = 0;  // the raster line of its first write
    std::uint64_t call = 0;        // jsr, the routine and its rts, in CPU cycles
    std::vector<FullracedWrite> writes;
};

struct FullracedRun {
    Machine machine;
    std::vector<std::vector<FullracedPass>> frames;  // each frame's passes, from its first line
};

// The program run on the model past its unpacking until `frames` frames have been raced whole.
inline FullracedRun race_fullraced(const Program& program, Standard standard, std::size_t frames,
                                   std::size_t limit = 60'000'000) {
    FullracedRun run{run_until_unpacked(program, standard), {}};
    Machine& m = run.machine;
    const std::string stem = standard == Standard::pal ? "fr_p" : "fr_n";
    const std::uint16_t l1 = fullraced_label(program, stem + ".l1");
    const auto& labels = code_of(program).assembler.labels();
    const auto l2 = labels.find(stem + ".l2"), l2e = labels.find(stem + ".l2e");
    const std::uint64_t line = cycles_per_line(standard), frame = lines_per_frame(standard);
    const std::uint16_t none = 0;  // no label: the code never runs at $0000
    const std::uint16_t at_l2 = l2 == labels.end() ? none : l2->second,
                        at_l2e = l2e == labels.end() ? none : l2e->second;
    FullracedPass* current = nullptr;
    std::uint64_t entered = 0;
    std::uint16_t before = 0;
    for (std::size_t n = 0; n < limit; ++n) {
        // Loop 1's last pass jumps to S.l2e: the next pass begins where S.l2's nop would have.
        const bool from_loop_1 = m.pc == at_l2e && before != at_l2;
        if (m.pc == l1 || m.pc == at_l2 || from_loop_1) {
            if (m.pc == l1 && m.ram[0x02] == 0) {
                if (run.frames.size() == frames) break;
                run.frames.emplace_back();
            }
            if (!run.frames.empty()) {
                run.frames.back().push_back({m.cpu_cycles() - (from_loop_1 ? 2 : 0), !from_loop_1, 0, 0, {}});
                current = &run.frames.back().back();
            }
        }
        before = m.pc;
        if (const Result<void> stepped = m.step(); !stepped) {
            ADD_FAILURE() << stepped.error().display();
            break;
        }
        if (current != nullptr && before < 0xE000 && m.pc >= 0xEC00) entered = m.cpu_cycles();
        if (current != nullptr && before >= 0xEC00 && m.pc < 0xE000) current->call = m.cpu_cycles() - entered + 6;
        const auto& written = m.last_io_write();
        if (current == nullptr || !written || written->address != 0xD020) continue;
        if (current->writes.empty()) current->frame_line = written->phi2 / line % frame;
        current->writes.push_back({m.cpu_cycles(), written->value});
    }
    EXPECT_EQ(run.frames.size(), frames) << "frames raced";
    return run;
}

}  // namespace kelvorin::core::testing
