/*
 * Runs a PRG on the machine model one step at a time and turns the phi2 count of each I/O write
 * into a frame, line and cycle. The collecting overload passes the streaming one a callback that
 * appends to its vector.
 */
#include "core/prg/trace.hpp"

#include <algorithm>

namespace kelvorin::core {

Result<void> trace_writes(std::span<const std::uint8_t> prg, const TraceOptions& options,
                          const std::function<void(const TracedWrite&)>& out) {
    Machine m(options.standard, options.scpu);
    m.load_prg(prg);
    const std::uint64_t line_cycles = cycles_per_line(options.standard);
    const std::uint64_t frame_lines = lines_per_frame(options.standard);
    const std::uint64_t end = options.frames * cycles_per_frame(options.standard);
    while (m.phi2() < end) {
        if (Result<void> r = m.step(); !r) return r;
        const std::optional<IoWrite>& w = m.last_io_write();
        if (!w || (!options.addresses.empty() && std::ranges::find(options.addresses, w->address) ==
                                                     options.addresses.end()))
            continue;
        const std::uint64_t line = w->phi2 / line_cycles;
        out({line / frame_lines, line % frame_lines, w->phi2 % line_cycles, w->address, w->value});
    }
    return {};
}

Result<std::vector<TracedWrite>> trace_writes(std::span<const std::uint8_t> prg, const TraceOptions& options) {
    std::vector<TracedWrite> writes;
    // On an error the writes gathered so far are dropped; a caller that needs them uses the
    // callback form.
    if (Result<void> r = trace_writes(prg, options, [&](const TracedWrite& w) { writes.push_back(w); }); !r)
        return std::unexpected(r.error());
    return writes;
}

}  // namespace kelvorin::core
