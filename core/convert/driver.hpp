// The conversion driver: one document's source (or a matte canvas) and fitted settings turned into
// one converted picture. It chooses the palette, frames the source into the context every solver
// reads, hands it to the format's solver (the row of the format table its caller gives) and assembles
// the result with the framing in the full-size source's pixels.
#pragma once

#include "core/convert/conversion.hpp"
#include "core/convert/format_code.hpp"
#include "core/convert/prepare.hpp"

namespace kelvorin::core {

// Converts from scratch with `eff` (settings already fitted by `Settings::effective`) through the
// format's row `code`; a solver's failure comes back unchanged, an empty solver slot as the stand-in.
Result<Conversion> drive_conversion(const Settings& eff, const PreparedSource* source, const FormatCode& code);

}  // namespace kelvorin::core
