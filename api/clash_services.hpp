// The conversion's own services that clash finding, recolouring and freezing walk through.
#pragma once

#include "core/clash/freeze.hpp"
#include "core/clash/settle.hpp"

namespace kelvorin::api {

// The pictures the C64 shows under the edits and their clashing cells, from the conversion itself.
const core::ClashServices& conversion_clash_services();
const core::FreezeServices& conversion_freeze_services();

}  // namespace kelvorin::api
