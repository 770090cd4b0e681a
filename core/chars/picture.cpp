/*
 * Reads shown pixels back into character cells and derives from them the character table, the
 * export bytes, the report and the viewer program. Nothing is cached: each request reads the
 * pixels it is handed again, so edits made since the conversion count. chars_table gives out the
 * character numbers that the bytes, the lone cells and the overflow cells all rely on, with the
 * blank as number 0. chars_charset_bytes writes one buffer of glyphs, screen codes, colour bytes
 * and shared colours; the functions that cut it up compute the same offsets, so the layout can
 * only change in all of them together.
 */
#include "core/chars/picture.hpp"

#include "core/chars/budget.hpp"
#include "core/error.hpp"
#include "core/export/elements/ctm.hpp"
#include "core/prg/element_viewers.hpp"
#include "core/prg/program.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <numeric>

namespace kelvorin::core {
namespace {

std::string_view mode_name(CharMode mode) {
    switch (mode) {
        case CharMode::hires: return "hires";
        case CharMode::multicolor: return "multi";
        case CharMode::ecm: return "ecm";
    }
    // Reached only by a value that is none of the enumerators.
    return "hires";
}

// A cell's colour RAM colour: its own, else the fallback where it shows ink, else 0.
std::uint8_t color_ram_byte(CharMode mode, const CharCell& cell, std::uint8_t fallback) {
    const std::uint8_t c = cell.kind == 1 ? cell.color : shows_ink(mode, cell) ? fallback : 0;
    // The C64 shows a character in multicolour only where bit 3 of its colour RAM is set, which
    // leaves three bits for the colour: 5 is stored as 13.
    return mode == CharMode::multicolor ? static_cast<std::uint8_t>((c & 7) | 8) : static_cast<std::uint8_t>(c & 15);
}

std::array<std::size_t, 2> cell_at(std::size_t i, std::size_t across) { return {i % across, i / across}; }

}  // namespace

// Numbers the distinct characters in order of first appearance and records each cell's number in
// `codes`. Cells share a character when glyph and key agree; the key stays empty unless there is
// one colour a character and the cell shows ink in a colour of its own, so otherwise cells that
// differ only in colour share one.
CharTable chars_table(const CharsSetup& setup, std::span<const CharCell> cells) {
    CharTable table;
    // The blank takes number 0 before any cell is read, even if no cell uses it, so the table is
    // never empty.
    table.chars.push_back({});
    table.uses.push_back(0);
    std::map<std::pair<std::uint64_t, std::optional<std::uint32_t>>, std::size_t> index{{{0, std::nullopt}, 0}};
    // In ECM a colour's rank among the colours a glyph has shown on one slot.
    std::map<std::pair<std::uint64_t, std::uint8_t>, std::vector<std::uint8_t>> ranks;
    table.codes.reserve(cells.size());
    for (const CharCell& cell : cells) {
        std::optional<std::uint32_t> key;
        if (setup.per_char && cell.kind == 1 && shows_ink(setup.mode, cell)) {
            if (setup.mode == CharMode::ecm) {
                std::vector<std::uint8_t>& seen = ranks[{cell.glyph, cell.slot}];
                auto at = std::ranges::find(seen, cell.color);
                if (at == seen.end()) at = seen.insert(seen.end(), cell.color);
                // The rank stands in for the colour because an ECM screen code includes the slot,
                // so one character can have a different colour on each slot. A glyph seen on slot
                // 0 in colours 2 and 7 gets ranks 0 and 1; seen on slot 1 in colour 5 it gets rank
                // 0 again and shares the first character. It thus needs only as many characters as
                // its busiest slot has colours.
                key = static_cast<std::uint32_t>(at - seen.begin());
            } else {
                key = cell.color;
            }
        }
        // The table's size is the number a new character would get; try_emplace leaves an existing
        // entry's number alone.
        const auto [it, added] = index.try_emplace({cell.glyph, key}, table.chars.size());
        if (added) {
            table.chars.push_back({cell.glyph, key});
            table.uses.push_back(0);
        }
        ++table.uses[it->second];
        table.codes.push_back(it->second);
    }
    return table;
}

// On success the buffer holds capacity × 8 glyph bytes, a screen code a cell, a colour byte a cell
// and the four shared colours: 2048 + 1000 + 1000 + 4 = 4052 bytes for 256 characters and 1000
// cells.
Result<std::vector<std::uint8_t>> chars_charset_bytes(const CharsSetup& setup, const CharLimits& limits,
                                                      std::span<const CharCell> cells, std::uint8_t fallback) {
    const CharTable table = chars_table(setup, cells);
    // The blank is already in the table, so it counts: 16 reserved and 245 in the table need 261,
    // which is 5 more than a capacity of 256.
    const std::size_t needed = limits.reserved + table.chars.size();
    if (needed > limits.capacity)
        return std::unexpected(EngineError::msg(fmt::format("the picture needs {} characters: {} more than {} charset holds",
                                                            needed, needed - limits.capacity,
                                                            charset_article(setup.mode == CharMode::ecm))));
    // The charset is written at full capacity whatever the picture uses; the reserved glyphs at
    // the front and the unused ones at the end stay zero.
    std::vector<std::uint8_t> out(limits.capacity * 8, 0);
    for (std::size_t k = 0; k < table.chars.size(); ++k)
        for (std::size_t row = 0; row < 8; ++row)
            out[(limits.reserved + k) * 8 + row] = static_cast<std::uint8_t>(table.chars[k].glyph >> (8 * row));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto code = static_cast<std::uint8_t>(limits.reserved + table.codes[i]);
        // ECM selects the background with the top two bits of the screen code: character 5 on slot
        // 2 becomes 133. The character number has to stay below 64 to leave those bits free.
        out.push_back(setup.mode == CharMode::ecm ? static_cast<std::uint8_t>(code | (cells[i].slot & 3) << 6) : code);
    }
    for (const CharCell& cell : cells) out.push_back(color_ram_byte(setup.mode, cell, fallback));
    out.insert(out.end(), setup.shared.begin(), setup.shared.end());
    return out;
}

