/*
 * Reads a logo's mask as 8 × 8 cells and turns them into a charset, a screen map, a report and a
 * viewer program. Each output starts from the same table of distinct glyphs, rebuilt from the mask
 * on each call, so hand edits are taken into account. The charset has a fixed order that several
 * functions share: the reserved places, blank, full, then the table's glyphs in ascending order.
 * Changing that order means changing the screen codes, the written bytes and the viewer's fill
 * code together.
 */
#include "core/ecm/picture.hpp"

#include "core/chars/budget.hpp"
#include "core/prg/element_viewers.hpp"
#include "core/prg/program.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

namespace kelvorin::core {
namespace {

LogoCell cell_at(std::size_t i, std::size_t across) { return {i % across, i / across}; }

// The screen code of a cell's map entry.
std::uint8_t screen_code(std::int32_t entry, std::size_t reserved) {
    // With 10 places reserved, blank is 10, full is 11 and table glyph 5 is 17. The caller
    // compares the glyph count with the capacity before asking for codes.
    if (entry == FULL_CELL) return static_cast<std::uint8_t>(reserved + 1);
    if (entry == BLANK_CELL) return static_cast<std::uint8_t>(reserved);
    return static_cast<std::uint8_t>(reserved + 2 + static_cast<std::size_t>(entry));
}

// Blank and full always take their two places after the free glyphs.
std::size_t glyphs_needed(const EcmGlyphs& table, const LogoLimits& limits) {
    return limits.reserved + table.glyphs.size() + 2;
}

// Picks the cells to mark when the logo needs too many glyphs: those showing the least used ones.
// With a capacity of 64 and 4 reserved there is room for 58, so 60 glyphs put two over. The inner
// minimum stops the room from wrapping below zero.
std::vector<LogoCell> overflow_cells(const EcmGlyphs& table, const LogoLimits& limits) {
    const std::size_t g = table.glyphs.size(), room = limits.capacity - std::min(limits.capacity, limits.reserved + 2);
    if (g <= room) return {};
    std::vector<std::size_t> order(g);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // A stable sort leaves equally used glyphs in table order, so the same mask marks the same
    // cells each time.
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return table.uses[a] < table.uses[b]; });
    std::vector<bool> over(g, false);
    for (std::size_t k = 0; k < g - room; ++k) over[order[k]] = true;
    std::vector<LogoCell> out;
    for (std::size_t i = 0; i < table.map.size(); ++i)
        if (table.map[i] >= 0 && over[static_cast<std::size_t>(table.map[i])]) out.push_back(cell_at(i, table.across));
    return out;
}

json::Value cell_list(std::span<const LogoCell> cells) {
    json::Value out = json::Value::array();
    for (const auto& [c, r] : cells) out.push_back({c, r});
    return out;
}

}  // namespace

LogoLimits logo_limits(const Ecm& ecm) {
    return {ecm.capacity(), ecm.kept_free(), ecm.character_limit(), ecm.mode};
}

IndexImage letter_mask(const IndexImage& shown) {
    IndexImage mask(shown.w, shown.h);
    for (std::size_t i = 0; i < shown.data.size(); ++i) mask.data[i] = shown.data[i] != 0 ? 1 : 0;
    return mask;
}

// Row r fills byte r, with the leftmost pixel in the highest bit, and ink sets the bit: a top row
// with ink only at its left end gives 0x80. The test is for zero alone, so any other value counts
// as letter. put_cell_glyph is the inverse and must keep the same layout.
std::uint64_t ecm_cell_glyph(const IndexImage& mask, std::size_t cx, std::size_t cy) {
    std::uint64_t glyph = 0;
    for (std::size_t r = 0; r < 8; ++r) {
        const auto row = mask.row(8 * cy + r).subspan(8 * cx, 8);
        std::uint64_t byte = 0;
        for (std::size_t x = 0; x < 8; ++x)
            if (row[x] == 0) byte |= std::uint64_t{1} << (7 - x);
        glyph |= byte << (8 * r);
    }
    return glyph;
}

