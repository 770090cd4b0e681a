/*
 * Exercises the paint and sketch_paint commands by running them by name against an App and
 * checking the reply, the state and, for pins, the project text. Strokes are built as raw record
 * bodies with put and passed to run beside JSON arguments, and the decoders are also tried on
 * hand-written bytes. PaintCommands covers plain strokes, their sizes, refusals and amending.
 * SpritePaint starts from a new koalaspr picture and covers strokes that bring sprite pins along,
 * with the note in the reply that tells what was placed. Refusals are checked by comparing what
 * the document holds before and after.
 */
#include "api/app.hpp"
#include "api/channel.hpp"
#include "api/commands/paint.hpp"

#include "api/sprite_notes.hpp"
#include "core/json/reader.hpp"
#include "core/koalaspr/picture.hpp"
#include "core/layers/sketch.hpp"
#include "core/project/project.hpp"
#include "tests/api/test_pictures.hpp"
#include "tests/core/temp_folder.hpp"

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kelvorin::api {
namespace {

// Unwraps the result without a check, so the text handed in has to be well-formed JSON.
json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

// Little-endian position, then the value bytes.
void put(std::vector<std::uint8_t>& body, std::uint32_t pos, std::initializer_list<std::uint8_t> value) {
    // The lowest byte goes first: position 31999 (0x7CFF) becomes FF 7C 00 00.
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(pos >> (8 * i)));
    // One value byte makes a five-byte paint record, four make an eight-byte sketch record.
    body.insert(body.end(), value);
}

// Two pixels of the koala picture (160 x 200), in colours 1 and 2.
std::vector<std::uint8_t> two_pixels() {
    std::vector<std::uint8_t> body;
    put(body, 0, {1});
    // 160 * 199 + 159 = 31999 is the last pixel of the picture, so the two records touch both ends
    // of the valid range.
    put(body, 160 * 199 + 159, {2});
    return body;
}

// Expected word for word from both paint and sketch_paint when the given size isn't the picture's.
const std::string CHANGED_SIZE =
    "The picture changed size before this stroke landed, so it wasn't painted. Draw it again.";

struct PaintCommands : ::testing::Test {
    // The folder name is fixed, so tests of this fixture share it, and nothing here removes it.
    App app{unavailable_pipeline(), std::filesystem::temp_directory_path() / "kelvorin-paint-test"};

    // The body is only viewed, so the caller's bytes have to live until the call returns.
    CommandReply run(std::string_view name, std::string_view args, std::span<const std::uint8_t> body = {}) {
        return run_command_caught(app, name, parse(args), body);
    }
    json::Value state() { return run("state", "{}").json; }
};

TEST(PaintBodies, AreCutIntoWholeLittleEndianRecords) {
    // Eleven bytes hold two records of five and one byte over. The leftover 9 is dropped rather
    // than read as the start of a third record.
    const std::vector<std::uint8_t> paint{0x01, 0x02, 0x03, 0x04, 0x25, 0xFF, 0, 0, 0, 0xFF, 9};
    const auto edits = decode_paint_body(paint);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0].pos, 0x04030201u);
    EXPECT_EQ(edits[0].value, 0x25);
    EXPECT_EQ(edits[1].pos, 0xFFu);
    EXPECT_EQ(edits[1].value, 0xFF);
    EXPECT_TRUE(decode_paint_body({}).empty());
    // The sprite decoder cuts the same bytes into the same number of records.
    EXPECT_EQ(decode_sprites_for_body(paint).size(), 2u);

    // Sketch records are eight bytes, a position and then red, green, blue and alpha, so eleven
    // bytes give one record and three bytes are dropped.
    const std::vector<std::uint8_t> sketch{7, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 1, 2, 3};
    const auto strokes = decode_sketch_body(sketch);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].pos, 7u);
    EXPECT_EQ(strokes[0].rgba, core::sketch_rgba(0x10, 0x20, 0x30, 0x40));
}

