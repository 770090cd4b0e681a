// A viewer run on the timing model: the writes of one steady frame, and where the processor
// arrives at a label.
#pragma once

#include "core/prg/emu.hpp"
#include "core/prg/program.hpp"
#include "core/prg/trace.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace kelvorin::core::testing {

// The writes to `addresses` in frame 3 of a run of 5, long after the set-up.
inline std::vector<TracedWrite> steady_frame_writes(const Program& p, Standard standard,
                                                    std::vector<std::uint16_t> addresses) {
    const auto writes = trace_writes(p.prg, {standard, false, 5, std::move(addresses)});
    EXPECT_TRUE(writes) << writes.error().display();
    std::vector<TracedWrite> out;
    if (writes)
        for (const TracedWrite& w : *writes)
            if (w.frame == 3) out.push_back(w);
    return out;
}

// (frame line, cycle) of the first `count` times the processor is about to run `address`, from the
// second frame on.
inline std::vector<std::pair<std::uint64_t, std::uint64_t>> arrivals(const Program& p, Standard standard,
                                                                     std::uint16_t address, std::size_t count) {
    Machine m(standard, false);
    m.load_prg(p.prg);
    const std::uint64_t line = cycles_per_line(standard), frame = cycles_per_frame(standard);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    while (out.size() < count && m.phi2() < 10 * frame) {
        if (m.pc == address && m.phi2() >= frame)
            out.emplace_back(m.phi2() / line % lines_per_frame(standard), m.phi2() % line);
        const auto stepped = m.step();
        if (!stepped) {
            ADD_FAILURE() << stepped.error().display();
            break;
        }
    }
    return out;
}

}  // namespace kelvorin::core::testing
