/*
 * Checks the colours in each whole cell of a picture against its format's rule, and recolours hand
 * edits that stand for a background. plain_picture_view works out per-line backgrounds when the
 * format and settings call for them and hands them to cells_over_limit, whose list becomes the
 * view's cells. apply_line_color_edits is a separate path: it reads a conversion and returns a
 * changed copy of the edits. Both paths take line colours from line_backgrounds and share no
 * state.
 */
#include "core/convert/painted.hpp"

#include "core/settings/lines.hpp"

#include <algorithm>
#include <bit>

namespace kelvorin::core {

std::vector<std::array<std::size_t, 2>> cells_over_limit(const IndexImage& pixels, const CellRule& rule,
                                                         OptionalColor background, OptionalColor reserve,
                                                         const std::optional<std::vector<std::uint8_t>>& lines) {
    std::vector<std::array<std::size_t, 2>> out;
    if (rule.kind == CellRule::Kind::none || rule.kind == CellRule::Kind::special) return out;
    if (rule.cw == 0 || rule.ch == 0) return out;
    std::size_t limit = rule.colors;
    std::uint16_t uncounted = 0;
    if (rule.kind == CellRule::Kind::background) {
        // The reserved colour takes one place of the limit and its pixels go uncounted. With 4
        // colours, reserve 0 and no background, a cell of 0, 1, 2 and 3 counts three against a
        // limit of 3 and passes.
        if (reserve) {
            limit = limit > 0 ? limit - 1 : 0;
            uncounted |= static_cast<std::uint16_t>(1u << (*reserve & 15));
        }
        // With per-line backgrounds no one colour is free for a whole cell, so the pixel loop
        // skips each line's own colour instead.
        if (background && !lines) uncounted |= static_cast<std::uint16_t>(1u << (*background & 15));
    }
    const bool line_rule = rule.kind == CellRule::Kind::background && lines.has_value();
    // Integer division leaves out partial cells at the right and bottom edges, which also keeps
    // the pixel reads inside the picture.
    for (std::size_t j = 0; j < pixels.h / rule.ch; ++j)
        for (std::size_t k = 0; k < pixels.w / rule.cw; ++k) {
            std::uint16_t set = 0;
            for (std::size_t y = j * rule.ch; y < (j + 1) * rule.ch; ++y)
                for (std::size_t x = k * rule.cw; x < (k + 1) * rule.cw; ++x) {
                    const std::uint8_t c = pixels.at(x, y) & 15;
                    if (line_rule && y < lines->size() && c == ((*lines)[y] & 15)) continue;
                    set |= static_cast<std::uint16_t>(1u << c);
                }
            set &= static_cast<std::uint16_t>(~uncounted);
            if (static_cast<std::size_t>(std::popcount(set)) > limit) out.push_back({k, j});
        }
    return out;
}

std::optional<EditLayer> apply_line_color_edits(const Conversion& conversion, const EditLayer& edits) {
    const bool any = std::any_of(edits.data.begin(), edits.data.end(), [](std::uint8_t e) {
        return e != EDIT_UNSET && (e & EDIT_MARKS) != 0;
    });
    if (!any || !conversion.background) return std::nullopt;
    const std::uint8_t g = *conversion.background & 15;
    const std::vector<std::uint8_t> lines = line_backgrounds(conversion.settings, g);
    EditLayer copy = edits;
    // A layer of width 0 would otherwise divide by zero below.
    const std::size_t w = std::max<std::size_t>(copy.w, 1);
    bool changed = false;
    for (std::size_t i = 0; i < copy.data.size(); ++i) {
        std::uint8_t& e = copy.data[i];
        if (e == EDIT_UNSET) continue;
        std::uint8_t target = 0;
        if ((e & EDIT_MARKS) == EDIT_PICTURE_BG) {
            target = g;
        } else if ((e & EDIT_MARKS) == EDIT_LINE_BG) {
            const std::size_t line = i / w;
            // A line past the end of the list falls back to the single background.
            target = line < lines.size() ? lines[line] & 15 : g;
        } else {
            continue;
        }
        if ((e & 15) != target) {
            e = static_cast<std::uint8_t>((e & 0xF0) | target);
            changed = true;
        }
    }
    if (!changed) return std::nullopt;
    return copy;
}

PictureView plain_picture_view(const Settings& settings, OptionalColor background, IndexImage pixels) {
    const FormatInfo& info = describe_format(settings.format);
    std::optional<std::vector<std::uint8_t>> lines;
    const auto& line_bg = settings.lines.bg;
    if (info.line_bg && std::any_of(line_bg.begin(), line_bg.end(), [](const OptionalColor& c) { return c.has_value(); }))
        lines = line_backgrounds(settings, background.value_or(0));
    PictureView view;
    // The cells must be counted before the pixels are moved into the view.
    view.cells = cells_over_limit(pixels, info.cells, background, settings.cells.reserve, lines);
    view.shown = std::move(pixels);
    view.report = nullptr;
    return view;
}

}  // namespace kelvorin::core
