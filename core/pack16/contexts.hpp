// What the packer's encoder, estimate and host decoder share: the two contexts of a pixel and one
// pixel's walk through the code tree with its model updates. Both ends of the stream must do
// exactly this, so it is written once.
#pragma once

#include "core/image.hpp"
#include "core/pack16/candidate.hpp"
#include "core/pack16/tables.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvorin::core {

// The colour (low four bits) at offset o from (x, y): 0 left or right of the picture, above it,
// and right of an odd pixel, whose upper-right neighbour lies in the next column pair, which the
// decoder has not reached yet.
inline std::uint8_t pack_neighbor(const IndexImage& pixels, std::size_t x, std::size_t y, PackOffset o) {
    if (o.dx > 0 && x % 2 == 1) return 0;
    const auto nx = static_cast<std::ptrdiff_t>(x) + o.dx;
    const auto ny = static_cast<std::ptrdiff_t>(y) + o.dy;
    if (nx < 0 || ny < 0 || nx >= static_cast<std::ptrdiff_t>(pixels.w) || ny >= static_cast<std::ptrdiff_t>(pixels.h))
        return 0;
    return pixels.data[static_cast<std::size_t>(ny) * pixels.w + static_cast<std::size_t>(nx)] & 0x0F;
}

struct PackContexts {
    std::uint8_t main = 0;    // first neighbour × 16 + second
    std::uint8_t second = 0;  // the aux pair's high × 16 + low
};

inline PackContexts pack_contexts(const IndexImage& pixels, std::size_t x, std::size_t y, const PackCandidate& c) {
    const PackAuxPair& aux = PACK_AUX_PAIRS[c.aux];
    return {static_cast<std::uint8_t>(pack_neighbor(pixels, x, y, PACK_NEIGHBORS[c.first]) << 4 |
                                      pack_neighbor(pixels, x, y, PACK_NEIGHBORS[c.second])),
            static_cast<std::uint8_t>(pack_neighbor(pixels, x, y, aux.high) << 4 | pack_neighbor(pixels, x, y, aux.low))};
}

// Every coded pixel in coding order: its colour, its contexts and its row-major index. The
// contexts depend on the neighbours only, not on the codes, so a search over codes gathers once.
struct PixelContexts {
    std::vector<std::uint8_t> color;
    std::vector<PackContexts> contexts;
    std::vector<std::uint32_t> index;
};

PixelContexts gather_contexts(const IndexImage& pixels, const PackCandidate& candidate);

// The two context models of one coding pass, zeroed at its start: A by node × 256 + main context
// (nodes 1-15), B by node × 256 + second context (nodes 1-7).
struct PackModels {
    std::array<std::uint8_t, 4096> a{};
    std::array<std::uint8_t, 2048> b{};
};

// One pixel's four decisions, most significant code bit first. decide(coder state, j) returns the
// bit of decision j (and codes or decodes it); the models learn it. Returns the code.
template <class Decide>
unsigned code_pixel(PackModels& models, const Pack16Tables& t, PackContexts ctx, Decide&& decide) {
    unsigned node = 1;
    for (unsigned j = 0; j < 4; ++j) {
        std::uint8_t& sa = models.a[node * 256 + ctx.main];
        unsigned bit;
        if (j < 3) {
            std::uint8_t& sb = models.b[node * 256 + ctx.second];
            bit = decide(MIX_STATE[t.MODEL_CLASS[sb] + 16u * t.MODEL_CLASS[sa]], j);
            sb = t.MODEL_NEXT[(bit != (sb & 1u) ? 256u : 0u) + sb];
        } else {
            bit = decide(MIX_STATE[256u + t.MODEL_CLASS[sa]], j);
        }
        sa = t.MODEL_NEXT[(bit != (sa & 1u) ? 256u : 0u) + sa];
        node = 2 * node + bit;
    }
    return node - 16;
}

// The bits a decision costs, by coder state × 2 + (1 when the bit is the less probable one).
const std::array<double, 256>& decision_bits();

// The estimated size in bits of the gathered pixels under `codes`; with `per_pixel`, each
// pixel's share also lands at its row-major index.
double estimate_bits(const PixelContexts& gathered, const std::array<std::uint8_t, 16>& codes,
                     float* per_pixel = nullptr);

}  // namespace kelvorin::core
