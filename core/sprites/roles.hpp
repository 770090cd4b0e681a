// The sprite sheet's roles and its raw data.
//
// Every wide pixel of a sheet takes one of four roles, the bit pair a multicolour sprite stores for
// it: 0 transparent, 1 $D025, 2 the own colour of the sprite's column, 3 $D026. The sheet's data is
// its sprite blocks row by row (21 lines of 3 bytes and a 0 byte each), then $D025, $D026 and one
// own colour a sprite column.
#pragma once

#include "core/error.hpp"
#include "core/image.hpp"
#include "core/settings/chars.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

// Sprites are 12 wide pixels by 21 lines; a sheet is 1-8 across and 1-9 down.
inline constexpr std::size_t sprite_width = 12;
inline constexpr std::size_t sprite_height = 21;
inline constexpr std::size_t sprite_block = 64;
inline constexpr std::size_t sheet_max_across = 8;
inline constexpr std::size_t sheet_max_down = 9;

struct SheetRoles {
    std::array<std::uint8_t, 8> owns{12, 12, 12, 12, 12, 12, 12, 12};  // own colour of sprite columns 0-7
    std::array<std::uint8_t, 4> colors{4, 0, 12, 1};                   // transparent, $D025, own, $D026

    // C64 colours of a role picture (`w` x `h`, row by row): a pixel's own colour is that of its
    // column, x / 12, the columns past the eighth taking the eighth's. Only a role's low two bits count.
    IndexImage colorize(std::span<const std::uint8_t> roles, std::size_t w, std::size_t h) const;
    // The settings that give these roles: clear 0, the default matches and `auto` off.
    SpriteSheet to_settings() const;

    friend bool operator==(const SheetRoles&, const SheetRoles&) = default;
};

struct DecodedSheet {
    IndexImage roles;                  // one role a wide pixel, across x 12 by down x 21
    std::vector<std::uint8_t> colors;  // $D025, $D026, then one own colour for each column
};

// Sheet data of `across` x `down` sprites. Data one byte past the blocks and shared colours gives
// every column that byte; data of exactly blocks + 2 + across bytes one byte a column. Shorter data
// fails with "{} bytes: {} × {} sprites need {} and their colors".
Result<DecodedSheet> decode_sprite_sheet_data(std::span<const std::uint8_t> bytes, std::size_t across,
                                              std::size_t down);

}  // namespace kelvorin::core
