/*
 * Turns charset files and character maps into opened pictures with the settings that go with them.
 * Two paths lead through the code: logos become a 0/1 mask through logo_mask and logo_settings,
 * while character pictures collect their cells with add_cell, are drawn by render_char_cells and
 * get their settings from chars_settings. open_charpad reads the project and picks between the two
 * by its header. Map sizes are checked before cells are drawn, and a size that doesn't fit comes
 * back as an error.
 */
#include "core/export/elements/charsets.hpp"

#include "core/chars/cells.hpp"
#include "core/export/elements/notes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace kelvorin::core {
namespace {

// Has static lifetime, so the references and pointers handed out for blank or missing cells stay
// valid.
constexpr Glyph blank_glyph{};
constexpr std::size_t screen_columns = 40;
constexpr std::size_t screen_rows = 25;

bool is_blank(const Glyph& g) { return g == blank_glyph; }

// Packs the eight bytes into one integer, the form in which cells store a glyph and duplicates are
// compared.
std::uint64_t glyph_value(const Glyph& g) { return glyph_of_bytes(std::span<const std::uint8_t, 8>(g)); }

std::vector<Glyph> glyphs_of(std::span<const std::uint8_t> charset) {
    // An incomplete glyph at the end would be dropped by the division; the callers pass whole
    // multiples of 8.
    std::vector<Glyph> out(charset.size() / 8);
    for (std::size_t k = 0; k < out.size(); ++k)
        std::copy_n(charset.begin() + static_cast<std::ptrdiff_t>(8 * k), 8, out[k].begin());
    return out;
}

// The letter mask of `across` x `down` cells, cell k showing glyph `glyph_at(k)`.
template <class GlyphAt>
IndexImage logo_mask(std::size_t across, std::size_t down, GlyphAt glyph_at) {
    IndexImage mask(across * 8, down * 8);
    // Cells run row by row: in a map 40 across, cell 41 is column 1 of row 1 and starts at pixel
    // (8, 8). Bit 7 is the leftmost pixel and bits are inverted, so a glyph row of 0x80 gives one
    // 0 followed by seven 1s.
    for (std::size_t k = 0; k < across * down; ++k) {
        const Glyph& g = glyph_at(k);
        for (std::size_t y = 0; y < 8; ++y)
            for (std::size_t x = 0; x < 8; ++x)
                mask.at((k % across) * 8 + x, (k / across) * 8 + y) = 1 - ((g[y] >> (7 - x)) & 1);
    }
    return mask;
}

// `plain` selects a 256-glyph charset; otherwise the logo is limited to the 64 glyphs an ECM
// screen code can name.
Ecm logo_settings(bool plain, std::uint64_t reserved) {
    Ecm ecm;
    ecm.limit = plain ? 256 : 64;
    ecm.mode = plain ? EcmMode::charset : EcmMode::ecm;
    ecm.reserved = reserved;
    return ecm;
}

// The shared colours a mode shows: the background, multicolour's two more, ECM's three backgrounds.
std::size_t shared_colors_used(CharMode mode) {
    return mode == CharMode::hires ? 1 : mode == CharMode::multicolor ? 3 : 4;
}

// The set-up of a picture read from a file: the colours the mode uses, & 15, the rest 0.
CharsSetup file_setup(CharMode mode, std::array<std::uint8_t, 4> colors) {
    CharsSetup setup;
    setup.mode = mode;
    for (std::size_t i = 0; i < setup.shared.size(); ++i)
        if (i < shared_colors_used(mode)) setup.shared[i] = colors[i] & 15;
    return setup;
}

// Cells read from a file, and the two things the notes count.
struct FileCells {
    std::vector<CharCell> cells;
    std::size_t missing = 0;  // cells naming a glyph the charset lacks, drawn blank
    std::size_t hires = 0;    // hires cells of a multicolour map, drawn with their pixels in pairs
};

// Adds the cell of character number `code` (its glyph; in ECM its low six bits and the selector
// above them) in colour-RAM byte `color`. In multicolour a colour without bit 3 is a hires cell,
// whose pixel pairs with any bit set become pairs 11.
void add_cell(FileCells& out, CharMode mode, std::span<const Glyph> glyphs, std::size_t code, std::uint8_t color) {
    CharCell cell;
    cell.kind = 1;
    std::size_t number = code;
    if (mode == CharMode::ecm) {
        // Screen code 133 names glyph 5 (133 & 63) with selector 2 (133 >> 6).
        number = code & 63;
        cell.slot = static_cast<std::uint8_t>((code >> 6) & 3);
    }
    if (number < glyphs.size()) {
        cell.glyph = glyph_value(glyphs[number]);
    } else {
        ++out.missing;
    }
    if (mode == CharMode::multicolor) {
        if ((color & 8) == 0) {
            // The OR folds each pair's upper bit onto its lower one, the mask discards whatever
            // was shifted in from the neighbouring pair, and times 3 widens the remaining bit to
            // 11 without a carry. Row 0x48 (01 00 10 00) becomes 0xCC (11 00 11 00).
            cell.glyph = ((cell.glyph | cell.glyph >> 1) & 0x5555555555555555ull) * 3;
            ++out.hires;
        }
        // Bit 3 is the multicolour switch in colour RAM, not part of the colour, which leaves
        // colours 0 to 7.
        cell.color = color & 7;
    } else {
        cell.color = color & 15;
    }
    out.cells.push_back(cell);
}

// Characters kept free at the start: those before the first glyph that isn't blank; when every
// glyph is blank, the lowest glyph number the cells use.
std::uint64_t reserved_characters(std::span<const Glyph> glyphs, std::optional<std::uint64_t> lowest_used) {
    const auto first = std::ranges::find_if(glyphs, [](const Glyph& g) { return !is_blank(g); });
    if (first == glyphs.end()) return lowest_used.value_or(0);
    const auto index = static_cast<std::uint64_t>(first - glyphs.begin());
    // With the first glyph that isn't blank at index 5 the result is 4, one less than the index;
    // the test for 0 keeps the unsigned subtraction from wrapping.
    return index == 0 ? 0 : index - 1;
}

Chars chars_settings(CharMode mode, std::array<std::uint8_t, 4> colors) {
    Chars chars;
    for (std::size_t i = 0; i < chars.colors.size(); ++i)
        if (i < shared_colors_used(mode)) chars.colors[i] = colors[i] & 15;
    chars.limit = mode == CharMode::ecm ? 64 : 256;
    chars.reduce = true;
    return chars;
}

Format chars_format(CharMode mode) {
    return mode == CharMode::ecm          ? Format::ecmchars
           : mode == CharMode::multicolor ? Format::mcchars
                                          : Format::hireschars;
}

std::string missing_note(std::size_t missing) {
    return fmt::format("{} map cell(s) named a character the file doesn't have: read as blank.", missing);
}

}  // namespace

