/*
 * Runs the sprite commands on a koalaspr picture: "sprites_for" proposes sprites for a stroke
 * without touching the project, and "place_sprites" pins sprites in the settings as one undoable
 * step. Most tests first paint cells that the bitmap can't show, then compare the reply's note and
 * settings with exact expectations. The project's text, taken before and after, proves that a
 * proposal, a refusal or an undo left nothing changed. painted_cells_mask is also tested directly,
 * without an App.
 */
#include "api/app.hpp"
#include "api/channel.hpp"
#include "api/commands/sprites.hpp"

#include "core/json/reader.hpp"
#include "core/parallel.hpp"
#include "core/project/project.hpp"
#include "tests/api/commands/paint_records.hpp"
#include "tests/core/temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kelvorin::api {
namespace {

json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

using testing::put_paint_record;

// A koalaspr cell at (8 cx, 8 cy) in five colours a row pair, which its bitmap can't show: the
// rows of 5 and 7, the least used, need a sprite.
void clash_cell(std::vector<std::uint8_t>& body, std::size_t cx, std::size_t cy) {
    // One colour a row. Colours 2, 3 and 4 fill 16 pixels each, 5 and 7 only 8 each, in the cell's
    // last two rows.
    const std::uint8_t rows[8] = {2, 2, 3, 3, 4, 4, 5, 7};
    for (std::size_t y = 0; y < 8; ++y)
        for (std::size_t x = 0; x < 8; ++x) put_paint_record(body, (8 * cy + y) * 320 + 8 * cx + x, rows[y]);
}

// `folder` must stay declared before `app`: members are built in order, so the path exists when
// the App takes it, and the App is destroyed before the folder.
struct SpriteCommands : ::testing::Test {
    core::testing::TempFolder folder;
    App app{default_pipeline(), folder.path()};

