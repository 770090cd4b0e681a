// The conversion side of the document's pipeline, declared over opaque types: the document's
// headers and the conversion's each define their own SourceSize and PixelShape, so no file includes
// both, and the pipeline is put together across this seam.
#pragma once

#include "core/edits.hpp"
#include "core/error.hpp"
#include "core/image.hpp"
#include "core/settings/settings.hpp"
#include "core/source.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kelvorin::core {

struct Conversion;
struct PreparedSource;

namespace pipeline_parts {

Result<std::shared_ptr<Conversion>> convert(const Settings& settings, const PreparedSource* source);
std::shared_ptr<const PreparedSource> prepare(const SourcePicture& picture, const Settings& eff,
                                              const std::shared_ptr<const PreparedSource>& previous);
bool is_current(const PreparedSource& prepared, const Settings& settings);
Settings& settings_of(Conversion& conversion);
OptionalColor background_of(const Conversion& conversion);
std::vector<ColorNumber> line_backgrounds(const Conversion& conversion, ColorNumber background);
IndexImage shown(const Conversion& conversion, const EditLayer* edits);
std::optional<Tone> auto_tone(const Settings& settings, const PreparedSource& prepared);
// Raster line and hires pixels right of the 320-pixel window's left edge.
std::pair<std::int64_t, std::int64_t> place_on_screen(Format format, std::size_t w, std::size_t h);

}  // namespace pipeline_parts
}  // namespace kelvorin::core
