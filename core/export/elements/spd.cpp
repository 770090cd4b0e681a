/*
 * Turns sprite files into a multicolour sprite sheet and writes sprite blocks back out. The
 * SpritePad and .spr openers cut their bytes into SpriteBlocks and pass them to
 * sheet_from_sprites, which picks the grid, settles one colour a column and decodes the result as
 * sheet data. The .bin opener already has sheet data and goes straight to the decoder, but shares
 * roles_from_file_colors, which keeps the colours distinct. Whatever had to change on the way is
 * collected as sentences, and each opener joins them into the file's note as its last step.
 */
#include "core/export/elements/spd.hpp"

#include "core/export/elements/notes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace kelvorin::core {
namespace {

EngineError too_short_for_header() { return EngineError::msg("This SpritePad file is too short for its header."); }

// Reads decimal digits after at most one plus sign: "+8" and "08" both give 8, while "", "-8" and
// "8 " give nothing. A number too large for 64 bits is refused by from_chars rather than wrapped.
std::optional<std::uint64_t> whole_number(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The colour most of a column's sprites have, the lower on a tie; 0 for a column without sprites.
struct ColumnColor {
    std::uint8_t color = 0;
    // Whether the column's sprites have more than one colour, which sheet_from_sprites reports in
    // a note.
    bool mixed = false;
};

// Sprites are stored row by row, so stepping by `across` from `column` visits one column. With 10
// sprites in 8 columns, column 1 holds sprites 1 and 9. The colour is the low four bits of byte
// 63, the attribute.
ColumnColor column_color(std::span<const SpriteBlock> sprites, std::size_t column, std::size_t across) {
    std::array<std::size_t, 16> counts{};
    for (std::size_t i = column; i < sprites.size(); i += across) ++counts[sprites[i][63] & 15];
    ColumnColor result;
    std::size_t kinds = 0;
    for (std::size_t c = 0; c < counts.size(); ++c) {
        if (counts[c] == 0) continue;
        ++kinds;
        // The strict comparison lets the lower colour win a tie: three sprites of colour 2 and
        // three of colour 7 give 2. Starting from colour 0 is harmless, as a count of 0 loses to
        // the first colour that occurs.
        if (counts[c] > counts[result.color]) result.color = static_cast<std::uint8_t>(c);
    }
    result.mixed = kinds > 1;
    return result;
}

// The number of sprites across, worked out from the finished picture so that the notes state the
// layout actually used; never less than 1.
std::size_t sheet_across(const OpenedFile& opened) { return std::max<std::size_t>(opened.picture.w / sprite_width, 1); }

}  // namespace

Result<std::vector<std::uint8_t>> write_spd(std::span<const std::uint8_t> blocks,
                                            std::span<const std::uint8_t> sprite_colors,
                                            std::array<std::uint8_t, 3> colors) {
    const std::size_t n = blocks.size() / sprite_block;
    // The limit of 256 comes from the count being stored as n - 1 in one byte. The other two tests
    // make sure that the precondition of spr_bytes holds.
    if (n < 1 || n > 256 || blocks.size() % sprite_block != 0 || sprite_colors.size() != n)
        return std::unexpected(EngineError::msg(fmt::format("a SpritePad file holds 1 to 256 sprites, not {}", n)));
    std::vector<std::uint8_t> out{'S', 'P', 'D', 1, static_cast<std::uint8_t>(n - 1), 0};
    for (const std::uint8_t c : colors) out.push_back(c & 15);
    const std::vector<std::uint8_t> sprites = spr_bytes(blocks, sprite_colors);
    out.insert(out.end(), sprites.begin(), sprites.end());
    out.insert(out.end(), {0x00, 0x00, 0x01, 0x00});
    return out;
}

std::vector<std::uint8_t> spr_bytes(std::span<const std::uint8_t> blocks, std::span<const std::uint8_t> sprite_colors) {
    ensure(blocks.size() == sprite_colors.size() * sprite_block, "spr_bytes: one colour a sprite block");
    std::vector<std::uint8_t> out;
    out.reserve(blocks.size());
    for (std::size_t i = 0; i < sprite_colors.size(); ++i) {
        // Takes the first 63 bytes of each block; its own attribute byte is replaced, not merged.
        const auto block = blocks.subspan(i * sprite_block, sprite_block - 1);
        out.insert(out.end(), block.begin(), block.end());
        // Colour 5 becomes 0x85: the colour in the low bits and bit 7 for multicolour.
        out.push_back(static_cast<std::uint8_t>((sprite_colors[i] & 15) | 0x80));
    }
    return out;
}

// Finds the sprite count, the place of the colours and the start of the blocks for the file's
// version, then one shared tail checks the length and copies. Bytes after the last sprite are
// ignored, so anything a version stores there is dropped.
Result<SpritePadFile> read_spd(std::span<const std::uint8_t> bytes) {
    std::size_t n = 0;
    std::size_t colors_at = 0;
    std::size_t start = 0;
    const bool headed = bytes.size() >= 3 && bytes[0] == 'S' && bytes[1] == 'P' && bytes[2] == 'D';
    if (!headed) {
        if (bytes.size() < 3) return std::unexpected(too_short_for_header());
        // Without the "SPD" letters there is no stored count, so it comes from the length, rounded
        // down: 133 bytes are 3 colours and 2 sprites, with 2 bytes ignored. Fewer than 67 bytes
        // give no sprites, which is left to sheet_from_sprites to judge.
        n = (bytes.size() - 3) / sprite_block;
        start = 3;
    } else {
        if (bytes.size() < 9) return std::unexpected(too_short_for_header());
        const std::uint8_t version = bytes[3];
        if (version == 1 || version == 2) {
            // Versions 1 and 2 store the count less one, so a byte of 0 means one sprite.
            n = std::size_t{bytes[4]} + 1;
            colors_at = 6;
            start = 9;
        } else if (version >= 3 && version <= 5) {
            if (bytes.size() < 20) return std::unexpected(too_short_for_header());
            // From version 3 on the count is a little-endian word stored as it is, so it can be 0.
            n = bytes[5] | std::size_t{bytes[6]} << 8;
            colors_at = 13;
            start = version == 3 ? 16 : 20;
        } else {
            return std::unexpected(EngineError::msg(fmt::format(
                "This is a SpritePad file of version {}: Kelvorin reads versions 1 to 5 and SpritePad 1.8's.",
                version)));
        }
    }
    // Checked before the sprites are allocated and copied, so neither relies on an unproven count.
    if (bytes.size() < start + sprite_block * n)
        return std::unexpected(
            EngineError::msg(fmt::format("This SpritePad file says it has {} sprites but is too short for them.", n)));
    SpritePadFile file;
    // The length checks above cover these three bytes in each case: the colours end at byte 3, 9
    // or 16, and at least 3, 9 or 20 bytes are present.
    for (std::size_t i = 0; i < 3; ++i) file.colors[i] = bytes[colors_at + i] & 15;
    file.sprites.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(start + i * sprite_block), sprite_block,
                    file.sprites[i].begin());
    return file;
}

