// The conversion of the plain FLI formats, AFLI (hires, 296 x 200) and multicolour FLI (148 x 200
// wide pixels): the target right of the FLI bug's columns, smoothed for the hand-shaded methods, its
// edge mask, the cell solver, and the line colours resolved for the chosen background, kept in the
// picture whose operations encode the current pixels anew.
#pragma once

#include "core/convert/conversion.hpp"

namespace kelvorin::core {

// The format table's solver of both formats: "not a plain FLI format" for a format of another
// family, which only a dispatch fault can send here.
Result<Solved> convert_fli(const ConvertContext& context);

}  // namespace kelvorin::core
