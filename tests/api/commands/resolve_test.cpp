#include "api/app.hpp"
#include "api/channel.hpp"

#include "core/json/reader.hpp"
#include "core/project/project.hpp"
#include "tests/core/temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>


namespace kelvorin::api {
namespace {

json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

// Paint records: the pixel's index (32 bits, little-endian) and its colour.
std::vector<std::uint8_t> paint_body(std::initializer_list<std::pair<std::uint32_t, std::uint8_t>> pixels) {
    std::vector<std::uint8_t> body;
    for (const auto& [index, color] : pixels) {
        for (int shift = 0; shift < 32; shift += 8) body.push_back(static_cast<std::uint8_t>(index >> shift));
        body.push_back(color);
    }
    return body;
}

struct ResolveCommands : ::testing::Test {
    core::testing::TempFolder folder;
    App app{default_pipeline(), folder.path()};

    CommandReply run(std::string_view name, std::string_view args = "{}", std::vector<std::uint8_t> body = {}) {
        return run_command_caught(app, name, parse(args), body);
    }
    // A blank koala picture whose first cell asks for four colours besides the background.
    void paint_a_clash() {
        ASSERT_TRUE(run("new", R"({"format":"koala"})").ok());
        ASSERT_TRUE(run("paint", R"({"label":"Clash"})", paint_body({{0, 1}, {1, 2}, {2, 3}, {3, 4}})).ok());
    }
};

TEST_F(ResolveCommands, NothingClashingIsSaidAndRecordsNothing) {
    ASSERT_TRUE(run("new", R"({"format":"koala"})").ok());
    const auto reply = run("resolve");
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    EXPECT_EQ(reply.json["note"], "Nothing clashes: nothing to resolve.");
    EXPECT_EQ(reply.json["history"], json::Value::array());

    const auto preview = run("resolve_preview", R"({"sprites":null})");
    ASSERT_TRUE(preview.ok()) << *preview.failure;
    EXPECT_EQ(preview.json, parse(R"({"cells":0,"left":0,"placed":[],"recolored":0,"set":null,"sprites":[]})"));
    EXPECT_EQ(preview.bytes.size(), 160u * 200u);
}

TEST_F(ResolveCommands, ThePreviewChangesNothing) {
    paint_a_clash();
    const auto before = run("state").json;
    const auto preview = run("resolve_preview", R"({"sprites":false})");
    ASSERT_TRUE(preview.ok()) << *preview.failure;
    EXPECT_EQ(preview.json["cells"], 1);
    EXPECT_EQ(preview.json["placed"], json::Value::array());
    EXPECT_EQ(preview.json["sprites"], json::Value::array());
    EXPECT_EQ(preview.bytes.size(), 160u * 200u);
    EXPECT_EQ(run("state").json, before);
}

TEST_F(ResolveCommands, ResolvingWordsThePlan) {
    paint_a_clash();
    const auto reply = run("resolve", R"({"sprites":false})");
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    // A plain bitmap's cells are recoloured to the picture as the C64 shows it: the fourth colour
    // takes its nearest of the cell's three.
    EXPECT_EQ(reply.json["note"], "Resolved 1 cell that clashed: 1 pixel recolored (Undo brings it back).");
    EXPECT_EQ(reply.json["history"].size(), 2u);
}

// A blank koalaspr picture with two clashing cells: at (96, 48) five colours in solid rows, whose
// two least used, the rows of 5 and 7, can't show in the bitmap but can in a sprite; and at
// (200, 120) four, whose one wide pixel of 5 gains a sprite too little.
struct SpriteResolve : ResolveCommands {
    void SetUp() override {
        ASSERT_TRUE(run("new", R"({"format":"koalaspr"})").ok());
        std::vector<std::pair<std::uint32_t, std::uint8_t>> pixels;
        const std::uint8_t rows[8] = {2, 2, 3, 3, 4, 4, 5, 7};
        for (std::uint32_t y = 0; y < 8; ++y)
            for (std::uint32_t x = 0; x < 8; ++x) {
                pixels.emplace_back((48 + y) * 320 + 96 + x, rows[y]);
                pixels.emplace_back((120 + y) * 320 + 200 + x, y == 7 && x < 2 ? 5 : rows[y % 6]);
            }
        std::vector<std::uint8_t> body;
        for (const auto& [at, color] : pixels) {
            for (int shift = 0; shift < 32; shift += 8) body.push_back(static_cast<std::uint8_t>(at >> shift));
            body.push_back(color);
        }
        ASSERT_TRUE(run("paint", R"({"label":"Clash"})", body).ok());
    }
    std::string project() {
        auto doc = app.lock_document();
        return core::project_text(*doc, folder / "p.kelvorin").value();
    }
};

const std::string SET_SHARED =
    "Set Sprite color 1 to green and Sprite color 2 to yellow (Automatic before), so the multicolor pins keep their "
    "colors.";

// The sprite goes where the rows of 5 and 7 sit in the middle of its box, with those two as its shared
// colours, 5 first as the heavier with the second cell's pixels.
TEST_F(SpriteResolve, ThePreviewListsTheSpritesAndChangesNothing) {
    const std::string before = project();
    const auto state = run("state").json;
    const auto preview = run("resolve_preview");
    ASSERT_TRUE(preview.ok()) << *preview.failure;
    EXPECT_EQ(preview.json["cells"], 2);
    EXPECT_EQ(preview.json["left"], 0);
    EXPECT_EQ(preview.json["recolored"], 2);
    EXPECT_EQ(preview.json["placed"], parse(R"([{"kind":"mc","own":0,"x":88,"y":44}])"));
    EXPECT_EQ(preview.json["sprites"], parse(R"([{"kind":"mc","own":0,"pin":0,"pin_id":1,"slot":0,"x":88,"y":44}])"));
    EXPECT_EQ(preview.json["set"], SET_SHARED);
    EXPECT_EQ(preview.bytes.size(), 320u * 200u);
    EXPECT_EQ(project(), before);
    EXPECT_EQ(run("state").json, state);
    // Without sprites the plan only recolours.
    const auto plain = run("resolve_preview", R"({"sprites":false})");
    EXPECT_EQ(plain.json["placed"], json::Value::array());
    EXPECT_EQ(plain.json["set"], nullptr);
    EXPECT_EQ(project(), before);
}

TEST_F(SpriteResolve, ResolvingPinsAndRecoloursInOneStepThatUndoTakesBack) {
    const std::string before = project();
    const auto settings = run("state").json["settings"];
    const auto reply = run("resolve");
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    EXPECT_EQ(reply.json["note"], "Resolved 2 cells that clashed: 1 sprite placed and pinned, 2 pixels recolored (Undo "
                                  "brings it back). " + SET_SHARED);
    EXPECT_EQ(reply.json["history"].size(), 2u);
    const json::Value& ks = reply.json["settings"]["ks"];
    ASSERT_EQ(ks["pins"].size(), 1u);
    EXPECT_EQ(ks["pins"][0]["x"], 88);
    EXPECT_EQ(ks["pins"][0]["y"], 44);
    EXPECT_EQ(ks["d025"], 5);
    EXPECT_EQ(ks["d026"], 7);
    EXPECT_EQ(run("resolve_preview").json["cells"], 0);
    ASSERT_TRUE(run("undo").ok());
    EXPECT_EQ(run("state").json["settings"], settings);
    EXPECT_EQ(project(), before);
}

TEST_F(ResolveCommands, AWrongSpritesArgumentIsRefused) {
    paint_a_clash();
    for (const auto* name : {"resolve", "resolve_preview"}) {
        const auto reply = run(name, R"({"sprites":"yes"})");
        ASSERT_FALSE(reply.ok()) << name;
        EXPECT_EQ(reply.failure->rfind("sprites: ", 0), 0u) << *reply.failure;
    }
    EXPECT_EQ(run("state").json["history"].size(), 1u);
}

}  // namespace
}  // namespace kelvorin::api
