// The screen of the two full-screen 16-colour formats: how many rows their picture has and where
// it starts on each standard. The packer's checks read only the rows; the viewer reads it all.
#pragma once

#include "core/catalogue/format.hpp"

#include <cstdint>
#include <optional>

namespace kelvorin::core {

struct FullScreenLayout {
    std::uint32_t ntsc = 0;        // 1 when the picture also shows on NTSC
    std::uint32_t first_ntsc = 0;  // its first raster line there
    std::uint32_t lines = 0;       // the picture's rows, 384 pixels each
    std::uint32_t first_pal = 0;   // its first raster line on PAL
    friend bool operator==(const FullScreenLayout&, const FullScreenLayout&) = default;
};

inline constexpr FullScreenLayout HIRES16FULL_LAYOUT{1, 31, 240, 32};
inline constexpr FullScreenLayout HIRES16PAL_LAYOUT{0, 0, 272, 16};

// hires16full's and hires16pal's screens; nothing for every other format.
constexpr std::optional<FullScreenLayout> full_screen_layout(Format format) {
    if (format == Format::hires16full) return HIRES16FULL_LAYOUT;
    if (format == Format::hires16pal) return HIRES16PAL_LAYOUT;
    return std::nullopt;
}

}  // namespace kelvorin::core
