// Small hand-assembled programs for the timing model's tests, and ways to run a machine to a point.
#pragma once

#include "core/prg/emu.hpp"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvorin::core::testing {

inline constexpr std::uint16_t CODE = 0x0830;

// Bytes of code, appended piece by piece.
struct Code {
    std::vector<std::uint8_t> bytes;

    Code& operator()(std::initializer_list<std::uint8_t> more) {
        bytes.insert(bytes.end(), more);
        return *this;
    }
    Code& nops(std::size_t n) {
        bytes.insert(bytes.end(), n, 0xEA);
        return *this;
    }
    // A run of nops and at most one 3-cycle `bit $02` taking exactly `cycles` (not 1) when nothing
    // stalls.
    Code& burn(std::size_t cycles) {
        if (cycles == 1) throw std::logic_error("no instruction takes one cycle");
        if (cycles % 2 == 1) {
            (*this)({0x24, 0x02});
            cycles -= 3;
        }
        return nops(cycles / 2);
    }
    // A jmp to itself at the current end.
    Code& idle() {
        const auto at = static_cast<std::uint16_t>(CODE + bytes.size());
        return (*this)({0x4C, static_cast<std::uint8_t>(at), static_cast<std::uint8_t>(at >> 8)});
    }
    std::uint16_t here() const { return static_cast<std::uint16_t>(CODE + bytes.size()); }
};

// A PRG with the BASIC line "10 SYS2096" at $0801 and the code at $0830.
inline std::vector<std::uint8_t> prg_of(const Code& code) {
    constexpr std::uint8_t BASIC[] = {0x01, 0x08, 0x0C, 0x08, 0x0A, 0x00, 0x9E, '2', '0', '9', '6', 0x00, 0x00, 0x00};
    std::vector<std::uint8_t> prg(2 + (CODE - 0x0801) + code.bytes.size(), 0);
    std::copy(std::begin(BASIC), std::end(BASIC), prg.begin());
    std::copy(code.bytes.begin(), code.bytes.end(), prg.begin() + 2 + (CODE - 0x0801));
    return prg;
}

inline Machine machine_with(const Code& code, Standard standard = Standard::pal, bool scpu = false) {
    Machine m(standard, scpu);
    m.load_prg(prg_of(code));
    return m;
}

inline void step_ok(Machine& m) {
    const Result<void> r = m.step();
    if (!r) throw std::runtime_error(r.error().display());
}

inline void steps(Machine& m, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) step_ok(m);
}

// Steps until PC is `address` (at most `limit` steps).
inline void run_to(Machine& m, std::uint16_t address, std::size_t limit = 1'000'000) {
    for (std::size_t i = 0; m.pc != address; ++i) {
        if (i == limit) throw std::runtime_error("the program never reached $" + std::to_string(address));
        step_ok(m);
    }
}

// Steps until the phi2 time is at least `t`.
inline void run_until(Machine& m, std::uint64_t t) {
    while (m.phi2() < t) step_ok(m);
}

// Runs filler instructions at `scratch` (three bytes of RAM it may use) until the phi2 time is
// exactly `t`, whatever the VIC steals on the way; then PC is `resume`. False when `t` cannot be
// met (it lies where the processor waits).
inline bool burn_to(Machine& m, std::uint64_t t, std::uint16_t resume, std::uint16_t scratch = 0xF000) {
    static constexpr std::uint8_t NOP[] = {0xEA}, BIT_ZP[] = {0x24, 0x02}, BIT_ABS[] = {0x2C, 0x02, 0x00};
    const std::pair<const std::uint8_t*, std::size_t> fillers[] = {{NOP, 1}, {BIT_ZP, 2}, {BIT_ABS, 3}};
    while (m.phi2() < t) {
        // No step waits for more than about a hundred cycles, so far from the goal any filler does.
        if (t - m.phi2() > 200) {
            m.ram[scratch] = 0xEA;
            m.pc = scratch;
            step_ok(m);
            continue;
        }
        bool moved = false;
        for (const auto& [bytes, n] : fillers) {
            Machine trial = m;
            for (std::size_t i = 0; i < n; ++i) trial.ram[static_cast<std::uint16_t>(scratch + i)] = bytes[i];
            trial.pc = scratch;
            step_ok(trial);
            // Near the goal, a filler that leaves it reachable (at turbo speeds a step moves less
            // than a phi2 cycle, so any time short of it is).
            const std::uint64_t now = trial.phi2();
            if (now == t || (now < t && (t - now >= 2 || trial.cycles_per_phi2() > 1))) {
                m = trial;
                moved = true;
                break;
            }
        }
        if (!moved) return false;
    }
    m.pc = resume;
    return m.phi2() == t;
}

}  // namespace kelvorin::core::testing
