// The conversion driver: one document's source (or a matte canvas) and settings turned into one
// converted picture, through the format's own solver or the generic cell-and-dither path.
#pragma once

#include "core/convert/conversion.hpp"
#include "core/convert/prepare.hpp"

#include <optional>
#include <string>
#include <vector>

namespace kelvorin::core {

// Converts from scratch; a solver's failure comes back unchanged.
Result<Conversion> convert_picture(const Settings& settings, const PreparedSource* source);

// The ten bitmap-with-sprites formats: their target at the format's fixed canvas, then their solver.
Result<SharedPicture> convert_sprite_overlay(const ConvertContext& context);

}  // namespace kelvorin::core
