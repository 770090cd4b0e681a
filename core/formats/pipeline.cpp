/*
 * Fills the table of functions through which a document prepares, converts and views a picture. A
 * failed preparation travels as an ordinary PreparedSource with no picture, and convert turns it
 * back into an error. Most of the other functions adapt the engine's calls to the signatures the
 * pipeline expects.
 */
#include "core/formats/pipeline.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/convert/preview.hpp"
#include "core/formats/painted.hpp"
#include "core/formats/table.hpp"
#include "core/settings/lines.hpp"

namespace kelvorin::core {
namespace {

// A preparation that failed (out of memory): it has no picture and carries the message, so the
// conversion reports it instead of converting the matte as if there were no source.
struct FailedPreparation : PreparedSource {
    explicit FailedPreparation(EngineError e) : error(std::move(e)) {}
    EngineError error;
};

Result<std::shared_ptr<Conversion>> convert(const Settings& settings, const PreparedSource* source) {
    // The cast is unchecked, so a source without a picture must be a FailedPreparation; any other
    // kind would make reading error undefined. A null source passes through to convert_picture.
    if (source && !source->picture) return std::unexpected(static_cast<const FailedPreparation&>(*source).error);
    Result<Conversion> made = convert_picture(settings, source);
    if (!made) return std::unexpected(std::move(made.error()));
    return std::make_shared<Conversion>(std::move(*made));
}

// The previous preparation is shared and const, so prepare_source gets a copy it can consume. If
// the previous one had failed, the copy keeps only the PreparedSource part and drops the message.
std::shared_ptr<const PreparedSource> prepare(const SourcePicture& picture, const Settings& eff,
                                              const std::shared_ptr<const PreparedSource>& previous) {
    std::optional<PreparedSource> old;
    if (previous) old = *previous;
    Result<PreparedSource> prepared = prepare_source(picture, eff, std::move(old));
    if (!prepared) return std::make_shared<const FailedPreparation>(std::move(prepared.error()));
    return std::make_shared<const PreparedSource>(std::move(*prepared));
}

// A failed preparation is tried again.
bool is_current(const PreparedSource& prepared, const Settings& settings) {
    // A missing picture counts as out of date, which is checked before the settings are compared.
    return prepared.picture && prepared.is_current(settings);
}
Settings& settings_of(Conversion& conversion) { return conversion.settings; }
OptionalColor background_of(const Conversion& conversion) { return conversion.background; }

std::vector<ColorNumber> conversion_line_backgrounds(const Conversion& conversion, ColorNumber background) {
    return core::line_backgrounds(conversion.settings, background);
}

IndexImage shown(const Conversion& conversion, const EditLayer* edits) {
    return resolve_painted_pixels(conversion, edits).shown;
}

std::optional<Tone> prepared_auto_tone(const Settings& settings, const PreparedSource& prepared) {
    if (!prepared.picture) return std::nullopt;
    return compute_auto_tone(settings, prepared);
}



}  // namespace

ConversionPipeline conversion_pipeline() {
    ConversionPipeline p;
    p.convert = [](const Settings& settings, std::shared_ptr<const PreparedSource> source) {
        // The lambda's shared_ptr parameter keeps the source alive while convert works through the
        // raw pointer.
        return convert(settings, source.get());
    };
    p.prepare = prepare;
    p.is_current = is_current;
    p.settings_of = settings_of;
    p.background_of = background_of;
    p.line_backgrounds = conversion_line_backgrounds;
    p.shown = [](const Conversion& c, const EditLayer* edits) -> Result<IndexImage> { return shown(c, edits); };
    p.auto_tone = prepared_auto_tone;
    p.place_on_screen = [](Format format, std::size_t w, std::size_t h) {
        const ScreenPlacement placed = core::place_on_screen(format, w, h);
        return ScreenPosition{static_cast<std::int64_t>(placed.top), static_cast<std::int64_t>(placed.left)};
    };
    return p;
}

std::shared_ptr<const ConversionPipeline> shared_conversion_pipeline() {
    // A function-local static is built once, on the first call, even when several threads arrive
    // together. The const pointee keeps one document from changing the functions another uses.
    static const std::shared_ptr<const ConversionPipeline> pipeline =
        std::make_shared<const ConversionPipeline>(conversion_pipeline());
    return pipeline;
}

}  // namespace kelvorin::core