// Blank glyphs are skipped, as a charset with several empty slots would otherwise always count as
// having duplicates. Stops at the first repeat.
bool has_duplicate_glyph(std::span<const Glyph> glyphs) {
    std::unordered_set<std::uint64_t> seen;
    for (const Glyph& g : glyphs) {
        if (is_blank(g)) continue;
        if (!seen.insert(glyph_value(g)).second) return true;
    }
    return false;
}

Result<OpenedFile> open_chr(std::span<const std::uint8_t> bytes) {
    // A remainder of 2 is taken as a two-byte load address in front: 2050 bytes leave 2048, or 256
    // glyphs. The size check comes afterwards, so a file of just two bytes is refused as empty.
    const std::span<const std::uint8_t> charset = bytes.size() % 8 == 2 ? bytes.subspan(2) : bytes;
    if (charset.size() < 8 || charset.size() > 2048 || charset.size() % 8 != 0)
        return std::unexpected(EngineError::msg(
            fmt::format("A .chr is a charset of 1 to 256 glyphs, 8 bytes each: {} bytes isn't.", bytes.size())));
    const std::vector<Glyph> glyphs = glyphs_of(charset);
    const std::size_t n = glyphs.size();
    const std::size_t across = std::min(n, screen_columns);
    // Rounds up to whole rows: 64 glyphs give 40 across and 2 down, and the 16 cells left over are
    // drawn blank. The size check guarantees at least one glyph, so `across` can't be zero here.
    const std::size_t down = (n + across - 1) / across;
    OpenedFile opened(
        Format::ecm,
        logo_mask(across, down, [&](std::size_t k) -> const Glyph& { return k < n ? glyphs[k] : blank_glyph; }),
        "a charset (.chr)");
    opened.ecm = logo_settings(true, 0);
    opened.note = fmt::format("A .chr has no screen map: its {} glyph{} shown in order, {} across.", n,
                              n == 1 ? "" : "s", across);
    return opened;
}

