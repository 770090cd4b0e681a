// The sprite layer of the FLI + sprites formats: seven hardware sprites, each used again down the
// picture in bands of 42 lines (21 double-height rows), every band with a colour of its own.
//
// A band's position in `SPRITE_BANDS` is its band index everywhere: band colours, sprite blocks,
// owner codes, the data file, the viewer's pointers. Lines are picture lines (0 at the top); a band
// may start above the picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvorin::core {

struct SpriteBand {
    unsigned sprite = 0;          // hardware sprite 0-6
    unsigned band = 0;            // the band of that sprite, 0-5
    std::int32_t first_line = 0;  // the picture line of its sprite row 0
    friend bool operator==(const SpriteBand&, const SpriteBand&) = default;
};

inline constexpr std::size_t FLISPR_SPRITES = 7;
inline constexpr std::size_t SPRITE_BAND_COUNT = 36;
inline constexpr std::int32_t BAND_LINES = 42;

// Left hires x of each sprite: sprite 0 (not widened) covers x 0-23, where FLI shows its bug;
// sprites 1-6 are double width and together cover x 24-311.
inline constexpr std::array<std::int32_t, FLISPR_SPRITES> SPRITE_X{0, 24, 72, 120, 168, 216, 264};

namespace detail {
constexpr std::array<SpriteBand, SPRITE_BAND_COUNT> make_sprite_bands() {
    // Band 0 of sprite s starts at F(s); the staggered starts spread the band changes over the rows.
    constexpr std::array<std::int32_t, FLISPR_SPRITES> first{-2, 0, -4, -6, -8, -10, -12};
    std::array<SpriteBand, SPRITE_BAND_COUNT> out{};
    std::size_t i = 0;
    for (unsigned s = 0; s < FLISPR_SPRITES; ++s)
        for (unsigned b = 0; b < (s == 6 ? 6u : 5u); ++b)
            out[i++] = {s, b, first[s] + BAND_LINES * static_cast<std::int32_t>(b)};
    return out;
}
}  // namespace detail

// The 36 bands, ordered by sprite, then band: sprites 0-5 five bands each, sprite 6 a sixth at
// line 198 (only lines 198 and 199 of it show).
inline constexpr std::array<SpriteBand, SPRITE_BAND_COUNT> SPRITE_BANDS = detail::make_sprite_bands();

// A colour for each band, in band order.
using FlisprBandColors = std::array<std::uint8_t, SPRITE_BAND_COUNT>;
// The multicolour picture's background ($D021) of each of its 200 lines.
using FlisprLineBackgrounds = std::array<std::uint8_t, 200>;

}  // namespace kelvorin::core