TEST_F(PaintCommands, BodiesOfTenElevenAndFourBytes) {
    struct Case {
        std::size_t length;
        std::size_t painted;
    };
    // Two records and one extra byte, eleven in all; the cases below take their bodies from the
    // front of it.
    const std::vector<std::uint8_t> full = [] {
        auto b = two_pixels();
        b.push_back(7);  // a tail that fills no record
        return b;
    }();
    // Whole records are length / 5 rounded down: 10 gives 2, 11 gives 2 with a byte over, and 4
    // gives none.
    for (const Case c : {Case{10, 2}, Case{11, 2}, Case{4, 0}}) {
        SCOPED_TRACE(c.length);
        // The reply's `edits` counts the whole picture's edits, so without this the four-byte case
        // would still report the 2 painted before it.
        ASSERT_TRUE(run("clear_edits", "{}").ok());
        // Read after the clearing, which may count as a step itself, so that only the paint lies
        // between these values and the reply.
        const auto made = state()["made"];
        const auto history = state()["history"];
        const auto reply = run("paint", R"({"label":"Pen","size":[160,200],"refined":true})",
                               std::span(full).first(c.length));
        ASSERT_TRUE(reply.ok()) << *reply.failure;
        EXPECT_EQ(reply.json["edits"], c.painted);
        // A body without a whole record is still a success: the `step` key is there but null, and
        // no history entry is added.
        if (c.painted == 0) {
            EXPECT_EQ(reply.json["step"], nullptr);
            EXPECT_EQ(reply.json["history"], history);
        } else {
            // The new step's number is the running count of steps made, raised by one; `made` in
            // the same reply already includes it.
            EXPECT_EQ(reply.json["step"], made.get<std::uint64_t>() + 1);
            EXPECT_EQ(reply.json["made"], made.get<std::uint64_t>() + 1);
            // Looked up from the end, because earlier rounds may have left entries in front of it.
            EXPECT_EQ(reply.json["history"][reply.json["history"].size() - 1]["label"], "Pen");
        }
    }
}

TEST_F(PaintCommands, RefusedStrokesChangeNothing) {
    const auto body = two_pixels();
    // Two whole records at positions 0xFFFFFFFF and 0x00010000 (65536), both past the picture's
    // 32000 pixels, then two bytes that fill no record.
    const std::vector<std::uint8_t> garbage{0xFF, 0xFF, 0xFF, 0xFF, 3, 0x00, 0x00, 0x01, 0x00, 5, 0xAB, 0xCD};
    const std::vector<std::uint8_t> truncated{0x00, 0x00, 0x00};
    struct Case {
        const char* what;
        std::string args;
        std::span<const std::uint8_t> body;
        std::optional<std::string> failure;  // none: a reply with step null
    };
    // The refused cases carry a body that could be painted, so the failure can come only from the
    // arguments. The last two have plain arguments and a useless body, which is no failure but
    // paints nothing.
    const Case cases[] = {
        {"another size", R"({"size":[320,200]})", body, CHANGED_SIZE},
        {"malformed size", R"({"size":[160]})", body, "size: invalid length 1, expected a tuple of size 2"},
        {"label no text", R"({"label":5})", body, "label: invalid type: integer `5`, expected a string"},
        {"amend no bool", R"({"amend":"yes"})", body, "amend: invalid type: string \"yes\", expected a boolean"},
        // Positions outside the picture are skipped.
        {"garbage", "{}", garbage, std::nullopt},
        {"truncated", "{}", truncated, std::nullopt},
    };
    const auto before = state();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reply = run("paint", c.args, c.body);
        if (c.failure) {
            ASSERT_FALSE(reply.ok());
            EXPECT_EQ(*reply.failure, *c.failure);
        } else {
            ASSERT_TRUE(reply.ok()) << *reply.failure;
            EXPECT_EQ(reply.json["step"], nullptr);
        }
        // Compares the whole state, so a history entry or a raised step count would show up as
        // well as a painted pixel.
        EXPECT_EQ(state(), before);
    }
    // Without `size` the same stroke is painted.
    const auto painted = run("paint", "{}", body);
    ASSERT_TRUE(painted.ok());
    // Proves that the body refused above was paintable, and that a stroke without a label gets the
    // default one.
    EXPECT_EQ(painted.json["edits"], 2);
    EXPECT_EQ(painted.json["history"][0]["label"], "Paint");
}

