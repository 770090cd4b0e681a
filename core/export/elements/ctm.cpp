/*
 * Builds CharPad files of version 7 and reads versions 5 to 7 into one CharPadFile. Both writers
 * check their pieces with map_fits and then share ctm7, which lays out the bytes without checking
 * again. Reading runs strictly front to back through one CtmReader: read_header evens out the
 * versions' header bytes, read_ctm takes the sections in the order its version stores them, and
 * the first failed read ends the whole read. Tiles are then expanded into single cells, and
 * ctm_cell_colors gives each cell its colour.
 */
#include "core/export/elements/ctm.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

namespace kelvorin::core {
namespace {

EngineError ends_too_soon() { return EngineError::msg("This CharPad file ends too soon."); }

// One more than the largest 16-bit value. A value stored as it is must stay below this; a count
// stored as n - 1 may equal it, since 65,536 is then written as 65,535.
constexpr std::size_t word_limit = 0x10000;

// Appends the low byte first, so 0x1234 becomes 0x34, 0x12. Bits above the sixteenth are dropped,
// so the caller has to bound the value beforehand.
void push_word(std::vector<std::uint8_t>& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// The version 7 file of both writers; the callers have checked that the pieces fit its fields.
std::vector<std::uint8_t> ctm7(std::array<std::uint8_t, 4> colors, std::uint8_t char_color, std::uint8_t method,
                               std::uint8_t mode, std::span<const std::uint8_t> charset, std::size_t n,
                               std::span<const std::uint8_t> attributes, std::span<const std::uint8_t> map,
                               std::size_t width) {
    std::vector<std::uint8_t> out{'C', 'T', 'M', 7};
    // The 24 fixed bytes are the 12-byte header, three block marks of 2 bytes, and the words for n
    // - 1, width and height. Each character adds 8 glyph bytes and 1 attribute, each map cell one
    // word.
    out.reserve(24 + 9 * n + 2 * map.size());
    for (const std::uint8_t c : colors) out.push_back(c & 15);
    out.push_back(char_color & 15);
    out.push_back(method);
    out.push_back(mode);
    out.push_back(0);
    out.insert(out.end(), {0xDA, 0xB0});
    push_word(out, n - 1);
    for (std::size_t k = 0; k < n; ++k) {
        // Only a glyph whose 8 bytes are all present is copied. With a charset of 20 bytes and n =
        // 3, glyphs 0 and 1 are copied, and glyph 2 would need 24 bytes, so it becomes 8 zeros and
        // its 4 leftover bytes are ignored.
        if (8 * k + 8 <= charset.size())
            out.insert(out.end(), charset.begin() + static_cast<std::ptrdiff_t>(8 * k),
                       charset.begin() + static_cast<std::ptrdiff_t>(8 * k + 8));
        else
            out.insert(out.end(), 8, 0);
    }
    out.insert(out.end(), {0xDA, 0xB1});
    // Reads n attributes without a bounds check: write_ctm requires at least n colours, and
    // write_logo_ctm makes exactly n.
    for (std::size_t k = 0; k < n; ++k) out.push_back(attributes[k] & 15);
    out.insert(out.end(), {0xDA, 0xB2});
    push_word(out, width);
    // The division relies on map_fits having refused a width of 0. An empty map passes that check
    // and is stored with height 0.
    push_word(out, map.size() / width);
    for (const std::uint8_t code : map) push_word(out, code);
    return out;
}

// The map's shape: a width of at least 1 that divides the map, both sides fitting a word.
bool map_fits(std::span<const std::uint8_t> map, std::size_t width, std::size_t n) {
    // The test for 0 has to come first, because the remainder here and the division on the next
    // line both divide by the width.
    if (width == 0 || map.size() % width != 0) return false;
    if (width >= word_limit || map.size() / width >= word_limit) return false;
    return std::ranges::all_of(map, [n](std::uint8_t code) { return code < n; });
}

// The tiles of a file: each cell of a tile reads its character from `entry`, entries past `count`
// reading 0. Version 5's "expanded" tiles are their own entry numbers, so nothing is stored for them.
struct Tiles {
    std::size_t count = 0;  // t
    std::size_t w = 0;
    std::size_t h = 0;
    std::span<const std::uint8_t> stored;  // the words of the tile data, when stored
    bool numbered = false;                 // entries are 0, 1, 2, ...
    std::span<const std::uint8_t> colors;  // t tile colours, when the method is per tile

    std::size_t entries() const { return count * w * h; }
    // Looks up one cell of one tile by its running number over all tiles. The range check also
    // keeps a tile number from the map that is past `count` from indexing beyond `stored`, which
    // read_ctm sizes at 2 bytes an entry.
    std::uint16_t entry(std::size_t e) const {
        if (e >= entries()) return 0;
        // Entry numbers wrap at 16 bits: entry 65,536 gives character 0 again.
        if (numbered) return static_cast<std::uint16_t>(e & 0xFFFF);
        return static_cast<std::uint16_t>(stored[2 * e] | stored[2 * e + 1] << 8);
    }
};

// The header in one form for all three versions, so the rest of read_ctm need not know how each
// packs its bits.
struct Header {
    std::array<std::uint8_t, 4> colors{};
    std::uint8_t char_color = 0;
    std::uint8_t method = 0;
    std::uint8_t mode = 0;
    // Bit 0 says the map is made of tiles. Bit 1, numbered tiles, is looked at for version 5 only.
    std::uint8_t flags = 0;
};

// Expects the reader just behind the version byte and leaves it at the first byte after the
// header, where the version's own sections begin.
Result<Header> read_header(CtmReader& r, std::uint8_t version) {
    Header h;
    // Versions 5 and 6 store three colours; the fourth then keeps its initial 0.
    const std::size_t stored_colors = version == 7 ? 4 : 3;
    for (std::size_t i = 0; i < stored_colors; ++i) {
        auto c = r.byte();
        if (!c) return std::unexpected(c.error());
        h.colors[i] = *c;
    }
    auto char_color = r.byte();
    if (!char_color) return std::unexpected(char_color.error());
    auto method = r.byte();
    if (!method) return std::unexpected(method.error());
    h.char_color = *char_color;
    h.method = *method;
    auto mode_byte = r.byte();
    if (!mode_byte) return std::unexpected(mode_byte.error());
    if (version == 5) {
        h.flags = *mode_byte;
        // Version 5 packs everything into one byte, with the mode in bit 2. A byte of 5 (binary
        // 101) means mode 1 with tiles.
        h.mode = (h.flags >> 2) & 1;
    } else if (version == 6) {
        h.mode = *mode_byte & 1;
        // Version 6 has the mode in bit 0, and the shift brings the tile flag down to bit 0 where
        // read_ctm tests it. A byte of 3 gives mode 1 and flags 1.
        h.flags = static_cast<std::uint8_t>(*mode_byte >> 1);
    } else {
        // Version 7 gives the mode a byte of its own, followed by a flags byte. Any mode above 1
        // is folded into 2.
        h.mode = *mode_byte <= 1 ? *mode_byte : 2;
        auto flags = r.byte();
        if (!flags) return std::unexpected(flags.error());
        h.flags = *flags;
    }
    return h;
}

}  // namespace

// Like the other reads, it checks left() before moving. That keeps at_ from passing the end, which
// matters because left() is an unsigned subtraction and would wrap to a huge count.
Result<std::uint8_t> CtmReader::byte() {
    if (left() < 1) return std::unexpected(ends_too_soon());
    return bytes_[at_++];
}

Result<std::uint16_t> CtmReader::word() {
    if (left() < 2) return std::unexpected(ends_too_soon());
    const auto value = static_cast<std::uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    return value;
}

Result<void> CtmReader::block_mark() {
    if (left() < 2) return std::unexpected(ends_too_soon());
    if (bytes_[at_] != 0xDA || (bytes_[at_ + 1] & 0xF0) != 0xB0)
        return std::unexpected(EngineError::msg("This CharPad file's blocks aren't where its version puts them."));
    at_ += 2;
    return {};
}

// Returns a view into the reader's bytes, not a copy, so the result is valid only as long as the
// buffer given to read_ctm.
Result<std::span<const std::uint8_t>> CtmReader::take(std::size_t count) {
    if (left() < count) return std::unexpected(ends_too_soon());
    const auto run = bytes_.subspan(at_, count);
    at_ += count;
    return run;
}

Result<std::vector<Glyph>> CtmReader::glyphs(std::size_t count) {
    // Dividing what is left, rather than multiplying the count, can't overflow. The check also
    // comes before the allocation, so a large count in a short file fails without reserving memory
    // for it.
    if (count > left() / 8) return std::unexpected(ends_too_soon());
    std::vector<Glyph> out(count);
    for (Glyph& g : out) {
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), 8, g.begin());
        at_ += 8;
    }
    return out;
}

