#include "core/convert/conversion.hpp"

namespace kelvorin::core {

const PaletteColors& conversion_palette(const Settings& settings) {
    if (settings.palette == "custom" && settings.custom_palette) return settings.custom_palette->rgb;
    return builtin_palette(settings.palette);
}

}  // namespace kelvorin::core
