// The solver of the two packed full screens (hires16full, hires16pal): the generic path, its picture
// then fitted to the viewer that streams it while the screen is drawn.
#pragma once

#include "core/convert/conversion.hpp"

namespace kelvorin::core {

Result<Solved> solve_packed_full_screen(const ConvertContext& context);

}  // namespace kelvorin::core
