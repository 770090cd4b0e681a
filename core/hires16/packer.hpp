// What the conversion asks of the 16-colour packer for the two full-screen formats, whose viewer
// streams the picture while the screen is drawn. The packer component defines these.
#pragma once

#include "core/image.hpp"
#include "core/color/palette.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin::core {

// Which full-screen picture the packer works on.
struct FullScreenLayout {
    std::uint32_t ntsc = 0;         // 1 for the NTSC-first picture
    std::uint32_t first_ntsc = 0;   // first raster line on NTSC
    std::uint32_t lines = 0;
    std::uint32_t first_pal = 0;    // first raster line on PAL
    friend bool operator==(const FullScreenLayout&, const FullScreenLayout&) = default;
};

inline constexpr FullScreenLayout HIRES16FULL_LAYOUT{1, 31, 240, 32};
inline constexpr FullScreenLayout HIRES16PAL_LAYOUT{0, 0, 272, 16};

// Whether the viewer can show `pixels` (either of the packer's two colour pairings fits).
bool hires16_packs(const IndexImage& pixels, const FullScreenLayout& layout);

// `pixels` unchanged when they pack; otherwise busy pixels take a neighbour's colour until they do,
// and `note` says how many ("Too busy to pack for its C64 program: {} pixels took a neighbor's color.").
std::vector<std::uint8_t> simplify_to_pack(std::vector<std::uint8_t> pixels, std::size_t w, std::size_t h,
                                           const FullScreenLayout& layout, const RgbImage& picture,
                                           const LabPalette& palette, std::optional<std::string>& note);

}  // namespace kelvorin::core
