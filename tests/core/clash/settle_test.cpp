/*
 * Defines helpers shared by the clash tests and checks settle_clashing_edits. The clash services
 * here work in two stages: `resolve` turns a conversion and its edits into the shown picture plus
 * a list of clashing cells, and `as_shown` hands that picture on. Settling then writes the shown
 * colours into the edits of the clashing cells, and clears an edit where the conversion shows that
 * colour by itself.
 */
#include "core/clash/settle.hpp"

#include "core/convert/conversion.hpp"
#include "tests/core/clash/fake_hires.hpp"

#include <gtest/gtest.h>

#include <array>

namespace kelvorin::core {

namespace testing {

std::shared_ptr<Conversion> flat_hires_conversion(const Settings& settings, ColorNumber colour) {
    auto c = std::make_shared<Conversion>();
    c->settings = settings;
    c->pixels = IndexImage(settings.w, settings.h, colour);
    return c;
}

// A reference into the conversion itself, so writes through it change the conversion, and it must
// not outlive it.
Settings& settings_of(Conversion& c) { return c.settings; }
OptionalColor background_of(const Conversion& c) { return c.background; }
std::size_t height_of(const Conversion& c) { return c.pixels.h; }
const IndexImage& pixels_of(const Conversion& c) { return c.pixels; }
void set_background(Conversion& c, OptionalColor background) { c.background = background; }

ClashServices hires_clash_services() {
    ClashServices s;
    s.resolve = [](const Conversion& c, const EditLayer& edits) {
        PictureView view;
        view.shown = painted_picture(c, edits);
        const std::size_t w = view.shown.w, h = view.shown.h;
        // The min bounds below keep cells cut off by the right or bottom edge inside the picture.
        for (std::size_t cy = 0; cy * 8 < h; ++cy)
            for (std::size_t cx = 0; cx * 8 < w; ++cx) {
                std::array<std::size_t, 16> count{};
                for (std::size_t y = cy * 8; y < std::min(h, cy * 8 + 8); ++y)
                    for (std::size_t x = cx * 8; x < std::min(w, cx * 8 + 8); ++x) ++count[view.shown.data[y * w + x] & 15];
                if (std::ranges::count_if(count, [](std::size_t n) { return n > 0; }) <= 2) continue;
                view.cells.push_back({cx, cy});
                std::size_t first = 0, second = 1;
                // The strict comparison gives a tie for first place to the lower colour number.
                for (std::size_t i = 0; i < 16; ++i)
                    if (count[i] > count[first]) first = i;
                // `second` starts at 1, so when 1 wins first place it moves to 0; otherwise both
                // would name one colour and the cell would keep just that one.
                if (first == second) second = 0;
                for (std::size_t i = 0; i < 16; ++i)
                    if (i != first && count[i] > count[second]) second = i;
                for (std::size_t y = cy * 8; y < std::min(h, cy * 8 + 8); ++y)
                    for (std::size_t x = cx * 8; x < std::min(w, cx * 8 + 8); ++x) {
                        auto& p = view.shown.data[y * w + x];
                        if (p != first && p != second) p = static_cast<ColorNumber>(first);
                    }
            }
        return view;
    };
    s.as_shown = [](const Conversion&, const PictureView& view) { return view.shown; };
    return s;
}

ClashServices sprite_aware_clash_services() {
    ClashServices s = hires_clash_services();
    // `plain` is copied from s.resolve before the assignment replaces it, so the call inside
    // reaches the hires rule and not this lambda.
    s.resolve = [plain = s.resolve](const Conversion& c, const EditLayer& edits) {
        const auto covered = [&](std::size_t i) {
            // Signed, so that a pin partly off the left or top edge, with a negative x or y, still
            // compares correctly.
            const auto x = static_cast<std::int32_t>(i % c.pixels.w), y = static_cast<std::int32_t>(i / c.pixels.w);
            return std::ranges::any_of(c.settings.ks.pins, [&](const Pin& p) {
                return x >= p.x && x < p.x + 24 && y >= p.y && y < p.y + 21;
            });
        };
        // Painting under a sprite is taken out before the cells are counted, so it can't cause a
        // clash, and is put back afterwards from `painted`.
        EditLayer outside = edits;
        for (std::size_t i = 0; i < outside.data.size(); ++i)
            if (covered(i)) outside.data[i] = EDIT_UNSET;
        PictureView view = plain(c, outside);
        const IndexImage painted = painted_picture(c, edits);
        for (std::size_t i = 0; i < view.shown.data.size(); ++i)
            if (covered(i)) view.shown.data[i] = painted.data[i];
        return view;
    };
    return s;
}

}  // namespace testing

namespace {

TEST(SettleClashingEdits, OnASpriteSheetOnlyClashingSpritesChange) {
    Conversion c;
    c.settings.format = Format::sprites;
    c.pixels = IndexImage(24, 21, 0);
    ClashServices s;
    s.resolve = [](const Conversion& conv, const EditLayer&) {
        PictureView v;
        // The whole picture shows 5 though one cell is listed, so the list alone can hold back the
        // change to pixel 20.
        v.shown = IndexImage(conv.pixels.w, conv.pixels.h, 5);
        v.cells = {{0, 0}};
        return v;
    };
    s.as_shown = [](const Conversion&, const PictureView& v) { return v.shown; };
    EditLayer edits(24, 21);
    edits.data[1] = 3;    // in the clashing sprite
    edits.data[20] = 3;   // in the next one, shown differently but not clashing
    const EditLayer settled = settle_clashing_edits(s, c, edits);
    EXPECT_EQ(settled.data[1], 5);
    EXPECT_EQ(settled.data[20], 3);
    EXPECT_EQ(settled.data[2], 5);  // the shown colour differs from the conversion's own there too
}

TEST(SettleClashingEdits, BackgroundFollowingComesFirstAndARecolouredPixelLosesItsTie) {
    Conversion c;
    c.settings.format = Format::hires;
    c.pixels = IndexImage(8, 8, 0);
    ClashServices s = testing::hires_clash_services();
    s.follow_line_colors = [](const Conversion&, const EditLayer& e) {
        EditLayer out = e;
        // Retied from 2 to 4, so the results below tell the followed edits from the ones passed
        // in.
        out.data[0] = EDIT_PICTURE_BG | 4;
        return std::optional<EditLayer>(out);
    };
    EditLayer edits(8, 8);
    edits.data[0] = EDIT_PICTURE_BG | 2;
    const EditLayer settled = settle_clashing_edits(s, c, edits);
    EXPECT_EQ(settled.data[0], EDIT_PICTURE_BG | 4);  // no clash: the tie stays

    // The cell now has 60 pixels of 0, two of 7, one of 4 and one of 9; 0 and 7 stay, and the
    // other two show 0.
    edits.data[1] = 7;
    edits.data[2] = 7;
    edits.data[3] = 9;  // four colours with 0, 4 and 7
    const EditLayer clashing = settle_clashing_edits(s, c, edits);
    EXPECT_EQ(clashing.data[0], EDIT_UNSET);  // shows 0, the conversion's own colour
    EXPECT_EQ(clashing.data[1], 7);
    EXPECT_EQ(clashing.data[3], EDIT_UNSET);
}

}  // namespace
}  // namespace kelvorin::core