TEST_F(PaintCommands, AmendAndPinsRepliesHaveNoStepKey) {
    const auto body = two_pixels();
    const auto amended = run("paint", R"({"amend":true,"step":null})", body);
    ASSERT_TRUE(amended.ok());
    // An amending reply leaves the `step` key out altogether, which differs from the null of a
    // stroke that painted nothing. The stroke is painted even though no earlier one was there to
    // join.
    EXPECT_FALSE(amended.json.contains("step"));
    EXPECT_EQ(amended.json["edits"], 2);
    // A null `pins` is as if absent.
    std::vector<std::uint8_t> more;
    put(more, 5, {3});
    EXPECT_TRUE(run("paint", R"({"pins":null})", more).json.contains("step"));
    std::vector<std::uint8_t> pinned;
    put(pinned, 6, {4});
    const auto plain = run("paint", R"({"pins":[]})", pinned);
    ASSERT_TRUE(plain.ok());
    // A list of pins, even an empty one, takes the pins route; on this picture without sprites the
    // reply then has no `step`, while the null just above gave one.
    EXPECT_FALSE(plain.json.contains("step"));
    // The count runs over the three strokes: 2 + 1 + 1, as positions 0, 31999, 5 and 6 are all
    // different.
    EXPECT_EQ(plain.json["edits"], 4);
}

// A blank koalaspr picture, converted, on which strokes pin sprites.
struct SpritePaint : ::testing::Test {
    // Declared before the app because the app is built from its path; members are destroyed in
    // reverse, so the folder also outlives the app.
    core::testing::TempFolder folder;
    App app{default_pipeline(), folder.path()};

    void SetUp() override { ASSERT_TRUE(run("new", R"({"format":"koalaspr"})").ok()); }
    CommandReply run(std::string_view name, std::string_view args, std::span<const std::uint8_t> body = {}) {
        return run_command_caught(app, name, parse(args), body);
    }
    json::Value state() { return run("state", "{}").json; }
    // The document as project text, a second measure beside the state reply for whether a command
    // changed anything. It takes the document's lock itself.
    std::string project() {
        auto doc = app.lock_document();
        return core::project_text(*doc, folder / "p.kelvorin").value();
    }
};

// A stroke of three pixels in colour 5 along line 60.
std::vector<std::uint8_t> stroke() {
    std::vector<std::uint8_t> body;
    // A koalaspr picture is addressed 320 pixels wide, so these are positions 19230 to 19232.
    for (std::uint32_t x = 30; x < 33; ++x) put(body, 60 * 320 + x, {5});
    return body;
}

TEST_F(SpritePaint, APaintWithPinsIsOneStepWithItsNote) {
    const std::string before = project();
    // The array form and the object form of a sprite read alike; the pin it may name is no matter.
    const auto reply = run("paint", R"({"label":"Pen","pins":[[24,50,"mc",7],{"x":121,"y":50,"kind":"hires","own":3,
                                         "pin":null,"extra":1}],"shared":[30,9],"chose":[true,false]})",
                           stroke());
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    // The note has two parts: how many sprites were placed, and which shared colour had to be set
    // for the multicolor one.
    EXPECT_EQ(reply.json["note"], "2 sprites placed and pinned for it. Set Sprite color 1 to light blue (Automatic "
                                  "before), so the multicolor pins keep their colors.");
    // One step covers the pixels, the pins and the shared colour, hence the single history entry
    // below.
    EXPECT_EQ(reply.json["step"], reply.json["made"]);
    EXPECT_EQ(reply.json["edits"], 3);
    ASSERT_EQ(reply.json["history"].size(), 1u);
    EXPECT_EQ(reply.json["history"][0]["label"], "Pen");
    const json::Value& ks = reply.json["settings"]["ks"];
    ASSERT_EQ(ks["pins"].size(), 2u);
    EXPECT_EQ(ks["pins"][0]["x"], 24);
    EXPECT_EQ(ks["pins"][0]["kind"], "mc");
    EXPECT_EQ(ks["pins"][0]["own"], 7);
    // Asked for at 121, the pin is stored at 120, while the 24 of the first one stays as it was.
    EXPECT_EQ(ks["pins"][1]["x"], 120);
    EXPECT_EQ(ks["pins"][1]["kind"], "hires");
    // Asked for as 30, it is stored as 14, which is the low four bits of 30. The second colour, 9,
    // isn't marked in `chose` and so stays unset.
    EXPECT_EQ(ks["d025"], 14);
    EXPECT_EQ(ks["d026"], nullptr);

    // The stroke's second half joins the step it was told.
    std::vector<std::uint8_t> rest;
    put(rest, 61 * 320 + 30, {5});
    // The doubled braces are fmt's way to write literal ones; only the single pair is filled, with
    // the step number from the first reply. Naming that step is how the rest of a stroke joins it:
    // 3 + 1 = 4 edits and still one history entry.
    const auto amended = run("paint", fmt::format(R"({{"label":"Pen","amend":true,"step":{}}})",
                                                  reply.json["step"].get<std::uint64_t>()),
                             rest);
    ASSERT_TRUE(amended.ok()) << *amended.failure;
    EXPECT_EQ(amended.json["history"].size(), 1u);
    EXPECT_EQ(amended.json["edits"], 4);

    // A single undo has to take back the stroke, its amendment, both pins and the shared colour,
    // down to an identical project text.
    ASSERT_TRUE(run("undo", "{}").ok());
    EXPECT_EQ(state()["settings"]["ks"]["pins"].size(), 0u);
    EXPECT_EQ(state()["edits"], 0);
    EXPECT_EQ(project(), before);
}

