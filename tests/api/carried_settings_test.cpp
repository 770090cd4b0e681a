#include "api/carried_settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvorin::api {
namespace {

using core::Format;

TEST(CarriedSettings, EachGroupUntouchedSinceGoesBack) {
    core::Settings user;
    user.palette = "pepto";
    core::Settings adjusted = user;
    adjusted.format = Format::mcchars;
    adjusted.w = 152;
    adjusted.h = 184;
    adjusted.palette = "colodore";
    adjusted.frame.aspect = core::PixelAspect::square;
    adjusted.tone.brightness = std::numeric_limits<float>::quiet_NaN();
    const CarriedSettings kept = extract_carried_settings(user);
    const CarriedSettings baseline = extract_carried_settings(adjusted);

    core::Settings target = adjusted;
    target.palette = "ultimate";   // the user picked another palette since: it stays
    target.ks.pins.push_back({});  // not a carried value: no effect on the sprite options' group
    merge_carried_settings(kept, baseline, target);
    EXPECT_EQ(target.format, Format::koala);
    EXPECT_EQ(target.w, 160u);
    EXPECT_EQ(target.h, 200u);
    EXPECT_EQ(target.palette, "ultimate");
    EXPECT_EQ(target.ks.pins.size(), 1u);
    // A NaN never equals the baseline's NaN: the tone stays as it is.
    EXPECT_TRUE(std::isnan(target.tone.brightness));

    // Width alone changed since: format and size travel together, so none of the three goes back.
    core::Settings resized = adjusted;
    resized.w = 160;
    merge_carried_settings(kept, baseline, resized);
    EXPECT_EQ(resized.format, Format::mcchars);
    EXPECT_EQ(resized.w, 160u);

    // A custom palette compares with its colours: absent and present never match.
    core::Settings custom = adjusted;
    custom.custom_palette = core::Palette{core::BUILTIN_PALETTES[1].rgb};
    merge_carried_settings(kept, baseline, custom);
    EXPECT_EQ(custom.palette, "colodore");
}

TEST(CarriedSettings, ExtractTakesTheTenGroupsOnly) {
    core::Settings a;
    core::Settings b = a;
    b.ks.pins.push_back({});
    b.ks.zone_dma = false;
    b.frame.zoom = 2;
    b.border = 3;
    b.edges.protect = 1;
    EXPECT_EQ(extract_carried_settings(a), extract_carried_settings(b));
    b.ks.blend = 0.25f;
    EXPECT_NE(extract_carried_settings(a), extract_carried_settings(b));
    b = a;
    b.fli.d026 = 5;
    EXPECT_NE(extract_carried_settings(a), extract_carried_settings(b));
}

}  // namespace
}  // namespace kelvorin::api
