// An FLI + sprites picture's layers as the blocks the C64 reads, and its raw data file: the blocks
// with the picture's colours, without a header (its length tells the two kinds apart).
#pragma once

#include "core/color/palette.hpp"
#include "core/flispr/blocks.hpp"
#include "core/flispr/layers.hpp"
#include "core/settings/fields.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvorin::core {

inline constexpr std::size_t FLISPR_DATA_HIRES = 14'342, FLISPR_DATA_MC = 15'543;

constexpr std::size_t flispr_data_bytes(FlisprKind kind) {
    return kind == FlisprKind::hires ? FLISPR_DATA_HIRES : FLISPR_DATA_MC;
}

// The bitmap in character-cell order (the leftmost pixel in the top bit or bit pair), the four
// screens (the first colour in the upper nybble), the 36 band sprites as multicolour sprite data
// and, in multicolour, the colour RAM. Layers of other sizes are a programming error.
FlisprBlocks encode_flispr(const FlisprLayers& layers);

// The data file: the bitmap, screens 0-3, in multicolour the colour RAM (zeros when the layers hold
// none) and the background (0 when none), $D025, $D026, the 36 band colours, the 36 sprite blocks
// each padded with a 0 to 64 bytes and, in multicolour, the 200 line backgrounds (the background
// byte 200 times when there are none). `shared` holds $D025 in its low byte.
std::vector<std::uint8_t> build_flispr_data_file(const FlisprLayers& layers, std::uint16_t shared,
                                                 const FlisprBandColors& band_colors, OptionalColor background,
                                                 const std::optional<FlisprLineBackgrounds>& line_backgrounds);

}  // namespace kelvorin::core