// "spr-8x3" gives 8 and 3. The split is at the first x, so "spr-8x3x2" fails on the "3x2" left for
// the second number. Only the form is checked: "spr-0x99" parses, and callers have to test the
// range.
std::optional<std::pair<std::uint64_t, std::uint64_t>> parse_grid_tag(std::string_view tag) {
    if (!tag.starts_with("spr-")) return std::nullopt;
    tag.remove_prefix(4);
    const std::size_t x = tag.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto across = whole_number(tag.substr(0, x));
    const auto down = whole_number(tag.substr(x + 1));
    if (!across || !down) return std::nullopt;
    return std::pair{*across, *down};
}

// Settles the colours in a fixed order: first the two multicolours, then the columns' own colours
// against them, then the transparent colour against all of those. Each step relies on the ones
// before it being final.
SheetRoles roles_from_file_colors(std::uint8_t background, std::uint8_t d025, std::uint8_t d026,
                                  std::span<const std::uint8_t> columns, std::vector<std::string>& notes) {
    ensure(!columns.empty() && columns.size() <= sheet_max_across, "roles_from_file_colors: 1 to 8 columns");
    background &= 15;
    d025 &= 15;
    d026 &= 15;
    if (d026 == d025) {
        // The new colour is 0, or 1 when the shared one is itself 0, so it always differs from
        // $D025.
        d026 = d025 == 0 ? 1 : 0;
        notes.push_back(fmt::format("Its two multicolors were the same color: $D026 shows {} here.", d026));
    }
    std::vector<std::uint8_t> owns;
    std::size_t moved = 0;
    for (std::uint8_t c : columns) {
        c &= 15;
        if (c == d025 || c == d026) {
            // Three candidates are enough, since the two multicolours can rule out at most two.
            // With $D025 = 0 and $D026 = 1, a column of colour 1 becomes 2.
            for (const std::uint8_t other : {0, 1, 2})
                if (other != d025 && other != d026) {
                    c = other;
                    break;
                }
            ++moved;
        }
        owns.push_back(c);
    }
    if (moved > 0)
        notes.push_back(
            fmt::format("{} sprite column(s) had a multicolor as their own color: they show another here.", moved));
    const auto taken = [&](std::uint8_t c) { return c == d025 || c == d026 || std::ranges::count(owns, c) > 0; };
    std::uint8_t transparent = background;
    // The background gives way when another role uses it, and the lowest free colour takes its
    // place. One is always free: two multicolours and at most eight columns use no more than 10 of
    // the 16.
    if (taken(background))
        for (std::uint8_t c = 0; c < 16; ++c)
            if (!taken(c)) {
                transparent = c;
                break;
            }
    SheetRoles roles;
    // Columns beyond those given repeat the last one's colour, so every entry is filled.
    for (std::size_t i = 0; i < roles.owns.size(); ++i) roles.owns[i] = owns[std::min(i, owns.size() - 1)];
    roles.colors = {transparent, d025, roles.owns[0], d026};
    return roles;
}

