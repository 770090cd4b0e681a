/*
 * Asks about single elements of a picture: where a sprite may go, what the bitmap holds under the
 * sprites, which colours a sprite sheet's roles show, and which character a cell would snap to.
 * Each test makes a picture with "new", changes it by a command or directly under the document's
 * lock, and then reads the reply. The pipeline is the default one, so a source picture is really
 * converted and gets sprites of the converter's own. The queries don't change the document, which
 * two tests show by comparing its project text before and after.
 */
#include "api/app.hpp"
#include "api/channel.hpp"

#include "core/json/reader.hpp"
#include "core/koalaspr/picture.hpp"
#include "core/project/project.hpp"
#include "tests/api/test_pictures.hpp"
#include "tests/api/commands/paint_records.hpp"
#include "tests/core/temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvorin::api {
namespace {

json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

using testing::put_paint_record;

struct ElementCommands : ::testing::Test {
    // Declared before app, which is built from its path: members are built in this order and
    // destroyed in reverse, so the folder outlives the App.
    core::testing::TempFolder folder;
    App app{default_pipeline(), folder.path()};

    CommandReply run(std::string_view name, std::string_view args = "{}", std::vector<std::uint8_t> body = {}) {
        return run_command_caught(app, name, parse(args), body);
    }
    // The whole document as project text, taken before and after a command to show that nothing in
    // it changed.
    std::string project() {
        auto doc = app.lock_document();
        return core::project_text(*doc, folder / "p.kelvorin").value();
    }
    // The settings with pins at these corners, hires in white.
    void pin_at(std::initializer_list<std::array<std::int32_t, 2>> corners) {
        auto doc = app.lock_document();
        // Works on a copy and adds to the pins already there; the single set_settings call makes
        // all the new pins one step.
        core::Settings s = doc->settings;
        for (const auto& [x, y] : corners) {
            core::Pin pin;
            pin.x = x;
            pin.y = y;
            pin.kind = core::PinKind::hires;
            pin.own = 1;
            s.ks.pins.push_back(pin);
        }
        doc->set_settings(s, "Pins", false);
    }
    // A refused spot is still a successful reply, with "ok" false in its JSON. The command itself
    // fails only on bad arguments or on a picture of the wrong kind.
    json::Value check(std::string_view args) {
        const auto reply = run("ks_check", args);
        EXPECT_TRUE(reply.ok()) << *reply.failure;
        EXPECT_TRUE(reply.bytes.empty());
        return reply.json;
    }
};

// The reason given when k names no sprite of the picture.
const std::string STALE = "that sprite isn't there any more (the picture converted again)";

TEST_F(ElementCommands, ANewSpriteIsCentredOnItsPointAndKeptOnTheCanvas) {
    ASSERT_TRUE(run("new", R"({"format":"koalaspr"})").ok());
    EXPECT_EQ(check(R"({"x":5,"y":3})"), parse(R"({"bumped":0,"ok":true,"x":0,"y":0})"));
    // Without k, or with null, the point is the middle of the new sprite: 113 - 12 = 101, made
    // even to 100, and 61 - 10 = 51. The result is then held to the canvas, at most 320 - 24 = 296
    // across and 200 - 21 = 179 down, as the next two checks show.
    EXPECT_EQ(check(R"({"k":null,"x":113,"y":61})"), parse(R"({"bumped":0,"ok":true,"x":100,"y":51})"));
    EXPECT_EQ(check(R"({"x":1000,"y":-50})"), parse(R"({"bumped":0,"ok":true,"x":296,"y":0})"));
    EXPECT_EQ(check(R"({"x":1000,"y":1000})"), parse(R"({"bumped":0,"ok":true,"x":296,"y":179})"));
}

TEST_F(ElementCommands, AMovedSpriteKeepsItsCornerMadeEvenAndAStaleOneIsSaidSo) {
    ASSERT_TRUE(run("new", R"({"format":"koalaspr"})").ok());
    // With k the point is the sprite's corner and nothing is taken off for the middle: 105 is only
    // made even to 104, and 52 stays 52.
    pin_at({{100, 50}});
    // Its own old place doesn't refuse it.
    EXPECT_EQ(check(R"({"k":0,"x":105,"y":52})"), parse(R"({"bumped":0,"ok":true,"x":104,"y":52})"));
    // The pin is the only sprite, at index 0, so 1 is the first index past the end.
    EXPECT_EQ(check(R"({"k":1,"x":105,"y":52})"), parse(fmt::format(R"({{"ok":false,"why":"{}"}})", STALE)));
    EXPECT_EQ(check(R"({"k":99,"x":0,"y":0})"), parse(fmt::format(R"({{"ok":false,"why":"{}"}})", STALE)));
}

// A pin at (100, 50): a box less than 24 across and 21 down from it overlaps it.
TEST_F(ElementCommands, APinRefusesASpotThatOverlapsItAtTheLimits) {
    ASSERT_TRUE(run("new", R"({"format":"koalaspr"})").ok());
    // The pin that is hit comes second in the list, so the "sprite 2" in the message shows that it
    // counts from 1, while k counts from 0.
    pin_at({{200, 150}, {100, 50}});
    const std::string overlap = "it would overlap pinned sprite 2 (sprites don't overlap: each pixel belongs to one)";
    // Across, 123 is made 122, which is 22 from the pin and overlaps, while 124 is exactly 24 away
    // and only touches. On the left, 76 + 24 = 100 touches as well. Down, 70 is 20 away and
    // overlaps, 71 is 21 away and doesn't; 29 + 21 = 50 touches and 30 + 21 = 51 overlaps.
    struct Case {
        std::int32_t x, y;
        bool ok;
    };
    // Corners; the new sprite's point is the corner + (12, 10). 123 is made 122.
    for (const Case c : {Case{123, 50, false}, Case{124, 50, true}, Case{76, 50, true}, Case{77, 50, true},
                         Case{100, 70, false}, Case{100, 71, true}, Case{100, 30, false}, Case{100, 29, true}}) {
        SCOPED_TRACE(fmt::format("{}, {}", c.x, c.y));
        const auto reply = check(fmt::format(R"({{"x":{},"y":{}}})", c.x + 12, c.y + 10));
        const std::int32_t x = c.x / 2 * 2;
        // A spot refused for overlap still tells its corner, so the caller can show where the
        // sprite would have gone; the refusal of a stale index has no corner.
        EXPECT_EQ(reply, c.ok ? parse(fmt::format(R"({{"bumped":0,"ok":true,"x":{},"y":{}}})", x, c.y))
                              : parse(fmt::format(R"({{"ok":false,"why":"{}","x":{},"y":{}}})", overlap, x, c.y)));
    }
}

TEST_F(ElementCommands, ASpotNearTheConvertersOwnSpriteBumpsIt) {
    ASSERT_TRUE(run("new", R"({"format":"koalaspr"})").ok());
    // Noise as a source makes the converter place sprites of its own; without a source there would
    // be none to bump.
    ASSERT_TRUE(
        run_command_caught(app, "open_source_bytes", json::Value::object(), testing::png_of(testing::noise(320, 200))).ok());
    core::PlacedSprite own;
    std::size_t index = 0;
    {
        auto doc = app.lock_document();
        const auto converted = doc->conversion();
        ASSERT_TRUE(converted);
        const auto* picture = core::picture_as<core::KoalasprPicture>(*(*converted)->picture);
        ASSERT_TRUE(picture != nullptr && !picture->sprites.empty());
        // Copied out, because the picture belongs to the document's conversion and the lock ends
        // with this block.
        own = picture->sprites.back();
        index = picture->sprites.size() - 1;
        // It has to be an unpinned one: a pin would refuse the spot, where the converter's own
        // sprite gives way and is counted in "bumped".
        ASSERT_FALSE(own.pinned());
    }
    // The spot is the sprite's own corner: a new sprite there bumps it, and so does the sprite
    // moved onto its own place; sprites don't overlap, so no other is bumped.
    const auto placed = check(fmt::format(R"({{"x":{},"y":{}}})", own.x + 12, own.y + 10));
    EXPECT_EQ(placed["ok"], true);
    EXPECT_EQ(placed["bumped"], 1);
    const auto moved = check(fmt::format(R"({{"k":{},"x":{},"y":{}}})", index, own.x, own.y));
    EXPECT_EQ(moved["ok"], true);
    EXPECT_EQ(moved["bumped"], 1);
}

TEST_F(ElementCommands, BadArgumentsAndOtherPicturesAreRefused) {
    ASSERT_TRUE(run("new", R"({"format":"koala"})").ok());
    const std::string before = project();
    // The first four fail on their arguments although the picture is of the wrong kind too, so
    // arguments are read first. 2147483648 is one more than an i32 can hold. Only the last, with
    // good arguments, gets as far as the picture.
    const std::pair<std::string, std::string> refused[] = {
        {R"({"y":3})", "x: invalid type: null, expected i32"},
        {R"({"x":"5","y":3})", "x: invalid type: string \"5\", expected i32"},
        {R"({"x":5,"y":2147483648})", "y: invalid value: integer `2147483648`, expected i32"},
        {R"({"k":-1,"x":5,"y":3})", "k: invalid value: integer `-1`, expected usize"},
        {R"({"x":5,"y":3})", "not a Multicolor or Hires + sprites picture"},
    };
    for (const auto& [args, failure] : refused) {
        SCOPED_TRACE(args);
        const auto reply = run("ks_check", args);
        ASSERT_FALSE(reply.ok());
        EXPECT_EQ(*reply.failure, failure);
    }
    EXPECT_EQ(*run("bitmap_only").failure, "not a Multicolor or Hires + sprites picture");
    EXPECT_EQ(*run("sheet_roles").failure, "not a sprite sheet");
    // This isn't an ecm picture either, yet the bad x is what is reported. Here x is unsigned, so
    // -1 is refused, while ks_check takes negative points and moves them onto the canvas.
    EXPECT_EQ(*run("ecm_snap", R"({"x":-1,"y":0})").failure, "x: invalid value: integer `-1`, expected usize");
    EXPECT_EQ(project(), before);
}

TEST_F(ElementCommands, TheBitmapLayerComesAsItsBytes) {
    ASSERT_TRUE(run("new", R"({"format":"koalaspr"})").ok());
    std::vector<std::uint8_t> body;
    // A record holds a pixel's index and its colour. Indexes 0 and 1 are the two halves of the
    // first wide pixel.
    put_paint_record(body, 0, 7);
    put_paint_record(body, 1, 7);
    ASSERT_TRUE(run("paint", "{}", body).ok());
    const auto reply = run("bitmap_only");
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    EXPECT_EQ(reply.json, parse(R"({"h":200,"w":320})"));
    // One byte for each pixel, row by row, with no header; the size comes in the JSON.
    ASSERT_EQ(reply.bytes.size(), 320u * 200u);
    // The painted wide pixel is in the bitmap: there is no sprite over it.
    EXPECT_EQ(reply.bytes[0], 7);
    EXPECT_EQ(reply.bytes[1], 7);
}

TEST_F(ElementCommands, ASheetThreeSpritesAcrossHasThreeTables) {
    ASSERT_TRUE(run("new", R"({"format":"sprites"})").ok());
    {
        auto doc = app.lock_document();
        core::Settings s = doc->settings;
        // Three sprites of 12 wide pixels across and one of 21 lines down.
        s.w = 36;
        s.h = 21;
        doc->set_settings(s, "Size", false);
    }
    const auto reply = run("sheet_roles");
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    EXPECT_EQ(reply.json["colors"].size(), 4u);
    EXPECT_EQ(reply.json["owns"].size(), 8u);
    ASSERT_EQ(reply.json["luts"].size(), 3u);
    const json::Value& colors = reply.json["colors"];
    for (const json::Value& lut : reply.json["luts"]) {
        // A table has one entry for each of the 16 C64 colours, so a role's colour can be used as
        // the index into it.
        ASSERT_EQ(lut.size(), 16u);
        // Each role colour shows as itself.
        for (const json::Value& role : colors) EXPECT_EQ(lut[role.get<std::size_t>()], role);
    }
}

// A blank logo is the full character in every one of its 40 x 8 cells.
struct EcmSnapCommands : ElementCommands {
    void SetUp() override { ASSERT_TRUE(run("new", R"({"format":"ecm"})").ok()); }
    // Cell (cx, cy) with letter pixels (1) where `letters` has a set bit, row by row from the top left.
    void paint_cell(std::size_t cx, std::size_t cy, std::uint64_t letters) {
        std::vector<std::uint8_t> body;
        // Bit i is the pixel i % 8 across and i / 8 down in the cell. For cell (4, 1), bit 8 is x
        // = 32 and y = 8 + 1 = 9, so index 9 * 320 + 32. Clear bits get no record and leave their
        // pixel as it was.
        for (std::size_t i = 0; i < 64; ++i)
            if ((letters >> i) & 1) put_paint_record(body, (8 * cy + i / 8) * 320 + 8 * cx + i % 8, 1);
        ASSERT_TRUE(run("paint", "{}", body).ok());
    }
    // A point outside the grid is no failure: the reply is good and its JSON is null.
    json::Value snap(std::string_view args) {
        const auto reply = run("ecm_snap", args);
        EXPECT_TRUE(reply.ok()) << *reply.failure;
        return reply.json;
    }
};

// The lowest 8 bits are the top row of a cell and the lowest 16 its top two rows.
constexpr std::uint64_t TOP_ROW = 0xFF, TOP_TWO_ROWS = 0xFFFF;

TEST_F(EcmSnapCommands, OneCellPastTheGridIsNullAndAKeptCellUnchanged) {
    EXPECT_EQ(snap(R"({"x":320,"y":0})"), nullptr);
    EXPECT_EQ(snap(R"({"x":0,"y":64})"), nullptr);
    // The last pixel of the picture: 319 / 8 = 39 and 63 / 8 = 7. All 320 cells are alike, so 319
    // others share its character.
    const auto full = snap(R"({"x":319,"y":63})");
    EXPECT_EQ(full["cx"], 39);
    EXPECT_EQ(full["cy"], 7);
    EXPECT_EQ(full["changed"], 0);
    EXPECT_EQ(full["like"], 319);
    EXPECT_EQ(full["px"], json::Value(std::vector<int>(64, 0)));

    paint_cell(0, 0, ~std::uint64_t{0});  // a lone blank cell stays blank
    paint_cell(1, 0, TOP_ROW);
    paint_cell(2, 0, TOP_ROW);
    const auto blank = snap(R"({"x":3,"y":3,"all":false})");
    EXPECT_EQ(blank["changed"], 0);
    EXPECT_EQ(blank["like"], 0);
    EXPECT_EQ(blank["px"], json::Value(std::vector<int>(64, 1)));
    // The number 1 isn't taken as true, nor refused: the reply is the one for a single cell. That
    // cell shares its character with (2, 0), so it is kept and "like" is 1.
    const auto shared = snap(R"({"x":8,"y":0,"all":1})");
    EXPECT_EQ(shared["changed"], 0);
    EXPECT_EQ(shared["like"], 1);
}

TEST_F(EcmSnapCommands, ALoneCellTakesTheNearestCharacter) {
    paint_cell(1, 0, TOP_ROW);
    paint_cell(2, 0, TOP_ROW);
    // Nine letter pixels: one away from the top row shared by the two cells above and nine from
    // the blank character, so the top row is the nearest. Its two users are the 2 in "like".
    paint_cell(4, 1, TOP_ROW | 0x100);
    const auto lone = snap(R"({"x":33,"y":8})");
    EXPECT_EQ(lone["cx"], 4);
    EXPECT_EQ(lone["cy"], 1);
    EXPECT_EQ(lone["changed"], 1);
    EXPECT_EQ(lone["like"], 2);
    std::vector<int> px(64, 0);
    std::fill(px.begin(), px.begin() + 8, 1);
    EXPECT_EQ(lone["px"], json::Value(px));
}

TEST_F(EcmSnapCommands, AllLoneCellsSnapInTurn) {
    const std::string before = project();
    // In a blank picture every cell shares its character, so none is lone and there is nothing to
    // change.
    EXPECT_EQ(snap(R"({"all":true})"), parse(R"({"cells":0,"changes":[],"pixels":0})"));
    paint_cell(1, 0, TOP_ROW);
    paint_cell(2, 0, TOP_ROW);
    paint_cell(4, 1, TOP_ROW | 0x100);
    // Two lone cells alike but for a pixel: the first takes the second's glyph, so the second is
    // no longer lone and stays.
    paint_cell(6, 1, TOP_TWO_ROWS & ~std::uint64_t{0x8000});
    paint_cell(7, 1, TOP_TWO_ROWS);
    const std::string painted = project();
    // Cell (4, 1) loses its extra pixel at (32, 9). Cell (6, 1) lacks only bit 15, its last pixel
    // in the second row, and gains it at x = 48 + 7 = 55, y = 9. Cell (7, 1) then has a twin and
    // is left out, hence two cells and two pixels.
    EXPECT_EQ(snap(R"({"all":true})"), parse(fmt::format(R"({{"cells":2,"changes":[[{},0],[{},1]],"pixels":2}})",
                                                         9 * 320 + 32, 9 * 320 + 55)));
    // The changes are only proposed: the document still has what was painted.
    EXPECT_EQ(project(), painted);
    // Makes sure the painting shows in the project text at all, or the check above would prove
    // nothing.
    EXPECT_NE(painted, before);
}

}  // namespace
}  // namespace kelvorin::api