Result<OpenedFile> open_charpad(std::span<const std::uint8_t> bytes) {
    auto file = read_ctm(bytes);
    if (!file) return std::unexpected(file.error());
    // A multicolour project (mode 1) never counts as a logo. In mode 0 only the first shared
    // colour has to be 1, since hires shows no other; the remaining modes need all four at 1.
    const bool logo = file->color_method == 0 && file->colors[0] == 1 && file->char_color == 0 && file->mode != 1 &&
                      (file->mode == 0 || (file->colors[1] == 1 && file->colors[2] == 1 && file->colors[3] == 1));
    if (!logo) return charpad_characters(*file);

    if (file->width < 1 || file->width > screen_columns || file->height < 1 || file->height > screen_rows)
        return std::unexpected(EngineError::msg(
            fmt::format("The CharPad map is {} × {} characters: a charset logo is at most 40 × 25 (a screen).",
                        file->width, file->height)));
    const bool ecm = file->mode == 2;
    std::size_t missing = 0;
    bool selectors = false;
    // Points into file->glyphs, which must not be changed or freed until the mask is drawn.
    // logo_mask reads one entry for each map position.
    std::vector<const Glyph*> shown;
    for (const std::uint16_t code : file->cells) {
        // The selector bits are stripped for the lookup, so code 70 shows glyph 6; that the code
        // went above 63 is remembered for the note.
        const std::size_t number = ecm ? code & 63 : code;
        selectors = selectors || (ecm && code > 63);
        if (number < file->glyphs.size()) {
            shown.push_back(&file->glyphs[number]);
        } else {
            shown.push_back(&blank_glyph);
            ++missing;
        }
    }
    OpenedFile opened(Format::ecm,
                      logo_mask(file->width, file->height, [&](std::size_t k) -> const Glyph& { return *shown[k]; }),
                      fmt::format("CharPad (version {})", file->version));
    // The selectors and colours don't survive into the mask, but an ECM project keeps its 64-glyph
    // limit.
    opened.ecm = logo_settings(!ecm, 0);
    std::vector<std::string> notes;
    if (missing > 0) notes.push_back(missing_note(missing));
    if (selectors)
        notes.push_back("Its ECM background colors are left out: the logo is its letters (the 0 bits) and ink.");
    opened.note = join_note(notes);
    return opened;
}

// Callable directly with a file that was already read, so it makes its own check of the map size
// instead of relying on open_charpad's.
Result<OpenedFile> charpad_characters(const CharPadFile& file) {
    if (file.width < 1 || file.width > screen_columns || file.height < 1 || file.height > screen_rows)
        return std::unexpected(EngineError::msg(
            fmt::format("The CharPad map is {} × {} characters: Kelvorin opens up to 40 × 25 (a screen).", file.width,
                        file.height)));
    const CharMode mode = file.mode == 2 ? CharMode::ecm : file.mode == 1 ? CharMode::multicolor : CharMode::hires;
    const CharsSetup setup = file_setup(mode, file.colors);
    FileCells read;
    std::optional<std::uint64_t> lowest;
    for (std::size_t k = 0; k < file.cells.size(); ++k) {
        const std::uint16_t code = file.cells[k];
        // Needs cell_colors to be at least as long as cells, because both are read with the same
        // index.
        add_cell(read, mode, file.glyphs, code, file.cell_colors[k]);
        const std::uint64_t number = mode == CharMode::ecm ? code & 63 : code;
        // The first cell compares its number with itself, so no starting value is needed and an
        // empty map leaves `lowest` unset.
        lowest = std::min(lowest.value_or(number), number);
    }
    OpenedFile opened(chars_format(mode), render_char_cells(setup, read.cells, file.width, file.height),
                      fmt::format("CharPad (version {})", file.version));
    Chars chars = chars_settings(mode, file.colors);
    // Looks no further than the mode's limit: in ECM glyphs from 64 up can't be named by a cell
    // and mustn't influence the settings below. The minimum guards against a charset shorter than
    // the limit.
    const std::span<const Glyph> counted =
        std::span<const Glyph>(file.glyphs).first(std::min<std::size_t>(chars.limit, file.glyphs.size()));
    // Any colour method other than 2 gives false. With method 2, ECM gives true at once, while
    // hires and multicolour give true only if a glyph that isn't blank occurs twice.
    chars.per_char =
        (mode == CharMode::ecm || file.color_method != 2) ? file.color_method == 2 : has_duplicate_glyph(counted);
    chars.reserved = reserved_characters(counted, lowest);
    opened.chars = chars;
    std::vector<std::string> notes;
    if (read.missing > 0) notes.push_back(missing_note(read.missing));
    if (read.hires > 0)
        notes.push_back(
            fmt::format("{} hires cell(s) of the multicolor map read as multicolor (their pixels in "
                        "pairs): Kelvorin's multicolor characters are all multicolor.",
                        read.hires));
    opened.note = join_note(notes);
    return opened;
}