std::vector<std::uint16_t> words_le(std::span<const std::uint8_t> bytes) {
    ensure(bytes.size() % 2 == 0, "words_le: odd byte count");
    std::vector<std::uint16_t> out(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return out;
}

std::vector<std::uint8_t> ctm_cell_colors(std::span<const std::uint16_t> cells, std::span<const std::int32_t> tiles,
                                          std::span<const std::uint8_t> attributes,
                                          std::span<const std::uint8_t> tile_colors, std::uint8_t char_color,
                                          std::uint8_t color_method) {
    // Every cell starts with the character colour, and the loop overwrites it only where the
    // method's lookup succeeds.
    std::vector<std::uint8_t> out(cells.size(), char_color & 15);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (color_method == 2 && cells[i] < attributes.size()) out[i] = attributes[cells[i]] & 15;
        // The tests run in this order so that an empty `tiles` is never indexed and a negative
        // tile number is dropped before the cast would make it a huge index.
        if (color_method == 1 && i < tiles.size() && tiles[i] >= 0 &&
            static_cast<std::size_t>(tiles[i]) < tile_colors.size())
            out[i] = tile_colors[static_cast<std::size_t>(tiles[i])] & 15;
    }
    return out;
}

Result<std::vector<std::uint8_t>> write_ctm(std::uint8_t mode, std::span<const std::uint8_t> charset, std::size_t n,
                                            std::span<const std::uint8_t> map, std::size_t width,
                                            std::span<const std::uint8_t> char_colors,
                                            std::array<std::uint8_t, 4> colors) {
    // n stops at 256 because a map cell is one byte here. Requiring n colours covers both ctm7's
    // attribute loop and the char_colors[0] below.
    if (n < 1 || n > 256 || !map_fits(map, width, n) || char_colors.size() < n)
        return std::unexpected(EngineError::msg("the characters and map don't fit together"));
    return ctm7(colors, char_colors[0], 2, mode, charset, n, char_colors, map, width);
}

