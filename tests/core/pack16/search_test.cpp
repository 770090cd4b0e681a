/*
 * Tests the search for a good candidate, which has two steps. pack16_candidates ranks neighbour
 * choices by estimated bits, with the identity codes throughout; refine_pack_codes then keeps the
 * neighbours of one candidate and swaps its codes while that lowers the estimate. Both must give
 * the same answer on every run, and the refinement also with any number of workers tried here.
 */
#include "core/pack16/search.hpp"

#include "core/pack16/coder.hpp"
#include "core/parallel.hpp"
#include "tests/core/pack16/pictures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace kelvorin::core {
namespace {

using pack16_test::noise_picture;
using pack16_test::photo_picture;

// Random columns repeating every four pixels across: a neighbour four or eight to the left
// predicts every pixel, the near ones predict nothing.
IndexImage tiled_picture(std::size_t w, std::size_t h) {
    // Only the first four columns are real noise, 960 of the 92,160 pixels at 384x240; the rest
    // repeat them.
    const IndexImage tile = noise_picture(4, h, 31);
    IndexImage p(w, h);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) p.at(x, y) = tile.at(x % 4, y);
    return p;
}

TEST(Pack16Candidates, SeventeenByEstimateAndAlwaysTheSame) {
    for (const IndexImage& p : {photo_picture(384, 240, 1), tiled_picture(384, 240), IndexImage(384, 272, 0)}) {
        const std::vector<PackCandidate> list = pack16_candidates(p);
        // Eleven neighbour pairs with one aux each and the best pair with all six make 11 + 6 =
        // 17.
        ASSERT_EQ(list.size(), 17u);
        EXPECT_EQ(pack16_candidates(p), list);
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].codes, IDENTITY_CODES);
            // Equal costs are allowed between neighbours in the list, as a picture of one colour
            // can give ties.
            if (i > 0) {
                EXPECT_LE(pack16_cost(p, list[i - 1]), pack16_cost(p, list[i])) << i;
            }
        }
        // Twelve neighbour pairs share one aux pair; the best of them comes with all six.
        std::map<std::pair<int, int>, std::set<int>> aux_of;
        for (const PackCandidate& c : list) aux_of[{c.first, c.second}].insert(c.aux);
        EXPECT_EQ(aux_of.size(), 12u);
        std::size_t with_six = 0;
        for (const auto& [pair, auxes] : aux_of) with_six += auxes.size() == 6;
        EXPECT_EQ(with_six, 1u);
    }
}

TEST(Pack16Candidates, FarNeighboursLeadOnAPeriodicPicture) {
    const IndexImage p = tiled_picture(384, 240);
    const PackCandidate best = pack16_candidates(p).front();
    // Accepts a neighbour in the same row whose distance is a multiple of four, the only kind that
    // repeats the pixel in this picture. Either of the two main neighbours may be it.
    const auto far_left = [](std::uint8_t n) { return PACK_NEIGHBORS[n].dy == 0 && PACK_NEIGHBORS[n].dx % 4 == 0; };
    EXPECT_TRUE(far_left(best.first) || far_left(best.second)) << int(best.first) << "," << int(best.second);
    EXPECT_LT(pack16_cost(p, best), pack16_cost(p, PACK_FIXED_NEAR) / 4);
}

TEST(Pack16Refine, NeverWorseAndAtALocalMinimum) {
    struct Case {
        IndexImage picture;
        PackCandidate start;
    };
    PackCandidate shuffled = PACK_FIXED_FAR;
    std::reverse(shuffled.codes.begin(), shuffled.codes.end());
    const Case cases[] = {
        {photo_picture(384, 240, 2), PACK_FIXED_NEAR},
        {noise_picture(384, 272, 3, 3), shuffled},
        {IndexImage(384, 240, 15), PACK_FIXED_NEAR},
    };
    for (const Case& c : cases) {
        const PackCandidate refined = refine_pack_codes(c.picture, c.start);
        EXPECT_EQ(refined.first, c.start.first);
        EXPECT_EQ(refined.second, c.start.second);
        EXPECT_EQ(refined.aux, c.start.aux);
        // Sorted codes equal to 0-15 mean that none was lost or doubled, so the refined candidate
        // can still be decoded without loss.
        std::vector<std::uint8_t> sorted(refined.codes.begin(), refined.codes.end());
        std::sort(sorted.begin(), sorted.end());
        EXPECT_TRUE(std::equal(sorted.begin(), sorted.end(), IDENTITY_CODES.begin())) << "still a permutation";
        const double bits = pack16_cost(c.picture, refined);
        EXPECT_LE(bits, pack16_cost(c.picture, c.start));
        // Where the search stopped for want of a better swap, refining again changes nothing.
        EXPECT_EQ(refine_pack_codes(c.picture, refined), refined);
    }
}

TEST(Pack16Refine, ThreeColoursNeedAFewSwapsOnly) {
    // Colours 0, 1 and 2 only: at most three codes matter, so the search ends early and its
    // result is no worse than any single swap of it.
    const IndexImage p = noise_picture(384, 240, 4, 3);
    PackCandidate start = PACK_FIXED_NEAR;
    // Gives colour 0 the code 15, a start known to leave something to gain, so the refined cost
    // can be asked to be strictly lower.
    std::swap(start.codes[0], start.codes[15]);
    const PackCandidate refined = refine_pack_codes(p, start);
    const double bits = pack16_cost(p, refined);
    EXPECT_LT(bits, pack16_cost(p, start));
    // Tries all 120 single swaps. The 78 among the unused colours 3-15 change nothing and tie,
    // which is why the check allows equal costs.
    for (std::uint8_t a = 0; a < 16; ++a)
        for (std::uint8_t b = a + 1; b < 16; ++b) {
            PackCandidate s = refined;
            std::swap(s.codes[a], s.codes[b]);
            EXPECT_GE(pack16_cost(p, s), bits) << int(a) << "," << int(b);
        }
}

TEST(Pack16Refine, TheSameWithOneWorkerAndWithEight) {
    const IndexImage p = photo_picture(384, 272, 5);
    PackCandidate one, eight;
    {
        // Each cap lives only to the end of its block, so the two never overlap, and the last call
        // below runs under neither.
        const ThreadCap cap(1);
        one = refine_pack_codes(p, PACK_FIXED_FAR);
    }
    {
        const ThreadCap cap(8);
        eight = refine_pack_codes(p, PACK_FIXED_FAR);
    }
    EXPECT_EQ(one, eight);
    EXPECT_EQ(one, refine_pack_codes(p, PACK_FIXED_FAR));
}

}  // namespace
}  // namespace kelvorin::core
