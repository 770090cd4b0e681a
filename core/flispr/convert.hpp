// The conversion of the FLI + sprites formats, hiresfli (320 x 200) and koalafli (160 x 200 wide
// pixels): the target, smoothed for the hand-shaded methods, koalafli's line backgrounds paired as
// its viewer changes them, the edge mask and the solver, kept in the picture whose operations split
// the current pixels anew.
#pragma once

#include "core/convert/conversion.hpp"

namespace kelvorin::core {

// The format table's solver of both formats: "not an FLI + sprites format" for a format of another
// family, which only a dispatch fault can send here.
Result<Solved> convert_flispr(const ConvertContext& context);

// The solver's level for the effective settings: 2 at Best quality, but 1 for a target the
// hand-shaded methods smooth (any filter but majority), which is never refined.
unsigned flispr_solver_level(const Settings& eff);

// The background the settings give the solver: koalafli's `cells` bg, else its `fli` bg; hiresfli
// only the `cells` one.
OptionalColor flispr_given_background(const Settings& eff, bool multicolor);

}  // namespace kelvorin::core