    // A fatal failure here keeps the test body from running, so no test goes on with a picture of
    // another format.
    void SetUp() override { ASSERT_TRUE(run("new", R"({"format":"koalaspr"})").ok()); }
    CommandReply run(std::string_view name, std::string_view args = "{}", std::vector<std::uint8_t> body = {}) {
        return run_command_caught(app, name, parse(args), body);
    }
    // The path is the same at each call, so two texts can differ only through the document itself.
    std::string project() {
        auto doc = app.lock_document();
        return core::project_text(*doc, folder / "p.kelvorin").value();
    }
    json::Value state() { return run("state").json; }
    // Changes a copy of the settings and sets it back whole, directly on the document and not
    // through a command.
    void change_settings(const std::function<void(core::Settings&)>& change) {
        auto doc = app.lock_document();
        core::Settings s = doc->settings;
        change(s);
        doc->set_settings(s, "Settings", false);
    }
    // `n` hires pins in rows of 13 boxes from the top left.
    void pins(std::size_t n) {
        change_settings([n](core::Settings& s) {
            for (std::size_t i = 0; i < n; ++i) {
                core::Pin pin;
                pin.x = static_cast<std::int32_t>(24 * (i % 13));
                pin.y = static_cast<std::int32_t>(21 * (i / 13));
                pin.kind = core::PinKind::hires;
                pin.own = 1;
                s.ks.pins.push_back(pin);
            }
        });
    }
    // Clashing cells along lines 136-143 and 168-175, seven of them on each.
    void paint_clashes() {
        std::vector<std::uint8_t> body;
        // cx runs 2, 8, ... 38. The cells are 48 pixels apart and the two lines of them 32 rows
        // apart, while a sprite is 24 x 21, so no sprite can serve two cells: 14 clashes need 14
        // sprites.
        for (std::size_t cx = 2; cx < 40; cx += 6) {
            clash_cell(body, cx, 17);
            clash_cell(body, cx, 21);
        }
        // All cells go in one paint command and make one history entry, which the tests that count
        // entries rely on.
        ASSERT_TRUE(run("paint", R"({"label":"Clashes"})", body).ok());
    }
};

// Follows the count in the note when a placement fixes shared colours that were automatic. Yellow
// and green are colours 7 and 5, the two rows of clash_cell that need a sprite.
const std::string SET_SHARED =
    "Set Sprite color 1 to yellow and Sprite color 2 to green (Automatic before), so the multicolor pins keep their "
    "colors.";

TEST(SpritesForMask, MarksTheCellsOfThePaintedPixels) {
    // Lists the marked pixels as (x, y) in row order. `cell` lists its rectangle, both ends
    // included, in the same order, so the two can be compared without sorting.
    const auto marked = [](std::vector<std::uint8_t> mask, std::size_t w) {
        std::vector<std::array<std::size_t, 2>> at;
        for (std::size_t i = 0; i < mask.size(); ++i)
            if (mask[i]) at.push_back({i % w, i / w});
        return at;
    };
    const auto cell = [](std::size_t x0, std::size_t x1, std::size_t y0, std::size_t y1) {
        std::vector<std::array<std::size_t, 2>> at;
        for (std::size_t y = y0; y <= y1; ++y)
            for (std::size_t x = x0; x <= x1; ++x) at.push_back({x, y});
        return at;
    };
    // An edit is a pixel index and a value. These are (13, 9) and (8, 15), both in the cell from
    // (8, 8) to (15, 15), which is marked once and whole. The value 0xFF marks its cell like any
    // other.
    const std::vector<core::PixelEdit> inner{{9 * 320 + 13, 5}, {15 * 320 + 8, 0xFF}};
    EXPECT_EQ(marked(painted_cells_mask(inner, 320, 200), 320), cell(8, 15, 8, 15));
    // Only the first edit, at (318, 199), lies in the picture. 320 * 200 is the first index past
    // it, and that one and 0xFFFFFFFF mark nothing.
    const std::vector<core::PixelEdit> right{{199 * 320 + 318, 1}, {320 * 200, 1}, {0xFFFFFFFF, 1}};
    EXPECT_EQ(marked(painted_cells_mask(right, 320, 200), 320), cell(312, 319, 192, 199));
    // Cells are cut at the edges.
    const std::vector<core::PixelEdit> cut{{9 * 20 + 18, 1}};
    // The edit is at (18, 9) of a 20 x 10 picture. Its cell would run to (23, 15) and is cut to
    // (19, 9).
    EXPECT_EQ(marked(painted_cells_mask(cut, 20, 10), 20), cell(16, 19, 8, 9));
}

TEST_F(SpriteCommands, AProposalForNothingHasNoSprites) {
    const std::string before = project();
    // An empty body is a valid stroke of no pixels: the command succeeds with an empty list
    // instead of refusing.
    const auto reply = run("sprites_for");
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    EXPECT_EQ(reply.json, parse(R"({"chose":[false,false],"shared":[1,2],"sprites":[]})"));
    EXPECT_TRUE(reply.bytes.empty());
    EXPECT_EQ(project(), before);
}

// The sprite goes where the rows of 5 and 7 sit in the middle of its box, with those two as its
// shared colours; records past the picture and a short tail change nothing of it.
TEST_F(SpriteCommands, AStrokeTheBitmapCantShowIsProposedASprite) {
    const std::string before = project();
    std::vector<std::uint8_t> body;
    clash_cell(body, 12, 6);
    const json::Value proposed =
        parse(R"({"chose":[true,true],"shared":[7,5],"sprites":[{"kind":"mc","own":0,"x":88,"y":44}]})");
    EXPECT_EQ(run("sprites_for", "{}", body).json, proposed);
    put_paint_record(body, 320 * 200, 6);
    put_paint_record(body, 0xFFFFFFFF, 6);
    body.insert(body.end(), {1, 2, 3, 4});
    // An argument the command doesn't know is no error either.
    const auto reply = run("sprites_for", R"({"ignored":true})", body);
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    EXPECT_EQ(reply.json, proposed);
    EXPECT_EQ(project(), before);

    // The body is the same as before, so only the picture's format can be the cause of the
    // failure.
    ASSERT_TRUE(run("new", R"({"format":"koala"})").ok());
    EXPECT_EQ(*run("sprites_for", "{}", body).failure, "not a Multicolor or Hires + sprites picture");
}

TEST_F(SpriteCommands, PlacingSpritesIsOneStepThatUndoTakesBack) {
    paint_clashes();
    const std::string before = project();
    const auto history = state()["history"];
    // "auto", 20 and null must all count as not given: the call at the end leaves these arguments
    // out and has to reach the same settings.
    const auto reply = run("place_sprites", R"({"how":"needs","kind":"auto","own":20,"prefer":null})");
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    EXPECT_EQ(reply.json["note"], "14 sprites placed and pinned. " + SET_SHARED);
    EXPECT_EQ(reply.json["settings"]["ks"]["pins"].size(), 14u);
    // The painting and the placement: pins and shared colours together make a single step.
    ASSERT_EQ(reply.json["history"].size(), 2u);
    EXPECT_EQ(reply.json["history"][1]["label"], "Place sprites");
    const auto settings = reply.json["settings"];
    ASSERT_TRUE(run("undo").ok());
    // The text covers the whole project, so the undo has to take back the shared colours as well
    // as the pins.
    EXPECT_EQ(project(), before);
    // An own colour of 16 or more is none.
    EXPECT_EQ(run("place_sprites", R"({"how":"needs"})").json["settings"], settings);
}

TEST_F(SpriteCommands, TheBudgetIsWhatThePinsLeave) {
    paint_clashes();
    pins(60);
    struct Case {
        const char* args;
        std::size_t placed;
    };
    // The multiplexer shows 64 sprites and 60 are pinned, which leaves 4 for the 14 clashes.
    // `most` can only lower that: 3 gives 3, 10 gives 4, and no limit gives 4.
    for (const Case c : {Case{R"({"how":"needs","most":3})", 3}, Case{R"({"how":"needs","most":10})", 4},
                         Case{R"({"how":"needs"})", 4}}) {
        SCOPED_TRACE(c.args);
        const auto reply = run("place_sprites", c.args);
        ASSERT_TRUE(reply.ok()) << *reply.failure;
        EXPECT_EQ(reply.json["note"], fmt::format("{} sprites placed and pinned. {}", c.placed, SET_SHARED));
        EXPECT_EQ(reply.json["settings"]["ks"]["pins"].size(), 60 + c.placed);
        // Back to 60 pins, so that each case starts with the same budget.
        ASSERT_TRUE(run("undo").ok());
    }
    // These four lie on the first four pins of the earlier call and still count: 60 + 4 = 64
    // leaves no budget, and the note gives that reason instead of a count.
    pins(4);
    const std::string before = project();
    const auto reply = run("place_sprites", R"({"how":"needs","most":10})");
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    EXPECT_EQ(reply.json["note"], "No sprites placed: the picture has 64 pins, all the multiplexer can show (pins left "
                                  "out count too: All ▾ Unpin all, or remove them).");
    EXPECT_EQ(project(), before);
}

TEST_F(SpriteCommands, NothingPlacedIsSaidWithItsReason) {
    // Besides fetching the note, checks for each call that it succeeded and left the project as it
    // was.
    const auto note = [&](std::string_view args, std::vector<std::uint8_t> body = {}) {
        const std::string before = project();
        const auto reply = run("place_sprites", args, std::move(body));
        EXPECT_TRUE(reply.ok()) << *reply.failure;
        EXPECT_EQ(project(), before);
        return reply.json["note"];
    };
    // Nothing is painted yet, so no pixel needs a sprite.
    EXPECT_EQ(note(R"({"how":"needs"})"), "No sprites placed: every pixel there shows as painted.");
    // A mask of the right size with nothing selected is an empty area, which succeeds with a note.
    // Giving no mask at all for "cover" is a failure.
    EXPECT_EQ(note(R"({"how":"cover"})", std::vector<std::uint8_t>(320 * 200, 0)),
              "No sprites placed: there's nothing there to cover (a band outside a selection that fills the picture is "
              "empty).");
    paint_clashes();
    // Within a mask of one cell that shows as painted.
    std::vector<std::uint8_t> mask(320 * 200, 0);
    mask[0] = 9;
    EXPECT_EQ(note(R"({"how":"needs"})", mask), "No sprites placed: every pixel there shows as painted.");
    // Sprite color 1 becomes blue (6), the same as the own color asked for below. The clashes are
    // still there, so the color is the reason nothing is placed.
    change_settings([](core::Settings& s) { s.ks.d025 = 6; });
    EXPECT_EQ(note(R"({"how":"needs","kind":"mc","own":6})"),
              "No sprites placed: a multicolor sprite's own color can't be one of Sprite colors 1 and 2 (blue is).");
}

TEST_F(SpriteCommands, PlacementsThePinsRefuseRecordNothing) {
    paint_clashes();
    // A pin the conversion drops, as it meets a sprite-free zone, still keeps sprites out of its box.
    change_settings([](core::Settings& s) {
        s.ks.zones.push_back({0, 0, 16, 200});
        core::Pin pin;
        pin.x = 0;
        pin.y = 128;
        pin.kind = core::PinKind::hires;
        pin.own = 1;
        s.ks.pins.push_back(pin);
    });
    const std::string before = project();
    std::vector<std::uint8_t> mask(320 * 200, 0);
    for (std::size_t y = 136; y < 144; ++y)
        for (std::size_t x = 16; x < 24; ++x) mask[y * 320 + x] = 1;
    const auto reply = run("place_sprites", R"({"how":"needs"})", mask);
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    // Here the search did find a need, so the note is a count of 0 and not one of the "No sprites
    // placed" reasons. No shared colours are set, and no step is recorded.
    EXPECT_EQ(reply.json["note"], "0 sprites placed and pinned.");
    EXPECT_EQ(project(), before);
}

TEST_F(SpriteCommands, OneWorkerAndEightGiveTheSameAnswers) {
    paint_clashes();
    std::vector<std::uint8_t> body;
    // A line across the whole picture, one pixel high, with eight different colours in each cell
    // it crosses.
    for (std::size_t x = 0; x < 320; ++x) put_paint_record(body, 150 * 320 + x, static_cast<std::uint8_t>(x % 16));
    const auto answers = [&](std::size_t workers) {
        // The cap stays in force until the lambda returns, so it holds for both commands.
        const core::ThreadCap cap(workers);
        const auto proposed = run("sprites_for", "{}", body).json;
        const auto placed = run("place_sprites", R"({"how":"needs"})");
        // Takes the placement back, so that the run with eight workers starts from the same
        // document as the run with one.
        EXPECT_TRUE(run("undo").ok());
        return std::pair(proposed, json::Value{{"note", placed.json["note"]}, {"settings", placed.json["settings"]}});
    };
    const auto one = answers(1);
    // Makes sure that the comparison below isn't between two empty proposals.
    EXPECT_FALSE(one.first["sprites"].empty());
    EXPECT_EQ(answers(8), one);
}

TEST_F(SpriteCommands, RefusedPlacementsChangeNothing) {
    paint_clashes();
    const std::string before = project();
    // A missing `how` is read as null. `own` must fit a byte before it is judged as a colour: 256
    // is refused here, while 20 is accepted and counts as none.
    const std::pair<std::string, std::string> refused[] = {
        {"{}", "how: invalid type: null, expected a string"},
        {R"({"how":5})", "how: invalid type: integer `5`, expected a string"},
        {R"({"how":"needs","kind":"multi"})", "kind: unknown variant `multi`, expected one of `auto`, `hires`, `mc`"},
        {R"({"how":"needs","own":256})", "own: invalid value: integer `256`, expected u8"},
        {R"({"how":"needs","prefer":-1})", "prefer: invalid value: integer `-1`, expected u8"},
        {R"({"how":"needs","most":"all"})", "most: invalid type: string \"all\", expected usize"},
        {R"({"how":"cover"})", "cover what? (no area)"},
        {R"({"how":"everywhere"})", "unknown placement everywhere"},
    };
    for (const auto& [args, failure] : refused) {
        SCOPED_TRACE(args);
        const auto reply = run("place_sprites", args);
        ASSERT_FALSE(reply.ok());
        EXPECT_EQ(*reply.failure, failure);
        EXPECT_EQ(project(), before);
    }
    // One pixel short of 320 x 200 = 64000. A mask of the wrong length is refused, not padded.
    const auto short_mask = run("place_sprites", R"({"how":"cover"})", std::vector<std::uint8_t>(320 * 200 - 1, 1));
    ASSERT_FALSE(short_mask.ok());
    EXPECT_EQ(*short_mask.failure, "the mask is 63999 pixels, the picture 320 × 200");
    EXPECT_EQ(project(), before);

    // The picture is judged before the placement.
    ASSERT_TRUE(run("new", R"({"format":"koala"})").ok());
    // "everywhere" is wrong as well, but the message is about the picture, which shows the order
    // of the checks.
    const auto koala = run("place_sprites", R"({"how":"everywhere"})");
    ASSERT_FALSE(koala.ok());
    EXPECT_EQ(*koala.failure, "not a Multicolor or Hires + sprites picture");
}

}  // namespace
}  // namespace kelvorin::api
