// The FLI + sprites solver's final renderings, once every colour is chosen: sprite 0's strip over
// the FLI bug on its own, then the whole target under one colour mask a pixel with the strip's
// colours laid in, with the dither method or with nearest colours, and the better of two kept.
//
// The strip is 12 x 100 cells (12 a row pair, each `a` picture pixels wide: 2 hires, 1
// multicolour, on both lines of its row pair); a cell may show $D025, $D026 or the colour of sprite
// 0's band over its row pair.
#pragma once

#include "core/color/quantize.hpp"
#include "core/flispr/solver.hpp"
#include "core/image.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

// The 1,200 strip cells' colours, row pair by row pair: each the mean of the target pixels it
// covers, dithered with the solver's settings at the cell's shape (or, with the dither flag off,
// with the square-pixel rules) among its three colours. Shared colours in `shared` ($D025 low).
std::vector<std::uint8_t> render_sprite0_strip(const FlisprSolver& solver, std::uint16_t shared,
                                               const FlisprBandColors& band_colors, std::size_t a);

// The target under `masks` (one a pixel), its first 12 a columns the strip's colours. With the
// dither flag on the strip's pixels are fixed to their colours in `masks` first, so the dither
// (error diffusion too) works around them; off, the square-pixel rendering leaves `masks` as they
// are and the strip is laid over it.
IndexImage render_with_masks(const FlisprSolver& solver, std::span<const std::uint8_t> strip, std::size_t a,
                             std::span<ColorMask> masks);

// The same rendering with the dither flag off, for a rival to the dithered one; none with the flag
// already off, nor for the methods that try no square-pixel rival (tries_unscaled_rival).
std::optional<IndexImage> render_without_dither(const FlisprSolver& solver, std::span<const std::uint8_t> strip,
                                                std::size_t a, std::span<const ColorMask> masks);

// `rival` when it scores strictly lower than `main` against the target, else `main`.
IndexImage keep_better_rendering(const FlisprSolver& solver, IndexImage main, std::optional<IndexImage> rival);

}  // namespace kelvorin::core
