// The FLI viewer's processor use, which depends on the picture's kind alone (hires or multicolour,
// with or without per-line colours), never on its colours: measured once a process for the four
// kinds and read by every FLI picture's report.
#pragma once

#include "core/json/fwd.hpp"

#include <cstddef>

namespace kelvorin::core {

// The report's "frame_use" of a picture of the kind: the viewer of blank data of that kind run on
// the timing model, as JSON, or null when that viewer fails to build. The first call, from any
// thread, measures all four kinds; the others wait for it. A viewer that builds but can't be
// measured is a programming error.
const json::Value& fli_frame_use(bool mc, bool line_colors);

// How many times the four kinds have been measured in this process: 1 once anything asked.
std::size_t fli_frame_use_measures();

}  // namespace kelvorin::core
