// What the "C64 program" of a picture needs to run, in the words its export target describes it
// with; the viewer source's header repeats it as its machine line.
#pragma once

#include "core/settings/settings.hpp"

#include <string>

namespace kelvorin::core {

// The "C64 program" target's description for the (effective) settings of a picture.
std::string program_target_description(const Settings& settings);

}  // namespace kelvorin::core
