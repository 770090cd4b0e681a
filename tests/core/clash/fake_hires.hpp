// A conversion and clash services that follow the hires rule (two colours an 8 x 8 cell) in the
// simplest way, for the tests of recolouring; built where the conversion's header is known.
#pragma once

#include "core/clash/settle.hpp"
#include "core/settings/settings.hpp"

#include <memory>

namespace kelvorin::core {
struct ConversionPipeline;
}

namespace kelvorin::core::testing {

// A hires conversion of the document's size with every pixel `colour`.
std::shared_ptr<Conversion> flat_hires_conversion(const Settings& settings, ColorNumber colour);
// A cell with more than two colours keeps its two most frequent ones and shows the first for the rest.
ClashServices hires_clash_services();
// The fields of a conversion, for code that only sees its name.
Settings& settings_of(Conversion& conversion);
OptionalColor background_of(const Conversion& conversion);
std::size_t height_of(const Conversion& conversion);
const IndexImage& pixels_of(const Conversion& conversion);
void set_background(Conversion& conversion, OptionalColor background);
// As hires_clash_services, but the pixels under the conversion's pinned sprites (24 x 21 boxes)
// always show as painted.
ClashServices sprite_aware_clash_services();
// A pipeline whose every conversion is `conversion`.
std::shared_ptr<ConversionPipeline> fixed_pipeline(std::shared_ptr<Conversion> conversion);

}  // namespace kelvorin::core::testing
