#include "core/koalaspr/place.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/koalaspr/checks.hpp"
#include "core/parallel.hpp"
#include "tests/core/koalaspr/gain_maps.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace kelvorin::core {
namespace {

using testing::flat_gains;
using testing::random_gains;
using testing::set_block;

const CanvasGeometry PLAIN = canvas_geometry(Format::koalaspr);
const CanvasGeometry BDR = canvas_geometry(Format::koalabdr);
const CanvasGeometry FULL = canvas_geometry(Format::koalafull);
const CanvasGeometry FULL_NTSC = canvas_geometry(Format::koalafull_ntsc);

Pin pin_at(std::int32_t x, std::int32_t y, PinKind kind = PinKind::automatic, OptionalColor own = std::nullopt) {
    return {.x = x, .y = y, .kind = kind, .own = own};
}

SpriteOptions options_with(std::vector<Pin> pins = {}, std::size_t automatic = MAX_PLACED_SPRITES, float blend = 0.0f) {
    SpriteOptions o;
    o.pins = std::move(pins);
    o.auto_ = automatic;
    o.blend = blend;
    return o;
}

PlacementResult place(const SpriteOptions& options, const CanvasGeometry& canvas, const SpriteGainMaps& gains,
                      double min_gain = 20.0, bool assist = false) {
    return place_sprites_greedy(options, canvas, gains, 0, 1, 2, min_gain, assist);
}

// A row of eight pins at the top, whose hardware sprites the sprites on line 23 reuse.
std::vector<Pin> top_row() {
    std::vector<Pin> pins;
    for (std::int32_t i = 0; i < 8; ++i) pins.push_back(pin_at(30 * i, 0));
    return pins;
}

TEST(SpritePlacement, AHotBlockGetsItsSprite) {
    for (const CanvasGeometry& canvas : {PLAIN, FULL}) {
        SpriteGainMaps gains = flat_gains(canvas.w, canvas.h);
        set_block(gains, canvas.w, 60, 90, 12, 21, 5, 10.0f, true, false);
        for (const float blend : {0.0f, 0.5f}) {
            const PlacementResult result = place(options_with({}, 64, blend), canvas, gains);
            ASSERT_EQ(result.sprites.size(), 1u);
            EXPECT_EQ(result.sprites[0], (PlacedSprite{std::nullopt, 120, 90, false, 5}));
            EXPECT_TRUE(result.pin_failures.empty());
        }
    }
    // Nothing reaches the minimum gain: no sprite.
    EXPECT_TRUE(place(options_with(), PLAIN, flat_gains(320, 200, 0.07f)).sprites.empty());
    EXPECT_EQ(place(options_with({}, 1), PLAIN, flat_gains(320, 200, 0.08f)).sprites.size(), 1u);
}

TEST(SpritePlacement, TheAutomaticLimitCountsOnlyAutomaticSprites) {
    const SpriteGainMaps gains = flat_gains(320, 200, 1.0f);
    const std::vector<Pin> three{pin_at(0, 100), pin_at(100, 100), pin_at(200, 100)};
    const PlacementResult pins_only = place(options_with(three, 0), PLAIN, gains);
    ASSERT_EQ(pins_only.sprites.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(pins_only.sprites[i].pin, i);
    const PlacementResult five_more = place(options_with(three, 5), PLAIN, gains);
    ASSERT_EQ(five_more.sprites.size(), 8u);
    for (std::size_t i = 3; i < 8; ++i) EXPECT_FALSE(five_more.sprites[i].pinned());

    // 64 pins fill every place, 62 leave two.
    std::vector<Pin> many;
    for (std::int32_t row = 0; row < 8; ++row)
        for (std::int32_t i = 0; i < 8; ++i) many.push_back(pin_at(4 + 36 * i + 2 * row, 24 * row + i));
    const PlacementResult full = place(options_with(many), PLAIN, gains, 0.0);
    EXPECT_EQ(full.sprites.size(), 64u);
    EXPECT_TRUE(full.pin_failures.empty());
    many.resize(62);
    const PlacementResult two_more = place(options_with(many), PLAIN, gains, 0.0);
    EXPECT_EQ(two_more.sprites.size(), 64u);
    EXPECT_EQ(std::ranges::count_if(two_more.sprites, &PlacedSprite::pinned), 62);
    EXPECT_EQ(place(options_with(many, 1), PLAIN, gains, 0.0).sprites.size(), 62u + 1u);
}

TEST(SpritePlacement, PinsKeepTheirKindAndColour) {
    SpriteOptions options = options_with({pin_at(0, 0, PinKind::mc), pin_at(100, 0, PinKind::mc, std::uint8_t{1}),
                                          pin_at(200, 0, PinKind::hires)},
                                         0);
    options.kinds = SpriteKinds::hires;
    SpriteGainMaps gains = flat_gains(320, 200, 1.0f);
    set_block(gains, 320, 0, 0, 160, 200, 9, 2.0f);
    const PlacementResult result = place(options, PLAIN, gains);
    ASSERT_EQ(result.sprites.size(), 3u);
    EXPECT_EQ(result.sprites[0], (PlacedSprite{0, 0, 0, true, 0}));  // the first spare colour past 1 and 2
    EXPECT_EQ(result.sprites[1], (PlacedSprite{1, 100, 0, true, 1}));
    EXPECT_EQ(result.sprites[2], (PlacedSprite{2, 200, 0, false, 9}));
}

TEST(SpritePlacement, PinMessages) {
    const SpriteGainMaps plain = flat_gains(320, 200);
    // 23 pixels across or 20 lines down overlap an earlier pin, which stays; 24 don't.
    const PlacementResult overlap = place(
        options_with({pin_at(100, 50), pin_at(122, 50), pin_at(100, 70), pin_at(124, 50), pin_at(100, 71)}), PLAIN,
        plain);
    EXPECT_EQ(overlap.pin_failures,
              (std::vector<PinFailure>{{1, "it overlaps another sprite"}, {2, "it overlaps another sprite"}}));
    ASSERT_EQ(overlap.sprites.size(), 3u);
    EXPECT_EQ(overlap.sprites[0].pin, 0u);
    EXPECT_EQ(overlap.sprites[1].pin, 3u);
    EXPECT_EQ(overlap.sprites[2].pin, 4u);

    std::vector<Pin> nine;
    for (std::int32_t i = 0; i < 9; ++i) nine.push_back(pin_at(32 * i, 50 + i));
    EXPECT_EQ(place(options_with(nine), PLAIN, plain).pin_failures,
              (std::vector<PinFailure>{{8, "a line would have more than 8 sprites"}}));

    SpriteOptions zoned = options_with({pin_at(110, 60), pin_at(110, 72)});
    zoned.zones = {{100, 50, 124, 71}};
    EXPECT_EQ(place(zoned, PLAIN, plain).pin_failures,
              (std::vector<PinFailure>{{0, "it would be in sprite-free zone 1 (24 × 21 at 100, 50)"}}));

    // The plan's own sentence: the third sprite reusing a hardware sprite on line 23 is too late.
    std::vector<Pin> reuse = top_row();
    for (std::int32_t i = 0; i < 3; ++i) reuse.push_back(pin_at(30 * i, 23));
    const PlacementResult late = place(options_with(reuse), PLAIN, plain);
    ASSERT_EQ(late.pin_failures.size(), 1u);
    EXPECT_EQ(late.pin_failures[0].pin, 10u);
    std::vector<PlacedSprite> tried = late.sprites;
    tried.push_back({10, 60, 23, true, 0});
    EXPECT_EQ(late.pin_failures[0].message, plan_sprite_multiplex(tried, PLAIN).message);
    EXPECT_EQ(late.pin_failures[0].message,
              "sprite 10 at 60, 23: its raster code can't be done in time (it ends on line 73, the sprite starts on "
              "74)");

    // A badline's line has time for 2 sprites with the side borders open on PAL, 3 on NTSC.
    for (const CanvasGeometry& canvas : {FULL, FULL_NTSC}) {
        const std::size_t limit = canvas.ntsc ? 3 : 2;
        std::vector<Pin> on_badline;
        for (std::size_t i = 0; i <= limit; ++i)
            on_badline.push_back(pin_at(static_cast<std::int32_t>(40 + 60 * i), 30));
        const std::string message = canvas.ntsc ? "a badline's line would have more than 3 sprites (with the side "
                                                  "borders open it has time for 3)"
                                                : "a badline's line would have more than 2 sprites (with the side "
                                                  "borders open it has time for 2)";
        EXPECT_EQ(place(options_with(on_badline), canvas, flat_gains(canvas.w, canvas.h)).pin_failures,
                  (std::vector<PinFailure>{{limit, message}}));
    }
}

TEST(SpritePlacement, EqualGainsGoUpperLeftOrFurthestIntoTheRightBorder) {
    struct Case {
        CanvasGeometry canvas;
        bool assist;
        PlacedSprite want;
    };
    const std::vector<Case> cases{{PLAIN, false, {std::nullopt, 0, 0, false, 0}},
                                  {BDR, false, {std::nullopt, 0, 0, false, 0}},
                                  {FULL, false, {std::nullopt, 360, 0, false, 0}},
                                  {FULL, true, {std::nullopt, 0, 0, false, 0}}};
    for (const Case& c : cases) {
        const PlacementResult result = place(options_with({}, 1), c.canvas, flat_gains(c.canvas.w, c.canvas.h, 1.0f),
                                             20.0, c.assist);
        ASSERT_EQ(result.sprites.size(), 1u);
        EXPECT_EQ(result.sprites[0], c.want) << c.canvas.w << " " << c.assist;
    }
}

TEST(SpritePlacement, ABorderSpriteSnapsToItsColumnsWhereItKeepsItsGain) {
    // Colour 3 over x 340-383, lines 100-120, with a little more at 350-353: the best candidate
    // is x 350, which keeps 98 % at 360 (on the right border's 24-pixel columns) and 92 % with more.
    const auto at = [](float bonus, bool assist) {
        SpriteGainMaps gains = flat_gains(384, 264);
        set_block(gains, 384, 170, 100, 22, 21, 3, 10.0f);
        set_block(gains, 384, 175, 100, 2, 21, 3, 10.0f + bonus);
        const PlacementResult result = place(options_with({}, 1), FULL, gains, 20.0, assist);
        EXPECT_EQ(result.sprites.size(), 1u);
        return result.sprites.empty() ? PlacedSprite{} : result.sprites[0];
    };
    EXPECT_EQ(at(1.0f, false), (PlacedSprite{std::nullopt, 360, 100, false, 3}));
    EXPECT_EQ(at(5.0f, false), (PlacedSprite{std::nullopt, 350, 100, false, 3}));
    // The assistant doesn't snap, and breaks ties upper left.
    EXPECT_EQ(at(1.0f, true), (PlacedSprite{std::nullopt, 340, 100, false, 3}));

    // Below a pin in the same column, the 21-line cadence: line 71 right after it for line 81.
    const auto below_pin = [](float bonus) {
        SpriteGainMaps gains = flat_gains(384, 264);
        set_block(gains, 384, 180, 71, 12, 31, 3, 10.0f);
        set_block(gains, 384, 180, 100, 12, 2, 3, 10.0f + bonus);
        const PlacementResult result = place(options_with({pin_at(360, 50)}, 1), FULL, gains);
        EXPECT_EQ(result.sprites.size(), 2u);
        return result.sprites.size() < 2 ? PlacedSprite{} : result.sprites[1];
    };
    EXPECT_EQ(below_pin(1.0f), (PlacedSprite{std::nullopt, 360, 71, false, 3}));
    EXPECT_EQ(below_pin(20.0f), (PlacedSprite{std::nullopt, 360, 81, false, 3}));
}

TEST(SpritePlacement, RejectedCandidatesCountTowardsTheLimit) {
    // Below a full top row of colour 0 only one sprite of colour 4 can reuse a hardware sprite on
    // line 23; with the gain all on that line, the assistant bans the line at the first refusal, the
    // converter counts every candidate left on it.
    SpriteGainMaps gains = flat_gains(320, 200);
    set_block(gains, 320, 0, 23, 160, 21, 4, 1.0f);
    const PlacementResult converter = place(options_with(top_row()), PLAIN, gains, 250.0, false);
    const PlacementResult assistant = place(options_with(top_row()), PLAIN, gains, 250.0, true);
    ASSERT_EQ(converter.sprites.size(), 9u);
    EXPECT_EQ(converter.sprites.back(), (PlacedSprite{std::nullopt, 0, 23, false, 4}));
    EXPECT_EQ(converter.sprites, assistant.sprites);
    EXPECT_EQ(assistant.counts.failures, 1u);
    EXPECT_EQ(assistant.counts.plan_runs, 8u + 2u);
    // The 149 candidates of the line less the 12 beside the sprite; those with the same key come
    // from the cache, a plan run only for the first and for the first whose X needs the high bit.
    EXPECT_EQ(converter.counts.failures, 149u - 12u);
    EXPECT_EQ(converter.counts.plan_runs, 8u + 3u);

    // With the borders open six fit on line 25, and only a refusal the plan ran for counts: the
    // rest of the line is marked failed alike or hits the cache.
    SpriteGainMaps open_gains = flat_gains(320, 264);
    set_block(open_gains, 320, 0, 25, 160, 21, 4, 1.0f);
    const PlacementResult bordered = place(options_with(top_row()), BDR, open_gains, 250.0, false);
    ASSERT_EQ(bordered.sprites.size(), 14u);
    EXPECT_EQ(bordered.sprites.back(), (PlacedSprite{std::nullopt, 120, 25, false, 4}));
    EXPECT_EQ(bordered.counts.failures, 2u);
    EXPECT_EQ(bordered.counts.plan_runs, 8u + 6u + 2u);

    // With gain everywhere the failures run out first, while lower places would still take sprites.
    const PlacementResult stopped = place(options_with(top_row()), PLAIN, flat_gains(320, 200, 1.0f));
    EXPECT_EQ(stopped.counts.failures, PLACEMENT_FAILURE_LIMIT);
    EXPECT_LT(stopped.sprites.size(), 20u);
    EXPECT_EQ(try_sprite_at(stopped.sprites, false, 0, 0, 150, PLAIN), std::nullopt);
}

TEST(SpritePlacement, ZonesKeepAutomaticSpritesOut) {
    // Flat gains: the first sprite takes the first candidate no zone touches, as the tool's check says.
    std::mt19937 random(21);
    for (int trial = 0; trial < 12; ++trial) {
        SpriteOptions options = options_with({}, 1);
        options.zone_dma = trial % 2 == 0;
        std::vector<Zone> zones;
        for (int i = 0; i < 6; ++i)
            zones.push_back({static_cast<std::int32_t>(random() % 340) - 10,
                             static_cast<std::int32_t>(random() % 60) - 10, static_cast<std::int32_t>(random() % 200),
                             static_cast<std::int32_t>(random() % 40)});
        options.zones = clip_sprite_zones(zones, 320, 200);
        const PlacementResult result = place(options, PLAIN, flat_gains(320, 200, 1.0f));
        ASSERT_EQ(result.sprites.size(), 1u);
        std::optional<std::pair<std::int32_t, std::int32_t>> first;
        for (std::int32_t y = 0; y <= 179 && !first; ++y)
            for (std::int32_t x = 0; x <= 296 && !first; x += 2)
                if (!check_sprite_zones(options.zones, options.zone_dma, x, y)) first = {x, y};
        ASSERT_TRUE(first);
        EXPECT_EQ(result.sprites[0].x, first->first) << trial;
        EXPECT_EQ(result.sprites[0].y, first->second) << trial;
    }
}

TEST(PlacementMaps, CommittingASpriteTakesItsBoxOutOfTheNeighboursRings) {
    // A small canvas: 32 x 48 wide pixels, 21 x 28 candidates.
    constexpr std::size_t W = 64, H = 48;
    const CanvasGeometry SMALL{W, H, 0, 0, 19, false};
    const SpriteGainMaps gains = random_gains(W, H, 12);
    PlacementState state = start_placement(build_placement_maps(gains, 0, 1, 2, SpriteKinds::both, 0.5f, W, H), SMALL,
                                           20.0, false);
    const PlacementMaps before = state.maps;
    const std::int64_t x = 18, y = 14, u = x / 2;
    commit_sprite(state, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    const PlacementMaps& after = state.maps;
    for (std::size_t kind = 0; kind < 2; ++kind)
        for (std::size_t color = 0; color < 16; ++color) {
            if (!after.enabled[kind][color]) continue;
            const std::vector<float>& per_pixel = kind == HIRES_KIND ? gains.hires : gains.multicolor;
            for (std::size_t r = 0; r < after.rows; ++r)
                for (std::size_t c = 0; c < after.cols; ++c) {
                    // What the candidate's ring (not its box) had counted of the committed box.
                    double counted = 0;
                    for (std::int64_t v = y; v < y + 21; ++v)
                        for (std::int64_t w = u; w < u + 12; ++w) {
                            const auto cc = static_cast<std::int64_t>(c), rr = static_cast<std::int64_t>(r);
                            const bool in_outer = w >= cc - 3 && w < cc + 15 && v >= rr - 4 && v < rr + 25;
                            const bool in_box = w >= cc && w < cc + 12 && v >= rr && v < rr + 21;
                            if (in_outer && !in_box) counted += testing::gain_at(per_pixel, W, H, w, v, color);
                        }
                    const std::size_t k = after.candidate(c, r);
                    ASSERT_EQ(after.base[kind][color][k], before.base[kind][color][k]);
                    ASSERT_NEAR(after.gain[kind][color][k], before.gain[kind][color][k] + after.ring_factor * counted,
                                1e-9 * (before.base[kind][color][k] + counted + 1));
                }
        }
    // The candidates within 22 pixels across and 20 lines of it are no longer allowed.
    for (std::size_t r = 0; r < after.rows; ++r)
        for (std::size_t c = 0; c < after.cols; ++c) {
            const bool near = std::abs(static_cast<std::int64_t>(2 * c) - x) <= 22 &&
                              std::abs(static_cast<std::int64_t>(r) - y) <= 20;
            ASSERT_EQ(state.allowed[after.candidate(c, r)], near ? 0 : 1) << c << ", " << r;
        }
}

TEST(DropSprites, UntilTheFullPlanCanBeMade) {
    const auto sprite = [](std::int32_t x, std::int32_t y, bool pinned = false) {
        return PlacedSprite{pinned ? std::optional<std::size_t>(0) : std::nullopt, x, y, true, 1};
    };
    // A list that plans comes back as it is.
    const std::vector<PlacedSprite> fine{sprite(0, 0), sprite(100, 50, true), sprite(200, 100)};
    EXPECT_EQ(drop_sprites_until_plannable(fine, PLAIN), fine);
    EXPECT_TRUE(drop_sprites_until_plannable({}, PLAIN).empty());
    // Nine on a line and nobody blamed: the last unpinned sprite goes; pins alone stay as they are.
    std::vector<PlacedSprite> nine;
    for (std::int32_t i = 0; i < 9; ++i) nine.push_back(sprite(32 * i, 50, i == 8));
    std::vector<PlacedSprite> eight = nine;
    eight.erase(eight.begin() + 7);
    EXPECT_EQ(drop_sprites_until_plannable(nine, PLAIN), eight);
    for (PlacedSprite& s : nine) s.pin = 0;
    EXPECT_EQ(drop_sprites_until_plannable(nine, PLAIN), nine);
    // The badline's third sprite is blamed: it goes, not the last one.
    const std::vector<PlacedSprite> three{sprite(0, 40, true), sprite(60, 41), sprite(120, 42), sprite(200, 100)};
    EXPECT_EQ(drop_sprites_until_plannable(three, FULL),
              (std::vector<PlacedSprite>{three[0], three[1], three[3]}));
}

TEST(DropSprites, ThoseThatDidntPayOff) {
    // 80 x 30 error maps; a sprite's window is its box grown by 2 pixels, cut by the canvas.
    constexpr std::size_t w = 80, h = 30;
    std::vector<float> reference(w * h, 2.0f), current(w * h, 2.0f);
    const auto fill = [&](std::size_t x0, std::size_t y0, std::size_t x1, std::size_t y1, float value) {
        for (std::size_t y = y0; y < y1; ++y)
            for (std::size_t x = x0; x < x1; ++x) current[y * w + x] = value;
    };
    fill(0, 0, 26, 23, 1.95f);  // the window of a sprite at 0, 0: improved by exactly 0.05
    fill(48, 5, 76, 30, 1.9f);  // the window of one at 50, 7: by 0.1
    const std::vector<PlacedSprite> sprites{
        {std::nullopt, 0, 0, true, 1}, {3, 0, 0, true, 1}, {std::nullopt, 50, 7, true, 1}};
    EXPECT_EQ(drop_unhelpful_sprites(sprites, reference, current, w),
              (std::vector<PlacedSprite>{sprites[1], sprites[2]}));
    // A pin stays even where the picture got worse.
    EXPECT_EQ(drop_unhelpful_sprites(sprites, current, reference, w), (std::vector<PlacedSprite>{sprites[1]}));
}

// Smooth fields of gain with some noise, as a photograph's would be.
SpriteGainMaps photo_like_gains(std::size_t w, std::size_t h) {
    SpriteGainMaps gains = random_gains(w, h, 31, 0.5f);
    for (std::size_t v = 0; v < h; ++v)
        for (std::size_t u = 0; u < w / 2; ++u)
            for (std::size_t c = 0; c < 16; ++c) {
                const double wave = std::sin(0.05 * static_cast<double>(u) * (1.0 + 0.1 * static_cast<double>(c)) +
                                             0.07 * static_cast<double>(v)) *
                                    std::cos(0.03 * static_cast<double>(v) + static_cast<double>(c));
                const auto bump = static_cast<float>(std::max(0.0, 3.0 * wave));
                gains.hires[16 * (v * (w / 2) + u) + c] += bump;
                gains.multicolor[16 * (v * (w / 2) + u) + c] += 1.2f * bump;
            }
    return gains;
}

TEST(SpritePlacement, TheSameSpritesWithOneWorkerOrEight) {
    const SpriteGainMaps gains = photo_like_gains(384, 264);
    const SpriteOptions options = options_with({pin_at(100, 100)}, 64, 0.5f);
    const auto run = [&](std::size_t workers) {
        const ThreadCap cap(workers);
        return place_sprites_greedy(options, FULL, gains, 0, 1, 2, 20.0, false);
    };
    const PlacementResult one = run(1), eight = run(8);
    EXPECT_GT(one.sprites.size(), 20u);
    EXPECT_EQ(one.sprites, eight.sprites);
    EXPECT_EQ(one.counts.plan_runs, eight.counts.plan_runs);
    EXPECT_EQ(one.counts.failures, eight.counts.failures);
}

}  // namespace
}  // namespace kelvorin::core