std::vector<std::uint64_t> ecm_cell_glyphs(const IndexImage& mask) {
    const std::size_t across = mask.w / 8, down = mask.h / 8;
    std::vector<std::uint64_t> out;
    out.reserve(across * down);
    for (std::size_t cy = 0; cy < down; ++cy)
        for (std::size_t cx = 0; cx < across; ++cx) out.push_back(ecm_cell_glyph(mask, cx, cy));
    return out;
}

// Blank and full stay out of the glyph list and the use counts; they appear only in the map, as
// entries that other code tells from glyph indexes by their negative sign.
EcmGlyphs ecm_glyphs(const IndexImage& mask) {
    EcmGlyphs table;
    table.across = mask.w / 8;
    table.down = mask.h / 8;
    const std::vector<std::uint64_t> cells = ecm_cell_glyphs(mask);
    for (const std::uint64_t g : cells)
        if (g != BLANK_GLYPH && g != FULL_GLYPH) table.glyphs.push_back(g);
    // Sorting serves both the removal of duplicates, which must be adjacent, and the binary search
    // below.
    std::ranges::sort(table.glyphs);
    table.glyphs.erase(std::unique(table.glyphs.begin(), table.glyphs.end()), table.glyphs.end());
    table.uses.assign(table.glyphs.size(), 0);
    table.map.reserve(cells.size());
    for (const std::uint64_t g : cells) {
        if (g == FULL_GLYPH) {
            table.map.push_back(FULL_CELL);
        } else if (g == BLANK_GLYPH) {
            table.map.push_back(BLANK_CELL);
        } else {
            // The search finds an exact match, as every such glyph was put in the list above.
            const auto k = static_cast<std::size_t>(std::ranges::lower_bound(table.glyphs, g) - table.glyphs.begin());
            ++table.uses[k];
            table.map.push_back(static_cast<std::int32_t>(k));
        }
    }
    return table;
}

void put_cell_glyph(IndexImage& mask, std::size_t cx, std::size_t cy, std::uint64_t glyph) {
    for (std::size_t r = 0; r < 8; ++r) {
        const auto row = mask.row(8 * cy + r).subspan(8 * cx, 8);
        for (std::size_t x = 0; x < 8; ++x) row[x] = (glyph >> (8 * r + 7 - x)) & 1 ? 0 : 1;
    }
}

// A use count of 1 means a single cell, so each such glyph adds one entry, in map order.
std::vector<LogoCell> ecm_lone_cells(const EcmGlyphs& table) {
    std::vector<LogoCell> out;
    for (std::size_t i = 0; i < table.map.size(); ++i)
        if (table.map[i] >= 0 && table.uses[static_cast<std::size_t>(table.map[i])] == 1)
            out.push_back(cell_at(i, table.across));
    return out;
}

Result<std::vector<std::uint8_t>> ecm_charset_bytes(const IndexImage& mask, const LogoLimits& limits) {
    const EcmGlyphs table = ecm_glyphs(mask);
    const std::size_t needed = glyphs_needed(table, limits);
    // This must come before the writing below: glyph k goes to place reserved + 2 + k, which lies
    // inside the charset only if the total fits.
    if (needed > limits.capacity)
        return std::unexpected(EngineError::msg(fmt::format("the logo needs {} glyphs: {} more than {} charset holds",
                                                            needed, needed - limits.capacity,
                                                            charset_article(limits.mode == EcmMode::ecm))));
    std::vector<std::uint8_t> out(limits.capacity * 8, 0);
    const auto put = [&](std::size_t at, std::uint64_t glyph) {
        for (std::size_t r = 0; r < 8; ++r) out[at * 8 + r] = static_cast<std::uint8_t>(glyph >> (8 * r));
    };
    // Only full is written here; blank's place and the reserved ones keep the zero fill.
    put(limits.reserved + 1, FULL_GLYPH);
    for (std::size_t k = 0; k < table.glyphs.size(); ++k) put(limits.reserved + 2 + k, table.glyphs[k]);
    // The screen codes follow straight after the charset's capacity × 8 bytes, where program()
    // splits them off again.
    for (const std::int32_t entry : table.map) out.push_back(screen_code(entry, limits.reserved));
    return out;
}

