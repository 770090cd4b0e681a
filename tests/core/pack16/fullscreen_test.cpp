/*
 * Checks whether a packed picture fits the C64's memory and can be unpacked there over its own
 * stream. A stream of n bytes must first fit between the end of the code and $D000; it is then
 * moved to 0xD700 - n, so that it ends at $D6FF, and unpacked into the column pages. Each byte
 * written there must lie below the stream bytes not yet read. check_packed_room judges one
 * packing, pack_with_best_pair tries a list of codings in order, and the last tests cover choosing
 * and refining those codings.
 */
#include "core/pack16/fullscreen.hpp"

#include "core/pack16/contexts.hpp"
#include "core/pack16/search.hpp"
#include "tests/core/pack16/pictures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace kelvorin::core {
namespace {

using pack16_test::noise_picture;
using pack16_test::photo_picture;
using pack16_test::Seeded;

// The most bytes that fit when the code ends at LATEST_CODE_END. Moved to end at $D6FF, such a
// stream starts at 0xD700 - 45,808 = 9,232, or $2410.
constexpr std::size_t ROOM = 45'808;

// Brings a packing to an exact size without changing its picture, since the decoder reads zeros
// past the end anyway. The size check matters because resize would otherwise cut the stream short.
PackedPicture padded(PackedPicture packed, std::size_t n) {
    EXPECT_LE(packed.bytes.size(), n);
    packed.bytes.resize(n, 0);
    return packed;
}

// Turns both outcomes into one string, so a test can compare the address of a fit or the message
// of a failure in a single check.
std::string error_of(const Result<std::uint16_t>& r) { return r ? "fits at " + std::to_string(*r) : r.error().display(); }

// Colour 0 on the left; from column pair `from` on, every decision is the one the near coding's
// models least expect, so the right part costs more than a page per column pair.
IndexImage flat_left_busy_right(std::size_t from) {
    IndexImage p(384, 240, 0);
    // One set of models runs through the whole picture, as in the coder, because the least
    // expected decision depends on what the pixels before have taught them. Each pixel must be
    // stored at once, as later contexts read it from p.
    PackModels models;
    column_pair_order(384, 240, [&](std::size_t x, std::size_t y) {
        // A page is 256 bytes or 2,048 bits. A pair has 480 pixels of four decisions each, or
        // 1,920 in 240 rows, so the busy side has to cost a little over one bit a decision to pass
        // a page. With from at 192 no pair is busy.
        const bool busy = x / 2 >= from;
        p.at(x, y) = static_cast<std::uint8_t>(
            code_pixel(models, pack16_tables(), pack_contexts(p, x, y, PACK_FIXED_NEAR),
                       [&](std::uint8_t state, unsigned) { return busy ? 1u - (state & 1u) : 0u; }));
    });
    return p;
}

TEST(CheckPackedRoom, RoomBelowTheIoArea) {
    // 14 colours of noise pack to a little less than the room and unpack in place.
    const PackedPicture packed = pack16_encode(noise_picture(384, 240, 77, 14), PACK_FIXED_NEAR);
    // Fourteen colours need about 3.81 bits a pixel, near 43,900 bytes for 92,160 pixels, which
    // leaves space to pad up to the sizes below.
    ASSERT_LE(packed.bytes.size(), ROOM);
    struct Case {
        std::size_t bytes;
        std::uint16_t code_end;
        std::string want;
    };
    // The excess follows from the room, $D000 less the end of the code. With the code ending at
    // $2000 that is 45,056 bytes, so 45,808 is 752 too many; with the code ending at $D000 no room
    // is left and the whole size is the excess.
    const Case cases[] = {
        {45'808, LATEST_CODE_END, "fits at " + std::to_string(0xD700 - 45'808)},
        {45'809, LATEST_CODE_END, "the picture packs to 45,809 bytes, 1 more than its C64 program has room for"},
        {46'001, LATEST_CODE_END, "the picture packs to 46,001 bytes, 193 more than its C64 program has room for"},
        {45'808, 0x2000, "the picture packs to 45,808 bytes, 752 more than its C64 program has room for"},
        {45'808, 0xD000, "the picture packs to 45,808 bytes, 45,808 more than its C64 program has room for"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_of(check_packed_room(padded(packed, c.bytes), HIRES16FULL_LAYOUT, c.code_end)), c.want)
            << c.bytes;
    EXPECT_EQ(0xD700 - 45'808, 0x2410);
}

TEST(CheckPackedRoom, SmallPackingsAlwaysUnpackInPlace) {
    // Whatever the stream holds, 1,792 bytes moved to $D000-$D6FF lie above every column page.
    Seeded random(5);
    for (const FullScreenLayout& layout : {HIRES16FULL_LAYOUT, HIRES16PAL_LAYOUT})
        for (const PackCandidate& c : {PACK_FIXED_NEAR, PACK_FIXED_FAR}) {
            // 1,792 is $700, so the move goes to 0xD700 - 0x700 = $D000, the 53248 expected below.
            // The bytes are random because the decoder takes any stream, and the result must not
            // hang on what it reads.
            PackedPicture packed{std::vector<std::uint8_t>(1'792), c};
            for (auto& b : packed.bytes) b = static_cast<std::uint8_t>(random.next());
            EXPECT_EQ(error_of(check_packed_room(packed, layout, LATEST_CODE_END)), "fits at 53248");
        }
}

TEST(CheckPackedRoom, ABusyRightPartCannotUnpackInPlace) {
    // The flat left half fills its 96 column pairs while hardly any of the stream is read, so the
    // writing catches up with stream bytes that the busy half still needs.
    const IndexImage p = flat_left_busy_right(96);
    const PackedPicture packed = pack16_encode(p, PACK_FIXED_NEAR);
    ASSERT_LE(packed.bytes.size(), ROOM) << "the room test must pass for the in-place test to speak";
    EXPECT_EQ(error_of(check_packed_room(packed, HIRES16FULL_LAYOUT, LATEST_CODE_END)),
              "the picture packs to " + format_thousands(packed.bytes.size()) +
                  " bytes, its right part too busy to unpack in place: make the right of the picture flatter");
    // The same picture, flat on the right, unpacks in place.
    EXPECT_TRUE(check_packed_room(pack16_encode(flat_left_busy_right(192), PACK_FIXED_NEAR), HIRES16FULL_LAYOUT,
                                  LATEST_CODE_END));
}

TEST(CheckPackedRoom, LinesOutsideTheColumnPagesNeverCount) {
    // For each pixel of lines 0-255, a − bytes read must stay below m. Lines 256-271 lie at $E000:
    // were they counted at their page offset (the next page's first bytes), they would fail a move
    // that the real ones pass.
    const PackedPicture packed = pack16_encode(noise_picture(384, 272, 5, 8), PACK_FIXED_NEAR);
    long paged = LONG_MIN, extra = LONG_MIN;
    pack16_decode(packed.bytes, packed.candidate, 384, 272, [&](std::size_t x, std::size_t y, std::size_t bits) {
        // Both pixels of a pair share one address, and the left one comes first with no more bits
        // read, so it gives the higher value and the right one can be skipped.
        if (x % 2 == 1) return;
        // Bits are rounded up to whole bytes, as a byte begun counts as read: 17 bits make 3
        // bytes.
        const long v = static_cast<long>(column_page(x / 2) * 256 + y) - static_cast<long>((bits + 7) / 8);
        long& worst = y < 256 ? paged : extra;
        worst = std::max(worst, v);
    });
    // Without this gap no address could tell the two ways of counting apart. Moved to extra, the
    // paged lines pass since paged is lower, while the extra lines, if counted, would equal the
    // address and fail.
    ASSERT_GT(extra, paged);
    // Pads the stream to the size that puts its start at m: for m = 9,232 that is 45,808 bytes.
    const auto moved_to = [&](long m) { return padded(packed, static_cast<std::size_t>(0xD700 - m)); };
    ASSERT_LE(moved_to(extra).bytes.size(), ROOM);
    EXPECT_EQ(error_of(check_packed_room(moved_to(extra), HIRES16PAL_LAYOUT, LATEST_CODE_END)),
              "fits at " + std::to_string(extra));
    // Here the worst paged value equals the address of the move. The rule asks for strictly below,
    // so this must fail.
    const PackedPicture tight = moved_to(paged);
    EXPECT_EQ(error_of(check_packed_room(tight, HIRES16PAL_LAYOUT, LATEST_CODE_END)),
              "the picture packs to " + format_thousands(tight.bytes.size()) +
                  " bytes, its right part too busy to unpack in place: make the right of the picture flatter");
}

TEST(PackWithBestPair, TheFirstCodingThatFitsWins) {
    const IndexImage p = photo_picture(384, 240, 1);
    PackCandidate worse = PACK_FIXED_FAR;
    // Reversed codes make the packing larger but still small enough to fit. The order of the list
    // has to decide, not the size, so the larger one must win.
    std::reverse(worse.codes.begin(), worse.codes.end());
    const std::vector<PackCandidate> codings{worse, PACK_FIXED_NEAR};
    ASSERT_GT(pack16_encode(p, worse).bytes.size(), pack16_encode(p, PACK_FIXED_NEAR).bytes.size());
    const Result<FittedPacking> r = pack_with_best_pair(p, HIRES16FULL_LAYOUT, codings);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->packed.candidate, worse);
    EXPECT_EQ(r->packed.bytes, pack16_encode(p, worse).bytes);
    EXPECT_EQ(r->moved, 0xD700 - r->packed.bytes.size());
}

TEST(PackWithBestPair, WhenNoneFitsTheSmallestSaysWhy) {
    // Noise of 16 colours needs four bits a pixel, 46,080 bytes in all and 272 over the room, so
    // no choice of neighbours or codes is expected to help.
    const IndexImage p = noise_picture(384, 240, 9);
    PackCandidate shuffled = PACK_FIXED_NEAR;
    std::rotate(shuffled.codes.begin(), shuffled.codes.begin() + 5, shuffled.codes.end());
    // The smallest packing need not come first or last, and the near coding stands here twice, so
    // the message must come from comparing sizes and not from a place in the list.
    const std::vector<PackCandidate> codings{PACK_FIXED_FAR, PACK_FIXED_NEAR, shuffled, PACK_FIXED_NEAR};
    std::size_t smallest = SIZE_MAX;
    for (const PackCandidate& c : codings) smallest = std::min(smallest, pack16_encode(p, c).bytes.size());
    ASSERT_GT(smallest, ROOM);
    const Result<FittedPacking> r = pack_with_best_pair(p, HIRES16FULL_LAYOUT, codings);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), "the picture packs to " + format_thousands(smallest) + " bytes, " +
                                       format_thousands(smallest - ROOM) + " more than its C64 program has room for");
}

// An empty list is an ordinary error the caller can show, while a picture whose size differs from
// the layout's is a caller's mistake and panics.
TEST(PackWithBestPair, NoCodingsAndWrongSizes) {
    const Result<FittedPacking> r = pack_with_best_pair(IndexImage(384, 272), HIRES16PAL_LAYOUT, {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), "no neighbor pair to pack with");
    const std::vector<PackCandidate> near{PACK_FIXED_NEAR};
    EXPECT_THROW((void)pack_with_best_pair(IndexImage(384, 272), HIRES16FULL_LAYOUT, near), Panic);
    EXPECT_THROW((void)pack_with_best_pair(IndexImage(320, 240), HIRES16FULL_LAYOUT, near), Panic);
}

TEST(OrderFixedCodings, TheFarOneFirstOnlyWhenStrictlyCheaper) {
    // All black: every context reads 0 either way, so the estimates tie.
    EXPECT_EQ(order_fixed_codings(IndexImage(384, 240, 0)), (std::array{PACK_FIXED_NEAR, PACK_FIXED_FAR}));
    // Columns repeating every four pixels: only the far coding sees it.
    const IndexImage column = noise_picture(4, 240, 3);
    // Each pixel equals the one four to its left, from column 4 on, while the near neighbours are
    // unrelated noise.
    IndexImage repeating(384, 240);
    for (std::size_t y = 0; y < 240; ++y)
        for (std::size_t x = 0; x < 384; ++x) repeating.at(x, y) = column.at(x % 4, y);
    EXPECT_EQ(order_fixed_codings(repeating), (std::array{PACK_FIXED_FAR, PACK_FIXED_NEAR}));
    EXPECT_EQ(order_fixed_codings(photo_picture(384, 240, 2)), (std::array{PACK_FIXED_NEAR, PACK_FIXED_FAR}));
}

TEST(Hires16Packs, EitherFixedCodingWillDo) {
    EXPECT_TRUE(hires16_packs(photo_picture(384, 240, 6), HIRES16FULL_LAYOUT));
    EXPECT_TRUE(hires16_packs(photo_picture(384, 272, 6), HIRES16PAL_LAYOUT));
    EXPECT_TRUE(hires16_packs(IndexImage(384, 272, 11), HIRES16PAL_LAYOUT));
    EXPECT_FALSE(hires16_packs(noise_picture(384, 240, 6), HIRES16FULL_LAYOUT));
    // The near coding can't unpack this one in place; the far one can.
    const IndexImage p = flat_left_busy_right(96);
    // Shows that the near coding fails on this picture, so the success below can only come from
    // the far one.
    ASSERT_FALSE(check_packed_room(pack16_encode(p, PACK_FIXED_NEAR), HIRES16FULL_LAYOUT, LATEST_CODE_END));
    EXPECT_TRUE(hires16_packs(p, HIRES16FULL_LAYOUT));
}

TEST(PackFullracedPicture, TheRefinedCandidateComesFirst) {
    const IndexImage p = photo_picture(384, 272, 4);
    const Result<FittedPacking> r = pack_fullraced_picture(p, HIRES16PAL_LAYOUT);
    ASSERT_TRUE(r) << r.error().display();
    // The list is sorted by estimate, so its front is the cheapest candidate; only that one has
    // its codes refined here, and the result must be the packing that wins.
    EXPECT_EQ(r->packed.candidate, refine_pack_codes(p, pack16_candidates(p).front()));
    EXPECT_EQ(r->moved, 0xD700 - r->packed.bytes.size());
    EXPECT_EQ(pack16_decode(r->packed.bytes, r->packed.candidate, 384, 272), p);
}

TEST(PackFullracedPicture, TooBusyFailsWithTheRoomMessage) {
    const Result<FittedPacking> r = pack_fullraced_picture(noise_picture(384, 240, 10), HIRES16FULL_LAYOUT);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().display().starts_with("the picture packs to 4")) << r.error().display();
    EXPECT_TRUE(r.error().display().ends_with(" more than its C64 program has room for")) << r.error().display();
}

}  // namespace
}  // namespace kelvorin::core
