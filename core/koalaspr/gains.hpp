// What a sprite gains at each position it could take, kept current while sprites are placed.
//
// Everything here is in wide pixels (two canvas pixels across, one line down); a sprite of either
// kind covers 12 x 21 of them. Candidate (column c, row r) is a sprite whose box starts at canvas
// pixel (2c, r): W/2 - 11 columns and H - 20 rows, candidate r x columns + c. For each kind (hires
// first) and own colour, the base map sums the per-pixel gains over each candidate's box, and the
// gain map takes off the ring factor times what lies in the 18 x 29 ring just outside it: a sprite
// whose edge cuts through a region that wants sprites leaves a seam. Committing a sprite zeroes its
// box in the weight maps, from which rings are summed, and rescores the candidates around it.
#pragma once

#include "core/color/quantize.hpp"
#include "core/koalaspr/records.hpp"
#include "core/settings/enums.hpp"
#include "core/settings/fields.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvorin::core {

// The two sprite kinds index every table of them: hires 0, multicolour 1.
inline constexpr std::size_t HIRES_KIND = 0, MULTICOLOR_KIND = 1;

template <class T>
using KindColorMaps = std::array<std::array<std::vector<T>, 16>, 2>;

struct PlacementMaps {
    std::size_t cols = 0, rows = 0;    // the candidate grid
    std::size_t pad_w = 0, pad_h = 0;  // the weight maps: W/2 + 6 by H + 8, wide pixel (u, v) at (u + 3, v + 4)
    double ring_factor = 0;            // blend x 252 / 270: the box's area over the ring's
    KindColorMaps<double> base, gain;  // a value a candidate; a disabled map is minus infinity throughout
    KindColorMaps<float> weight;
    std::array<std::array<bool, 16>, 2> enabled{};
    std::vector<double> best;  // a candidate each: the greatest gain of the enabled maps
    std::array<std::vector<double>, 16> scratch;  // a summed-area table a colour, reused by every rescoring

    std::size_t candidate(std::size_t col, std::size_t row) const { return row * cols + col; }
};

// The maps of one placement, every candidate scored. A colour outside `allowed` (0 allows all) is
// disabled for both kinds, `kinds` disables the other kind, and the shared colours are no
// multicolour sprite's own.
PlacementMaps build_placement_maps(const SpriteGainMaps& gains, ColorMask allowed, std::uint8_t d025, std::uint8_t d026,
                                   SpriteKinds kinds, float blend, std::size_t w, std::size_t h);

// Scores the candidates of rows first_row..last_row and columns first_col..last_col again (all
// inclusive, clamped to the grid).
void rescore_candidates(PlacementMaps& maps, std::int64_t first_row, std::int64_t last_row, std::int64_t first_col,
                        std::int64_t last_col);

// Takes the box of a sprite at candidate (col, row) out of every weight map: a committed sprite's
// pixels are no longer any ring's.
void clear_sprite_box(PlacementMaps& maps, std::size_t col, std::size_t row);

struct SpriteChoice {
    bool multicolor = false;
    std::uint8_t own = 0;
    friend bool operator==(const SpriteChoice&, const SpriteChoice&) = default;
};

inline std::size_t kind_index(SpriteChoice choice) { return choice.multicolor ? MULTICOLOR_KIND : HIRES_KIND; }

// The kind and own colour that gain most for a sprite at canvas (x, y), of `kind`'s kinds and `own`
// alone when it is given (then whatever it gains); hires before multicolour and the lower colour on
// equal gains. Where nothing can gain, the first kind with the first spare colour.
SpriteChoice best_kind_and_color(const PlacementMaps& maps, std::int32_t x, std::int32_t y, PinKind kind,
                                 OptionalColor own, ColorMask allowed, std::uint8_t d025, std::uint8_t d026);

}  // namespace kelvorin::core
