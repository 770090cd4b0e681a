#include "core/convert/painted.hpp"

#include "core/mixed/mixed.hpp"
#include "core/settings/lines.hpp"

#include <algorithm>
#include <bit>

namespace kelvorin::core {
namespace {

// The lines whose columns 4q + 2 and 4q + 3 show one colour (a Hires 240 picture, or the hires band
// of a mixed picture at 48 MHz); [0, 0) when none.
std::pair<std::size_t, std::size_t> paired_lines(const Settings& s, std::size_t h) {
    if (s.format == Format::hires240) return {0, h};
    if (s.format == Format::mixed && s.clock == Clock::mhz48) return {s.mixed.y0, s.mixed.y1};
    return {0, 0};
}

}  // namespace

std::vector<std::array<std::size_t, 2>> cells_over_limit(const IndexImage& pixels, const CellRule& rule,
                                                         OptionalColor background, OptionalColor reserve,
                                                         const std::optional<std::vector<std::uint8_t>>& lines) {
    std::vector<std::array<std::size_t, 2>> out;
    if (rule.kind == CellRule::Kind::none || rule.kind == CellRule::Kind::special) return out;
    if (rule.cw == 0 || rule.ch == 0) return out;
    std::size_t limit = rule.colors;
    std::uint16_t uncounted = 0;
    if (rule.kind == CellRule::Kind::background) {
        if (reserve) {
            limit = limit > 0 ? limit - 1 : 0;
            uncounted |= static_cast<std::uint16_t>(1u << (*reserve & 15));
        }
        if (background && !lines) uncounted |= static_cast<std::uint16_t>(1u << (*background & 15));
    }
    const bool line_rule = rule.kind == CellRule::Kind::background && lines.has_value();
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

PictureView resolve_painted_pixels(const Conversion& conversion, const EditLayer* edits) {
    const Settings& s = conversion.settings;
    IndexImage pixels = conversion.pixels;
    const std::size_t w = pixels.w, h = pixels.h;
    const auto [pair_from, pair_to] = paired_lines(s, h);
    if (edits) {
        std::optional<EditLayer> recoloured = apply_line_color_edits(conversion, *edits);
        EditLayer layer = recoloured ? std::move(*recoloured) : *edits;
        ensure(layer.w == w && layer.h == h, "edit layer of another size than the picture");
        if (s.format == Format::mixed) {
            IndexImage spread(std::move(layer.data), w, h);
            spread_mixed_block_edits(spread, s.mixed);
            layer.data = std::move(spread.data);
        }
        // An edit on either pixel of a pair reaches both, the left one winning.
        for (std::size_t y = pair_from; y < std::min(pair_to, layer.h); ++y)
            for (std::size_t q = 0; q < layer.w / 4; ++q) {
                std::uint8_t& left = layer.data[y * layer.w + 4 * q + 2];
                std::uint8_t& right = layer.data[y * layer.w + 4 * q + 3];
                const std::uint8_t v = left != EDIT_UNSET ? left : right;
                left = right = v;
            }
        for (std::size_t i = 0; i < pixels.data.size(); ++i)
            if (layer.data[i] != EDIT_UNSET) pixels.data[i] = layer.data[i] & 15;
    }
    if (s.format == Format::mixed) fill_mixed_blocks(pixels, s.mixed);
    for (std::size_t y = pair_from; y < std::min(pair_to, h); ++y)
        for (std::size_t q = 0; q < w / 4; ++q) pixels.at(4 * q + 3, y) = pixels.at(4 * q + 2, y);
    if (conversion.picture) return conversion.picture->show(pixels);
    return plain_picture_view(s, conversion.background, std::move(pixels));
}

PictureView plain_picture_view(const Settings& settings, OptionalColor background, IndexImage pixels) {
    const FormatInfo& info = describe_format(settings.format);
    std::optional<std::vector<std::uint8_t>> lines;
    const auto& line_bg = settings.lines.bg;
    if (info.line_bg && std::any_of(line_bg.begin(), line_bg.end(), [](const OptionalColor& c) { return c.has_value(); }))
        lines = line_backgrounds(settings, background.value_or(0));
    PictureView view;
    view.cells = cells_over_limit(pixels, info.cells, background, settings.cells.reserve, lines);
    view.shown = std::move(pixels);
    view.report = nullptr;
    return view;
}

}  // namespace kelvorin::core
