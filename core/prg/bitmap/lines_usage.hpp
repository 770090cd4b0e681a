// The processor use of the per-line colour viewer, which is the same for every hires and Koala
// picture: its kernels take the same cycles whatever the colours.
#pragma once

#include "core/prg/usage.hpp"

namespace kelvorin::core {

// Built on blank multicolour data with a border list and measured on the timing model the first
// time any thread asks; every call gives the same value. A failed build or run is a broken
// invariant (Panic, "the line viewer assembles: …").
const Usage& lines_viewer_usage_once();

}  // namespace kelvorin::core
