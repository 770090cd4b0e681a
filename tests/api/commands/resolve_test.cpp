#include "api/app.hpp"
#include "api/channel.hpp"

#include "core/json/reader.hpp"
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
