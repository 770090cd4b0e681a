// Every write a program makes to the visible I/O page, with the raster line and cycle it lands on:
// how viewer timing is checked in tests and by `kelvorin-dev trace`.
#pragma once

#include "core/error.hpp"
#include "core/prg/emu.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kelvorin::core {

// A write at `cycle` of frame line `line` of frame `frame` (cycle 0 shows the line in $D012).
struct TracedWrite {
    std::uint64_t frame = 0;
    std::uint64_t line = 0;
    std::uint64_t cycle = 0;
    std::uint16_t address = 0;
    std::uint8_t value = 0;
    friend bool operator==(const TracedWrite&, const TracedWrite&) = default;
};

struct TraceOptions {
    Standard standard = Standard::pal;
    bool scpu = false;
    std::uint64_t frames = 1;              // run until this many frames have passed
    std::vector<std::uint16_t> addresses;  // only these; empty: every address
};

// Runs the PRG from a fresh machine and hands each write to `out` as it happens; a model error
// ends the run after the writes before it.
Result<void> trace_writes(std::span<const std::uint8_t> prg, const TraceOptions& options,
                          const std::function<void(const TracedWrite&)>& out);

// The same, collected.
Result<std::vector<TracedWrite>> trace_writes(std::span<const std::uint8_t> prg, const TraceOptions& options);

}  // namespace kelvorin::core
