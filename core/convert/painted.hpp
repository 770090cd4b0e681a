// What the formats whose data is their pixels show, with the cells whose pixels the C64 cannot all
// show, and the hand edits that stand for a background recoloured to it.
#pragma once

#include "core/catalogue/catalogue.hpp"
#include "core/convert/conversion.hpp"
#include "core/layers/edits.hpp"

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

// What the formats whose data is their pixels show: the pixels as they are, the cells that hold
// more colours than the catalogue's rule allows (with the per-line backgrounds where the format
// takes them), and no report.
PictureView plain_picture_view(const Settings& settings, OptionalColor background, IndexImage pixels);

// The background-kind edits recoloured to the colour they stand for now; none when nothing changes.
std::optional<EditLayer> apply_line_color_edits(const Conversion& conversion, const EditLayer& edits);

// The whole cells, (column, row) in row order, holding more colours than `rule` allows.
std::vector<std::array<std::size_t, 2>> cells_over_limit(const IndexImage& pixels, const CellRule& rule,
                                                         OptionalColor background, OptionalColor reserve,
                                                         const std::optional<std::vector<std::uint8_t>>& lines);

}  // namespace kelvorin::core
