/*
 * Brings hand edits into line with what the format shows. The services resolve the edit layer into
 * a view, its shown colours are compared with the painted ones, and differences go back into a
 * copy of the layer, pass after pass, until nothing changes or the passes run out. Counting and
 * summarising start from the same edits but rewrite nothing.
 */
#include "core/clash/settle.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/convert/conversion.hpp"

#include <algorithm>
#include <unordered_set>

namespace kelvorin::core {

namespace {

constexpr int MAX_PASSES = 4;
// One sprite of a sprite sheet, in wide pixels and lines.
constexpr std::size_t SPRITE_CELL_W = 12;
constexpr std::size_t SPRITE_CELL_H = 21;

// The column fills the upper 32 bits and the row the lower, so cells (1, 2) and (2, 1) get
// different keys.
std::uint64_t cell_key(std::size_t column, std::size_t row) {
    return static_cast<std::uint64_t>(column) << 32 | static_cast<std::uint64_t>(row);
}

bool is_char_format(Format f) { return describe_format(f).family == FormatFamily::chars; }

}  // namespace

IndexImage painted_picture(const Conversion& c, const EditLayer& edits) {
    IndexImage out = c.pixels;
    const std::size_t m = std::min(out.data.size(), edits.data.size());
    // The unset marker is tested before the mask, which would turn it into a colour; an edit of
    // 0x12 paints colour 2.
    for (std::size_t i = 0; i < m; ++i)
        if (edits.data[i] != EDIT_UNSET) out.data[i] = edits.data[i] & 0x0F;
    return out;
}

EditLayer settle_clashing_edits(const ClashServices& services, const Conversion& c, const EditLayer& edits) {
    EditLayer layer = edits;
    if (services.follow_line_colors)
        if (auto followed = services.follow_line_colors(c, edits)) layer = std::move(*followed);
    const std::size_t m = std::min(layer.data.size(), c.pixels.data.size());
    const std::size_t w = std::max<std::size_t>(c.pixels.w, 1);
    const bool sprite_sheet = describe_format(c.settings.format).family == FormatFamily::sprite_sheet;

    // Each pass resolves the layer as the last one left it; the limit ends a layer that keeps
    // changing.
    for (int pass = 0; pass < MAX_PASSES; ++pass) {
        const PictureView view = services.resolve(c, layer);
        if (view.cells.empty()) break;
        const IndexImage shown = services.as_shown(c, view);
        const IndexImage painted = painted_picture(c, layer);
        std::unordered_set<std::uint64_t> clashing;
        for (const auto& cell : view.cells) clashing.insert(cell_key(cell[0], cell[1]));

        bool changed = false;
        const std::size_t n = std::min(shown.data.size(), m);
        for (std::size_t i = 0; i < n; ++i) {
            if (sprite_sheet && !clashing.contains(cell_key((i % w) / SPRITE_CELL_W, (i / w) / SPRITE_CELL_H)))
                continue;
            if (shown.data[i] == painted.data[i]) continue;
            layer.data[i] = shown.data[i] == c.pixels.data[i] ? EDIT_UNSET : static_cast<std::uint8_t>(shown.data[i] & 0x0F);
            changed = true;
        }
        if (!changed) break;
    }
    return layer;
}

std::size_t clashing_cell_count(const ClashServices& services, const Conversion& c, const EditLayer& edits) {
    if (c.picture && is_char_format(c.settings.format) && services.marked_char_cells)
        return services.marked_char_cells(c, painted_picture(c, edits));
    return services.resolve(c, edits).cells.size();
}

ClashSummary summarize_clashes(const ClashServices& services, const Conversion& c, const EditLayer& edits) {
    PictureView view = services.resolve(c, edits);
    return {std::move(view.shown), std::move(view.report), view.cells.size()};
}

}  // namespace kelvorin::core