std::vector<LogoCell> ecm_overflow_cells(const IndexImage& mask, const LogoLimits& limits) {
    return overflow_cells(ecm_glyphs(mask), limits);
}

json::Value ecm_report(const IndexImage& mask, const LogoLimits& limits, std::span<const LogoCell> changed,
                       EcmShape shape, std::span<const std::string> warnings) {
    const EcmGlyphs table = ecm_glyphs(mask);
    // This total includes the reserved places, blank and full, while "patterns" counts the table
    // alone: 20 patterns with 4 reserved make 26 glyphs.
    const std::size_t glyphs = glyphs_needed(table, limits);
    const std::size_t over = glyphs > limits.capacity ? glyphs - limits.capacity : 0;
    json::Value notes = charset_budget_notes(warnings, glyphs, limits.capacity, limits.limit,
                                             limits.mode == EcmMode::ecm, "glyphs", "patterns");
    json::Value out = json::Value::object();
    out["mode"] = limits.mode.name();
    out["max"] = limits.capacity;
    out["glyphs"] = glyphs;
    out["patterns"] = table.glyphs.size();
    out["limit"] = limits.limit;
    out["reserved"] = limits.reserved;
    out["over"] = over;
    out["cells"] = {table.across, table.down};
    // Set bits are ink, so a full cell has no letter pixel, while a blank one is all letter and
    // counts.
    out["letter_cells"] = static_cast<std::size_t>(std::ranges::count_if(table.map, [](std::int32_t e) { return e != FULL_CELL; }));
    out["lone"] = cell_list(ecm_lone_cells(table));
    out["changed"] = cell_list(changed);
    out["shape"] = shape.name();
    out["warnings"] = std::move(notes);
    return out;
}

// The overflow cells and the report come from the mask of the picture as shown, but the changed
// cells are those stored at conversion.
PictureView EcmPicture::show(const IndexImage& shown) const {
    PictureView view;
    view.shown = letter_mask(shown);
    view.cells = ecm_overflow_cells(view.shown, limits);
    view.report = ecm_report(view.shown, limits, changed, shape, warnings);
    return view;
}

// The picture can go in without letter_mask, because reading a glyph only asks whether a pixel is
// 0.
Result<std::vector<std::uint8_t>> EcmPicture::data(const IndexImage& shown) const {
    return ecm_charset_bytes(shown, limits);
}

Result<Program> EcmPicture::program(const IndexImage& shown, OptionalColor border) const {
    const auto bytes = ecm_charset_bytes(shown, limits);
    if (!bytes) return std::unexpected(bytes.error());
    // The charset and map are views into these bytes, which must live until the viewer is built.
    const std::span<const std::uint8_t> all(*bytes);
    CharsetLogoInput in;
    in.charset = all.first(limits.capacity * 8);
    in.map = all.subspan(limits.capacity * 8);
    in.width = shown.w / 8;
    in.height = shown.h / 8;
    // The fill is the code of the full glyph, so it must match the place ecm_charset_bytes gives
    // it.
    in.fill = static_cast<std::uint8_t>(limits.reserved + 1);
    in.ink = 0;
    in.background = 1;
    // No border choice means colour 0, and the mask keeps the value within 0-15.
    in.border = static_cast<std::uint8_t>(border.value_or(0) & 15);
    in.ecm = limits.mode == EcmMode::ecm;
    return build_charset_logo_viewer(in);
}

}  // namespace kelvorin::core
