// The place-sprites assistant: what it refuses, the shared colours it chooses, what cover mode may
// use, where it centres a new sprite and when that sprite stays; and the pinning of its sprites in
// the settings, with the format's sprite area, the room and the spacing of pins and the note.
#include "core/koalaspr/assist.hpp"

#include "core/koalaspr/layers.hpp"
#include "core/parallel.hpp"
#include "tests/core/koalaspr/pictures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using testing::generated_pixels;
using testing::picture_of;

constexpr std::uint8_t BG = 6;  // the background of `picture_of`

// A canvas all background, which every Koala cell shows as painted.
IndexImage plain(Format format) {
    const CanvasGeometry canvas = canvas_geometry(format);
    return IndexImage(canvas.w, canvas.h, BG);
}

void fill(IndexImage& image, std::size_t x0, std::size_t y0, std::size_t w, std::size_t h, std::uint8_t c) {
    for (std::size_t y = y0; y < y0 + h; ++y)
        for (std::size_t x = x0; x < x0 + w; ++x) image.data.at(y * image.w + x) = c;
}

// The 8 x 8 cell at canvas (96, 48) painted in five colours besides the background: 2, 3 and 4
// show, while the two least used, two wide pixels of 5 at (98-101, 53) and one of 7 at (100, 54),
// don't.
void paint_patch(IndexImage& image, std::size_t dx = 0, std::size_t dy = 0) {
    const std::size_t x = 96 + dx, y = 48 + dy;
    fill(image, x, y, 8, 8, 2);
    fill(image, x, y, 8, 2, 3);
    fill(image, x, y + 2, 8, 2, 4);
    fill(image, x + 2, y + 5, 4, 1, 5);
    fill(image, x + 4, y + 6, 2, 1, 7);
}

std::size_t unshown_count(const KoalasprPicture& picture, const IndexImage& pixels) {
    const SpriteLayers layers = split_koalaspr_layers(picture, pixels);
    return static_cast<std::size_t>(std::ranges::count(layers.unshown, std::uint8_t{1}));
}

const AssistArea NEEDS{.needs = true, .mask = std::nullopt};
const AssistRequest SOME{.most = 8};

TEST(AssistPlaceSprites, RefusalsPlaceNothingAndKeepThePicturesColours) {
    const KoalasprPicture picture = picture_of(Format::koalaspr, {}, plain(Format::koalaspr));
    IndexImage pixels = plain(Format::koalaspr);
    paint_patch(pixels);
    const std::vector<std::uint8_t> short_mask(320 * 200 - 1, 1);
    const AssistResult nothing{{}, picture.shared, {false, false}};
    EXPECT_EQ(assist_place_sprites(picture, pixels, NEEDS, {.most = 0}), nothing);
    EXPECT_EQ(assist_place_sprites(picture, IndexImage(318, 200, BG), NEEDS, SOME), nothing);
    EXPECT_EQ(assist_place_sprites(picture, pixels, {.needs = true, .mask = short_mask}, SOME), nothing);
    // A picture that shows as painted weighs nothing, so nothing gains the least a sprite must.
    EXPECT_EQ(assist_place_sprites(picture, plain(Format::koalaspr), NEEDS, SOME), nothing);
    // The painted patch does get its sprite.
    EXPECT_EQ(assist_place_sprites(picture, pixels, NEEDS, SOME).sprites.size(), 1u);
}

