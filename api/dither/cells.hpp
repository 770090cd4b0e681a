// The cell constraint of a piece: the colours each cell may show, chosen from the piece's own
// colours (fixed pixels included) before any pixel is dithered, as one mask a pixel; and, for the
// ordered dither, the choice between two results by their perceptual error.
#pragma once

#include "api/dither/piece.hpp"
#include "core/cells/pairs.hpp"
#include "core/color/quantize.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::api::dither {

// With the piece's cells, cell_color_masks of the piece picture; without, the allowed mask everywhere.
std::vector<core::ColorMask> pixel_color_masks(const Piece& piece, const core::MixPlan& plan);

// Each cell chooses up to `n` colours from the allowed ones beside the `free` ones (which it may
// always use, allowed or not); with a line colour for every row, each row may also use its own.
// `picture` is the piece picture or a smoothed copy of it; the cells must divide it.
std::vector<core::ColorMask> cell_color_masks(const core::RgbImage& picture, const Piece& piece, const Cells& cells,
                                              const core::MixPlan& plan);

// Each pixel's nearest colour of all 16: what a pixel not dithered is measured with.
std::vector<std::uint8_t> reference_indices(const Piece& piece);

// The mean perceptual error of the piece shown with `candidate` where the state is 1 and the
// reference elsewhere.
float piece_error(const Piece& piece, std::span<const std::uint8_t> candidate, std::span<const std::uint8_t> reference);

// The second result where the first measures worse; equal errors keep the first.
std::vector<std::uint8_t> choose_result(const Piece& piece, std::vector<std::uint8_t> first,
                                        std::vector<std::uint8_t> second);

}  // namespace kelvorin::api::dither
