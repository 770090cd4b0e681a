// Packing a full-screen 16-colour picture (hires16full 384 × 240, hires16pal 384 × 272) for its
// viewer program, and checking that the packed bytes can work there: they must fit between the
// end of the viewer's code and $D000, and the unpacker, which writes the pixels into the memory
// that holds the packed bytes, must never overwrite a byte it has not read yet.
//
// The unpacker first moves the n packed bytes to m = $D700 − n … $D6FF, then fills one page per
// column pair from the left: line y (0-255) of pair p at column_page(p) × 256 + y; lines 256-271
// lie at $E000 on and never meet the packed bytes.
#pragma once

#include "core/error.hpp"
#include "core/image.hpp"
#include "core/pack16/candidate.hpp"
#include "core/pack16/coder.hpp"
#include "core/pack16/layout.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kelvorin::core {

inline constexpr std::size_t FULL_SCREEN_WIDTH = 384;

// Where the packed bytes load when the viewer's code is as long as it may be; checks made before
// the program exists use it, so the room they allow, $D000 − $1D10 = 45,808 bytes, is the least
// any program of these formats has.
inline constexpr std::uint16_t LATEST_CODE_END = 0x1D10;

// The memory page of column pair p (0-191): $02-$07 for pairs 0-5, then $16 on.
constexpr std::size_t column_page(std::size_t pair) { return pair < 6 ? pair + 2 : pair + 16; }

// A packing that works in the program, and where the unpacker moves it to.
struct FittedPacking {
    PackedPicture packed;
    std::uint16_t moved = 0;  // m = $D700 − n
};

// The two fixed codings, the far one first only when its estimate is strictly smaller.
std::array<PackCandidate, 2> order_fixed_codings(const IndexImage& pixels);

// m when the packed bytes, loaded at code_end, fit below $D000 and unpack in place; otherwise
// the message that says which test failed.
Result<std::uint16_t> check_packed_room(const PackedPicture& packed, const FullScreenLayout& layout,
                                        std::uint16_t code_end);

// Packs with each coding in turn and returns the first that passes check_packed_room at
// LATEST_CODE_END, even when a later one would be smaller. When none does, the failure of the
// smallest packing, the earliest on a tie.
Result<FittedPacking> pack_with_best_pair(const IndexImage& pixels, const FullScreenLayout& layout,
                                          std::span<const PackCandidate> codings);

// What the export packs: the first candidate with refined codes, then the 17 candidates, then the
// two fixed codings in their order.
Result<FittedPacking> pack_fullraced_picture(const IndexImage& pixels, const FullScreenLayout& layout);

// Whether the picture packs into its viewer with one of the two fixed codings, in their order:
// the conversion's quick fit test.
bool hires16_packs(const IndexImage& pixels, const FullScreenLayout& layout);

}  // namespace kelvorin::core
