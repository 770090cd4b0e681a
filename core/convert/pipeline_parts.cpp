/*
 * Adapts the conversion code to signatures that need only forward declarations of Conversion and
 * PreparedSource. Results made by value are moved into shared objects, and the rest forward to the
 * core functions or read a field of the conversion. A failed conversion passes its error on, while
 * a failed preparation becomes a null source.
 */
#include "core/convert/pipeline_parts.hpp"

#include "core/convert/catalogue.hpp"
#include "core/convert/driver.hpp"
#include "core/convert/painted.hpp"
#include "core/convert/preview.hpp"
#include "core/settings/lines.hpp"

namespace kelvorin::core::pipeline_parts {

Result<std::shared_ptr<Conversion>> convert(const Settings& settings, const PreparedSource* source) {
    Result<Conversion> made = convert_picture(settings, source);
    if (!made) return std::unexpected(std::move(made.error()));
    return std::make_shared<Conversion>(std::move(*made));
}

std::shared_ptr<const PreparedSource> prepare(const SourcePicture& picture, const Settings& eff,
                                              const std::shared_ptr<const PreparedSource>& previous) {
    std::optional<PreparedSource> old;
    // The previous source is shared and const, while prepare_source consumes its argument, so it
    // gets a copy. The copy duplicates shared pointers, not pictures.
    if (previous) old = *previous;
    Result<PreparedSource> prepared = prepare_source(picture, eff, std::move(old));
    // A source that cannot be prepared converts as if there were none: the document shows the matte.
    if (!prepared) return nullptr;
    return std::make_shared<const PreparedSource>(std::move(*prepared));
}

bool is_current(const PreparedSource& prepared, const Settings& settings) { return prepared.is_current(settings); }
// Returns a reference into the conversion, so writes through it change the conversion itself.
Settings& settings_of(Conversion& conversion) { return conversion.settings; }
OptionalColor background_of(const Conversion& conversion) { return conversion.background; }

std::vector<ColorNumber> line_backgrounds(const Conversion& conversion, ColorNumber background) {
    // The core:: prefix picks the outer function that takes settings, not this namespace's
    // function of the same name.
    return core::line_backgrounds(conversion.settings, background);
}

IndexImage shown(const Conversion& conversion, const EditLayer* edits) {
    return resolve_painted_pixels(conversion, edits).shown;
}

std::optional<Tone> auto_tone(const Settings& settings, const PreparedSource& prepared) {
    return compute_auto_tone(settings, prepared);
}

std::pair<std::int64_t, std::int64_t> place_on_screen(Format format, std::size_t w, std::size_t h) {
    const ScreenPlacement placed = core::place_on_screen(format, w, h);
    return {static_cast<std::int64_t>(placed.top), static_cast<std::int64_t>(placed.left)};
}

}  // namespace kelvorin::core::pipeline_parts
