// SpritePad projects (".spd"), bare sprite files (".spr") and the sprite sheet's own data (".bin"),
// written from a sheet and opened again as one.
//
// A sprite block is 64 bytes: 21 rows of 3 bytes (multicolour, 2 bits a wide pixel, leftmost in
// the high bits) and an attribute byte, bit 7 set for a multicolour sprite, the low four bits its
// colour. The version 1 file as written: "SPD", 1, n - 1, 0, background, $D025, $D026, the n
// blocks, $00 $00 $01 $00. Read as well: versions 2-5 and SpritePad 1.8's file without a header
// (three colours, then the blocks).
#pragma once

#include "core/error.hpp"
#include "core/export/opened_file.hpp"
#include "core/sprites/roles.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvorin::core {

using SpriteBlock = std::array<std::uint8_t, sprite_block>;

struct SpritePadFile {
    std::vector<SpriteBlock> sprites;
    std::array<std::uint8_t, 3> colors{};  // background, $D025, $D026, each & 15
};

// `blocks` (n x 64 bytes) with one colour a sprite, or "a SpritePad file holds 1 to 256 sprites,
// not {}".
Result<std::vector<std::uint8_t>> write_spd(std::span<const std::uint8_t> blocks,
                                            std::span<const std::uint8_t> sprite_colors,
                                            std::array<std::uint8_t, 3> colors);

// The blocks with their colour as a multicolour attribute byte. Panic unless there is one colour a
// whole block.
std::vector<std::uint8_t> spr_bytes(std::span<const std::uint8_t> blocks, std::span<const std::uint8_t> sprite_colors);

Result<SpritePadFile> read_spd(std::span<const std::uint8_t> bytes);

// A grid tag "spr-{across}x{down}", as the export puts it before a file's extension.
std::optional<std::pair<std::uint64_t, std::uint64_t>> parse_grid_tag(std::string_view tag);

// The roles of a file's colours, kept apart from each other; each change adds a note sentence.
// `columns` holds 1-8 own colours.
SheetRoles roles_from_file_colors(std::uint8_t background, std::uint8_t d025, std::uint8_t d026,
                                  std::span<const std::uint8_t> columns, std::vector<std::string>& notes);

struct SheetOpened {
    OpenedFile opened;
    std::vector<std::string> notes;
};

// The sprites laid out as a sheet: on the name's grid when `tag` gives one, else 8 across.
Result<SheetOpened> sheet_from_sprites(std::span<const SpriteBlock> sprites, std::array<std::uint8_t, 3> colors,
                                       std::string_view tag, std::string read_as);

// `tag` is the file name's tag (the text between its last two dots, lower case).
Result<OpenedFile> open_spritepad(std::span<const std::uint8_t> bytes, std::string_view tag);
Result<OpenedFile> open_spr(std::span<const std::uint8_t> bytes, std::string_view tag);
// Sheet data of the grid its file name gives.
Result<OpenedFile> open_sheet_data(std::span<const std::uint8_t> bytes, std::uint64_t across, std::uint64_t down);

}  // namespace kelvorin::core