// A shared colour counts only where both `shared` and `chose` mark it.
TEST_F(SpritePaint, OnlyAChosenSharedColourIsSet) {
    // The first case has colours without `chose`, the second has `chose` without colours; neither
    // is enough to set d025.
    for (const char* args : {R"({"pins":[[24,50,"mc",7]],"shared":[14,9]})", R"({"pins":[[24,50,"mc",7]],"chose":[true,true]})"}) {
        SCOPED_TRACE(args);
        const auto reply = run("paint", args, stroke());
        ASSERT_TRUE(reply.ok()) << *reply.failure;
        EXPECT_EQ(reply.json["note"], "1 sprite placed and pinned for it.");
        EXPECT_EQ(reply.json["settings"]["ks"]["d025"], nullptr);
        // Takes the pin away again, so that the second case also starts from a picture without
        // pins.
        ASSERT_TRUE(run("undo", "{}").ok());
    }
}

TEST_F(SpritePaint, NoPinsPaintsAStepWithoutANote) {
    // Unlike on a picture without sprites, an empty list here still gives the reply a step number.
    // With nothing placed there is nothing to note.
    const auto reply = run("paint", R"({"pins":[]})", stroke());
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    EXPECT_EQ(reply.json["step"], reply.json["made"]);
    EXPECT_FALSE(reply.json.contains("note"));
    EXPECT_EQ(reply.json["edits"], 3);
    EXPECT_EQ(reply.json["settings"]["ks"]["pins"].size(), 0u);
}

TEST_F(SpritePaint, PinsOnAPictureWithoutSpritesPaintPlainly) {
    // Replaces the koalaspr picture from SetUp with a format that has no sprites.
    ASSERT_TRUE(run("new", R"({"format":"koala"})").ok());
    std::vector<std::uint8_t> body;
    put(body, 5, {3});
    const auto reply = run("paint", R"({"pins":[[24,50,"mc",7]],"shared":[1,2],"chose":[true,true]})", body);
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    // The pins and shared colours are dropped without a failure and the stroke is painted as
    // usual; the missing `step` and `note` keys are what tells the caller.
    EXPECT_FALSE(reply.json.contains("step"));
    EXPECT_FALSE(reply.json.contains("note"));
    EXPECT_EQ(reply.json["edits"], 1);
    EXPECT_EQ(reply.json["history"].size(), 1u);
    EXPECT_EQ(reply.json["settings"]["ks"]["pins"].size(), 0u);
}

