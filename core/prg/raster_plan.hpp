// The raster plan as the viewers read it: the register writes that reuse the eight hardware
// sprites further down the screen, so that more than eight sprites show over one frame.
//
// The bitmap-with-sprites conversion makes the plan (its multiplex planner times every write).
// On a 320-wide picture the plan is a chain of raster interrupts, which the sprite overlay viewer
// turns into the 6502 code of one interrupt each; on a 384-wide one it is the writes made once at
// the frame's start and the writes due on given raster lines, which the full-screen viewer's
// kernel makes between its side-border writes.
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

// A register write made once a frame, before the full-screen kernel's first line.
struct RegisterWrite {
    std::uint16_t address = 0;
    std::uint8_t value = 0;

    friend bool operator==(const RegisterWrite&, const RegisterWrite&) = default;
};

// A register write the full-screen kernel makes with its store landing on a raster line from
// `first` to `last` (both inclusive; lines at the top of the next frame count on past the frame's
// end). The plan gives first = last; a range lets the kernel take the first line with room.
struct LineWrite {
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    std::uint16_t address = 0;
    std::uint8_t value = 0;

    friend bool operator==(const LineWrite&, const LineWrite&) = default;
};

}  // namespace kelvorin::core
