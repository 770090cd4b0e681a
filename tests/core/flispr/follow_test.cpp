#include "core/flispr/follow.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kelvorin::core {
namespace {

// A picture's painted pixels and its unshown masks, with the old colours (bands 2, $D025 0,
// $D026 1) and the new ones.
struct FollowCase {
    FlisprKind kind = FlisprKind::hires;
    std::size_t width = 320;
    std::vector<std::uint8_t> edits = std::vector<std::uint8_t>(64'000, EDIT_UNSET);
    std::vector<std::uint8_t> now = std::vector<std::uint8_t>(64'000, 0), before = now;
    SlotColors old = [] {
        SlotColors c{};
        c.fill(2);
        c[Fli::d025_slot] = 0;
        c[Fli::d026_slot] = 1;
        return c;
    }();
    SlotColors next = old;

    explicit FollowCase(FlisprKind k = FlisprKind::hires) : kind(k), width(flispr_width(k)) {
        const std::size_t n = width * FLISPR_LINES;
        edits.assign(n, EDIT_UNSET);
        now.assign(n, 0);
        before.assign(n, 0);
    }
    std::size_t at(std::size_t x, std::size_t y) const { return y * width + x; }
    void paint(std::size_t x, std::size_t y, std::uint8_t c) { edits[at(x, y)] = c; }
    // A painted pixel that showed before and can't now.
    void trigger(std::size_t x, std::size_t y) {
        paint(x, y, 15);
        now[at(x, y)] = 1;
    }
    std::vector<std::pair<std::size_t, std::uint8_t>> follow() const {
        std::vector<std::pair<std::size_t, std::uint8_t>> out;
        for (const PixelEdit& e : follow_band_color_changes(kind, edits, now, before, old, next))
            out.emplace_back(e.pos, e.value);
        return out;
    }
};

using Moves = std::vector<std::pair<std::size_t, std::uint8_t>>;

TEST(FollowBandColorChanges, NothingFollowsWithoutAChangedSlot) {
    FollowCase f;
    f.paint(80, 90, 2);
    f.trigger(81, 90);
    EXPECT_EQ(f.follow(), Moves{});
}

TEST(FollowBandColorChanges, ABandsOldColorFollowsOnlyWhereSomePaintedPixelStoppedShowing) {
    FollowCase f;
    f.next[12] = 9;  // band 12: sprite 2, lines 80-121, x 72-119
    f.paint(80, 90, 2);
    f.paint(88, 90, 2);
    EXPECT_EQ(f.follow(), Moves{});

    f.trigger(81, 91);  // the cell x 80-87 of lines 90-91
    EXPECT_EQ(f.follow(), (Moves{{f.at(80, 90), 9}}));

    // A pixel that couldn't show before either triggers nothing.
    f.before[f.at(81, 91)] = 1;
    EXPECT_EQ(f.follow(), Moves{});
    f.before[f.at(81, 91)] = 0;

    // Band 13 starts at line 122: its pixel in band 12's old colour is another band's.
    f.paint(80, 122, 2);
    f.trigger(81, 122);
    f.paint(80, 121, 2);
    f.trigger(81, 120);
    EXPECT_EQ(f.follow(), (Moves{{f.at(80, 90), 9}, {f.at(80, 121), 9}}));
}

TEST(FollowBandColorChanges, ASharedColorMovesItsPaintedPixelsInEveryBandOfATriggeredRegion) {
    FollowCase f;
    f.next[Fli::d025_slot] = 4;
    f.paint(5, 10, 0);      // sprite 0, row pair 5
    f.paint(23, 11, 0x20);  // a background-tied pixel keeps only its colour
    f.trigger(0, 11);
    f.paint(24, 11, 0);  // beside sprite 0, in a cell where nothing stopped showing
    f.paint(100, 40, 0);
    f.paint(103, 41, 0);
    f.trigger(101, 40);
    EXPECT_EQ(f.follow(), (Moves{{f.at(5, 10), 4}, {f.at(23, 11), 4}, {f.at(100, 40), 4}, {f.at(103, 41), 4}}));
}

TEST(FollowBandColorChanges, PixelsPastTheSpritesReachNeverFollow) {
    FollowCase f;
    f.next[Fli::d025_slot] = 4;
    f.paint(311, 50, 0);
    f.paint(312, 50, 0);
    f.paint(319, 51, 0);
    f.trigger(313, 51);
    f.trigger(310, 51);
    EXPECT_EQ(f.follow(), (Moves{{f.at(311, 50), 4}}));
}

TEST(FollowBandColorChanges, AColorOfTwoChangedSlotsTakesItsOwnBandsFirst) {
    FollowCase f;
    f.old[7] = 1;  // band 7 (sprite 1, lines 84-125) and $D026 share colour 1
    f.next[7] = 6;
    f.next[Fli::d026_slot] = 8;
    f.paint(30, 90, 1);
    f.trigger(31, 90);
    f.paint(80, 90, 1);
    f.trigger(81, 90);
    EXPECT_EQ(f.follow(), (Moves{{f.at(30, 90), 6}, {f.at(80, 90), 8}}));
}

TEST(FollowBandColorChanges, EachRegionIsHandledOnce) {
    FollowCase f;
    f.next[Fli::d026_slot] = 8;
    f.paint(40, 60, 1);
    f.trigger(41, 60);
    f.trigger(42, 61);
    f.trigger(47, 61);
    EXPECT_EQ(f.follow(), (Moves{{f.at(40, 60), 8}}));
}

TEST(FollowBandColorChanges, MulticolorRegionsAreSprite0sRowPairsAndTheColorRamCells) {
    FollowCase f(FlisprKind::multicolor);
    f.next[Fli::d025_slot] = 4;
    f.paint(20, 0, 0);  // colour RAM cell 5 of character row 0: x 20-23, lines 0-7
    f.trigger(23, 7);
    f.paint(24, 0, 0);
    f.paint(11, 3, 0);  // sprite 0's x 0-11 of row pair 1
    f.trigger(0, 2);
    f.paint(12, 3, 0);
    f.paint(11, 4, 0);
    EXPECT_EQ(f.follow(), (Moves{{f.at(11, 3), 4}, {f.at(20, 0), 4}}));
}

TEST(FollowBandColorChanges, PixelsPastAShortMaskCountAsShown) {
    FollowCase f;
    f.next[Fli::d025_slot] = 4;
    f.paint(100, 40, 0);
    f.trigger(101, 40);
    const std::vector<std::uint8_t> short_now(f.at(101, 40));
    EXPECT_TRUE(follow_band_color_changes(f.kind, f.edits, short_now, f.before, f.old, f.next).empty());
    const std::vector<std::uint8_t> reaching(f.now.begin(), f.now.begin() + f.at(101, 40) + 1);
    EXPECT_EQ(follow_band_color_changes(f.kind, f.edits, reaching, {}, f.old, f.next).size(), 1u);

    const std::vector<std::uint8_t> short_edits(63'999, EDIT_UNSET);
    EXPECT_THROW((void)follow_band_color_changes(f.kind, short_edits, f.now, f.before, f.old, f.next), Panic);
}

}  // namespace
}  // namespace kelvorin::core
