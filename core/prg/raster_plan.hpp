// The raster plan as the viewers read it: the chain of raster interrupts that rewrites the sprite
// registers band by band, so that more than eight sprites show over one frame.
//
// The bitmap-with-sprites conversion makes the plan (its multiplex planner times every write);
// the sprite overlay viewer turns each handler into the 6502 code of one raster interrupt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvorin::core {

// One thing a raster handler does, four bytes as the plan keeps it.
struct HandlerStep {
    enum class Kind : std::uint8_t {
        write = 0,  // store `value` at the register address `word`
        wait = 1,   // busy-wait until the beam reaches raster line `word`; `value` is 0
    };
    Kind kind = Kind::write;
    std::uint8_t value = 0;
    std::uint16_t word = 0;  // the register address of a write, the raster line of a wait

    static constexpr HandlerStep write(std::uint16_t address, std::uint8_t value) {
        return {Kind::write, value, address};
    }
    static constexpr HandlerStep wait(std::uint16_t line) { return {Kind::wait, 0, line}; }

    friend bool operator==(const HandlerStep&, const HandlerStep&) = default;
};

// One raster interrupt of the plan. Handler 0 starts each frame; each handler names the one after
// it, the last one handler 0 again. A handler whose next is itself stays the interrupt.
struct RasterHandler {
    std::vector<HandlerStep> steps;
    std::size_t next = 0;    // index of the handler that follows in the chain
    bool open = false;       // it writes $D011 (the open borders' handlers do)
    std::uint8_t d011 = 0x3B;  // the $D011 it keeps: $3B, or $33 once the borders were opened
    std::uint16_t line = 0;  // the raster line (0-311) whose interrupt starts it

    friend bool operator==(const RasterHandler&, const RasterHandler&) = default;
};

}  // namespace kelvorin::core