// The colours that don't show weigh most, 5 before 7, and a fixed colour of
// the settings takes its slot; the background, own and preferred colours are never shared ones.
TEST(AssistPlaceSprites, TheSharedColoursComeFromWhatDoesntShow) {
    const KoalasprPicture picture = picture_of(Format::koalaspr, {}, plain(Format::koalaspr));
    IndexImage pixels = plain(Format::koalaspr);
    paint_patch(pixels);
    ASSERT_EQ(unshown_count(picture, pixels), 6u);
    struct Case {
        const char* what;
        AssistRequest request;
        SharedColors shared;
        std::array<bool, 2> chose;
    };
    const Case cases[] = {
        {"chosen", {.most = 8, .kind = PinKind::mc}, {5, 7}, {true, true}},
        {"d025 fixed", {.most = 8, .d025 = 7, .kind = PinKind::mc}, {7, 5}, {false, true}},
        {"d026 fixed", {.most = 8, .d026 = 5, .kind = PinKind::mc}, {7, 5}, {true, false}},
        {"own excluded", {.most = 8, .own = 5, .kind = PinKind::mc}, {7, 1}, {true, true}},
        {"prefer excluded", {.most = 8, .prefer = 7, .kind = PinKind::mc}, {5, 1}, {true, true}},
        {"both fixed", {.most = 8, .d025 = 5, .d026 = 7, .kind = PinKind::mc}, {5, 7}, {false, false}},
        // Every own colour shows the two shared ones alike: the preferred one wins the tie.
        {"prefer breaks a tie", {.most = 8, .prefer = 3, .kind = PinKind::mc}, {5, 7}, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AssistResult r = assist_place_sprites(picture, pixels, NEEDS, c.request);
        ASSERT_FALSE(r.sprites.empty());
        EXPECT_TRUE(r.sprites[0].multicolor);
        EXPECT_FALSE(r.sprites[0].pinned());
        EXPECT_EQ(r.shared, c.shared);
        EXPECT_EQ(r.chose, c.chose);
        if (c.request.own) {
            EXPECT_EQ(r.sprites[0].own, *c.request.own);
        }
        if (c.request.prefer) {
            EXPECT_EQ(r.sprites[0].own, *c.request.prefer);
        }
    }
}

TEST(AssistPlaceSprites, APictureWithAMulticolourSpriteKeepsItsSharedColours) {
    IndexImage pixels = plain(Format::koalaspr);
    paint_patch(pixels);
    for (const bool pinned : {false, true}) {
        SCOPED_TRACE(pinned);
        const PlacedSprite sprite{pinned ? std::optional<std::size_t>(0) : std::nullopt, 200, 120, true, 9};
        const KoalasprPicture picture = picture_of(Format::koalaspr, {sprite}, plain(Format::koalaspr));
        const AssistResult r = assist_place_sprites(picture, pixels, NEEDS, {.most = 8, .kind = PinKind::mc});
        ASSERT_EQ(r.sprites.size(), 1u);
        EXPECT_EQ(r.shared, picture.shared);
        // The settings leave them automatic: pinning the new sprite fixes them.
        EXPECT_EQ(r.chose, (std::array<bool, 2>{true, true}));
    }
    // A list of hires sprites alone needs no shared colours.
    const KoalasprPicture picture = picture_of(Format::koalaspr, {}, plain(Format::koalaspr));
    const AssistResult hires = assist_place_sprites(picture, pixels, NEEDS, {.most = 8, .kind = PinKind::hires});
    ASSERT_FALSE(hires.sprites.empty());
    EXPECT_EQ(hires.shared, picture.shared);
    EXPECT_EQ(hires.chose, (std::array<bool, 2>{false, false}));
}

// Over an area of the background colour: with an own colour every sprite has it, even the
// background's; without one none has the background.
TEST(AssistPlaceSprites, CoverModesOwnColour) {
    const KoalasprPicture picture = picture_of(Format::koalaspr, {}, plain(Format::koalaspr));
    std::vector<std::uint8_t> mask(320 * 200, 0);
    for (std::size_t y = 40; y < 100; ++y)
        for (std::size_t x = 40; x < 160; ++x) mask[y * 320 + x] = 1;
    const AssistArea cover{.needs = false, .mask = mask};
    for (const std::uint8_t own : {std::uint8_t{3}, BG}) {
        const AssistResult r = assist_place_sprites(picture, plain(Format::koalaspr), cover, {.most = 64, .own = own});
        ASSERT_FALSE(r.sprites.empty()) << int{own};
        for (const PlacedSprite& s : r.sprites) EXPECT_EQ(s.own, own);
    }
    const AssistResult r = assist_place_sprites(picture, plain(Format::koalaspr), cover, {.most = 64});
    ASSERT_FALSE(r.sprites.empty());
    for (const PlacedSprite& s : r.sprites) {
        EXPECT_NE(s.own, BG);
        // Every sprite lies over the area, and at most `most` of them come.
        EXPECT_TRUE(s.x + SPRITE_W > 40 && s.x < 160 && s.y + SPRITE_H > 40 && s.y < 100) << s.x << ", " << s.y;
    }
    EXPECT_EQ(assist_place_sprites(picture, plain(Format::koalaspr), cover, {.most = 2}).sprites.size(), 2u);
    // Without a mask the whole canvas is the area.
    EXPECT_FALSE(
        assist_place_sprites(picture, plain(Format::koalaspr), {.needs = false, .mask = std::nullopt}, {.most = 1})
            .sprites.empty());
}

// The placement puts the patch's sprite at the first place that covers it, (78, 34); centring moves
// it so that the pixels it shows (98-101, 53-54) sit in the middle of its box.
TEST(AssistPlaceSprites, ANewSpriteIsCentredOnWhatItIsFor) {
    IndexImage pixels = plain(Format::koalaspr);
    paint_patch(pixels);
    const KoalasprPicture picture = picture_of(Format::koalaspr, {}, plain(Format::koalaspr));
    const AssistResult r = assist_place_sprites(picture, pixels, NEEDS, SOME);
    ASSERT_EQ(r.sprites.size(), 1u);
    EXPECT_EQ(r.sprites[0].x, 88);
    EXPECT_EQ(r.sprites[0].y, 43);
    KoalasprPicture with_it = picture_of(Format::koalaspr, r.sprites, plain(Format::koalaspr));
    with_it.shared = r.shared;
    EXPECT_EQ(unshown_count(with_it, pixels), 0u);
}

// Behind a hires bitmap too: the cell's third colour shows once the sprite is there.
TEST(AssistPlaceSprites, AHiresBitmapsSpriteShowsWhatItsCellCant) {
    IndexImage pixels = plain(Format::hiresspr);
    fill(pixels, 96, 48, 8, 8, 2);
    fill(pixels, 96, 48, 8, 3, 3);
    fill(pixels, 98, 53, 4, 2, 5);
    const KoalasprPicture picture = picture_of(Format::hiresspr, {}, plain(Format::hiresspr));
    ASSERT_EQ(unshown_count(picture, pixels), 8u);
    const AssistResult r = assist_place_sprites(picture, pixels, NEEDS, SOME);
    ASSERT_EQ(r.sprites.size(), 1u);
    EXPECT_EQ(r.sprites[0], (PlacedSprite{std::nullopt, 88, 43, false, 5}));
    EXPECT_EQ(r.chose, (std::array<bool, 2>{false, false}));
    EXPECT_EQ(unshown_count(picture_of(Format::hiresspr, r.sprites, plain(Format::hiresspr)), pixels), 0u);
}

struct Stays {
    const char* what;
    std::vector<PlacedSprite> pins;
    std::vector<SpriteZone> zones;
    bool zone_dma = true;
    bool moves = false;
};

void expect_centring(Format format, const Stays& c, std::size_t dx, std::size_t dy, PlacedSprite placed,
                     PlacedSprite centred) {
    SCOPED_TRACE(c.what);
    IndexImage pixels = plain(format);
    paint_patch(pixels, dx, dy);
    KoalasprPicture picture = picture_of(format, c.pins, plain(format));
    picture.zones = c.zones;
    picture.zone_dma = c.zone_dma;
    ASSERT_TRUE(picture.plan.timed) << picture.plan.message;
    const AssistResult r = assist_place_sprites(picture, pixels, NEEDS, SOME);
    ASSERT_EQ(r.sprites.size(), 1u);
    const PlacedSprite at = c.moves ? centred : placed;
    EXPECT_EQ(r.sprites[0].x, at.x);
    EXPECT_EQ(r.sprites[0].y, at.y);
}

std::vector<PlacedSprite> pins_in_a_row(std::int32_t x, std::int32_t y, std::size_t n) {
    std::vector<PlacedSprite> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back({i, x + static_cast<std::int32_t>(24 * i), y, false, static_cast<std::uint8_t>(1 + i)});
    return out;
}

TEST(AssistPlaceSprites, ANewSpriteStaysWhereAMoveMeetsSomethingInTheWay) {
    const Stays cases[] = {
        // A pin 22 columns right of the centred box and 7 lines down, 32 right of the placed one.
        {"near a pin", {{0, 110, 50, false, 9}}, {}},
        {"24 columns from a pin", {{0, 112, 50, false, 9}}, {}, true, true},
        // A pin below the centred box: 20 lines down it is in the way, 21 lines down it isn't.
        {"20 lines above a pin", {{0, 88, 63, false, 9}}, {}},
        {"21 lines above a pin", {{0, 88, 64, false, 9}}, {}, true, true},
        // Lines 40-42 over columns 104-109: the centred box's fetch line is 42.
        {"a zone at its fetch line", {}, {{104, 40, 110, 43}}},
        {"the same zone, fetch lines free", {}, {{104, 40, 110, 43}}, false, true},
        // Eight pins on lines 60-80 right of it: the centred box reaches line 60, a ninth sprite there.
        {"a line full of pins", pins_in_a_row(112, 60, 8), {}},
        {"seven pins on the line", pins_in_a_row(112, 60, 7), {}, true, true},
    };
    for (const Stays& c : cases)
        expect_centring(Format::koalaspr, c, 0, 0, {std::nullopt, 78, 34, true, 0}, {std::nullopt, 88, 43, true, 0});
}

// With the side borders open a badline's line has time for 2 sprites on PAL and 3 on NTSC: pins on
// lines that only the centred box reaches keep it where it was placed.
TEST(AssistPlaceSprites, ANewSpriteStaysOffAFullBadline) {
    for (const Format format : {Format::koalafull, Format::koalafull_ntsc}) {
        const CanvasGeometry canvas = canvas_geometry(format);
        const std::size_t limit = canvas.ntsc ? 3 : 2;
        // The patch in the bitmap window's cell at (96, 48) of the window.
        const std::size_t dx = canvas.bitmap_x, dy = canvas.bitmap_y;
        const auto x = static_cast<std::int32_t>(dx), y = static_cast<std::int32_t>(dy);
        // The placed box covers window lines 34-54, the centred one 43-63: the badline of window
        // line 56 is the centred one's alone. The pins start there, far to the right.
        for (const std::size_t n : {limit, limit - 1}) {
            const std::string what = std::string(format.name()) + " with " + std::to_string(n) + " pins";
            const Stays c{what.c_str(), pins_in_a_row(x + 150, y + 56, n), {}, true, n < limit};
            expect_centring(format, c, dx, dy, {std::nullopt, x + 78, y + 34, true, 0},
                            {std::nullopt, x + 88, y + 43, true, 0});
        }
    }
}

// A painted full-screen picture: the same sprites whatever the number of workers.
TEST(AssistPlaceSprites, TheSameSpritesOnOneWorkerAndOnEight) {
    const CanvasGeometry canvas = canvas_geometry(Format::koalafull);
    const KoalasprPicture picture = picture_of(Format::koalafull, {}, generated_pixels(canvas, 3, 4));
    IndexImage pixels = picture.base_pixels;
    IndexImage painted = generated_pixels(canvas, 11);
    for (std::size_t y = 30; y < 230; ++y)
        for (std::size_t x = 60; x < 320; ++x) pixels.data[y * canvas.w + x] = painted.data[y * canvas.w + x];
    AssistResult results[2];
    for (const std::size_t workers : {1, 8}) {
        const ThreadCap cap(workers);
        results[workers == 1 ? 0 : 1] = assist_place_sprites(picture, pixels, NEEDS, {.most = 64});
    }
    EXPECT_GT(results[0].sprites.size(), 4u);
    EXPECT_EQ(results[0], results[1]);
}

Settings with_pins(Format format, std::size_t n) {
    Settings s;
    s.format = format;
    for (std::size_t i = 0; i < n; ++i) {
        Pin pin;
        pin.x = static_cast<std::int32_t>(24 * (i % 12));
        pin.y = static_cast<std::int32_t>(21 * (i / 12));
        pin.kind = PinKind::hires;
        pin.own = 1;
        pin.id = static_cast<std::uint32_t>(i + 1);
        s.ks.pins.push_back(pin);
    }
    return s;
}

PlacedSprite sprite_at(std::int32_t x, std::int32_t y, bool multicolor = false, std::uint8_t own = 3) {
    return {std::nullopt, x, y, multicolor, own};
}

TEST(AddSpritePins, EachSpriteKeepsInsideItsFormatsSpriteArea) {
    struct Case {
        Format format;
        PlacedSprite sprite;
        std::int32_t x, y;
    };
    const Case cases[] = {
        {Format::koalaspr, sprite_at(301, 100), 296, 100}, {Format::koalaspr, sprite_at(7, -3), 6, 0},
        {Format::koalaspr, sprite_at(-5, 250), 0, 179},    {Format::koalafull, sprite_at(400, 300), 360, 243},
        {Format::koalafull, sprite_at(359, 242), 358, 242}, {Format::hiresbdr, sprite_at(300, 300), 296, 243},
        {Format::koalabdr_ntsc, sprite_at(300, 300), 296, 211}, {Format::hiresfull_ntsc, sprite_at(900, 900), 360, 211},
        // A format without sprites takes the standard window's area.
        {Format::koala, sprite_at(301, 250), 296, 179},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format.name()) + " " + std::to_string(c.sprite.x) + ", " + std::to_string(c.sprite.y));
        const PinAddition a = add_sprite_pins(with_pins(c.format, 0), std::vector{c.sprite}, {0, 0}, {false, false});
        ASSERT_EQ(a.added.size(), 1u);
        EXPECT_EQ(a.added[0], (PlacedSprite{std::nullopt, c.x, c.y, false, 3}));
        ASSERT_EQ(a.settings.ks.pins.size(), 1u);
        const Pin& pin = a.settings.ks.pins[0];
        EXPECT_EQ(pin.x, c.x);
        EXPECT_EQ(pin.y, c.y);
        EXPECT_EQ(pin.kind, PinKind::hires);
        EXPECT_EQ(pin.own, OptionalColor(3));
        EXPECT_EQ(pin.id, 0u);
        EXPECT_EQ(a.note, std::nullopt);
    }
}

