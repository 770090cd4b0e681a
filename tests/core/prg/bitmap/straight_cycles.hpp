// Cycle counts of kernel code read from its bytes, for code the timing model can't run (the old
// NTSC chip's kernel) and for checking waits on their own: the few instructions the kernels use,
// with the 6502's costs of taken branches and indexed reads across a page. No VIC: badlines and
// sprites take nothing here.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kelvorin::core::testing {

struct StraightRun {
    std::uint64_t cycles = 0;
    std::uint8_t x = 0, y = 0;
};

// Runs the code (loaded at `origin`) from `from` until PC reaches `to`; nullopt, with a test
// failure, on an instruction it doesn't know or after `limit` instructions.
inline std::optional<StraightRun> run_straight(std::span<const std::uint8_t> code, std::uint16_t origin,
                                               std::uint16_t from, std::uint16_t to, StraightRun start = {},
                                               std::size_t limit = 100'000) {
    StraightRun r = start;
    bool z = false;
    std::uint16_t pc = from;
    const auto byte = [&](std::uint16_t at) -> std::uint8_t {
        const std::size_t i = static_cast<std::uint16_t>(at - origin);
        return i < code.size() ? code[i] : 0;
    };
    const auto word = [&](std::uint16_t at) {
        return static_cast<std::uint16_t>(byte(at) | byte(static_cast<std::uint16_t>(at + 1)) << 8);
    };
    const auto crosses = [](std::uint16_t a, std::uint16_t b) { return (a >> 8) != (b >> 8); };
    for (std::size_t n = 0; pc != to; ++n) {
        if (n == limit) {
            ADD_FAILURE() << "no end after " << limit << " instructions";
            return std::nullopt;
        }
        const std::uint8_t op = byte(pc);
        const std::uint16_t next2 = static_cast<std::uint16_t>(pc + 2), next3 = static_cast<std::uint16_t>(pc + 3);
        switch (op) {
            case 0xEA:
                r.cycles += 2, pc = static_cast<std::uint16_t>(pc + 1);
                break;  // nop
            case 0x24:
                r.cycles += 3, pc = next2;
                break;  // bit zp
            case 0x2C:
                r.cycles += 4, pc = next3;
                break;  // bit abs
            case 0xA0:
                r.y = byte(pc + 1), z = r.y == 0, r.cycles += 2, pc = next2;
                break;  // ldy #
            case 0xA2:
                r.x = byte(pc + 1), z = r.x == 0, r.cycles += 2, pc = next2;
                break;  // ldx #
            case 0xA9:
                r.cycles += 2, pc = next2;
                break;  // lda #
            case 0x88:
                --r.y, z = r.y == 0, r.cycles += 2, pc = static_cast<std::uint16_t>(pc + 1);
                break;  // dey
            case 0xCA:
                --r.x, z = r.x == 0, r.cycles += 2, pc = static_cast<std::uint16_t>(pc + 1);
                break;  // dex
            case 0xE8:
                ++r.x, z = r.x == 0, r.cycles += 2, pc = static_cast<std::uint16_t>(pc + 1);
                break;  // inx
            case 0xE0:
                z = r.x == byte(pc + 1), r.cycles += 2, pc = next2;
                break;  // cpx #
            case 0x8D:
            case 0x8C:
            case 0x8E:
            case 0xAD:
            case 0xAC:
                r.cycles += 4, pc = next3;
                break;
            case 0x99:
                r.cycles += 5, pc = next3;
                break;  // sta abs,y
            case 0xBD:
            case 0xBC: {  // lda/ldy abs,x
                const std::uint16_t base = word(pc + 1);
                r.cycles += crosses(base, static_cast<std::uint16_t>(base + r.x)) ? 5 : 4;
                pc = next3;
                break;
            }
            case 0xD0:
            case 0xF0: {  // bne, beq
                const bool taken = op == 0xD0 ? !z : z;
                const auto target = static_cast<std::uint16_t>(next2 + static_cast<std::int8_t>(byte(pc + 1)));
                r.cycles += taken ? (crosses(next2, target) ? 4 : 3) : 2;
                pc = taken ? target : next2;
                break;
            }
            case 0x4C:
                r.cycles += 3, pc = word(pc + 1);
                break;  // jmp abs
            default:
                ADD_FAILURE() << "no straight-line cost for opcode " << int(op) << " at " << pc;
                return std::nullopt;
        }
    }
    return r;
}

}  // namespace kelvorin::core::testing
