// The glyph edits of a charset logo: replacing glyphs wherever they show, and snapping a cell whose
// glyph no other cell shows to the nearest glyph the logo already has. Both read the shown picture
// (the conversion with the hand edits) as a letter mask, every colour but black letter.
#pragma once

#include "core/ecm/picture.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kelvorin::core {

// One pixel's new mask value (1 letter, 0 ink); `pixel` is y × w + x.
struct MaskChange {
    std::size_t pixel = 0;
    std::uint8_t value = 0;
    friend bool operator==(const MaskChange&, const MaskChange&) = default;
    friend auto operator<=>(const MaskChange&, const MaskChange&) = default;
};

// The pixel changes that give every cell showing a `from` glyph its `to` glyph, sorted. A glyph
// listed twice takes its first pair, and no cell is replaced twice: (A, B) with (B, C) takes A to B.
std::vector<MaskChange> apply_charset_edit(const IndexImage& shown,
                                           std::span<const std::pair<std::uint64_t, std::uint64_t>> pairs);

struct EcmSnap {
    std::size_t cx = 0, cy = 0;
    std::vector<std::uint8_t> px;  // the 64 mask values of the glyph the cell takes, row by row
    std::size_t changed = 0;       // the pixels that differ from the cell's own glyph
    std::size_t like = 0;          // the other cells showing the glyph it takes
    friend bool operator==(const EcmSnap&, const EcmSnap&) = default;
};

// The cell under pixel (x, y) snapped: a lone glyph takes the nearest of blank, full and the other
// cells' glyphs (fewest differing pixels, then the most used, then the first met); any other
// stays. None when the position is past the cell grid.
std::optional<EcmSnap> snap_ecm_cell(const IndexImage& shown, std::size_t x, std::size_t y);

}  // namespace kelvorin::core