Result<std::vector<std::uint8_t>> write_logo_ctm(std::span<const std::uint8_t> charset,
                                                 std::span<const std::uint8_t> map, std::size_t width, bool plain) {
    // Bytes after the last whole glyph are left out: 20 bytes make 2 glyphs.
    const std::size_t n = charset.size() / 8;
    // n − 1 is a word of the file: a charset past 65,536 glyphs can't be stored.
    if (n < 1 || n > word_limit || !map_fits(map, width, n))
        return std::unexpected(EngineError::msg("the charset and map don't fit together"));
    const std::vector<std::uint8_t> attributes(n, 0);
    return ctm7({1, 1, 1, 1}, 0, 0, plain ? 0 : 2, charset, n, attributes, map, width);
}

Result<CharPadFile> read_ctm(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4 || bytes[0] != 'C' || bytes[1] != 'T' || bytes[2] != 'M')
        return std::unexpected(EngineError::msg("Not a CharPad file."));
    const std::uint8_t version = bytes[3];
    if (version < 5 || version > 7)
        return std::unexpected(EngineError::msg(fmt::format(
            "This is a CharPad file of version {}: Kelvorin reads versions 5 to 7 (CharPad 2.0 on). Save it as "
            "one of those.",
            version)));
    CtmReader r(bytes, 4);
    auto header = read_header(r, version);
    if (!header) return std::unexpected(header.error());
    const bool tiled = header->flags & 1;
    const bool per_tile = header->method == 1;

    CharPadFile file;
    file.version = version;
    file.mode = header->mode;
    file.colors = header->colors;
    file.char_color = header->char_color;
    file.color_method = header->method;

    Tiles tiles;
    std::span<const std::uint8_t> attributes;
    std::size_t map_w = 0;
    std::size_t map_h = 0;
