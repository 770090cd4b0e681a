// The conversion driver: one document's source (or a matte canvas) and settings turned into one
// converted picture. It fits the settings, chooses the palette, frames the source into the context
// every solver reads, hands it to the format's solver (core/convert/registry.hpp) and assembles the
// result with the framing in the full-size source's pixels.
#pragma once

#include "core/convert/conversion.hpp"
#include "core/convert/prepare.hpp"

namespace kelvorin::core {

// Converts from scratch; a solver's failure comes back unchanged.
Result<Conversion> convert_picture(const Settings& settings, const PreparedSource* source);

}  // namespace kelvorin::core