TEST_F(SpritePaint, ABadPinsSharedOrChoseChangesNothing) {
    // Gives the document a stroke and a history entry first, so a refusal that lost or added
    // something would be seen.
    ASSERT_TRUE(run("paint", "{}", stroke()).ok());
    const std::string before = project();
    const auto was = state();
    // The array form takes four elements or five, the fifth being the pin, so three and six are
    // both refused. The numbers sit just outside their types: 256 for a u8, 2147483648 for an i32
    // and -1 for a u64.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"pins":5})", "pins: invalid type: integer `5`, expected a sequence"},
        {R"({"pins":["mc"]})", "pins: invalid type: string \"mc\", expected struct Sprite"},
        {R"({"pins":[[24,50,"mc"]]})", "pins: invalid length 3, expected struct Sprite with 5 elements"},
        {R"({"pins":[[24,50,"mc",7,null,1]]})", "pins: invalid length 6, expected fewer elements in array"},
        {R"({"pins":[{"y":50,"own":7}]})", "pins: missing field `x`"},
        {R"({"pins":[{"x":24,"y":50,"own":7}]})", "pins: missing field `kind`"},
        {R"({"pins":[[24,50,"multi",7]]})", "pins: unknown variant `multi`, expected `hires` or `mc`"},
        {R"({"pins":[[24,50,"mc",256]]})", "pins: invalid value: integer `256`, expected u8"},
        {R"({"pins":[[2147483648,50,"mc",7]]})", "pins: invalid value: integer `2147483648`, expected i32"},
        {R"({"pins":[[24,50,"mc",7,-1]]})", "pins: invalid value: integer `-1`, expected u64"},
        {R"({"pins":[],"shared":[1]})", "shared: invalid length 1, expected a tuple of size 2"},
        {R"({"pins":[],"shared":[1,300]})", "shared: invalid value: integer `300`, expected u8"},
        {R"({"pins":[],"shared":"red"})", "shared: invalid type: string \"red\", expected a tuple of size 2"},
        {R"({"pins":[],"chose":[true,1]})", "chose: invalid type: integer `1`, expected a boolean"},
        {R"({"pins":[],"chose":[true,false,true]})", "chose: invalid length 3, expected fewer elements in array"},
    };
    for (const auto& [args, failure] : cases) {
        SCOPED_TRACE(args);
        // Both pixels lie inside this picture too, so the stroke would be painted if the arguments
        // were read too late.
        const auto reply = run("paint", args, two_pixels());
        ASSERT_FALSE(reply.ok());
        EXPECT_EQ(*reply.failure, failure);
        EXPECT_EQ(project(), before);
        EXPECT_EQ(state(), was);
    }
}

// Sixty-two pins in the top five rows of boxes; of four sprites proposed lower down two find room.
TEST_F(SpritePaint, SpritesBeyondSixtyFourPinsAreCountedInTheNote) {
    {
        auto doc = app.lock_document();
        core::Settings s = doc->settings;
        for (std::int32_t i = 0; i < 62; ++i) {
            core::Pin pin;
            pin.x = 24 * (i % 13);
            pin.y = 21 * (i / 13);
            pin.kind = core::PinKind::hires;
            pin.own = 1;
            s.ks.pins.push_back(pin);
        }
        doc->set_settings(s, "Pins", false);
    }
    const auto reply =
        run("paint", R"({"pins":[[0,150,"hires",2],[48,150,"hires",2],[96,150,"hires",2],[144,150,"hires",2]]})",
            stroke());
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    // 62 pins and 4 proposed would make 66; the limit of 64 leaves room for two, and the other two
    // are counted in the brackets.
    EXPECT_EQ(reply.json["note"],
              "2 sprites placed and pinned for it (2 more had no room: the picture's pins changed meanwhile).");
    EXPECT_EQ(reply.json["settings"]["ks"]["pins"].size(), 64u);
}

