/*
 * Packs charset bytes into 64-bit glyphs and unpacks a cell's glyph into palette colours, both
 * with row 0 in the lowest byte.
 */
#include "core/chars/glyph.hpp"

namespace kelvorin::core {

std::size_t cell_width(CharMode mode) { return mode == CharMode::multicolor ? 4 : 8; }

std::uint64_t glyph_of_bytes(std::span<const std::uint8_t, 8> bytes) {
    std::uint64_t glyph = 0;
    // Widened before the shift, because row 7 moves its byte up by 56 bits.
    for (std::size_t row = 0; row < 8; ++row) glyph |= std::uint64_t{bytes[row]} << (8 * row);
    return glyph;
}

std::vector<std::uint8_t> render_glyph(const CharsSetup& setup, const CharCell& cell, std::uint8_t fallback) {
    const std::uint8_t ink = cell.kind != 0 ? cell.color : fallback;
    std::vector<std::uint8_t> pixels;
    if (setup.mode == CharMode::multicolor) {
        pixels.reserve(32);
        for (std::size_t y = 0; y < 8; ++y)
            for (std::size_t x = 0; x < 4; ++x) {
                // The leftmost pair sits highest in its row byte: y = 1, x = 0 shifts by 14 and
                // reads bits 15-14.
                const auto pair = static_cast<std::size_t>((cell.glyph >> (8 * y + 6 - 2 * x)) & 3);
                // Pairs 0-2 index the shared colours directly; 3 is the ink.
                pixels.push_back(pair == 3 ? static_cast<std::uint8_t>(ink & 7) : setup.shared[pair]);
            }
        return pixels;
    }
    const std::uint8_t paper = setup.mode == CharMode::ecm ? setup.shared[cell.slot & 3] : setup.shared[0];
    pixels.reserve(64);
    for (std::size_t y = 0; y < 8; ++y)
        for (std::size_t x = 0; x < 8; ++x) pixels.push_back((cell.glyph >> (8 * y + 7 - x)) & 1 ? ink : paper);
    return pixels;
}

}  // namespace kelvorin::core
