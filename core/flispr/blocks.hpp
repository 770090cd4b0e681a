// An FLI + sprites picture encoded as the blocks the C64 reads: one bitmap, four screens (one for
// each line pair of a character row), the 36 band sprites and, in multicolour, the colour RAM. The
// encoder makes them from the picture's layers; the viewer places them in C64 memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kelvorin::core {

inline constexpr std::size_t FLISPR_SPRITE_BLOCK_BYTES = 63;

struct FlisprBlocks {
    // Character row R, column C, line m (covering picture line 8R + m) at 320R + 8C + m.
    std::array<std::uint8_t, 8000> bitmap{};
    // Screen s holds the colours of the line pairs 4R + s of every character row R.
    std::array<std::array<std::uint8_t, 1000>, 4> screens{};
    // One multicolour sprite a band, 21 rows of 3 bytes, in band order.
    std::array<std::array<std::uint8_t, FLISPR_SPRITE_BLOCK_BYTES>, 36> sprite_blocks{};
    // Multicolour only: one byte a character cell.
    std::optional<std::array<std::uint8_t, 1000>> color_ram;
};

}  // namespace kelvorin::core
