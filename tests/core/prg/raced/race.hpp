// Running a raced viewer on the timing model and keeping what a test asks about: each line pass's
// start and its $D020 writes, in CPU cycles, with the raster position of its first write.
#pragma once

#include "core/prg/emu.hpp"
#include "tests/core/prg/raced/built.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kelvorin::core::testing {

struct RacedWrite {
    std::uint64_t cycle = 0;  // the CPU cycle count right after the write
    std::uint8_t value = 0;
};

struct RacedPass {
    std::uint64_t start = 0;       // the CPU cycle count as S.l begins
    std::uint64_t frame_line = 0;  // the raster line of its first write
    std::uint64_t line_cycle = 0;  // the CPU cycle of the line (from 0) its first write falls in
    std::vector<RacedWrite> writes;
};

struct RacedRun {
    Machine machine;
    std::vector<std::vector<RacedPass>> frames;  // each frame's passes, from its first line
};

// The PRG with the 320-frame hold cut to one frame (its ldx #$40 and ldy #$02 set to 1).
inline std::vector<std::uint8_t> short_hold(const Program& program) {
    std::vector<std::uint8_t> prg = program.prg;
    const std::size_t at = 2 + (label_of(program, "mx_hold") - 0x0801) - 4;
    EXPECT_EQ(std::vector<std::uint8_t>(prg.begin() + static_cast<std::ptrdiff_t>(at),
                                        prg.begin() + static_cast<std::ptrdiff_t>(at + 4)),
              (std::vector<std::uint8_t>{0xA2, 0x40, 0xA0, 0x02}));
    prg[at + 1] = 1;
    prg[at + 3] = 1;
    return prg;
}

// Runs `prg` (built as `program`) until `frames` frames have been raced whole, or `limit` steps.
inline RacedRun race(const Program& program, const std::vector<std::uint8_t>& prg, Standard standard,
                     std::size_t frames, std::size_t limit = 40'000'000) {
    RacedRun run{Machine(standard, false), {}};
    Machine& m = run.machine;
    m.load_prg(prg);
    const std::uint16_t pass = label_of(program, standard == Standard::pal ? "mx_spal.l" : "mx_sntsc.l");
    const std::uint64_t line = cycles_per_line(standard), frame = lines_per_frame(standard);
    RacedPass* current = nullptr;
    for (std::size_t n = 0; n < limit; ++n) {
        if (m.pc == pass) {
            if (m.ram[0x02] == 0) {
                if (run.frames.size() == frames) break;
                run.frames.emplace_back();
            }
            run.frames.back().push_back({m.cpu_cycles(), 0, 0, {}});
            current = &run.frames.back().back();
        }
        if (const Result<void> stepped = m.step(); !stepped) {
            ADD_FAILURE() << stepped.error().display();
            break;
        }
        const auto& written = m.last_io_write();
        if (current == nullptr || !written || written->address != 0xD020) continue;
        if (current->writes.empty()) {
            const std::uint64_t at = m.cpu_cycles() - 1 - m.base_cpu_cycles();
            const std::uint64_t line_start = written->phi2 - written->phi2 % line;
            current->frame_line = written->phi2 / line % frame;
            current->line_cycle = at - (line_start - m.base_phi2()) * m.cycles_per_phi2();
        }
        current->writes.push_back({m.cpu_cycles(), written->value});
    }
    EXPECT_EQ(run.frames.size(), frames) << "frames raced";
    return run;
}

// The cycles between a pass's consecutive writes.
inline std::vector<std::uint64_t> gaps(const RacedPass& pass) {
    std::vector<std::uint64_t> out;
    for (std::size_t i = 1; i < pass.writes.size(); ++i) out.push_back(pass.writes[i].cycle - pass.writes[i - 1].cycle);
    return out;
}

}  // namespace kelvorin::core::testing
