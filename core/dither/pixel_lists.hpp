// The optional per-pixel side lists every dither routine takes: allowed colours and edge marks.
// An absent list allows every colour, or marks no pixel; a list shorter than the picture is a
// caller's broken invariant.
#pragma once

#include "core/error.hpp"
#include "core/image.hpp"
#include "core/color/quantize.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvorin::core {

using OptionalMasks = std::optional<std::span<const ColorMask>>;
using OptionalEdges = std::optional<std::span<const std::uint8_t>>;

// The view of an edge mask a routine keeps, which `build_edge_mask` may not have made.
inline OptionalEdges edges_of(const std::optional<std::vector<std::uint8_t>>& marks) {
    return marks ? OptionalEdges(std::span<const std::uint8_t>(*marks)) : OptionalEdges(std::nullopt);
}

struct PixelLists {
    OptionalMasks masks;
    OptionalEdges edges;

    PixelLists(const RgbImage& picture, OptionalMasks m, OptionalEdges e, const char* who) : masks(m), edges(e) {
        const std::size_t n = picture.data.size();
        if ((masks && masks->size() < n) || (edges && edges->size() < n))
            throw Panic(std::string(who) + ": a mask or edge entry is missing for some pixel");
    }

    ColorMask mask(std::size_t i) const { return masks ? (*masks)[i] : ALL_COLORS; }
    bool edge(std::size_t i) const { return edges && (*edges)[i] != 0; }
};

}  // namespace kelvorin::core