// Builds one colour for each screen code, or nullopt as soon as two cells show the same code in
// different colours. The codes are those on the screen, reserved offset and ECM slot bits
// included.
std::optional<std::vector<std::uint8_t>> per_char_color_table(CharMode mode, std::span<const CharCell> cells,
                                                              std::span<const std::uint8_t> codes,
                                                              std::uint8_t fallback) {
    ensure(codes.size() == cells.size(), "per_char_color_table: a screen code a cell");
    // ECM codes carry the slot in their top bits, so the whole byte range is covered. Other modes
    // stop at the highest code used: 40 gives 41 entries, and no cells at all still give one.
    const std::size_t n = mode == CharMode::ecm ? 256 : codes.empty() ? 1 : std::size_t{*std::ranges::max_element(codes)} + 1;
    std::vector<std::optional<std::uint8_t>> set(n);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // A cell without ink doesn't show its colour, so it neither sets an entry nor causes a
        // conflict.
        if (!shows_ink(mode, cells[i])) continue;
        const std::uint8_t colour = color_ram_byte(mode, cells[i], fallback);
        std::optional<std::uint8_t>& entry = set[codes[i]];
        if (entry && *entry != colour) return std::nullopt;
        entry = colour;
    }
    // Codes that no inked cell claimed get the fallback, encoded the same way as a colour RAM
    // byte.
    const std::uint8_t unset = mode == CharMode::multicolor ? static_cast<std::uint8_t>((fallback & 7) | 8)
                                                            : static_cast<std::uint8_t>(fallback & 15);
    std::vector<std::uint8_t> out;
    out.reserve(n);
    for (const auto& entry : set) out.push_back(entry.value_or(unset));
    return out;
}

namespace {

// The cells of the shown pixels with the fallback and bytes made from them. `data` holds an error
// when the charset is too small, so it has to be checked before use.
struct ReadPicture {
    CharCells cells;
    std::uint8_t fallback = 0;
    Result<std::vector<std::uint8_t>> data;
};

ReadPicture read_picture(const CharsPicture& picture, const IndexImage& shown) {
    CharCells cells = chars_of_picture(picture.setup, picture.palette, shown);
    const std::uint8_t fallback = chars_fallback_color(picture.setup, cells.cells);
    auto data = chars_charset_bytes(picture.setup, picture.limits, cells.cells, fallback);
    return {std::move(cells), fallback, std::move(data)};
}

// Needs `read.data` to hold a value, and returns a view into it, so `read` must outlive the span.
std::span<const std::uint8_t> screen_codes(const CharsPicture& picture, const ReadPicture& read) {
    return std::span<const std::uint8_t>(*read.data).subspan(picture.limits.capacity * 8, read.cells.cells.size());
}

}  // namespace

// False also when the characters overflow the charset, not only when one shows in two colours.
bool chars_fit_per_char_colors(const CharsPicture& picture, const IndexImage& shown) {
    const ReadPicture read = read_picture(picture, shown);
    if (!read.data) return false;
    return per_char_color_table(picture.setup.mode, read.cells.cells, screen_codes(picture, read), read.fallback)
        .has_value();
}

