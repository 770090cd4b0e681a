// The sprite sheet's roles and its raw data.
//
// Every wide pixel of a sheet takes one of four roles, the bit pair a multicolour sprite stores for
// it: 0 transparent, 1 $D025, 2 the own colour of the sprite's column, 3 $D026. The sheet's data is
// its sprite blocks row by row (21 lines of 3 bytes and a 0 byte each), then $D025, $D026 and one
// own colour a sprite column.
#pragma once

#include "core/error.hpp"
#include "core/image.hpp"
#include "core/color/palette.hpp"
#include "core/layers/edits.hpp"
#include "core/settings/chars.hpp"
#include "core/source/source.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kelvorin::core {

// Sprites are 12 wide pixels by 21 lines; a sheet is 1-8 across and 1-9 down.
inline constexpr std::size_t sprite_width = 12;
inline constexpr std::size_t sprite_height = 21;
inline constexpr std::size_t sprite_block = 64;
inline constexpr std::size_t sheet_max_across = 8;
inline constexpr std::size_t sheet_max_down = 9;

// The four roles' colours as normalised from the settings: the four `colors` distinct and 0-15,
// every own colour 0-15 and none of the transparent, $D025 and $D026 colours, `colors`[2] the
// first column's own colour, `clear` 0-3.
struct SheetRoles {
    std::array<std::uint8_t, 8> owns{12, 12, 12, 12, 12, 12, 12, 12};  // own colour of sprite columns 0-7
    std::array<std::uint8_t, 4> colors{4, 0, 12, 1};                   // transparent, $D025, own, $D026
    // The source colour each role stands for when the roles are set by hand.
    std::array<std::array<std::uint8_t, 3>, 4> matches{{{0xFF, 0x00, 0xFF}, {0, 0, 0}, {0x80, 0x80, 0x80}, {0xFF, 0xFF, 0xFF}}};
    std::uint8_t clear = 0;  // the role the source's see-through parts take

    // The settings normalised: any invalid part falls back to its default.
    static SheetRoles from_settings(const SpriteSheet& settings);
    // C64 colours of a role picture (`w` x `h`, row by row): a pixel's own colour is that of its
    // column, x / 12, the columns past the eighth taking the eighth's. Only a role's low two bits count.
    IndexImage colorize(std::span<const std::uint8_t> roles, std::size_t w, std::size_t h) const;
    // One role a pixel of a picture of C64 colours: colours no role of the pixel's column has are 0.
    std::vector<std::uint8_t> role_pixels(const IndexImage& picture) const;
    // What each of the 16 colours shows as in sprite column `column`: a role colour itself, another
    // column's own colour as this column's, any other the nearest role colour in Lab.
    std::array<std::uint8_t, 16> column_show_table(std::size_t column, const LabPalette& palette) const;
    // The settings that give these roles, `auto` off.
    SpriteSheet to_settings() const;

    friend bool operator==(const SheetRoles&, const SheetRoles&) = default;
};

// The sprite column of wide pixel column x.
inline std::size_t sheet_column(std::size_t x) { return std::min<std::size_t>(x / sprite_width, 7); }

// "#rrggbb" of either case with white space around it; anything else is no colour.
std::optional<RgbTriple> parse_match_color(std::string_view text);

// What a picture shows on the sheet, and where a pixel's colour is none of the sheet's.
struct SheetSnap {
    IndexImage shown;
    std::vector<std::uint8_t> unshown;
};
SheetSnap snap_to_sheet(const IndexImage& picture, const SheetRoles& roles, const LabPalette& palette);

// For each sprite column, what each colour becomes when the roles change: role colours to their new
// values, colours a role newly takes to those a role gave up, the rest unchanged.
using RoleLuts = std::array<std::array<std::uint8_t, 16>, 8>;
RoleLuts sheet_role_luts(const SheetRoles& before, const SheetRoles& after);

// The hand edits recoloured by the tables, their flags kept.
void remap_sheet_edits(const RoleLuts& luts, EditLayer& edits);

// The sheet's data: its sprite blocks row by row, $D025, $D026 and one own colour a column.
std::vector<std::uint8_t> sprite_sheet_bytes(const IndexImage& picture, const SheetRoles& roles);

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