TEST_F(SpritePaint, TheConvertersOwnSpritesInTheWayAreNoted) {
    // A noisy source gives the converter reason to place sprites of its own, which the test needs
    // and asserts below.
    ASSERT_TRUE(run_command_caught(app, "open_source_bytes", json::Value::object(), testing::png_of(testing::noise(320, 200)))
                    .ok());
    core::PlacedSprite own;
    {
        auto doc = app.lock_document();
        ASSERT_EQ(doc->settings.format, core::Format::koalaspr);
        // Unwrapped twice further down: once for there being a conversion, once for its having
        // succeeded.
        const auto converted = doc->conversion();
        ASSERT_TRUE(converted);
        const auto* picture = core::picture_as<core::KoalasprPicture>(*(*converted)->picture);
        ASSERT_TRUE(picture != nullptr && !picture->sprites.empty());
        own = picture->sprites[0];
        // The sprite must not come from a pin, since only the converter's own ones are said to
        // move.
        ASSERT_FALSE(own.pinned());
    }
    // Sprites are 24 x 21, so an offset of 23 across and 20 up leaves them overlapping only at a
    // corner.
    const auto reply =
        run("paint", fmt::format(R"({{"pins":[[{},{},"hires",2]]}})", own.x + 23, own.y - 20), stroke());
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    EXPECT_EQ(reply.json["note"], "1 sprite placed and pinned for it. The converter's own sprites in their way move.");
}

TEST(SpriteNotes, TheirTexts) {
    EXPECT_EQ(count_sprites_text(1), "1 sprite");
    EXPECT_EQ(count_sprites_text(0), "0 sprites");
    // Thousands are set apart with a comma.
    EXPECT_EQ(count_sprites_text(1024), "1,024 sprites");
    EXPECT_EQ(note_with_space("Set."), " Set.");
    const std::string in_way = " The converter's own sprites in their way move.";
    // The first member is the index of the pin a sprite comes from. An empty one marks the
    // converter's own sprite, while 0 is a real pin, the first.
    const core::PlacedSprite own{std::nullopt, 100, 50, true, 3}, pinned{0, 100, 50, true, 3};
    // These have no pin index although they stand for the pinned sprites; being passed as the
    // second list is enough.
    const auto at = [](std::int32_t x, std::int32_t y) { return core::PlacedSprite{std::nullopt, x, y, false, 1}; };
    struct Case {
        core::PlacedSprite pinned;
        bool in_way;
    };
    // Around the sprite at 100, 50 the edges are exact: 123 still shares a column and 124 doesn't,
    // 70 still shares a line and 71 doesn't, and upwards 30 touches where 29 is clear.
    for (const Case c : {Case{at(123, 50), true}, Case{at(124, 50), false}, Case{at(77, 70), true},
                         Case{at(100, 71), false}, Case{at(100, 29), false}, Case{at(100, 30), true}}) {
        SCOPED_TRACE(std::to_string(c.pinned.x) + ", " + std::to_string(c.pinned.y));
        EXPECT_EQ(own_sprites_in_way_note(std::vector{own}, std::vector{c.pinned}), c.in_way ? in_way : "");
        // A sprite that comes from a pin doesn't move out of the way.
        EXPECT_EQ(own_sprites_in_way_note(std::vector{pinned}, std::vector{c.pinned}), "");
    }
}

TEST_F(PaintCommands, SketchPaintAndItsAlphaZeroEraser) {
    std::vector<std::uint8_t> body;
    put(body, 3, {0x10, 0x20, 0x30, 0xFF});
    put(body, 4, {0x10, 0x20, 0x30, 0xFF});
    // The picture is 160 wide, so the stroke is refused as a whole and the sketch stays empty.
    EXPECT_EQ(*run("sketch_paint", R"({"size":[320,200]})", body).failure, CHANGED_SIZE);
    EXPECT_EQ(state()["sketch"], 0);
    const auto painted = run("sketch_paint", R"({"size":[160,200]})", body);
    ASSERT_TRUE(painted.ok());
    // Counts the sketch's pixels, apart from the edit layer's `edits`.
    EXPECT_EQ(painted.json["sketch"], 2);
    EXPECT_EQ(painted.json["history"][0]["label"], "Sketch");
    std::vector<std::uint8_t> erase;
    // The colour bytes match the painted ones; the alpha of 0 alone makes this record erase.
    // Position 3 goes and position 4 stays, leaving 1.
    put(erase, 3, {0x10, 0x20, 0x30, 0});
    const auto erased = run("sketch_paint", R"({"label":"Eraser"})", erase);
    EXPECT_EQ(erased.json["sketch"], 1);
    EXPECT_EQ(erased.json["history"][1]["label"], "Eraser");
}

}  // namespace
}  // namespace kelvorin::api
