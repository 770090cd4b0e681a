/*
 * Fills a table of callables with the conversion functions of pipeline_parts, so that a caller
 * holding the table can run them. Some slots take a function directly; the others are lambdas that
 * adapt pointer, result or position types. One shared table is built on first use.
 */
#include "core/convert/pipeline.hpp"

#include "core/convert/pipeline_parts.hpp"

namespace kelvorin::core {

ConversionPipeline conversion_pipeline() {
    ConversionPipeline p;
    p.convert = [](const Settings& settings, std::shared_ptr<const PreparedSource> source) {
        // The by-value shared pointer keeps the source alive while convert works on the raw one,
        // which is null when there is no source.
        return pipeline_parts::convert(settings, source.get());
    };
    p.prepare = [](const SourcePicture& picture, const Settings& eff, std::shared_ptr<const PreparedSource> previous) {
        return pipeline_parts::prepare(picture, eff, previous);
    };
    p.is_current = pipeline_parts::is_current;
    p.settings_of = pipeline_parts::settings_of;
    p.background_of = pipeline_parts::background_of;
    p.line_backgrounds = pipeline_parts::line_backgrounds;
    p.shown = [](const Conversion& c, const EditLayer* edits) -> Result<IndexImage> {
        return pipeline_parts::shown(c, edits);
    };
    p.auto_tone = pipeline_parts::auto_tone;
    p.place_on_screen = [](Format format, std::size_t w, std::size_t h) {
        const auto [top, left] = pipeline_parts::place_on_screen(format, w, h);
        return ScreenPosition{top, left};
    };
    return p;
}

std::shared_ptr<const ConversionPipeline> shared_conversion_pipeline() {
    // A function-local static is initialised once, even when several threads make the first call.
    static const std::shared_ptr<const ConversionPipeline> pipeline =
        std::make_shared<const ConversionPipeline>(conversion_pipeline());
    return pipeline;
}

}  // namespace kelvorin::core
