// Identities of the sprites the user pinned.
#pragma once

#include <vector>

#include "core/settings/koala_sprites.hpp"

namespace kelvorin::core {

// Makes every pin's id unique and non-zero, in place. The first holder of a non-zero id keeps it;
// pins with id 0, and later holders of an id already met, get the numbers after the largest id in
// list order. Nothing else changes.
void assign_pin_ids(std::vector<Pin>& pins);

}  // namespace kelvorin::core
