// The 16-colour packer's coder: a binary arithmetic coder over two adaptive context models, whose
// stream the full-screen viewer's 6502 unpacker decodes with mirrored state.
//
// A pixel's code (codes[colour]) goes as four binary decisions, most significant bit first, down a
// code tree whose node t is 1, then 2-3, 4-7, 8-15. Decision j reads model A at the main context
// and, for j < 3, model B at the second context; their classes pick the coder state in MIX_STATE.
// The encoder keeps a 17-bit `low` and a 16-bit `range` and drops its first output bit, which is
// always 0; the decoder starts from the stream's first 16 bits. The stream carries no header: the
// decoder knows the candidate and the picture's size.
#pragma once

#include "core/image.hpp"
#include "core/pack16/candidate.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kelvorin::core {

struct PackedPicture {
    std::vector<std::uint8_t> bytes;
    PackCandidate candidate;
};

// The packed stream of the whole picture; a picture narrower than 2 or with no rows packs to
// $7F $80 $00.
PackedPicture pack16_encode(const IndexImage& pixels, const PackCandidate& candidate);

// The packed size in bits that the models predict, without coding anything.
double pack16_cost(const IndexImage& pixels, const PackCandidate& candidate);

// Each pixel's estimated bits (its four decisions), by row-major index; 0 for a last odd column.
std::vector<float> pack16_pixel_costs(const IndexImage& pixels, const PackCandidate& candidate);

// Called after each decoded pixel with its position and the stream bits read so far (16 for the
// first two bytes, then one for each bit shifted in).
using PackDecodeWatch = std::function<void(std::size_t x, std::size_t y, std::size_t bits_read)>;

// The unpacker's decoding on the host: the w × h picture the stream holds, its last odd column 0.
// Bits beyond the stream read as 0.
IndexImage pack16_decode(std::span<const std::uint8_t> stream, const PackCandidate& candidate, std::size_t w,
                         std::size_t h, const PackDecodeWatch& watch = {});

}  // namespace kelvorin::core