// Besides checking, this returns the written CTM bytes; the two ways to fail keep separate
// messages.
Result<std::vector<std::uint8_t>> check_per_char_colors(const CharsPicture& picture, const IndexImage& shown) {
    const ReadPicture read = read_picture(picture, shown);
    if (!read.data) return std::unexpected(read.data.error());
    const std::span<const std::uint8_t> codes = screen_codes(picture, read);
    const auto table = per_char_color_table(picture.setup.mode, read.cells.cells, codes, read.fallback);
    if (!table)
        return std::unexpected(EngineError::msg(
            "A character shows in more than one color: CharPad's per-character coloring can't hold the picture "
            "(choose one color per character)."));
    const std::span<const std::uint8_t> charset = std::span<const std::uint8_t>(*read.data).first(picture.limits.capacity * 8);
    // The mode is passed as its enumerator's number, so renumbering CharMode would change what is
    // written.
    return write_ctm(static_cast<std::uint8_t>(picture.setup.mode), charset, table->size(), codes, read.cells.across,
                     *table, picture.setup.shared);
}

// Cells whose character no other cell uses. The blank is left out even when it is used once.
std::vector<std::array<std::size_t, 2>> chars_lone_cells(const CharTable& table, std::size_t across) {
    std::vector<std::array<std::size_t, 2>> out;
    for (std::size_t i = 0; i < table.codes.size(); ++i)
        if (table.codes[i] != 0 && table.uses[table.codes[i]] == 1) out.push_back(cell_at(i, across));
    return out;
}

// Picks the characters to give up until the rest fit the capacity, and returns every cell that
// shows one of them, in reading order.
std::vector<std::array<std::size_t, 2>> chars_overflow_cells(const CharTable& table, const CharLimits& limits,
                                                             std::size_t across, std::span<const std::uint8_t> edited) {
    // Clamped so that a reserved count above the capacity gives no room instead of wrapping round.
    // With capacity 256, 16 reserved and 243 characters, room is 240 and 3 characters are marked.
    const std::size_t n = table.chars.size(), room = limits.capacity - std::min(limits.reserved, limits.capacity);
    if (n <= room) return {};
    ensure(edited.size() == table.codes.size(), "chars_overflow_cells: an edited flag a cell");
    std::vector<bool> touched(n, false);
    for (std::size_t i = 0; i < table.codes.size(); ++i)
        if (edited[i]) touched[table.codes[i]] = true;
    std::vector<std::size_t> order(n - 1);
    // Starts at 1, so the blank is never marked.
    std::iota(order.begin(), order.end(), std::size_t{1});
    // Least used first, so few cells are marked; on equal use, characters in edited cells go
    // first, then the later-numbered. The last rule settles every tie, so the result is the same
    // each time.
    std::ranges::sort(order, [&](std::size_t a, std::size_t b) {
        if (table.uses[a] != table.uses[b]) return table.uses[a] < table.uses[b];
        if (touched[a] != touched[b]) return bool{touched[a]};
        return a > b;
    });
    std::vector<bool> over(n, false);
    // With no room at all n - room is n, one more than `order` holds, hence the second bound.
    for (std::size_t k = 0; k < n - room && k < order.size(); ++k) over[order[k]] = true;
    std::vector<std::array<std::size_t, 2>> out;
    for (std::size_t i = 0; i < table.codes.size(); ++i)
        if (over[table.codes[i]]) out.push_back(cell_at(i, across));
    return out;
}

json::Value chars_report(const CharsSetup& setup, const CharLimits& limits, const CharCells& cells,
                         std::span<const std::array<std::size_t, 2>> changed, std::size_t overflow,
                         std::span<const std::string> warnings) {
    const CharTable table = chars_table(setup, cells.cells);
    const std::size_t glyphs = limits.reserved + table.chars.size();
    // `over` counts characters past the capacity, whereas the caller's `overflow` counts the cells
    // marked for it. One surplus character used by four cells gives 1 and 4.
    const std::size_t over = glyphs > limits.capacity ? glyphs - limits.capacity : 0;
    json::Value shared = json::Value::array();
    for (std::size_t k = 0; k < shared_color_count(setup.mode); ++k) shared.push_back(setup.shared[k]);
    const auto pairs = [](auto list) {
        json::Value out = json::Value::array();
        for (const auto& [c, r] : list) out.push_back({c, r});
        return out;
    };
    json::Value notes = charset_budget_notes(warnings, glyphs, limits.capacity, limits.limit,
                                             setup.mode == CharMode::ecm, "characters", "characters");
    json::Value out = json::Value::object();
    out["kind"] = "chars";
    out["mode"] = mode_name(setup.mode);
    out["max"] = limits.capacity;
    out["glyphs"] = glyphs;
    out["limit"] = limits.limit;
    out["reserved"] = limits.reserved;
    out["over"] = over;
    out["per_char"] = setup.per_char;
    out["shared"] = std::move(shared);
    out["fallback"] = chars_fallback_color(setup, cells.cells);
    out["cells"] = {cells.across, cells.down};
    out["lone"] = pairs(chars_lone_cells(table, cells.across));
    out["changed"] = pairs(changed);
    out["clashes"] = static_cast<std::size_t>(std::ranges::count(cells.repaired, std::uint8_t{1}));
    out["overflow"] = overflow;
    out["warnings"] = std::move(notes);
    return out;
}

