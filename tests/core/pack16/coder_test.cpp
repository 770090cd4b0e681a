/*
 * Packs index pictures with many candidates, unpacks them again and compares, then holds the bit
 * estimates against the real sizes and probes the contexts, the code table and bad input. A
 * candidate joins a colour-to-code table with a first, second and aux neighbour choice; the
 * decoder is handed the same candidate and picture size as the encoder along with the bytes.
 * Pixels are coded one column pair after another, which is why an odd last column is dropped and
 * why a neighbour in the next pair can't be used. The cost functions count bits, so the tests
 * divide by 8 to compare them with bytes.
 */
#include "core/pack16/coder.hpp"

#include "core/pack16/contexts.hpp"
#include "tests/core/pack16/pictures.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace kelvorin::core {
namespace {

using pack16_test::noise_picture;
using pack16_test::photo_picture;
using pack16_test::Seeded;

// Shuffles from the top down: slot 15 swaps with one of 0-15, slot 14 with one of 0-14, and so on.
// The result stays a permutation, which a round trip needs, since two colours sharing a code could
// not be told apart again.
std::array<std::uint8_t, 16> shuffled_codes(Seeded& random) {
    std::array<std::uint8_t, 16> codes = IDENTITY_CODES;
    for (std::size_t i = 15; i > 0; --i) std::swap(codes[i], codes[random.below(static_cast<std::uint32_t>(i + 1))]);
    return codes;
}

// The decoded picture equals the original except in a last odd column, which is not carried.
void expect_round_trip(const IndexImage& picture, const PackCandidate& c) {
    const PackedPicture packed = pack16_encode(picture, c);
    // A failed ASSERT leaves only this helper, so the caller's loop still goes on to its next
    // candidate.
    ASSERT_EQ(packed.candidate, c);
    const IndexImage back = pack16_decode(packed.bytes, c, picture.w, picture.h);
    ASSERT_EQ(back.w, picture.w);
    for (std::size_t y = 0; y < picture.h; ++y)
        for (std::size_t x = 0; x < picture.w; ++x) {
            // With a width of 23 the pairs cover columns 0-21, so column 22 has to come back as 0
            // whatever the picture held there.
            const std::uint8_t want = (picture.w % 2 == 1 && x == picture.w - 1) ? 0 : picture.at(x, y);
            ASSERT_EQ(back.at(x, y), want) << picture.w << "x" << picture.h << " at " << x << "," << y << " first "
                                           << int(c.first) << " second " << int(c.second) << " aux " << int(c.aux);
        }
}

TEST(Pack16Coder, EmptyPicturePacksToThreeBytes) {
    const std::vector<std::uint8_t> three{0x7F, 0x80, 0x00};
    // A width of 1 holds no column pair, so 1x40 packs like a picture without pixels. The pixel
    // costs still have one entry per pixel, here 40 zeros.
    for (auto [w, h] : {std::pair{0, 0}, {1, 40}, {384, 0}, {1, 1}}) {
        const IndexImage p(w, h, 7);
        EXPECT_EQ(pack16_encode(p, PACK_FIXED_NEAR).bytes, three) << w << "x" << h;
        EXPECT_EQ(pack16_cost(p, PACK_FIXED_FAR), 0.0) << w << "x" << h;
        EXPECT_EQ(pack16_pixel_costs(p, PACK_FIXED_NEAR), std::vector<float>(p.data.size(), 0.0f));
    }
}

// 24 x 24 x 6 choices make 3,456 round trips, hence the small picture. Its width is odd so that
// each of them also meets the dropped column.
TEST(Pack16Coder, RoundTripsEveryNeighbourChoiceOnAnOddWidth) {
    const IndexImage picture = noise_picture(23, 13, 99, 5);
    Seeded random(7);
    for (std::uint8_t first = 0; first < 24; ++first)
        for (std::uint8_t second = 0; second < 24; ++second)
            for (std::uint8_t aux = 0; aux < 6; ++aux)
                expect_round_trip(picture, {shuffled_codes(random), first, second, aux});
}

TEST(Pack16Coder, RoundTripsFullScreenPictures) {
    Seeded random(2024);
    // The 385 wide picture brings the dropped last column to full size, next to noise, smooth
    // bands and a single colour.
    const IndexImage pictures[] = {noise_picture(384, 240, 1), noise_picture(384, 272, 2, 6),
                                   photo_picture(384, 240, 3), photo_picture(385, 272, 4), IndexImage(384, 240, 9)};
    std::size_t k = 0;
    for (const IndexImage& picture : pictures)
        for (std::uint8_t v = 0; v < 24; ++v, ++k) {
            // Every first, second and aux value meets every picture.
            const PackCandidate c{shuffled_codes(random), v, static_cast<std::uint8_t>((v * 7 + k) % 24),
                                  static_cast<std::uint8_t>(v % 6)};
            expect_round_trip(picture, c);
        }
}

TEST(Pack16Coder, NeighboursOutsideAndUpperRightOfARightPixelReadZero) {
    // The fill is 3 rather than 0, so a neighbour read inside the picture can't pass for one
    // outside, which reads 0.
    IndexImage p(8, 4, 3);
    p.at(3, 1) = 9;  // upper right of (2, 2)
    p.at(4, 1) = 9;  // upper right of (3, 2), in the next column pair
    for (std::uint8_t aux : {1, 3}) {
        const PackCandidate c{IDENTITY_CODES, 4, 0, aux};
        // Pixel (2, 2) finds its upper right (3, 1) in its own pair, one row up and already coded.
        // For (3, 2) it would be (4, 1), which the decoder doesn't have yet, so both sides must
        // read 0 there instead of the 9.
        const PackContexts even = pack_contexts(p, 2, 2, c), odd = pack_contexts(p, 3, 2, c);
        // Aux 1 carries the upper right pixel in the high four bits of the second context, aux 3
        // in the low four.
        const std::uint8_t ur_even = aux == 1 ? even.second >> 4 : even.second & 0x0F;
        const std::uint8_t ur_odd = aux == 1 ? odd.second >> 4 : odd.second & 0x0F;
        EXPECT_EQ(ur_even, 9) << int(aux);
        EXPECT_EQ(ur_odd, 0) << int(aux);
    }
    // The top-left pixel sees only the outside; a left-edge pixel reads 0 to its left.
    for (std::uint8_t aux = 0; aux < 6; ++aux) {
        const PackContexts corner = pack_contexts(p, 0, 0, {IDENTITY_CODES, 23, 4, aux});
        EXPECT_EQ(corner.main, 0);
        EXPECT_EQ(corner.second, 0);
    }
    // The near coding's main context holds the left pixel in its high four bits and the upper one
    // in its low four, so a lone 3 shows which side was read.
    EXPECT_EQ(pack_contexts(p, 0, 2, PACK_FIXED_NEAR).main, 0x03);  // left outside, up inside
    EXPECT_EQ(pack_contexts(p, 5, 0, PACK_FIXED_NEAR).main, 0x30);  // left inside, up outside
}

TEST(Pack16Coder, OneColourPacksSmallAndNearItsEstimate) {
    for (std::uint8_t color : {0, 6, 15}) {
        const IndexImage p(384, 240, color);
        const std::size_t bytes = pack16_encode(p, PACK_FIXED_NEAR).bytes.size();
        // The estimate is in bits. At four bits a pixel this picture would take 46,080 bytes; the
        // models must learn the single colour fast enough to stay under 200.
        const double estimate = pack16_cost(p, PACK_FIXED_NEAR) / 8;
        EXPECT_LT(bytes, 200u) << int(color);
        EXPECT_NEAR(static_cast<double>(bytes), estimate, 4.0) << int(color);
    }
}

TEST(Pack16Coder, EstimateFollowsThePackedSize) {
    for (const IndexImage& p : {noise_picture(384, 240, 5), photo_picture(384, 272, 6)}) {
        const double estimate = pack16_cost(p, PACK_FIXED_FAR) / 8;
        const auto bytes = static_cast<double>(pack16_encode(p, PACK_FIXED_FAR).bytes.size());
        // The slack is 8 bytes plus 0.2 percent: for an estimate of 45,000 bytes the real size may
        // differ by 98.
        EXPECT_NEAR(bytes, estimate, 8.0 + estimate * 0.002);
    }
}

TEST(Pack16Coder, PixelCostsAddUpToTheEstimateInRowMajorOrder) {
    const IndexImage p = photo_picture(31, 20, 8);
    const std::vector<float> costs = pack16_pixel_costs(p, PACK_FIXED_NEAR);
    ASSERT_EQ(costs.size(), p.data.size());
    double sum = 0;
    for (std::size_t y = 0; y < p.h; ++y) {
        // Index y * 31 + 30 is the last column of row y; the 30 columns before it form 15 pairs,
        // and each of their pixels must cost something.
        EXPECT_EQ(costs[y * 31 + 30], 0.0f) << "the last odd column is not coded";
        for (std::size_t x = 0; x < 30; ++x) EXPECT_GT(costs[y * 31 + x], 0.0f);
    }
    for (float c : costs) sum += c;
    EXPECT_NEAR(sum, pack16_cost(p, PACK_FIXED_NEAR), 1e-3);
    // The first pixel coded is (0, 0): four decisions from the untrained state, about 4 bits.
    EXPECT_NEAR(costs[0], 4.0, 1.0);
}

// The decode table is the inverse of the codes: entry codes[c] holds colour c. With every code 5,
// all sixteen colours land in entry 5, where the last one, 15, stays, and the other entries keep
// 0.
TEST(Pack16Coder, DecodeTable) {
    std::array<std::uint8_t, 16> identity{};
    std::iota(identity.begin(), identity.end(), std::uint8_t{0});
    EXPECT_EQ(pack16_decode_table(PACK_FIXED_NEAR), identity);
    PackCandidate reversed = PACK_FIXED_NEAR;
    for (std::uint8_t c = 0; c < 16; ++c) reversed.codes[c] = 15 - c;
    for (std::uint8_t k = 0; k < 16; ++k) EXPECT_EQ(pack16_decode_table(reversed)[k], 15 - k);
    PackCandidate same = PACK_FIXED_NEAR;
    same.codes.fill(5);
    std::array<std::uint8_t, 16> only_five{};
    only_five[5] = 15;
    EXPECT_EQ(pack16_decode_table(same), only_five);
}

TEST(Pack16Coder, InvalidCandidatesPanic) {
    // Each candidate breaks one limit only: codes end at 15, first and second at 23, aux at 5. So
    // a throw can be put down to that one field.
    const IndexImage p(4, 4);
    PackCandidate code = PACK_FIXED_NEAR;
    code.codes[3] = 16;
    PackCandidate first = PACK_FIXED_NEAR;
    first.first = 24;
    PackCandidate second = PACK_FIXED_NEAR;
    second.second = 200;
    PackCandidate aux = PACK_FIXED_NEAR;
    aux.aux = 6;
    for (const PackCandidate& c : {code, first, second, aux}) {
        EXPECT_THROW(pack16_encode(p, c), Panic);
        EXPECT_THROW(pack16_cost(p, c), Panic);
        EXPECT_THROW(pack16_decode_table(c), Panic);
    }
}

TEST(Pack16Coder, PixelsReadTheirLowFourBits) {
    IndexImage high = photo_picture(64, 16, 3), low = high;
    // Sets bits 7 and 5 and leaves the low four alone, so 0x0B becomes 0xAB. The copy in low was
    // taken before this.
    for (auto& px : high.data) px |= 0xA0;
    EXPECT_EQ(pack16_encode(high, PACK_FIXED_NEAR).bytes, pack16_encode(low, PACK_FIXED_NEAR).bytes);
}

TEST(Pack16Coder, AShortStreamDecodesAsIfZerosFollowed) {
    const IndexImage p = noise_picture(384, 240, 11);
    PackedPicture packed = pack16_encode(p, PACK_FIXED_NEAR);
    std::vector<std::uint8_t> padded = packed.bytes;
    // Zeros after the end change nothing, so the padded stream must give the exact picture. The
    // halved and the empty stream lose data, and only their picture size is checked.
    padded.resize(padded.size() + 64, 0);
    packed.bytes.resize(packed.bytes.size() / 2);
    EXPECT_EQ(pack16_decode(packed.bytes, PACK_FIXED_NEAR, 384, 240).data.size(), p.data.size());
    EXPECT_EQ(pack16_decode(padded, PACK_FIXED_NEAR, 384, 240), p);
    EXPECT_EQ(pack16_decode({}, PACK_FIXED_NEAR, 384, 240).w, 384u);
}

TEST(Pack16Coder, TheDecoderReadsNoMoreThanTheEncoderWrote) {
    for (const IndexImage& p : {noise_picture(384, 240, 12), photo_picture(384, 272, 13), IndexImage(384, 240, 2)}) {
        const PackedPicture packed = pack16_encode(p, PACK_FIXED_FAR);
        // Ends up as the bits read at the last pixel decoded. Starting from 0, it also fails the
        // lower bound of 16 if the callback never runs.
        std::size_t last = 0;
        pack16_decode(packed.bytes, PACK_FIXED_FAR, p.w, p.h,
                      [&](std::size_t, std::size_t, std::size_t bits) { last = bits; });
        EXPECT_LT(last, packed.bytes.size() * 8);
        EXPECT_GE(last, 16u);
    }
}

}  // namespace
}  // namespace kelvorin::core
