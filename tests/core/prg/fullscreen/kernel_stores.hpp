// Every store the full-screen kernel makes when its program runs on the timing model, RAM (the
// sprite pointers) as well as I/O, with the kernel frame, kernel line and cycle its write lands on.
#pragma once

#include "core/prg/fullscreen/kernel.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <vector>

namespace kelvorin::core::testing {

struct KernelStore {
    std::uint64_t frame = 0;  // the frame whose kernel made it (the next frame's top lines count on)
    std::uint64_t line = 0;   // the kernel line
    std::uint64_t cycle = 0;
    std::uint16_t address = 0;
    std::uint8_t value = 0;
    friend bool operator==(const KernelStore&, const KernelStore&) = default;
};

// Runs the program for `frames` frames and lists the writes of the kernel's stores (sta and stx
// absolute, sta absolute,y, dec absolute at $8000 and up), in order.
inline std::vector<KernelStore> kernel_stores(std::span<const std::uint8_t> prg, Standard standard,
                                              std::uint64_t frames) {
    Machine m(standard, false);
    m.load_prg(prg);
    const std::uint64_t L = cycles_per_line(standard), F = lines_per_frame(standard);
    std::vector<KernelStore> out;
    while (m.phi2() < frames * cycles_per_frame(standard)) {
        const std::uint16_t pc = m.pc;
        const std::uint8_t opcode = m.ram[pc];
        const auto address = static_cast<std::uint16_t>(m.ram[static_cast<std::uint16_t>(pc + 1)] |
                                                        m.ram[static_cast<std::uint16_t>(pc + 2)] << 8);
        const auto indexed = static_cast<std::uint16_t>(address + (opcode == 0x99 ? m.y : 0));
        if (!m.step()) throw std::runtime_error("the viewer stopped on the model");
        if (pc < KERNEL_ORIGIN || (opcode != 0x8D && opcode != 0x8E && opcode != 0x99 && opcode != 0xCE)) continue;
        const std::uint64_t t = m.phi2() - 1;
        const std::uint64_t line = kernel_line_of(t, standard);
        const std::uint64_t frame = t / L / F - (line >= F ? 1 : 0);
        const std::uint8_t value = m.last_io_write() ? m.last_io_write()->value : m.ram[indexed];
        out.push_back({frame, line, t % L, indexed, value});
    }
    return out;
}

// The stores by kernel frame, leaving out the last frame, which the run may have cut.
inline std::map<std::uint64_t, std::vector<KernelStore>> stores_by_frame(const std::vector<KernelStore>& stores) {
    std::map<std::uint64_t, std::vector<KernelStore>> out;
    for (const KernelStore& s : stores) out[s.frame].push_back(s);
    if (!out.empty()) out.erase(std::prev(out.end()));
    return out;
}

}  // namespace kelvorin::core::testing
