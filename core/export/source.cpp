/*
 * Turns a picture's native data into assembly source text and reads such text back into bytes.
 * When writing, the format's settings give a nominal list of blocks, the list is fitted to the
 * real length of the data, and the same list is then walked twice: once for the comment header,
 * once for the labelled byte lines. Offsets are stored nowhere, only summed from the block sizes,
 * so the order of the blocks must be the order of the data. Reading ignores blocks, labels and
 * offsets and joins the byte lines in the order they come. The two directions are tied together by
 * the layout mark, the comment signs and the byte directives, which must stay in step.
 */
#include "core/export/source.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/json/reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace kelvorin::core {

namespace {

// What differs between the assemblers in the text written here: the comment sign, the directive
// that starts a byte line, and whether a label ends with a colon.
struct Dialect {
    std::string_view name, comment, directive;
    bool label_colon;
};

// Indexed by assembler.index(), so the rows must keep the order of Assembler's values.
// read_data_source knows these comment signs and directives by its own literals: a row with a new
// one needs a change there too, or the exported source can't be read back.
constexpr std::array<Dialect, 3> DIALECTS{{
    {"KickAssembler", "//", ".byte", true},
    {"ACME", ";", "!byte", false},
    {"64tass / ca65", ";", ".byte", true},
}};

// The reader searches for this text, but write_data_source spells it out again in its format
// string. Change both together, or files just written are refused as having no layout line.
constexpr std::string_view LAYOUT_MARK = "Kelvorin layout:";

bool is_ntsc_only(const FormatInfo& info) { return info.video == "ntsc"; }

// What the header says about the data. The blocks lie in data order without gaps, each one
// starting where the sizes before it end; the notes are plain comment lines and have no effect on
// the bytes.
struct Layout {
    std::vector<DataBlock> blocks;
    std::vector<std::string> notes;
};

// Appends the part of the data that follows the plain bitmap: two shared colors, the count, then
// the records and the blocks. `count_at` is the offset of the count byte in the whole data. Three
// sprites give 6 * 3 = 18 bytes of records and 64 * 3 = 192 bytes of blocks.
void add_sprite_blocks(Layout& layout, std::span<const std::uint8_t> data, std::size_t count_at) {
    // Data too short to reach the count byte is taken as having no sprites, which avoids a read
    // past its end.
    const std::size_t n = count_at < data.size() ? data[count_at] : 0;
    layout.blocks.push_back({"sprite_mc1", "$D025, the multicolor sprites' first shared color", 1, 1, {}});
    layout.blocks.push_back({"sprite_mc2", "$D026, their second", 1, 1, {}});
    layout.blocks.push_back({"sprite_count", "the sprites", 1, 1, {}});
    // Without sprites the count stays the last block, so it is the one fit_blocks lets grow over
    // leftover bytes.
    if (n == 0) return;
    layout.blocks.push_back(
        {"sprite_records",
         "a record a sprite: X low, X high (the sprite registers' 24 + x), Y (the register: 50 + y, with the borders "
         "open the low byte of 18 + y), its own color, flags (bit 0 multicolor, bit 1 behind the bitmap, bit 2 Y is a "
         "raster line past 255), its hardware sprite 0-7",
         6 * n, 6, {}});
    // At 3 bytes a line, a 64-byte block prints as 21 full lines and a last line with the single
    // closing 0; the chunk comment restarts the lines for each sprite, so the rows stay aligned.
    layout.blocks.push_back({"sprite_blocks", "each sprite's 64-byte block: 21 rows of 3 bytes (a line each) and a 0",
                             64 * n, 3, ChunkComment{64, "sprite"}});
}

// By the borders the picture opens and its standard.
std::string sprite_viewer_note(const FormatInfo& info) {
    std::string how = "raster interrupts";
    if (border_kind(info.screen) == BorderKind::all_four)
        how = is_ntsc_only(info) ? "a cycle-exact kernel from raster line 31 to the next frame's line 3 (no interrupts)"
                                 : "a cycle-exact kernel from raster line 15 to 282 (no interrupts)";
    return fmt::format(
        "Kelvorin's viewer: VIC bank 1, screen $4000, sprite blocks from $4400 (pointer 16 on), bitmap $6000; the "
        "sprites multiplexed by {}.",
        how);
}

// The four conditions exclude each other, so at most one text applies. Border kinds other than
// these two give nullopt, and layout_of then adds no note. The texts differ by standard because
// the frame's length, and with it the picture lines behind the bitmap, differ.
std::optional<std::string> open_border_note(const FormatInfo& info) {
    const bool ntsc = is_ntsc_only(info);
    const BorderKind kind = border_kind(info.screen);
    if (kind == BorderKind::top_bottom && !ntsc)
        return "The top and bottom borders open (PAL only): 24 rows ($D011 = $33) from raster line 248 to the frame's "
               "end at 283, so the VIC never closes them; $7FFF (the byte the VIC shows there) is 0. The bitmap is the "
               "picture's lines 32-231 (raster lines 51-250); a sprite's record has its Y register (the low byte of the "
               "raster line before its first), flag bit 2 set when that line is past 255.";
    if (kind == BorderKind::all_four && !ntsc)
        return "All four borders open (PAL only): the top and bottom as 24 rows ($D011 = $33) from raster line 248 to "
               "the frame's end, the sides by 38 columns ($D016 CSEL 0) written on cycle 55 of every line from 18 to "
               "282 and 40 again before the next; $7FFF is 0. The bitmap is the picture's x 32-351, lines 32-231 "
               "(raster lines 51-250); a sprite's record has its X register (x - 8; X 496-503 for x 0-7) and Y register "
               "(the low byte of the raster line before its first), flag bit 2 set when that line is past 255.";
    if (kind == BorderKind::top_bottom && ntsc)
        return "The top and bottom borders open (NTSC only, the 6567R8): 24 rows ($D011 = $33) from raster line 248 to "
               "the next frame's start at its line 5, so the VIC never closes them; $7FFF (the byte the VIC shows "
               "there) is 0. The picture is raster lines 35-262 and the next frame's 0-3; the bitmap is its lines "
               "16-215 (raster lines 51-250); a sprite's record has its Y register (the raster line before its first).";
    if (kind == BorderKind::all_four && ntsc)
        return "All four borders open (NTSC only, the 6567R8): the top and bottom as 24 rows ($D011 = $33) from raster "
               "line 248 to the frame's end, the sides by 38 columns ($D016 CSEL 0) written on cycle 55 of every line "
               "from 34 to 262 and the next frame's 0-3, and 40 again before the next; $7FFF is 0. The bitmap is the "
               "picture's x 32-351, lines 16-215 (raster lines 51-250); a sprite's record has its X register (x - 8; X "
               "504-511 for x 0-7) and Y register (the raster line before its first).";
    return std::nullopt;
}

// A block without chunk comments. The name is kept as a view, so it must outlive the block; the
// callers here pass literals.
DataBlock whole(std::string_view name, std::string description, std::size_t size, std::size_t per_line = 16) {
    return {name, std::move(description), size, per_line, {}};
}

// Builds the nominal blocks and notes from the settings. Of the data it uses just the length and,
// for sprite formats, the count byte; nothing here checks that the sizes add up to that length, so
// the result has to go through fit_blocks before it is used to cut the data.
Layout layout_of(const Settings& s, std::span<const std::uint8_t> data) {
    const Format f = s.format;
    const std::size_t w = s.w, h = s.h, length = data.size();
    Layout out;
    const FormatInfo& info = describe_format(f);
    const bool with_sprites = info.family == FormatFamily::bitmap_sprites;
    if (info.bitmap == BitmapMode::hires) {
        out.blocks = hires_data_blocks();
        // The plain viewer's note is for the plain bitmap alone: the sprite formats share these
        // blocks but get a note of their own further down.
        if (info.family == FormatFamily::bitmap)
            out.notes.push_back(
                "Kelvorin's viewer: VIC bank 1 ($DD00 = $02), bitmap $6000, screen $4000 ($D018 = $08); $D011 = $3B, "
                "$D016 = $08.");
    } else if (info.bitmap == BitmapMode::multicolor) {
        out.blocks = multicolor_data_blocks();
        if (info.family == FormatFamily::bitmap)
            out.notes.push_back(
                "Kelvorin's viewer: VIC bank 1 ($DD00 = $02), bitmap $6000, screen $4000 ($D018 = $08), colors copied to "
                "$D800, background to $D021; $D011 = $3B, $D016 = $18.");
    }
    // Sprite formats end here. Their plain blocks are already in the list and must come first, as
    // the sprite data lies behind them.
    if (with_sprites) {
        // The sprite count follows the plain data and $D025, $D026.
        add_sprite_blocks(out, data, info.bitmap == BitmapMode::hires ? 9'002 : 10'003);
        out.notes.push_back(sprite_viewer_note(info));
        if (auto note = open_border_note(info)) out.notes.push_back(std::move(*note));
        return out;
    }
    const bool mc = has_multicolor_pixels(info);
    switch (info.family) {
    case FormatFamily::bitmap:
    case FormatFamily::bitmap_sprites: break;
    case FormatFamily::fli_sprites:
        out.blocks.push_back(whole("picture", "the FLI picture and its sprite grid, as Kelvorin's viewer reads them", length));
        break;
    case FormatFamily::fli:
        // The hires variant has neither line backgrounds nor color RAM: 8,192 + 8,000 + 191 =
        // 16,383 bytes.
        if (!mc) {
            out.blocks.push_back(whole("screens", "eight screens of 1 KB: screen k holds the colors of every line y with y mod 8 = k", 8'192, 40));
            out.blocks.push_back(whole("bitmap", "the hires bitmap, cell by cell", 8'000));
            out.blocks.push_back(whole("padding", "(the rest of AFLI's file)", 191));
            break;
        }
        // The sizes are those of the stored areas, not of the bytes in use, so the offsets come
        // out right: color RAM at 256, the screens at 1,280, the bitmap at 9,472, the end at
        // 17,472.
        out.blocks.push_back(whole("line_backgrounds", "a background color ($D021) for each line (200 used)", 256));
        out.blocks.push_back(whole("color_ram", "color RAM (1,000 used)", 1'024, 40));
        out.blocks.push_back(whole("screens", "eight screens of 1 KB: screen k holds the colors of every line y with y mod 8 = k", 8'192, 40));
        out.blocks.push_back(whole("bitmap", "the multicolor bitmap, cell by cell", 8'000));
        break;
    case FormatFamily::charset_logo: {
        const bool charset = s.ecm.mode == EcmMode::charset;
        const std::size_t g = charset ? 256 : 64;
        // Two neighbouring glyphs are reserved, blank and full, so the first can be at most g - 2.
        // With 256 glyphs a setting of 255 becomes 254, and the full glyph is 255, still inside
        // the charset.
        const std::size_t b = std::min<std::size_t>(s.ecm.reserved, g - 2);
        out.blocks.push_back({"charset",
                              fmt::format("{} glyphs, 8 bytes each (a byte a row, bit 7 the leftmost pixel): 1 ink "
                                          "(color RAM), 0 a hole (the letter: {}); glyph {} blank, {} full",
                                          g, charset ? "$D021" : "$D021 in ECM", b, b + 1),
                              8 * g, 8, ChunkComment{8, "glyph"}});
        out.blocks.push_back(whole("map", fmt::format("the screen map: a glyph number a cell, {} across, {} down, row by row", w / 8, h / 8),
                                   (w / 8) * (h / 8), w / 8));
        out.notes.push_back(fmt::format(
            "Kelvorin's viewer: VIC bank 1, screen $4000, charset $4800 ($D018 = $02), the logo centered, the cells "
            "around it the full glyph; color RAM all ink (0, black), $D021 the letters (1, white){}.",
            charset ? ", $D011 = $1B" : ", $D011 = $5B (ECM)"));
        break;
    }
    case FormatFamily::chars: {
        const bool ecm = info.text_mode == TextMode::ecm;
        // ECM takes two bits of the screen code for the background, which leaves six for the
        // glyph: 64 glyphs instead of 256.
        const std::size_t g = ecm ? 64 : 256;
        // The width counts the picture's own pixels, and a multicolor cell has 4 of them: 160 wide
        // pixels make 40 cells, as 320 hires pixels do.
        const std::size_t c = mc ? w / 4 : w / 8, r = h / 8;
        const std::string_view pixels =
            mc    ? "two bits a wide pixel, bits 7-6 the leftmost: %00 $D021, %01 $D022, %10 $D023, %11 the cell's color (color RAM, 0-7)"
            : ecm ? "1 the cell's color (color RAM), 0 the background its screen code picks ($D021-$D024)"
                  : "1 the cell's color (color RAM), 0 $D021";
        // One glyph is reserved here, not two as for the logo, so the limit is g - 1.
        out.blocks.push_back({"charset",
                              fmt::format("{} glyphs, 8 bytes each (a byte a row, bit 7 the leftmost pixel): {}; glyph {} blank",
                                          g, pixels, std::min<std::size_t>(s.chars.reserved, g - 1)),
                              8 * g, 8, ChunkComment{8, "glyph"}});
        out.blocks.push_back(whole("map",
                                   fmt::format("the screen map: a screen code a cell, {} across, {} down, row by row{}", c, r,
                                               ecm ? " (the glyph in bits 0-5, the background register in bits 6-7)" : ""),
                                   c * r, c));
        out.blocks.push_back(whole("colors", fmt::format("color RAM: a byte a cell, row by row{}", mc ? " (bit 3 set: multicolor)" : ""),
                                   c * r, c));
        // Four bytes in every mode, with the unused ones at the end, so the block's size doesn't
        // depend on how many registers the mode reads.
        out.blocks.push_back(whole("shared_colors",
                                   mc    ? "$D021, $D022, $D023 (then an unused byte)"
                                   : ecm ? "$D021, $D022, $D023, $D024"
                                         : "$D021 (then three unused bytes)",
                                   4, 4));
        out.notes.push_back(fmt::format(
            "Kelvorin's viewer: VIC bank 1, screen $4000, charset $4800 ($D018 = $02), color RAM copied from $5000 to "
            "$D800, the picture centered, the cells around it the blank glyph; $D011 = {}, $D016 = {}, the border "
            "$D021's color.",
            ecm ? "$5B (ECM)" : "$1B", mc ? "$18 (multicolor)" : "$08"));
        break;
    }
    case FormatFamily::sprite_sheet: {
        // A sprite is 12 wide pixels by 21 lines: a sheet of 96 x 84 has 8 across, 4 down, thus 32
        // blocks or 2,048 bytes.
        const std::size_t a = w / 12, d = h / 21;
        out.blocks.push_back({"sprites",
                              fmt::format("{} sprites' 64-byte blocks ({} across, {} down, row by row): 21 rows of 3 bytes "
                                          "(4 pixels a byte, bits 7-6 the leftmost: 00 transparent, 01 $D025, 10 its own "
                                          "color, 11 $D026), then a 0",
                                          a * d, a, d),
                              64 * a * d, 3, ChunkComment{64, "sprite"}});
        out.blocks.push_back(whole("sprite_mc1", "$D025 (01 pixels)", 1, 1));
        out.blocks.push_back(whole("sprite_mc2", "$D026 (11 pixels)", 1, 1));
        out.blocks.push_back(whole("own_colors", "each sprite column's own color ($D027 on: 10 pixels)", a, a));
        // Signed arithmetic, since a sheet larger than the screen makes the difference negative
        // and an unsigned one would wrap. 24 and 50 are the sprite registers' values at the
        // screen's top left corner. For 8 across and 4 down, X is (320 - 192) / 2 + 24 = 88 and Y
        // is 50 + (200 - 84) / 2 = 108. A tall sheet starts at least 6 lines down: with 9 rows, 11
        // / 2 = 5 is raised to 6, so Y is 56.
        const long long x = (320 - 24 * static_cast<long long>(a)) / 2 + 24;
        const long long y = 50 + std::max<long long>(6, (200 - 21 * static_cast<long long>(d)) / 2);
        out.notes.push_back(fmt::format(
            "Kelvorin's viewer: VIC bank 1, the sprite rows' pointers in {} screens from $4000 (one a row, $D018 "
            "switched between rows), 15 blocks a 1 KB; X from {}, Y from {}, 24 and 21 apart.",
            d, x, y));
        break;
    }
    case FormatFamily::color16:
        // The packed flag is tested before the pixel width, so a packed format gets this text
        // whatever its pixel width is. All three cases give the whole data as one block, as its
        // size is taken from the data itself.
        if (info.packed)
            out.blocks.push_back(whole("picture",
                                       fmt::format("{} x {} pixels, two a byte (the left one in the low nybble), column pairs "
                                                   "top to bottom: the picture the full-screen viewer unpacks into a page a "
                                                   "column pair (its .prg holds it packed)",
                                                   w, h),
                                       length));
        else if (info.px.w == 1)
            out.blocks.push_back(whole("picture",
                                       fmt::format("{} x {} pixels, two a byte (the left one in the low nybble), column pairs "
                                                   "top to bottom: the raced hires-16 viewer's data",
                                                   w, h),
                                       length));
        else
            out.blocks.push_back(whole(
                "picture", fmt::format("{} x {} pixels, a byte each, column by column: the raced chunky viewer's data", w, h),
                length));
        break;
    case FormatFamily::mixed:
        out.blocks.push_back(whole("picture", "the mixed picture's chunks as the raced viewer reads them", length));
        break;
    // Three pixels fill four hires pixels (1 + 1 + 2), so the count across is w less a quarter:
    // 320 gives 240.
    case FormatFamily::hires240:
        out.blocks.push_back(whole("picture",
                                   fmt::format("{} x {} pixels (1, 1, 2 hires pixels wide in turn), two a byte (the left one "
                                               "in the low nybble), column pairs top to bottom: the 48 MHz Hires 240 "
                                               "viewer's data",
                                               w - w / 4, h),
                                   length));
        break;
    case FormatFamily::scpu:
        out.blocks.push_back(whole("bitmap", "the multicolor bitmap, cell by cell", 8'000));
        out.blocks.push_back(whole("screen", "the screen: bits %01 the high nybble, %10 the low", 1'000, 40));
        out.blocks.push_back(whole("color_ram", "color RAM: bits %11", 1'000, 40));
        // One byte for each of 40 cells on each of 200 lines, 8,000 in all; printed 40 to a line,
        // one source line is one raster line of the picture.
        out.blocks.push_back(whole("backgrounds",
                                   "$D021 for each 4 x 1 cell, 40 a line, 200 lines (a badline's 40 all its one color)",
                                   8'000, 40));
        out.notes.push_back(
            "Kelvorin's viewer (a SuperCPU at 20 MHz): VIC bank 0, screen $0C00, bitmap $2000 ($D018 = $38), colors "
            "copied to $D800; $D011 = $3B, $D016 = $19 (x scroll 1); each line's backgrounds from a table a cell ($4000 "
            "+ 200 (cell - 1)) written to $D021 once a phi2 cycle.");
        break;
    default: break;
    }
    return out;
}

// Each block shortened to the bytes left, the blocks past the data dropped, the last one grown by
// whatever is left after it: the kept blocks cover the data exactly.
void fit_blocks(std::vector<DataBlock>& blocks, std::size_t length) {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // Also covers empty data: the first block already starts at the end, so the list becomes
        // empty.
        if (offset >= length) {
            blocks.resize(i);
            return;
        }
        DataBlock& block = blocks[i];
        block.size = std::min(block.size, length - offset);
        // Replaces the nominal size of the last block, so surplus bytes are still written out,
        // under its label.
        if (i + 1 == blocks.size()) block.size = length - offset;
        offset += block.size;
    }
}

// The families whose header gets the extra line about color numbers; the blocks and bytes are the
// same with or without it.
bool is_format_with_colour_numbers(Format f) {
    switch (describe_format(f).family) {
        case FormatFamily::charset_logo:
        case FormatFamily::chars:
        case FormatFamily::sprite_sheet: return true;
        default: return false;
    }
}

// Lines are counted from the start of `bytes`: 10 bytes at 4 a line give lines of 4, 4 and 2. An
// empty span writes nothing.
void push_byte_lines(std::string& out, const Dialect& dialect, std::span<const std::uint8_t> bytes, std::size_t per_line) {
    // A step of 0 would never move the loop forward.
    per_line = std::max<std::size_t>(per_line, 1);
    for (std::size_t at = 0; at < bytes.size(); at += per_line) {
        out += "    ";
        out += dialect.directive;
        out += ' ';
        const std::size_t end = std::min(bytes.size(), at + per_line);
        for (std::size_t i = at; i < end; ++i) {
            if (i != at) out += ',';
            out += fmt::format("${:02x}", bytes[i]);
        }
        out += '\n';
    }
}

// Returns a view into the caller's text, so it lives no longer than that text. Text of nothing but
// white space gives an empty view; without that test, substr would throw on npos.
std::string_view trim(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Reads one decimal number, or a hexadecimal one after `$`, with an optional plus sign after the
// `$`: `$0a` is 10 and `255` is 255. An empty item, a sign without digits, another character or a
// value past 255 gives nullopt.
std::optional<std::uint8_t> read_byte(std::string_view item) {
    bool hex = false;
    if (item.starts_with('$')) {
        hex = true;
        item.remove_prefix(1);
    }
    if (item.starts_with('+')) item.remove_prefix(1);
    if (item.empty()) return std::nullopt;
    unsigned value = 0;
    for (const char c : item) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (hex && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return std::nullopt;
        value = value * (hex ? 16 : 10) + digit;
        // Tested after each digit, so the value stays below 256 * 16 and a long row of digits
        // can't overflow it; leading zeros do no harm.
        if (value > 255) return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

}  // namespace

// Their order and sizes are the layout of the hires data: the bitmap at 0, the screen at 8,000,
// the end at 9,000. layout_of puts the sprite data behind them and expects the sprite count at
// 9,002.
std::vector<DataBlock> hires_data_blocks() {
    return {
        whole("bitmap",
              "the bitmap, cell by cell (8 bytes an 8 x 8 cell, 40 cells a row), bit 7 the leftmost pixel: 1 the "
              "screen's high nybble, 0 its low nybble",
              8'000),
        whole("screen", "a byte a cell, row by row: its two colors", 1'000, 40),
    };
}

// The background is a single byte at 10,000, so the plain data is 10,001 bytes long; with sprites,
// $D025 and $D026 follow and the count is at 10,003.
std::vector<DataBlock> multicolor_data_blocks() {
    return {
        whole("bitmap",
              "the bitmap, cell by cell (8 bytes a 4 x 8 cell, 40 cells a row), 4 pixels a byte, bits 7-6 the leftmost: "
              "00 background, 01 the screen's high nybble, 10 its low nybble, 11 color RAM",
              8'000),
        whole("screen", "a byte a cell, row by row: two of its colors (high, low nybble)", 1'000, 40),
        whole("colors", "color RAM, a byte a cell: its third color (low nybble)", 1'000, 40),
        whole("background", "the background color ($D021)", 1, 1),
    };
}

// The text must hold no line feed: whatever follows it would start a line without the comment
// sign.
void push_comment_line(std::string& out, std::string_view prefix, std::string_view text) {
    out += prefix;
    if (!text.empty()) {
        out += ' ';
        out += text;
    }
    out += '\n';
}

std::vector<std::uint8_t> write_data_source(const Conversion& conversion, std::span<const std::uint8_t> data,
                                            std::string_view layout, Assembler assembler) {
    const Settings& s = conversion.settings;
    const Dialect& dialect = DIALECTS[assembler.index()];
    Layout blocks = layout_of(s, data);
    // Must come before both walks below: they print offsets and cut the data by these sizes.
    fit_blocks(blocks.blocks, data.size());

    std::string out;
    const auto comment = [&](std::string_view text) { push_comment_line(out, dialect.comment, text); };
    comment(fmt::format("{}, {} x {}: exported by Kelvorin for {}", describe_format(s.format).name, s.w, s.h, dialect.name));
    // The reader turns `plain` back into an empty layout, so a layout word that is itself `plain`
    // can't be told from none.
    comment(fmt::format("Kelvorin layout: {}", layout.empty() ? std::string_view("plain") : layout));
    comment(fmt::format("{} bytes in all, no load address:", format_thousands(data.size())));
    std::size_t offset = 0;
    for (const DataBlock& block : blocks.blocks) {
        // The offset is decimal and counts from the first data byte, as there is no load address:
        // for hires data the bitmap is at 0 and the screen at 8000.
        comment(fmt::format("  {:<16} +{:<6} {:>6} bytes  {}", block.name, offset, format_thousands(block.size),
                            block.description));
        offset += block.size;
    }
    if (is_format_with_colour_numbers(s.format)) comment("Colors are C64 color numbers 0-15.");
    for (const std::string& note : blocks.notes) comment(note);

    // The second walk starts over and adds up the same sizes, so each label stands before the
    // bytes at the offset the header gave for it.
    offset = 0;
    for (const DataBlock& block : blocks.blocks) {
        out += '\n';
        out += block.name;
        if (dialect.label_colon) out += ':';
        out += '\n';
        // subspan doesn't check its range; fit_blocks has made sure that the block ends within the
        // data.
        const auto bytes = data.subspan(offset, block.size);
        offset += block.size;
        if (!block.chunk_comment) {
            push_byte_lines(out, dialect, bytes, block.per_line);
            continue;
        }
        const std::size_t every = std::max<std::size_t>(block.chunk_comment->every, 1);
        // The number in the comment counts from 0 within the block, as glyph and sprite numbers
        // do. When the block was cut short, the last piece is shorter too.
        for (std::size_t at = 0, piece = 0; at < bytes.size(); at += every, ++piece) {
            out += fmt::format("    {} {} {}\n", dialect.comment, block.chunk_comment->word, piece);
            push_byte_lines(out, dialect, bytes.subspan(at, std::min(every, bytes.size() - at)), block.per_line);
        }
    }
    return {out.begin(), out.end()};
}

// Works line by line, without regard to which assembler the file was written for. Lines that don't
// begin with a known byte directive, labels among them, are skipped, but an unreadable value on a
// byte line fails the whole read instead of being left out, since a lost byte would shift all the
// data behind it.
Result<DataSource> read_data_source(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!json::valid_utf8(text)) return std::unexpected(EngineError::msg("The source isn't text."));
    DataSource out;
    bool layout_seen = false;
    std::size_t start = 0;
    // A start equal to the size is still a valid, empty last line, as after a final line feed or
    // in empty text. The end is marked by size + 1, which is what stops the loop.
    while (start <= text.size()) {
        const auto end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = trim(line);
        // Must be looked for before comments are cut, because the mark itself stands in a comment.
        if (const auto mark = line.find(LAYOUT_MARK); mark != std::string_view::npos) {
            // The first layout line counts and later ones are ignored; bytes on such a line aren't
            // read either.
            if (!layout_seen) {
                const std::string_view word = trim(line.substr(mark + LAYOUT_MARK.size()));
                out.layout = word == "plain" ? std::string() : std::string(word);
                layout_seen = true;
            }
            continue;
        }
        // Both comment signs are cut in every file, whichever dialect wrote it. When a sign isn't
        // found, find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find(';'));
        line = trim(line.substr(0, line.find("//")));
        std::string_view values;
        // The longer directive has to be tested first: `!byte` also begins with `!by`, and taking
        // only three characters would leave `te` in front of the first value.
        if (line.starts_with("!byte")) values = line.substr(5);
        else if (line.starts_with("!by")) values = line.substr(3);
        else if (line.starts_with(".byte")) values = line.substr(5);
        else continue;
        // Runs once even without a comma, so a directive with no values, or a comma at the end of
        // the line, yields an empty item and the error below.
        while (true) {
            const auto comma = values.find(',');
            const std::string_view item = trim(values.substr(0, comma));
            const auto value = read_byte(item);
            if (!value)
                return std::unexpected(EngineError::msg(fmt::format("The source has a byte Kelvorin can't read: {}", item)));
            out.data.push_back(*value);
            if (comma == std::string_view::npos) break;
            values.remove_prefix(comma + 1);
        }
    }
    // Tested after the whole text, so the layout line may stand anywhere, and a file that also has
    // an unreadable byte reports the byte.
    if (!layout_seen)
        return std::unexpected(
            EngineError::msg("Not a Kelvorin assembly source (it has no \"Kelvorin layout\" line)."));
    return out;
}

}  // namespace kelvorin::core