// Builds sheet data in memory, in the layout open_sheet_data takes from a file, so both go through
// the same decoder. The notes are returned unjoined because the openers still add their own.
Result<SheetOpened> sheet_from_sprites(std::span<const SpriteBlock> sprites, std::array<std::uint8_t, 3> colors,
                                       std::string_view tag, std::string read_as) {
    const std::size_t n = sprites.size();
    std::size_t across = 0;
    std::size_t down = 0;
    if (const auto grid = parse_grid_tag(tag)) {
        const auto [a, d] = *grid;
        // The sides are bounded before they are multiplied, so a huge number in a file name can't
        // overflow the product. A grid may have more places than sprites, but not fewer.
        if (a < 1 || a > sheet_max_across || d < 1 || d > sheet_max_down || a * d < n)
            return std::unexpected(EngineError::msg(fmt::format(
                "The file name's grid ({}) doesn't fit its {} sprites (at most 8 across, 9 down).", tag, n)));
        across = a;
        down = d;
    } else {
        if (n == 0) return std::unexpected(EngineError::msg("This SpritePad file holds no sprites."));
        across = std::min(n, sheet_max_across);
        // Rounds up to whole rows: 10 sprites make 8 across and (10 + 7) / 8 = 2 down.
        down = (n + across - 1) / across;
        if (down > sheet_max_down)
            return std::unexpected(
                EngineError::msg(fmt::format("{} sprites: a sprite sheet holds at most {} (8 across, 9 down).", n,
                                             sheet_max_across * sheet_max_down)));
    }

    std::vector<std::string> notes;
    // Bit 7 of the attribute is clear for a hires sprite. Such sprites are only counted for the
    // note; their bytes are read as multicolour like the rest.
    const auto hires = std::ranges::count_if(sprites, [](const SpriteBlock& s) { return (s[63] & 0x80) == 0; });
    if (hires > 0)
        notes.push_back(
            fmt::format("{} hires sprite(s) read as multicolor: Kelvorin's sprite sheets are multicolor.", hires));
    std::vector<std::uint8_t> columns;
    std::size_t mixed = 0;
    for (std::size_t c = 0; c < across; ++c) {
        const ColumnColor column = column_color(sprites, c, across);
        columns.push_back(column.color);
        mixed += column.mixed;
    }
    if (mixed > 0)
        notes.push_back(
            fmt::format("{} sprite column(s) had sprites of different colors: a sheet's column shares one "
                        "(the one most of its sprites have).",
                        mixed));
    const SheetRoles roles = roles_from_file_colors(colors[0], colors[1], colors[2], columns, notes);

    // Starts as zeros for the whole grid, so places after the last sprite stay empty blocks.
    std::vector<std::uint8_t> data(across * down * sprite_block, 0);
    for (std::size_t i = 0; i < n; ++i)
        std::ranges::copy(sprites[i], data.begin() + static_cast<std::ptrdiff_t>(i * sprite_block));
    // Behind the blocks come $D025, $D026 and one own colour a column. They are taken from the
    // settled roles, not from the file, so the data agrees with the colours used below.
    data.push_back(roles.colors[1]);
    data.push_back(roles.colors[3]);
    data.insert(data.end(), roles.owns.begin(), roles.owns.begin() + static_cast<std::ptrdiff_t>(across));
    auto decoded = decode_sprite_sheet_data(data, across, down);
    if (!decoded) return std::unexpected(decoded.error());
    OpenedFile opened(Format::sprites, roles.colorize(decoded->roles.data, decoded->roles.w, decoded->roles.h),
                      std::move(read_as));
    opened.sheet = roles.to_settings();
    return SheetOpened{std::move(opened), std::move(notes)};
}

