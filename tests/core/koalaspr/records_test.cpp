/*
 * Checks the functions that bring sprite settings into range and prepare what is worked out from
 * them: canvas sizes by format, pins and shared colours, zones cut to the canvas, and Lab
 * distances from pixels to palette colours. Many inputs lie on or past a limit, such as NaN,
 * negative sizes and the largest 32-bit position. The tests build their own input and share no
 * state, so their order doesn't matter.
 */
#include "core/koalaspr/records.hpp"

#include "core/catalogue/catalogue.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvorin::core {
namespace {

// Id 0 marks a pin that has no id yet; build_sprite_options gives it a new one.
Pin pin_at(std::int32_t x, std::int32_t y, std::uint32_t id = 0, OptionalColor own = std::nullopt) {
    Pin p;
    p.x = x;
    p.y = y;
    p.id = id;
    p.own = own;
    return p;
}

TEST(CanvasGeometry, EachOfTheTenFormatsFromItsCatalogueRow) {
    struct Row {
        Format format;
        CanvasGeometry want;
    };
    const std::vector<Row> rows{
        {Format::hiresspr, {320, 200, 0, 0, 51, false}},       {Format::koalaspr, {320, 200, 0, 0, 51, false}},
        {Format::hiresbdr, {320, 264, 0, 32, 19, false}},      {Format::koalabdr, {320, 264, 0, 32, 19, false}},
        {Format::hiresfull, {384, 264, 32, 32, 19, false}},    {Format::koalafull, {384, 264, 32, 32, 19, false}},
        {Format::hiresbdr_ntsc, {320, 232, 0, 16, 35, true}},  {Format::koalabdr_ntsc, {320, 232, 0, 16, 35, true}},
        {Format::hiresfull_ntsc, {384, 232, 32, 16, 35, true}}, {Format::koalafull_ntsc, {384, 232, 32, 16, 35, true}},
    };
    for (const Row& row : rows) {
        // EXPECT_EQ lets the loop go on after a mismatch, so the name tells which row failed.
        EXPECT_EQ(canvas_geometry(row.format), row.want) << row.format.name();
        EXPECT_EQ(describe_format(row.format).family, FormatFamily::bitmap_sprites);
    }
    // Every other format takes the plain screen's.
    EXPECT_EQ(canvas_geometry(Format::hires), (CanvasGeometry{320, 200, 0, 0, 51, false}));
}

TEST(SpriteOptions, PinsGetIdsThenTheFirst64AreKeptInsideTheCanvas) {
    KoalaSprites ks;
    for (int i = 0; i < 70; ++i) ks.pins.push_back(pin_at(2 * i, 0, i == 69 ? 500 : 0));
    const SpriteOptions o = build_sprite_options(ks, 320, 200);
    ASSERT_EQ(o.pins.size(), 64u);
    // Ids count on after the largest id of all 70 pins, which the 70th holds.
    EXPECT_EQ(o.pins.front().id, 501u);
    // 500 + 64: the count goes up by one for each pin kept.
    EXPECT_EQ(o.pins.back().id, 564u);

    KoalaSprites odd;
    // Two pins hold id 5, so the later one moves to 6, the next after the largest.
    odd.pins = {pin_at(-3, 250, 5), pin_at(301, 0, 5, 16), pin_at(7, 3, 0, 15)};
    const SpriteOptions bdr = build_sprite_options(odd, 320, 264);
    EXPECT_EQ(bdr.pins[0].x, 0);
    // A sprite is 24 x 21 pixels, so the last place is y 264 - 21 = 243 and x 320 - 24 = 296.
    EXPECT_EQ(bdr.pins[0].y, 243);
    EXPECT_EQ(bdr.pins[1].x, 296);  // 300 even, then the last place on the canvas
    EXPECT_EQ(bdr.pins[1].id, 6u);
    // Colours run from 0 to 15: 16 is dropped rather than clamped, while 15 stays.
    EXPECT_FALSE(bdr.pins[1].own.has_value());
    EXPECT_EQ(bdr.pins[2].x, 6);
    EXPECT_EQ(bdr.pins[2].own, OptionalColor(15));
    // The wider canvas has places up to 384 - 24 = 360, so 301 is only made even.
    EXPECT_EQ(build_sprite_options(odd, 384, 264).pins[1].x, 300);
}

TEST(SpriteOptions, SharedColoursBlendAndCount) {
    KoalaSprites ks;
    ks.d025 = 3;
    ks.d026 = 3;
    ks.blend = std::numeric_limits<float>::quiet_NaN();
    ks.auto_ = 1000;
    SpriteOptions o = build_sprite_options(ks, 320, 200);
    EXPECT_EQ(o.d025, OptionalColor(3));
    // A d026 that repeats d025 is dropped.
    EXPECT_FALSE(o.d026.has_value());
    // NaN passes through a plain clamp, so it needs this fallback of its own.
    EXPECT_EQ(o.blend, 0.5f);
    EXPECT_EQ(o.auto_, 64u);
    ks.d025 = 16;
    ks.d026 = 20;
    ks.blend = 7;
    ks.auto_ = 3;
    o = build_sprite_options(ks, 320, 200);
    EXPECT_FALSE(o.d025.has_value());
    EXPECT_FALSE(o.d026.has_value());
    EXPECT_EQ(o.blend, 1.0f);
    EXPECT_EQ(o.auto_, 3u);
    ks.d025 = std::nullopt;
    ks.d026 = 3;
    ks.blend = -1;
    o = build_sprite_options(ks, 320, 200);
    // With d025 unset there is nothing to repeat, so the same 3 is kept.
    EXPECT_EQ(o.d026, OptionalColor(3));
    EXPECT_EQ(o.blend, 0.0f);
}

TEST(SpriteZones, ClippedToTheCanvasAndEmptyAsZeros) {
    constexpr std::int32_t big = std::numeric_limits<std::int32_t>::max();
    const std::vector<Zone> zones{{-10, 5, 24, 21}, {10, 10, 0, 21},   {-50, 0, 24, 21},      {300, 190, 50, 50},
                                  {big - 5, 0, 100, 10}, {0, big - 1, 10, 100}, {20, -30, 10, 40}, {100, 100, -5, 10}};
    // Zones go in as x, y, width, height and come out as left, top, right, bottom, the last two
    // exclusive: -10 + 24 = 14 and 5 + 21 = 26. An empty zone keeps its place in the list, so
    // results match zones by index.
    const std::vector<SpriteZone> want{{0, 5, 14, 26}, {},  {},  {300, 190, 320, 200}, {},
                                       {},             {20, 0, 30, 10}, {}};
    EXPECT_EQ(clip_sprite_zones(zones, 320, 200), want);
    // A zone reaching past the largest position saturates there rather than wrapping.
    const std::vector<Zone> wide{{-big, 0, big, 10}, {-10, 0, big, 10}};
    // -big + big = 0 puts the first right edge on the canvas's left edge, which leaves nothing.
    const std::vector<SpriteZone> want_wide{{}, {0, 0, 320, 10}};
    EXPECT_EQ(clip_sprite_zones(wide, 320, 200), want_wide);
}

TEST(DistancesToPalette, LabDistancesAndTenThousandOutsideTheAllowedColours) {
    LabPalette palette{};
    for (std::size_t c = 0; c < 16; ++c) palette[c] = {static_cast<float>(c) * 6, 0, 0};
    const std::vector<Lab> pixels{{0, 3, 4}, {30, 0, 0}};
    const auto d = distances_to_palette(pixels, palette, static_cast<ColorMask>(0xFFFF & ~(1u << 5)));
    // Two pixels of 16 distances each: colour c of pixel p is at 16 * p + c.
    ASSERT_EQ(d.size(), 32u);
    EXPECT_FLOAT_EQ(d[0], 5.0f);
    EXPECT_FLOAT_EQ(d[1], std::sqrt(36.0f + 25.0f));
    EXPECT_EQ(d[5], 10000.0f);
    // Pixel 1 is exactly colour 5 (5 * 6 = 30), so the mask alone makes this 10000 instead of 0.
    EXPECT_EQ(d[16 + 5], 10000.0f);
    EXPECT_FLOAT_EQ(d[16 + 4], 6.0f);
    // An empty mask allows every colour.
    EXPECT_FLOAT_EQ(distances_to_palette(pixels, palette, 0)[16 + 5], 0.0f);
}

}  // namespace
}  // namespace kelvorin::core
