/*
 * Answers questions about a settings record that depend on its format or palette: the colours to
 * measure with, the clocks on offer, the border to export and where a background is stored. Apart
 * from `fix_background`, which writes to the record it is given, these functions change no
 * settings.
 */
#include "core/settings/settings.hpp"

#include "core/catalogue/catalogue.hpp"

#include <algorithm>

namespace kelvorin::core {

PaletteColors Settings::palette_colors() const {
    // The `core::` qualifier is needed because the member's own name hides the free function.
    return core::palette_colors(palette, custom_palette ? std::optional(custom_palette->rgb) : std::nullopt);
}

std::uint16_t Settings::allowed_mask() const {
    std::uint16_t mask = 0;
    for (std::size_t i = 0; i < allowed.size(); ++i)
        if (allowed[i]) mask = static_cast<std::uint16_t>(mask | (1u << i));
    // Colours 0 and 3 alone give 9; an empty choice gives all sixteen bits.
    return mask == 0 ? 0xffff : mask;
}

FormatClocks FormatClocks::of(Format format) {
    FormatClocks out;
    for (const std::uint32_t mhz : describe_format(format).clocks) {
        ensure(out.count < out.clocks.size(), "FormatClocks: a format offers more clocks than there are");
        out.clocks[out.count++] = mhz == 48 ? Clock::mhz48 : Clock::mhz64;
    }
    return out;
}

bool FormatClocks::offers(Clock clock) const {
    const auto offered = list();
    // Searches only the filled part, so the default value in an unused slot never counts as
    // offered.
    return std::find(offered.begin(), offered.end(), clock) != offered.end();
}

OptionalColor export_border_colour(Format format, OptionalColor border, OptionalColor background) {
    if (!describe_format(format).border) return std::nullopt;
    if (border) return static_cast<ColorNumber>(*border & 15);
    if (is_multicolor_bitmap(format)) return static_cast<ColorNumber>(background.value_or(0) & 15);
    // Colour 0 is a real border colour, unlike the empty result for formats without a border.
    return ColorNumber{0};
}

OptionalColor export_border_colour(const Settings& settings, OptionalColor background) {
    return export_border_colour(settings.format, settings.border, background);
}

bool fix_background(Settings& settings, ColorNumber background) {
    switch (describe_format(settings.format).background) {
        case BackgroundSetting::fli:
            // A background in either place counts as fixed, though only `fli.bg` is written.
            if (settings.cells.bg || settings.fli.bg) return false;
            settings.fli.bg = background;
            return true;
        case BackgroundSetting::chars:
            if (settings.chars.colors[0]) return false;
            settings.chars.colors[0] = background;
            return true;
        case BackgroundSetting::cells:
            if (settings.cells.bg) return false;
            settings.cells.bg = background;
            return true;
        case BackgroundSetting::none: return false;
    }
    return false;
}

}  // namespace kelvorin::core
