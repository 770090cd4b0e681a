/*
 * Works out glyph edits on a charset logo without touching the picture: one function lists pixel
 * changes, the other describes the cell it would snap. Both read all cells into 64-bit glyphs
 * first and compare those, so the result never depends on changes made along the way. In a glyph a
 * set bit is ink, mask value 0.
 */
#include "core/ecm/edit.hpp"

#include <algorithm>
#include <bit>
#include <unordered_map>

namespace kelvorin::core {
namespace {

// Pixel i sits in byte i / 8, leftmost column in the highest bit: pixel 9 is row 1, column 1, so
// bit 14.
std::vector<std::uint8_t> glyph_pixels(std::uint64_t glyph) {
    std::vector<std::uint8_t> px(64);
    for (std::size_t i = 0; i < 64; ++i) px[i] = (glyph >> (8 * (i / 8) + 7 - i % 8)) & 1 ? 0 : 1;
    return px;
}

}  // namespace

std::vector<MaskChange> apply_charset_edit(const IndexImage& shown,
                                           std::span<const std::pair<std::uint64_t, std::uint64_t>> pairs) {
    std::unordered_map<std::uint64_t, std::uint64_t> to;
    for (const auto& [from, into] : pairs) to.try_emplace(from, into);
    const std::size_t across = shown.w / 8;
    const std::vector<std::uint64_t> cells = ecm_cell_glyphs(shown);
    std::vector<MaskChange> out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto found = to.find(cells[i]);
        if (found == to.end()) continue;
        const std::size_t cx = i % across, cy = i / across;
        // Only differing bits give a change, so a glyph paired with itself adds nothing.
        const std::uint64_t differ = cells[i] ^ found->second;
        for (std::size_t r = 0; r < 8; ++r)
            for (std::size_t c = 0; c < 8; ++c) {
                const std::size_t bit = 8 * r + 7 - c;
                if (!((differ >> bit) & 1)) continue;
                out.push_back({(8 * cy + r) * shown.w + 8 * cx + c,
                               static_cast<std::uint8_t>((found->second >> bit) & 1 ? 0 : 1)});
            }
    }
    // Changes were gathered cell by cell, which is not pixel order: at width 16 the first cell
    // ends at pixel 119 and the second starts at 8.
    std::ranges::sort(out);
    return out;
}

std::optional<EcmSnap> snap_ecm_cell(const IndexImage& shown, std::size_t x, std::size_t y) {
    const std::size_t across = shown.w / 8, down = shown.h / 8;
    const std::size_t cx = x / 8, cy = y / 8;
    // Pixels in a partial cell at the right or bottom belong to no cell: at width 20, x = 17 gives
    // column 2 of a grid with columns 0 and 1.
    if (cx >= across || cy >= down) return std::nullopt;
    const std::vector<std::uint64_t> cells = ecm_cell_glyphs(shown);
    const std::size_t self = cy * across + cx;
    const std::uint64_t own = cells[self];

    // The candidates in order, blank and full first, each with the other cells that show it.
    std::vector<std::uint64_t> candidates{BLANK_GLYPH, FULL_GLYPH};
    std::vector<std::size_t> counts{0, 0};
    std::unordered_map<std::uint64_t, std::size_t> index{{BLANK_GLYPH, 0}, {FULL_GLYPH, 1}};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // The cell itself is left out, so a count of zero means that no other cell shows the
        // glyph.
        if (i == self) continue;
        const auto [at, added] = index.try_emplace(cells[i], candidates.size());
        if (added) {
            candidates.push_back(cells[i]);
            counts.push_back(0);
        }
        ++counts[at->second];
    }

    const auto own_at = index.find(own);
    const std::size_t own_count = own_at == index.end() ? 0 : counts[own_at->second];
    if (own == BLANK_GLYPH || own == FULL_GLYPH || own_count > 0)
        return EcmSnap{cx, cy, glyph_pixels(own), 0, own_count};

    std::size_t best = 0;
    for (std::size_t k = 1; k < candidates.size(); ++k) {
        const int d = std::popcount(candidates[k] ^ own), best_d = std::popcount(candidates[best] ^ own);
        // At equal distance a higher count wins; at equal counts the earlier candidate stays,
        // which favours blank and full.
        if (d < best_d || (d == best_d && counts[k] > counts[best])) best = k;
    }
    return EcmSnap{cx, cy, glyph_pixels(candidates[best]),
                   static_cast<std::size_t>(std::popcount(candidates[best] ^ own)), counts[best]};
}

}  // namespace kelvorin::core
