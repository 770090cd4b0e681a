// Letter masks for the charset logo's tests, cell by cell.
#pragma once

#include "core/ecm/picture.hpp"

#include <cstdint>
#include <vector>

namespace kelvorin::core::testing {

// An across x down mask whose cells show `glyphs` row by row (blank past the list).
inline IndexImage mask_of_glyphs(std::size_t across, std::size_t down, const std::vector<std::uint64_t>& glyphs) {
    IndexImage mask(across * 8, down * 8, 1);
    for (std::size_t i = 0; i < glyphs.size() && i < across * down; ++i)
        put_cell_glyph(mask, i % across, i / across, glyphs[i]);
    return mask;
}

}  // namespace kelvorin::core::testing