// Reads one value or returns its error from read_ctm. It declares `var` as the Result itself, so
// later lines use *n or *t, and it expands to two statements, so it can't be the body of an if
// without braces.
#define KELVORIN_CTM_TRY(var, expr) \
    auto var = (expr);              \
    if (!var) return std::unexpected(std::move(var).error())
    if (version == 5) {
        KELVORIN_CTM_TRY(n, r.word());
        // The tile count and size are in the file even when the map has no tiles, so they are read
        // regardless to keep the position right.
        KELVORIN_CTM_TRY(t, r.word());
        KELVORIN_CTM_TRY(tw, r.byte());
        KELVORIN_CTM_TRY(th, r.byte());
        KELVORIN_CTM_TRY(mw, r.word());
        KELVORIN_CTM_TRY(mh, r.word());
        // Counts are stored one less than they are: a stored 255 means 256 glyphs, and as many
        // attributes.
        KELVORIN_CTM_TRY(glyphs, r.glyphs(std::size_t{*n} + 1));
        KELVORIN_CTM_TRY(attrs, r.take(std::size_t{*n} + 1));
        file.glyphs = std::move(*glyphs);
        attributes = *attrs;
        map_w = *mw;
        map_h = *mh;
        if (tiled) {
            tiles.count = std::size_t{*t} + 1;
            tiles.w = *tw;
            tiles.h = *th;
            // Numbered tiles take no bytes in the file, so the tile colours, if any, follow the
            // attributes directly.
            if (header->flags & 2) {
                tiles.numbered = true;
            } else {
                KELVORIN_CTM_TRY(stored, r.take(2 * tiles.entries()));
                tiles.stored = *stored;
            }
            if (per_tile) {
                KELVORIN_CTM_TRY(colors, r.take(tiles.count));
                tiles.colors = *colors;
            }
        }
    } else {
        KELVORIN_CTM_TRY(mark0, r.block_mark());
        KELVORIN_CTM_TRY(n, r.word());
        KELVORIN_CTM_TRY(glyphs, r.glyphs(std::size_t{*n} + 1));
        KELVORIN_CTM_TRY(mark1, r.block_mark());
        KELVORIN_CTM_TRY(attrs, r.take(std::size_t{*n} + 1));
        file.glyphs = std::move(*glyphs);
        attributes = *attrs;
        if (tiled) {
            KELVORIN_CTM_TRY(mark2, r.block_mark());
            KELVORIN_CTM_TRY(t, r.word());
            KELVORIN_CTM_TRY(tw, r.byte());
            KELVORIN_CTM_TRY(th, r.byte());
            tiles.count = std::size_t{*t} + 1;
            tiles.w = *tw;
            tiles.h = *th;
            KELVORIN_CTM_TRY(stored, r.take(2 * tiles.entries()));
            tiles.stored = *stored;
            if (per_tile) {
                KELVORIN_CTM_TRY(mark3, r.block_mark());
                KELVORIN_CTM_TRY(colors, r.take(tiles.count));
                tiles.colors = *colors;
            }
            KELVORIN_CTM_TRY(mark4, r.block_mark());
            // One byte a tile that CharPadFile has no place for; it is taken only to reach the
            // next block.
            KELVORIN_CTM_TRY(skipped, r.take(tiles.count));
            KELVORIN_CTM_TRY(mark5, r.block_mark());
            for (std::size_t k = 0; k < tiles.count; ++k) {
                // Steps over one zero-terminated run of bytes a tile. A missing terminator ends in
                // the reader's error, so the loop always stops.
                for (;;) {
                    KELVORIN_CTM_TRY(c, r.byte());
                    if (*c == 0) break;
                }
            }
        }
        KELVORIN_CTM_TRY(mark6, r.block_mark());
        KELVORIN_CTM_TRY(mw, r.word());
        KELVORIN_CTM_TRY(mh, r.word());
        map_w = *mw;
        map_h = *mh;
    }
    // Taken before the size check below, so a file whose map is cut short is refused even when its
    // map is too large to expand.
    KELVORIN_CTM_TRY(map_bytes, r.take(2 * map_w * map_h));
#undef KELVORIN_CTM_TRY

    file.width = tiled ? map_w * tiles.w : map_w;
    file.height = tiled ? map_h * tiles.h : map_h;
    // Leaves before anything is sized by width times height. A tile side of 0 passes this check,
    // but the matching map side is then 0 too, so the loops below never reach their divisions by
    // the tile size.
    if (file.width > ctm_max_width || file.height > ctm_max_height) return file;

    const std::vector<std::uint16_t> map = words_le(*map_bytes);
    std::vector<std::int32_t> cell_tiles;
    if (!tiled) {
        // Without tiles the map's words are the character numbers, and cell_tiles stays empty.
        file.cells = map;
    } else {
        file.cells.resize(file.width * file.height);
        cell_tiles.resize(file.cells.size());
        const std::size_t tile_cells = tiles.w * tiles.h;
        for (std::size_t y = 0; y < file.height; ++y)
            for (std::size_t x = 0; x < file.width; ++x) {
                // With 2 x 2 tiles and a map 20 tiles wide, the cell at x = 5, y = 3 lies in map
                // entry 1 * 20 + 2 = 22. If that holds tile 7, the cell is entry 7 * 4 + 1 * 2 + 1
                // = 31.
                const std::size_t k = map[(y / tiles.h) * map_w + x / tiles.w];
                const std::size_t e = k * tile_cells + (y % tiles.h) * tiles.w + x % tiles.w;
                file.cells[y * file.width + x] = tiles.entry(e);
                // The tile number is kept even when it is past the tile count; ctm_cell_colors
                // then falls back to the character colour.
                cell_tiles[y * file.width + x] = static_cast<std::int32_t>(k);
            }
    }
    file.cell_colors =
        ctm_cell_colors(file.cells, cell_tiles, attributes, tiles.colors, file.char_color, file.color_method);
    return file;
}

}  // namespace kelvorin::core