TEST(AddSpritePins, SpritesTooCloseOrWithoutAColourAreSkipped) {
    const Settings s = with_pins(Format::koalaspr, 1);  // a pin at (0, 0)
    const std::vector<PlacedSprite> sprites{
        sprite_at(100, 50), sprite_at(120, 50),                 // 20 columns from the first
        sprite_at(123, 70), sprite_at(100, 70),                 // 23 columns from the first, but 20 lines too
        sprite_at(124, 50, true, 4), sprite_at(100, 71),        // 24 columns, 21 lines: both pinned
        sprite_at(200, 100, false, 16), sprite_at(22, 20),      // no colour; within the pin's box
        sprite_at(24, 0),
    };
    const PinAddition a = add_sprite_pins(s, sprites, {0, 0}, {false, false});
    EXPECT_EQ(a.added, (std::vector<PlacedSprite>{sprite_at(100, 50), sprite_at(124, 50, true, 4), sprite_at(100, 71),
                                                  sprite_at(24, 0)}));
    ASSERT_EQ(a.settings.ks.pins.size(), 5u);
    EXPECT_EQ(a.settings.ks.pins[0], s.ks.pins[0]);
    EXPECT_EQ(a.settings.ks.pins[2].kind, PinKind::mc);
    // The settings given are left as they were.
    EXPECT_EQ(s.ks.pins.size(), 1u);
}