// Starts from a copy of the shown pixels and redraws just the repaired cells, so the rest keep
// their pixels untouched.
IndexImage render_chars_picture(const CharsPicture& picture, const IndexImage& shown) {
    const CharCells cells = chars_of_picture(picture.setup, picture.palette, shown);
    const std::uint8_t fallback = chars_fallback_color(picture.setup, cells.cells);
    const std::size_t cw = cell_width(picture.setup.mode);
    IndexImage out = shown;
    for (std::size_t i = 0; i < cells.cells.size(); ++i) {
        if (!cells.repaired[i]) continue;
        const std::vector<std::uint8_t> pixels = render_glyph(picture.setup, cells.cells[i], fallback);
        for (std::size_t j = 0; j < pixels.size(); ++j)
            out.at((i % cells.across) * cw + j % cw, (i / cells.across) * 8 + j / cw) = pixels[j];
    }
    return out;
}

// Finds the cells to outline and builds the report, while the shown pixels themselves are passed
// on without any repair drawn in.
PictureView CharsPicture::show(const IndexImage& shown) const {
    const CharCells cells = chars_of_picture(setup, palette, shown);
    const CharTable table = chars_table(setup, cells.cells);
    const std::size_t cw = cell_width(setup.mode);
    std::vector<std::uint8_t> edited(cells.cells.size(), 0);
    // The comparison with the converted pixels makes sense only at equal size; otherwise no cell
    // counts as edited.
    if (shown.w == pixels.w && shown.h == pixels.h)
        for (std::size_t i = 0; i < cells.cells.size(); ++i) {
            const std::size_t cx = i % cells.across, cy = i / cells.across;
            // Compares row by row and stops at the first row that differs.
            for (std::size_t r = 0; r < 8 && !edited[i]; ++r) {
                const std::size_t at = (8 * cy + r) * shown.w + cx * cw;
                edited[i] = !std::equal(shown.data.begin() + static_cast<std::ptrdiff_t>(at),
                                        shown.data.begin() + static_cast<std::ptrdiff_t>(at + cw),
                                        pixels.data.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
    const std::vector<std::array<std::size_t, 2>> overflow = chars_overflow_cells(table, limits, cells.across, edited);
    PictureView view;
    // The overflow cells are copied, not moved, because the report below needs their number
    // without the repaired cells.
    view.cells = overflow;
    for (std::size_t i = 0; i < cells.repaired.size(); ++i)
        if (cells.repaired[i]) view.cells.push_back(cell_at(i, cells.across));
    // A cell can be both overflowing and repaired. Sorting by row, then column, puts its two
    // entries side by side, which std::unique needs to drop one.
    std::ranges::sort(view.cells, [](const auto& a, const auto& b) { return a[1] != b[1] ? a[1] < b[1] : a[0] < b[0]; });
    view.cells.erase(std::unique(view.cells.begin(), view.cells.end()), view.cells.end());
    view.report = chars_report(setup, limits, cells, outlined, overflow.size(), warnings);
    view.shown = shown;
    return view;
}

Result<std::vector<std::uint8_t>> CharsPicture::data(const IndexImage& shown) const {
    // Not const, so that the bytes or the error can be moved out.
    ReadPicture read = read_picture(*this, shown);
    return std::move(read.data);
}

Result<Program> CharsPicture::program(const IndexImage& shown, OptionalColor) const {
    const ReadPicture read = read_picture(*this, shown);
    if (!read.data) return std::unexpected(read.data.error());
    const std::span<const std::uint8_t> bytes(*read.data);
    // The same offsets as in chars_charset_bytes: glyphs, then n screen codes, then n colour
    // bytes. The shared colours at the end aren't cut out, as the set-up has them.
    const std::size_t n = read.cells.cells.size(), charset = limits.capacity * 8;
    CharsViewerInput in;
    in.charset = bytes.first(charset);
    in.map = bytes.subspan(charset, n);
    in.colors = bytes.subspan(charset + n, n);
    in.width = read.cells.across;
    in.height = read.cells.down;
    in.shared = setup.shared;
    // The blank is table entry 0, so its screen code is the reserved count.
    in.blank = static_cast<std::uint8_t>(limits.reserved);
    in.mode = setup.mode;
    // `in` holds views into `read.data`, which stays alive until the program is built.
    return build_chars_viewer(in);
}

}  // namespace kelvorin::core
