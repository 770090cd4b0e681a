// The mixed 16-colour format: a band of hires pixels between lines y0 and y1, chunky blocks above
// and below. Also the data layout every raced viewer reads: the picture's bands cut into parts of
// column-major nybble bytes, padded towards powers of two while the padding is cheap.
#pragma once

#include "core/convert/conversion.hpp"
#include "core/image.hpp"
#include "core/settings/fli_mixed_scpu.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

struct MixedBand {
    std::size_t top = 0;
    std::size_t line_count = 0;
    std::size_t block_w = 1, block_h = 1;
    bool is_chunky = false;
    friend bool operator==(const MixedBand&, const MixedBand&) = default;
};

struct MixedPart {
    std::size_t block_w = 1, block_h = 1;
    std::size_t row_bytes = 0;
    std::size_t rows = 0;
    std::size_t padded_rows = 1;
    std::size_t offset = 0;
    std::size_t size = 0;
    std::size_t first_line = 0;
    std::size_t first_row = 0;
    std::size_t allowance = 0;
    bool is_chunky = false;
    friend bool operator==(const MixedPart&, const MixedPart&) = default;
};

struct MixedLine {
    std::size_t part = 0;
    std::size_t row = 0;
    friend bool operator==(const MixedLine&, const MixedLine&) = default;
};

struct MixedPlan {
    std::vector<MixedPart> parts;
    std::vector<MixedLine> line_map;  // one entry a canvas line
};

// Block width and height of a chunky shape.
std::pair<std::size_t, std::size_t> chunky_block(Chunky chunky);

std::vector<MixedBand> mixed_bands(std::size_t h, const Mixed& mixed);

// The format's solver: each band converted on its own, the hires band at 48 MHz as Hires 240.
Result<Solved> convert_mixed(const ConvertContext& context);

// Every chunky block takes its top-left pixel.
void fill_mixed_blocks(IndexImage& picture, const Mixed& mixed);
// Every chunky block takes the first edit found in it, in line order.
void spread_mixed_block_edits(IndexImage& layer, const Mixed& mixed);

MixedPlan plan_mixed_parts(std::size_t h, const Mixed& mixed, std::size_t w, bool clock48);
std::vector<std::uint8_t> encode_mixed_data(const IndexImage& picture, const Mixed& mixed, bool clock48);
// Bytes missing at the end read as colour 0.
IndexImage decode_mixed_data(std::span<const std::uint8_t> data, std::size_t h, const Mixed& mixed, std::size_t w,
                             bool clock48);

// Column pairs of h bytes each, the even column in the low nybble.
std::vector<std::uint8_t> pack_nybble_columns(const IndexImage& picture);

}  // namespace kelvorin::core
