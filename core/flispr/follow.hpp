// Painted pixels following a changed sprite colour. When the user changes band colours, $D025 or
// $D026 of an FLI + sprites picture, a pixel painted in a changed slot's old colour takes the new
// one, but only where the change broke the painting (some painted pixel there showed before and
// can't now) and only where that slot could have been showing it.
#pragma once

#include "core/document/document.hpp"
#include "core/flispr/layers.hpp"
#include "core/flispr/settle.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

// The pixels to recolour, in the order found, region by region: first sprite 0's pixels of each
// row pair, then the FLI cells beside the FLI bug (8 x 2 pixels hires, the 4 x 8 colour RAM cells
// multicolour). `edits` is the edit layer (every pixel of the picture); the unshown masks are the
// splits' with the new and the old colours, a pixel past a mask's end counting as shown.
std::vector<PixelEdit> follow_band_color_changes(FlisprKind kind, std::span<const std::uint8_t> edits,
                                                 std::span<const std::uint8_t> unshown_now,
                                                 std::span<const std::uint8_t> unshown_before,
                                                 const SlotColors& old_colors, const SlotColors& new_colors);

}  // namespace kelvorin::core
