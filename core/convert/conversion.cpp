/*
 * Chooses a conversion's palette and keeps its last built program beside copies of the inputs that
 * must match before it is handed out again.
 */
#include "core/convert/conversion.hpp"

namespace kelvorin::core {

const PaletteColors& conversion_palette(const Settings& settings) {
    // The reference points into `settings`, which must outlive its use.
    if (settings.palette == "custom" && settings.custom_palette) return settings.custom_palette->rgb;
    return builtin_palette(settings.palette);
}

std::shared_ptr<const Program> ProgramMemo::find(const Conversion& conversion, const IndexImage& pixels) const {
    std::lock_guard lock(mutex_);
    // Width and height count too, as 2 x 8 and 4 x 4 pictures can hold equal data.
    const bool same = program_ && settings_ == conversion.settings && palette_ == conversion.palette &&
                      background_ == conversion.background && pixels_.w == pixels.w && pixels_.h == pixels.h &&
                      pixels_.data == pixels.data;
    return same ? program_ : nullptr;
}

void ProgramMemo::keep(const Conversion& conversion, const IndexImage& pixels, std::shared_ptr<const Program> program) {
    // Held over all five assignments, so `find` cannot pair new settings with the old program.
    std::lock_guard lock(mutex_);
    settings_ = conversion.settings;
    palette_ = conversion.palette;
    background_ = conversion.background;
    pixels_ = pixels;
    program_ = std::move(program);
}

}  // namespace kelvorin::core
