// Choosing how to pack a picture: a list of neighbour choices ordered by estimated size, and a
// search over the colour codes. Options are chosen by estimate, never by packing.
#pragma once

#include "core/image.hpp"
#include "core/pack16/candidate.hpp"

#include <vector>

namespace kelvorin::core {

// 17 candidates with the identity codes, smallest estimate first: the best aux pair for left and
// up, twelve neighbour pairs with it, then the best pair with the five other aux pairs.
std::vector<PackCandidate> pack16_candidates(const IndexImage& pixels);

// The candidate with better colour codes: repeatedly the best of the 120 swaps of two colours'
// codes while it lowers the estimate, at most 16 times; neighbours and aux pair stay. The swaps of
// a pass are estimated in parallel; the first minimum in swap order wins whatever the split.
PackCandidate refine_pack_codes(const IndexImage& pixels, const PackCandidate& candidate);

}  // namespace kelvorin::core