Result<OpenedFile> open_logo_data(std::span<const std::uint8_t> bytes, std::uint64_t across, std::uint64_t down) {
    if (across < 1 || across > screen_columns || down < 1 || down > screen_rows)
        return std::unexpected(EngineError::msg(
            fmt::format("The file name's map ({}x{}) isn't a charset logo's (at most 40 × 25 cells).", across, down)));
    const std::size_t cells = across * down;
    // The charset comes first and its size is whatever the map leaves over: for 40 x 25 cells,
    // 3048 bytes mean 2048 and 1512 mean 512. Data shorter than the map counts as 0 rather than
    // wrapping, and is refused next.
    const std::size_t charset = bytes.size() >= cells ? bytes.size() - cells : 0;
    if (charset != 512 && charset != 2048)
        return std::unexpected(EngineError::msg("the charset logo's data isn't the size its name says"));
    const std::vector<Glyph> glyphs = glyphs_of(bytes.first(charset));
    const auto map = bytes.subspan(charset);
    // Checked before drawing because the mask indexes glyphs without a test of its own. With 256
    // glyphs no byte can fail; with 64, codes from 64 up are refused.
    for (const std::uint8_t code : map)
        if (code >= glyphs.size())
            return std::unexpected(
                EngineError::msg(fmt::format("the charset logo's map names glyph {}: an ECM charset has 64", code)));
    const Glyph full{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const auto first_full = std::ranges::find(glyphs, full);
    const auto full_index = static_cast<std::uint64_t>(first_full - glyphs.begin());
    // A solid glyph at index 5 gives 4 reserved characters; none found, or one at index 0, gives
    // 0.
    const std::uint64_t reserved = first_full == glyphs.end() || full_index == 0 ? 0 : full_index - 1;
    OpenedFile opened(Format::ecm,
                      logo_mask(across, down, [&](std::size_t k) -> const Glyph& { return glyphs[map[k]]; }),
                      "charset logo data (.bin)");
    opened.ecm = logo_settings(charset == 2048, reserved);
    return opened;
}

Result<OpenedFile> open_chars_data(std::span<const std::uint8_t> bytes, std::uint8_t mode_number, std::uint64_t across,
                                   std::uint64_t down) {
    // Must come before the cast to CharMode. A wrong number is a caller's mistake, not a fault in
    // the file, so it isn't returned as an error.
    ensure(mode_number <= 2, "open_chars_data: mode 0, 1 or 2");
    if (across < 1 || across > screen_columns || down < 1 || down > screen_rows)
        return std::unexpected(EngineError::msg(
            fmt::format("The file name's map ({}x{}) isn't a screen's (at most 40 × 25 cells).", across, down)));
    const auto mode = static_cast<CharMode>(mode_number);
    const std::size_t charset = mode == CharMode::ecm ? 512 : 2048;
    const std::size_t cells = across * down;
    // The size must match exactly: a 40 x 25 map takes 2048 + 2000 + 4 = 4052 bytes in hires or
    // multicolour and 512 + 2000 + 4 = 2516 in ECM. The fixed offsets below depend on it.
    if (bytes.size() != charset + 2 * cells + 4)
        return std::unexpected(EngineError::msg("the characters' data isn't the size its name says"));
    const std::vector<Glyph> glyphs = glyphs_of(bytes.first(charset));
    const auto screen = bytes.subspan(charset, cells);
    const auto colors = bytes.subspan(charset + cells, cells);
    const auto tail = bytes.last(4);
    const std::array<std::uint8_t, 4> shared{tail[0], tail[1], tail[2], tail[3]};
    FileCells read;
    std::optional<std::uint64_t> lowest;
    for (std::size_t k = 0; k < cells; ++k) {
        // No cell can lack its glyph here: a byte reaches at most 255 of 256 glyphs, and ECM masks
        // it to 63 of 64. That is why no note about missing characters follows.
        add_cell(read, mode, glyphs, screen[k], colors[k]);
        const std::uint64_t number = mode == CharMode::ecm ? screen[k] & 63 : screen[k];
        lowest = std::min(lowest.value_or(number), number);
    }
    OpenedFile opened(chars_format(mode), render_char_cells(file_setup(mode, shared), read.cells, across, down),
                      "characters data (.bin)");
    Chars chars = chars_settings(mode, shared);
    // This layout stores no colour method, so a repeated glyph is the only sign to go by, in ECM
    // as well.
    chars.per_char = has_duplicate_glyph(glyphs);
    chars.reserved = reserved_characters(glyphs, lowest);
    opened.chars = chars;
    if (read.hires > 0)
        opened.note = fmt::format(
            "{} hires cell(s) read as multicolor (their pixels in pairs): Kelvorin's multicolor "
            "characters are all multicolor.",
            read.hires);
    return opened;
}

}  // namespace kelvorin::core
