// The SuperCPU viewer (koalascpu): a multicolour bitmap whose background is free for every 4 x 1
// cell, shown by a 20 MHz SuperCPU that writes $D021 on every phi2 cycle of each display line.
//
// Each I/O write waits for the next phi2 cycle, and one phi2 cycle of the beam is one cell column,
// so a line's 40 writes give each column its own background; on a badline the VIC holds the bus
// and cell column 0's colour fills the line. The code is the same for every picture; between
// frames + and - move the writes a phi2 cycle later or sooner and T shows a test pattern of the
// alignment.
//
// Memory: the start-up code and messages from $0830 (by $0C00), the screen at $0C00, the colour
// RAM's bytes at $1000, the bitmap at $2000, the per-column background tables from $4000 and the
// lead colours at $6700, the kernels from $6800; the test pattern is made at $8C00 and $A000.
#pragma once

#include "core/error.hpp"
#include "core/prg/program.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace kelvorin::core {

// The picture's data as the SuperCPU format writes it: 8,000 bitmap bytes, 1,000 screen bytes,
// 1,000 colour-RAM bytes, then 8,000 backgrounds (line x 40 + cell column).
inline constexpr std::size_t SCPU_DATA_BYTES = 18'000;

// The program for those bytes and a border colour (its low four bits). Other data lengths fail.
Result<Program> build_scpu_viewer(std::span<const std::uint8_t> data, std::uint8_t border);

}  // namespace kelvorin::core
