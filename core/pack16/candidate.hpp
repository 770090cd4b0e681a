// How a 16-colour picture is coded: each colour's 4-bit code, and which already-coded neighbours
// make the two contexts the coder's models are indexed by. The viewer's unpacker takes the same
// record, so a packed picture needs nothing else to decode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvorin::core {

struct PackOffset {
    std::int8_t dx = 0, dy = 0;
    friend bool operator==(const PackOffset&, const PackOffset&) = default;
};

// The 24 neighbours a main context can read: dx the outer loop over 0, −1, −2, −4, −8, dy the
// inner one over the same values, (0, 0) left out. None lies right of or below the pixel.
inline constexpr std::array<PackOffset, 24> PACK_NEIGHBORS = [] {
    constexpr std::array<std::int8_t, 5> steps{0, -1, -2, -4, -8};
    std::array<PackOffset, 24> out{};
    std::size_t n = 0;
    for (std::int8_t dx : steps)
        for (std::int8_t dy : steps)
            if (dx != 0 || dy != 0) out[n++] = {dx, dy};
    return out;
}();

// The second context's two neighbours: `high` gives its high nybble, `low` its low one.
struct PackAuxPair {
    PackOffset high, low;
};

inline constexpr std::array<PackAuxPair, 6> PACK_AUX_PAIRS{{
    {{-1, -1}, {-2, 0}},
    {{1, -1}, {-2, 0}},
    {{-2, 0}, {0, -2}},
    {{-1, -1}, {1, -1}},
    {{-4, 0}, {0, -4}},
    {{-1, 0}, {0, -1}},
}};

// The coding options, 19 bytes in this order.
struct PackCandidate {
    std::array<std::uint8_t, 16> codes{};  // codes[c]: colour c's code, 0-15
    std::uint8_t first = 0;                // PACK_NEIGHBORS index: the main context's high nybble
    std::uint8_t second = 0;               // PACK_NEIGHBORS index: its low nybble
    std::uint8_t aux = 0;                  // PACK_AUX_PAIRS index: the second context
    friend bool operator==(const PackCandidate&, const PackCandidate&) = default;
};

inline constexpr std::array<std::uint8_t, 16> IDENTITY_CODES{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The two codings that need no search: left and up; four left and four up.
inline constexpr PackCandidate PACK_FIXED_NEAR{IDENTITY_CODES, 4, 0, 0};
inline constexpr PackCandidate PACK_FIXED_FAR{IDENTITY_CODES, 14, 2, 4};

// Panics on a code above 15, a neighbour above 23 or an aux pair above 5.
void check_candidate(const PackCandidate& candidate);

// Entry k is the colour whose code is k; a code no colour has decodes to 0.
std::array<std::uint8_t, 16> pack16_decode_table(const PackCandidate& candidate);

// The coding order: column pairs from the left, within a pair the rows from the top, within a row
// the left pixel, then the right one. Calls visit(x, y) for every coded pixel; a last odd column
// is not coded.
template <class Visit>
void column_pair_order(std::size_t w, std::size_t h, Visit&& visit) {
    for (std::size_t x = 0; x + 1 < w; x += 2)
        for (std::size_t y = 0; y < h; ++y) {
            visit(x, y);
            visit(x + 1, y);
        }
}

}  // namespace kelvorin::core
