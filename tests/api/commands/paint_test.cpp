#include "api/app.hpp"
#include "api/channel.hpp"
#include "api/commands/paint.hpp"

#include "core/json/reader.hpp"
#include "core/layers/sketch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kelvorin::api {
namespace {

json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

// Little-endian position, then the value bytes.
void put(std::vector<std::uint8_t>& body, std::uint32_t pos, std::initializer_list<std::uint8_t> value) {
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(pos >> (8 * i)));
    body.insert(body.end(), value);
}

// Two pixels of the koala picture (160 x 200), in colours 1 and 2.
std::vector<std::uint8_t> two_pixels() {
    std::vector<std::uint8_t> body;
    put(body, 0, {1});
    put(body, 160 * 199 + 159, {2});
    return body;
}

const std::string CHANGED_SIZE =
    "The picture changed size before this stroke landed, so it wasn't painted. Draw it again.";

struct PaintCommands : ::testing::Test {
    App app{unavailable_pipeline(), std::filesystem::temp_directory_path() / "kelvorin-paint-test"};

    CommandReply run(std::string_view name, std::string_view args, std::span<const std::uint8_t> body = {}) {
        return run_command_caught(app, name, parse(args), body);
    }
    json::Value state() { return run("state", "{}").json; }
};

TEST(PaintBodies, AreCutIntoWholeLittleEndianRecords) {
    const std::vector<std::uint8_t> paint{0x01, 0x02, 0x03, 0x04, 0x25, 0xFF, 0, 0, 0, 0xFF, 9};
    const auto edits = decode_paint_body(paint);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0].pos, 0x04030201u);
    EXPECT_EQ(edits[0].value, 0x25);
    EXPECT_EQ(edits[1].pos, 0xFFu);
    EXPECT_EQ(edits[1].value, 0xFF);
    EXPECT_TRUE(decode_paint_body({}).empty());
    EXPECT_EQ(decode_sprites_for_body(paint).size(), 2u);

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
    const std::vector<std::uint8_t> full = [] {
        auto b = two_pixels();
        b.push_back(7);  // a tail that fills no record
        return b;
    }();
    for (const Case c : {Case{10, 2}, Case{11, 2}, Case{4, 0}}) {
        SCOPED_TRACE(c.length);
        ASSERT_TRUE(run("clear_edits", "{}").ok());
        const auto made = state()["made"];
        const auto history = state()["history"];
        const auto reply = run("paint", R"({"label":"Pen","size":[160,200],"refined":true})",
                               std::span(full).first(c.length));
        ASSERT_TRUE(reply.ok()) << *reply.failure;
        EXPECT_EQ(reply.json["edits"], c.painted);
        if (c.painted == 0) {
            EXPECT_EQ(reply.json["step"], nullptr);
            EXPECT_EQ(reply.json["history"], history);
        } else {
            EXPECT_EQ(reply.json["step"], made.get<std::uint64_t>() + 1);
            EXPECT_EQ(reply.json["made"], made.get<std::uint64_t>() + 1);
            EXPECT_EQ(reply.json["history"][reply.json["history"].size() - 1]["label"], "Pen");
        }
    }
}

TEST_F(PaintCommands, RefusedStrokesChangeNothing) {
    const auto body = two_pixels();
    const std::vector<std::uint8_t> garbage{0xFF, 0xFF, 0xFF, 0xFF, 3, 0x00, 0x00, 0x01, 0x00, 5, 0xAB, 0xCD};
    const std::vector<std::uint8_t> truncated{0x00, 0x00, 0x00};
    struct Case {
        const char* what;
        std::string args;
        std::span<const std::uint8_t> body;
        std::optional<std::string> failure;  // none: a reply with step null
    };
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
        EXPECT_EQ(state(), before);
    }
    // Without `size` the same stroke is painted.
    const auto painted = run("paint", "{}", body);
    ASSERT_TRUE(painted.ok());
    EXPECT_EQ(painted.json["edits"], 2);
    EXPECT_EQ(painted.json["history"][0]["label"], "Paint");
}

TEST_F(PaintCommands, AmendAndPinsRepliesHaveNoStepKey) {
    const auto body = two_pixels();
    const auto amended = run("paint", R"({"amend":true,"step":null})", body);
    ASSERT_TRUE(amended.ok());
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
    EXPECT_FALSE(plain.json.contains("step"));
    EXPECT_EQ(plain.json["edits"], 4);
}

TEST_F(PaintCommands, SketchPaintAndItsAlphaZeroEraser) {
    std::vector<std::uint8_t> body;
    put(body, 3, {0x10, 0x20, 0x30, 0xFF});
    put(body, 4, {0x10, 0x20, 0x30, 0xFF});
    EXPECT_EQ(*run("sketch_paint", R"({"size":[320,200]})", body).failure, CHANGED_SIZE);
    EXPECT_EQ(state()["sketch"], 0);
    const auto painted = run("sketch_paint", R"({"size":[160,200]})", body);
    ASSERT_TRUE(painted.ok());
    EXPECT_EQ(painted.json["sketch"], 2);
    EXPECT_EQ(painted.json["history"][0]["label"], "Sketch");
    std::vector<std::uint8_t> erase;
    put(erase, 3, {0x10, 0x20, 0x30, 0});
    const auto erased = run("sketch_paint", R"({"label":"Eraser"})", erase);
    EXPECT_EQ(erased.json["sketch"], 1);
    EXPECT_EQ(erased.json["history"][1]["label"], "Eraser");
}

}  // namespace
}  // namespace kelvorin::api
