/*
 * Checks plan_clash_resolution, which works out sprites and recolouring without recording a step,
 * and resolve_clashes, which applies them as one step. The fixture's pipeline builds a fresh
 * conversion from the settings of each call, so a pin added by place_sprites reaches the clash
 * services through the trial conversion. There the pixels under the pin stop clashing, and what
 * still clashes is recoloured. The conversion counter and budget_seen show which of these steps
 * ran.
 */
#include "core/clash/resolve.hpp"

#include "tests/core/clash/fake_hires.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

struct ResolveTest : ::testing::Test {
    Document d = Document::blank(Format::koalaspr);
    std::shared_ptr<int> conversions = std::make_shared<int>(0);
    ResolveServices services{testing::sprite_aware_clash_services(), {}};
    // Stays empty until place_sprites is called, so a test can tell no call from a call with a
    // budget of 0.
    std::optional<std::size_t> budget_seen;

    void SetUp() override {
        auto p = std::make_shared<ConversionPipeline>();
        p->convert = [n = conversions](const Settings& s, std::shared_ptr<const PreparedSource>)
            -> Result<std::shared_ptr<Conversion>> {
            ++*n;
            return testing::flat_hires_conversion(s, 0);
        };
        p->settings_of = [](Conversion& c) -> Settings& { return testing::settings_of(c); };
        p->background_of = [](const Conversion& c) { return testing::background_of(c); };
        p->line_backgrounds = [](const Conversion& c, ColorNumber b) {
            return std::vector<ColorNumber>(testing::height_of(c), b);
        };
        d.pipeline = p;
        // A sprite over the top-left corner covers the first clashing cell.
        services.place_sprites = [this](const Conversion&, const IndexImage&, const Settings& s, std::size_t budget) {
            budget_seen = budget;
            // Starts from the settings passed in. The pin goes into them, so that it takes effect,
            // and into `placed`, so that the plan can report it.
            SpritePlacement placement{s, {}, std::nullopt};
            if (budget == 0) return std::optional<SpritePlacement>(placement);
            Pin pin;
            pin.kind = PinKind::automatic;
            placement.settings.ks.pins.push_back(pin);
            placement.placed.push_back(pin);
            return std::optional<SpritePlacement>(placement);
        };
    }

    // Three colours over the conversion's own in a cell at (x, y).
    void paint_clash(std::uint32_t x, std::uint32_t y) {
        // Beside 60 pixels of 0 the cell gets two of 1, one of 2 and one of 3. 0 and 1 stay, so
        // recolouring changes two pixels. x must leave room for four pixels in its cell.
        const std::uint32_t w = static_cast<std::uint32_t>(d.edits.w);
        const std::array<PixelEdit, 4> paint{{{y * w + x, 1}, {y * w + x + 1, 1}, {y * w + x + 2, 2}, {y * w + x + 3, 3}}};
        d.apply_pixel_edits("Paint", paint);
    }
};

TEST_F(ResolveTest, APictureWithoutClashesChangesNothing) {
    auto plan = plan_clash_resolution(d, services, true);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->cells, 0u);
    EXPECT_EQ(plan->left, 0u);
    EXPECT_EQ(plan->recolored, 0u);
    EXPECT_FALSE(budget_seen);
    ASSERT_TRUE(resolve_clashes(d, services, "Resolve clashes", true));
    EXPECT_TRUE(d.history().empty());
}

TEST_F(ResolveTest, WithoutSpritesThePlanOnlyRecolours) {
    paint_clash(0, 0);
    auto plan = plan_clash_resolution(d, services, false);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->settings, d.settings);
    EXPECT_TRUE(plan->placed.empty());
    EXPECT_FALSE(plan->conversion);
    EXPECT_EQ(*conversions, 1);  // no trial
    EXPECT_EQ(plan->cells, 1u);
    EXPECT_EQ(plan->left, 0u);
    EXPECT_EQ(plan->recolored, 2u);
    EXPECT_TRUE(d.history().size() == 1u);  // a plan records nothing
}

TEST_F(ResolveTest, PlacedSpritesAndRecolouredPixelsAreOneStepThatUndoTakesBack) {
    paint_clash(0, 0);
    // The pin's box covers x 0 to 23 and y 0 to 20, so this second clash lies outside it.
    paint_clash(80, 100);
    const Settings before = d.settings;
    const EditLayer painted = d.edits;
    auto resolved = resolve_clashes(d, services, "Resolve clashes", true);
    ASSERT_TRUE(resolved) << resolved.error().display();
    EXPECT_EQ(resolved->cells, 2u);
    EXPECT_EQ(resolved->placed.size(), 1u);
    EXPECT_TRUE(resolved->conversion);
    EXPECT_EQ(resolved->left, 0u);
    EXPECT_EQ(resolved->recolored, 2u);  // only the cell no sprite covers
    EXPECT_EQ(d.settings.ks.pins.size(), 1u);
    const std::size_t w = d.edits.w;
    EXPECT_EQ(d.edits.data[2], 2);  // under the sprite the painting stays
    EXPECT_EQ(d.edits.data[100 * w + 82], EDIT_UNSET);
    ASSERT_EQ(d.history().size(), 3u);
    EXPECT_EQ(d.history().back().label, "Resolve clashes");

    ASSERT_TRUE(d.undo_step());
    EXPECT_EQ(d.settings, before);
    EXPECT_EQ(d.edits, painted);
}

TEST_F(ResolveTest, SixtyFourPinsLeaveNoBudget) {
    // Six past the limit, not just at it: an unsigned 64 - 70 would wrap to a huge budget, and the
    // test wants 0. The pins sit away from the cell painted at (80, 100), so it still clashes and
    // place_sprites is reached.
    d.settings.ks.pins.resize(70);
    paint_clash(80, 100);
    auto plan = plan_clash_resolution(d, services, true);
    ASSERT_TRUE(plan);
    EXPECT_EQ(budget_seen, 0u);
    EXPECT_TRUE(plan->placed.empty());
}

}  // namespace
}  // namespace kelvorin::core
