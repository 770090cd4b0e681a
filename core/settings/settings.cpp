#include "core/settings/settings.hpp"

#include <algorithm>

namespace kelvorin::core {

PaletteColors Settings::palette_colors() const {
    return core::palette_colors(palette, custom_palette ? std::optional(custom_palette->rgb) : std::nullopt);
}

std::uint16_t Settings::allowed_mask() const {
    std::uint16_t mask = 0;
    for (std::size_t i = 0; i < allowed.size(); ++i)
        if (allowed[i]) mask = static_cast<std::uint16_t>(mask | (1u << i));
    return mask == 0 ? 0xffff : mask;
}

FormatClocks FormatClocks::of(Format format) {
    switch (format) {
        case Format::hires16:
        case Format::hires16full:
        case Format::hires16pal: return {{Clock::mhz64}, 1};
        case Format::mixed:
        case Format::chunky160:
        case Format::chunky80: return {{Clock::mhz64, Clock::mhz48}, 2};
        case Format::hires240: return {{Clock::mhz48}, 1};
        default: return {};
    }
}

bool FormatClocks::offers(Clock clock) const {
    const auto offered = list();
    return std::find(offered.begin(), offered.end(), clock) != offered.end();
}

OptionalColor export_border_colour(const Settings& settings, OptionalColor background) {
    // ecm up to hires240: pictures without a border of their own.
    if (settings.format >= Format::ecm && settings.format <= Format::hires240) return std::nullopt;
    if (settings.border) return static_cast<ColorNumber>(*settings.border & 15);
    switch (settings.format) {
        case Format::koala:
        case Format::koalaspr:
        case Format::koalabdr:
        case Format::koalafull:
        case Format::koalabdr_ntsc:
        case Format::koalafull_ntsc: return static_cast<ColorNumber>(background.value_or(0) & 15);
        default: return ColorNumber{0};
    }
}

}  // namespace kelvorin::core