Result<OpenedFile> open_spritepad(std::span<const std::uint8_t> bytes, std::string_view tag) {
    auto file = read_spd(bytes);
    if (!file) return std::unexpected(file.error());
    auto sheet = sheet_from_sprites(file->sprites, file->colors, tag, "SpritePad");
    if (!sheet) return std::unexpected(sheet.error());
    const std::size_t n = file->sprites.size();
    // The note is for a guessed width that may be wrong. Up to 8 sprites make a single row and
    // multiples of 8 fill their rows, so neither gets it; 10 sprites do. A tag that doesn't parse
    // counts as no tag.
    if (!parse_grid_tag(tag) && n >= 9 && n % 8 != 0)
        sheet->notes.push_back(
            fmt::format("SpritePad files don't keep a sheet's width: read as {} across.", sheet_across(sheet->opened)));
    sheet->opened.note = join_note(sheet->notes);
    return std::move(sheet->opened);
}

Result<OpenedFile> open_spr(std::span<const std::uint8_t> bytes, std::string_view tag) {
    // Only whole blocks are accepted: 192 bytes are 3 sprites, 193 are refused.
    if (bytes.empty() || bytes.size() % sprite_block != 0)
        return std::unexpected(
            EngineError::msg(fmt::format("A .spr is sprites of 64 bytes each: {} bytes isn't.", bytes.size())));
    std::vector<SpriteBlock> sprites(bytes.size() / sprite_block);
    for (std::size_t i = 0; i < sprites.size(); ++i)
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * sprite_block), sprite_block, sprites[i].begin());
    const SpriteSheet defaults;
    // Picks background, $D025 and $D026 out of the sheet's four colours. Index 2 is left out
    // because it is the sprites' own colour, which each block brings along.
    auto sheet = sheet_from_sprites(sprites, {defaults.colors[0], defaults.colors[1], defaults.colors[3]}, tag,
                                    "sprites (.spr)");
    if (!sheet) return std::unexpected(sheet.error());
    sheet->notes.push_back(fmt::format(
        "Read as {} sprite{} {} across; a .spr keeps no shared colors, so $D025 and $D026 are the defaults (Format "
        "panel).",
        sprites.size(), sprites.size() == 1 ? "" : "s", sheet_across(sheet->opened)));
    sheet->opened.note = join_note(sheet->notes);
    return std::move(sheet->opened);
}

Result<OpenedFile> open_sheet_data(std::span<const std::uint8_t> bytes, std::uint64_t across, std::uint64_t down) {
    if (across < 1 || across > sheet_max_across || down < 1 || down > sheet_max_down)
        return std::unexpected(EngineError::msg(fmt::format(
            "The file name's grid ({}x{}) isn't a sprite sheet's (at most 8 across, 9 down).", across, down)));
    // With both sides already bounded, the product stays small. A 2 x 1 sheet has 128 bytes of
    // blocks, 2 shared colours and 2 column colours, so it must be exactly 132 bytes.
    const std::size_t blocks = across * down * sprite_block;
    if (bytes.size() != blocks + 2 + across)
        return std::unexpected(EngineError::msg("the sprite sheet's data isn't the size its name says"));
    std::vector<std::string> notes;
    // After the exact size check, the bytes behind the two multicolours are one colour a column, 1
    // to 8 in all, as roles_from_file_colors demands. The background isn't in the data, so the
    // default sheet's is used.
    const SheetRoles roles = roles_from_file_colors(SpriteSheet{}.colors[0], bytes[blocks], bytes[blocks + 1],
                                                    bytes.subspan(blocks + 2), notes);
    auto decoded = decode_sprite_sheet_data(bytes, across, down);
    if (!decoded) return std::unexpected(decoded.error());
    OpenedFile opened(Format::sprites, roles.colorize(decoded->roles.data, decoded->roles.w, decoded->roles.h),
                      "sprite sheet data (.bin)");
    opened.sheet = roles.to_settings();
    notes.push_back("A .bin keeps no transparent color: the sheet's default shows (Format panel).");
    opened.note = join_note(notes);
    return opened;
}

}  // namespace kelvorin::core
