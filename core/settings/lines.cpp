/*
 * Turns the optional per-line colours of the settings into one colour a picture line.
 * `LineColors::resolve` picks the lists the format supports and expands them with fill colours,
 * pairing the backgrounds first for the FLI + sprites family. `line_backgrounds` and
 * `line_borders` build on it, and the latter can pass its result through the FLI border rule.
 */
#include "core/settings/lines.hpp"

#include <algorithm>

#include "core/catalogue/catalogue.hpp"
#include "core/settings/settings.hpp"

namespace kelvorin::core {
namespace {

// The line at which the FLI rule stops holding the border back.
constexpr std::size_t fli_free_border_from = 197;

}  // namespace

std::vector<OptionalColor> pair_koalafli_backgrounds(std::vector<OptionalColor> list) {
    for (std::size_t first = 1; first < list.size(); first += 2) {
        const std::size_t second = first + 1;
        if (second >= list.size()) break;
        const OptionalColor colour = list[first] ? list[first] : list[second];
        list[first] = colour;
        list[second] = colour;
    }
    return list;
}

std::optional<LineList> expand_line_list(std::span<const OptionalColor> list, std::size_t lines, std::uint8_t fill) {
    // An empty list ends here too, since `none_of` holds for an empty range.
    if (std::none_of(list.begin(), list.end(), [](const OptionalColor& c) { return c.has_value(); }))
        return std::nullopt;
    LineList out(lines, static_cast<std::uint8_t>(fill & 15));
    // Stops at the shorter length, so lines beyond a short list keep the fill.
    for (std::size_t i = 0; i < lines && i < list.size(); ++i)
        if (list[i]) out[i] = static_cast<std::uint8_t>(*list[i] & 15);
    return out;
}

ResolvedLines LineColors::resolve(const Settings& settings, std::uint8_t bg_fill, std::uint8_t border_fill) {
    const FormatInfo& info = describe_format(settings.format);
    const auto lines = static_cast<std::size_t>(settings.h);
    ResolvedLines out;
    if (info.line_bg) {
        // The FLI + sprites viewer sets the background on every other line.
        if (info.family == FormatFamily::fli_sprites)
            out.bg = expand_line_list(pair_koalafli_backgrounds(settings.lines.bg), lines, bg_fill);
        else
            out.bg = expand_line_list(settings.lines.bg, lines, bg_fill);
    }
    if (info.line_border) out.border = expand_line_list(settings.lines.border, lines, border_fill);
    return out;
}

LineList line_backgrounds(const Settings& settings, std::uint8_t background) {
    // The border fill of 0 has no effect, as only the background is used.
    auto resolved = LineColors::resolve(settings, background, 0);
    if (resolved.bg) return std::move(*resolved.bg);
    return LineList(static_cast<std::size_t>(settings.h), static_cast<std::uint8_t>(background & 15));
}

std::optional<LineList> line_borders(const Settings& settings, std::uint8_t background, std::uint8_t border,
                                     bool fli_rule) {
    auto resolved = LineColors::resolve(settings, background, border);
    // Leaves before the FLI rule: with no line setting a border there are no changes to hold back.
    if (!resolved.border) return std::nullopt;
    const FormatInfo& info = describe_format(settings.format);
    if (!fli_rule || info.family != FormatFamily::fli || !info.line_bg) return resolved.border;
    // With no background set, the constant list has no changes, so the rule then lets every border
    // through.
    const LineList backgrounds =
        resolved.bg ? std::move(*resolved.bg)
                    : LineList(static_cast<std::size_t>(settings.h), static_cast<std::uint8_t>(background & 15));
    return fli_border_lines(backgrounds, *resolved.border);
}

LineList fli_border_lines(std::span<const std::uint8_t> backgrounds, std::span<const std::uint8_t> borders) {
    const std::size_t n = std::min(backgrounds.size(), borders.size());
    LineList out(n);
    // `i == 0` comes first so that `i - 1` is never read on the top line.
    for (std::size_t i = 0; i < n; ++i) {
        // On an FLI line whose background changes, the border can change only to that background.
        const bool free = i == 0 || i >= fli_free_border_from || backgrounds[i] == backgrounds[i - 1] ||
                          borders[i] == backgrounds[i];
        out[i] = free ? borders[i] : out[i - 1];
    }
    return out;
}

}  // namespace kelvorin::core
