// Simplifying a full-screen 16-colour picture that is too busy for its viewer: pass by pass, the
// pixels that are expensive to code and cheap to change take a neighbour's colour, until the
// picture packs.
//
// Each pass scores every pixel that has a left or upper neighbour of another colour by its coding
// cost (with PACK_FIXED_NEAR) over the growth of its squared Lab distance to the conversion's
// target, and changes the best ones, never two 4-neighbours in one pass: about 1/30 of the pixels
// in the first pass, half as many again in each next one.
#pragma once

#include "core/image.hpp"
#include "core/pack16/layout.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin::core {

// The passes after which simplifying gives up; it settles long before.
inline constexpr std::size_t SIMPLIFY_PASSES = 64;

// Whether a picture packs into its viewer.
using PackFitTest = std::function<bool(const IndexImage&)>;

// `pixels` (w × h) unchanged, and `note` untouched, when hires16_packs accepts them with the
// format's layout. Otherwise the simplified pixels, and the note "Too busy to pack for its C64
// program: {} pixels took a neighbor's color.", with " It still doesn't pack." when simplifying
// ended without a fit. `picture` is the framed source the conversion aimed at, one colour a pixel.
std::vector<std::uint8_t> simplify_to_pack(std::vector<std::uint8_t> pixels, std::size_t w, std::size_t h,
                                           const FullScreenLayout& layout, const RgbImage& picture,
                                           const LabPalette& palette, std::optional<std::string>& note);

// The same with `packs` as the fit test.
std::vector<std::uint8_t> simplify_to_pack_with(std::vector<std::uint8_t> pixels, std::size_t w, std::size_t h,
                                                const RgbImage& picture, const LabPalette& palette,
                                                std::optional<std::string>& note, const PackFitTest& packs);

}  // namespace kelvorin::core