TEST(AddSpritePins, NeverMoreThanSixtyFourPins) {
    std::vector<PlacedSprite> sprites;
    for (std::int32_t i = 0; i < 8; ++i) sprites.push_back(sprite_at(24 * i, 150));
    for (const auto& [existing, added] : {std::pair<std::size_t, std::size_t>{60, 4}, {63, 1}, {64, 0}, {70, 0}, {0, 8}}) {
        SCOPED_TRACE(existing);
        const PinAddition a = add_sprite_pins(with_pins(Format::koalafull, existing), sprites, {0, 0}, {false, false});
        EXPECT_EQ(a.added.size(), added);
        EXPECT_EQ(a.settings.ks.pins.size(), existing + added);
    }
}

TEST(AddSpritePins, AMulticolourPinFixesTheChosenAutomaticColours) {
    Settings s = with_pins(Format::koalaspr, 0);
    s.ks.d026 = 3;
    const std::vector<PlacedSprite> multicolor{sprite_at(100, 50, true, 5)};
    PinAddition a = add_sprite_pins(s, multicolor, {14, 9}, {true, true});
    EXPECT_EQ(a.note, "Set Sprite color 1 to light blue (Automatic before), so the multicolor pins keep their colors.");
    EXPECT_EQ(a.settings.ks.d025, OptionalColor(14));
    EXPECT_EQ(a.settings.ks.d026, OptionalColor(3));

    s.ks.d026.reset();
    a = add_sprite_pins(s, multicolor, {0x1E, 9}, {true, true});
    EXPECT_EQ(a.note, "Set Sprite color 1 to light blue and Sprite color 2 to brown (Automatic before), so the "
                      "multicolor pins keep their colors.");
    EXPECT_EQ(a.settings.ks.d025, OptionalColor(14));
    EXPECT_EQ(a.settings.ks.d026, OptionalColor(9));

    // Not chosen, only hires pins added, or both fixed: the colours stay and there is no note.
    for (const auto& [sprites, chose, fixed] :
         {std::tuple{multicolor, std::array<bool, 2>{false, false}, false},
          std::tuple{std::vector<PlacedSprite>{sprite_at(100, 50)}, std::array<bool, 2>{true, true}, false},
          std::tuple{multicolor, std::array<bool, 2>{true, true}, true}}) {
        Settings t = s;
        if (fixed) t.ks.d025 = 2, t.ks.d026 = 8;
        a = add_sprite_pins(t, sprites, {14, 9}, chose);
        EXPECT_EQ(a.note, std::nullopt);
        EXPECT_EQ(a.settings.ks.d025, t.ks.d025);
        EXPECT_EQ(a.settings.ks.d026, t.ks.d026);
        EXPECT_EQ(a.added.size(), 1u);
    }
}

}  // namespace
}  // namespace kelvorin::core
