/*
 * Drives an App's selection commands by name, with JSON text for arguments and mask bytes for the
 * body, and compares the JSON reply, the returned bytes and the exact failure text. Calls within a
 * test build on each other, since what one saves the next loads, renames or removes. Where a
 * command must change nothing, the whole "state" reply from before it is compared with the one
 * after.
 */
#include "api/app.hpp"
#include "api/channel.hpp"

#include "core/json/reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kelvorin::api {
namespace {

// Arguments and expected replies both come through here, so expected JSON is compared as values
// and its spacing doesn't matter.
json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

// GoogleTest builds a new fixture for each test, so each starts with its own App and needs no
// clean-up of the selections another one saved.
struct SelectionCommands : ::testing::Test {
    App app{unavailable_pipeline(), std::filesystem::temp_directory_path() / "kelvorin-selection-test"};

    // `body` is only a view: the bytes must live until the call returns. A temporary such as
    // mask(1) written in the call itself does.
    CommandReply run(std::string_view name, std::string_view args, std::span<const std::uint8_t> body = {}) {
        return run_command_caught(app, name, parse(args), body);
    }
    json::Value state() { return run("state", "{}").json; }
};

// A koala-sized mask (160 x 200) with its first pixels selected.
std::vector<std::uint8_t> mask(std::size_t selected, std::size_t length = 160 * 200) {
    // One byte a pixel, row by row. The mark is 9 rather than 1, so that a round trip shows
    // whether other nonzero values are evened out.
    std::vector<std::uint8_t> m(length, 0);
    for (std::size_t i = 0; i < selected && i < length; ++i) m[i] = 9;
    return m;
}

TEST_F(SelectionCommands, SaveLoadRenameDelete) {
    const auto a = mask(3);
    const auto saved = run("save_selection", R"({"name":"a","w":160,"h":200})", a);
    // The streamed `*saved.failure` is evaluated only when the assertion fails, which is when
    // there is a failure to read.
    ASSERT_TRUE(saved.ok()) << *saved.failure;
    ASSERT_EQ(saved.json["selections"].size(), 1u);
    // Without `px` the koala's 2 x 1 pixels are stored, so loading at the same shape gives the mask back.
    const auto loaded = run("load_selection", R"({"name":"a"})");
    ASSERT_TRUE(loaded.ok()) << *loaded.failure;
    EXPECT_EQ(loaded.json, parse(R"({"h":200,"w":160})"));
    // A loaded mask holds 0 or 1 whatever was saved: the three 9s of mask(3) come back as three
    // 1s, followed by 31997 zeros.
    std::vector<std::uint8_t> expected(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) expected[i] = a[i] != 0;
    EXPECT_EQ(loaded.bytes, expected);
    EXPECT_EQ(*run("load_selection", R"({"name":"nobody"})").failure, "No selection called nobody.");
    ASSERT_TRUE(run("rename_selection", R"({"name":"a","to":"b"})").ok());
    EXPECT_TRUE(run("load_selection", R"({"name":"b"})").ok());
    // Deleting an unknown name is no failure, unlike loading or renaming one: the reply is the
    // unchanged state, still with b in it.
    const auto before = state();
    EXPECT_EQ(run("delete_selection", R"({"name":"nobody"})").json, before);
    EXPECT_EQ(run("delete_selection", R"({"name":"b"})").json["selections"], json::Value::array());
}

TEST_F(SelectionCommands, RefusalsChangeNothing) {
    // Selection a has to exist, so that the load cases below get past the name and fail on their
    // sizes.
    ASSERT_TRUE(run("save_selection", R"({"name":"a","w":160,"h":200})", mask(1)).ok());
    // 64000 bytes, two whole masks of 160 x 200: the first with one pixel set, the second all
    // ones. With a single name this is one mask too many.
    const std::vector<std::uint8_t> two = [] {
        auto m = mask(1);
        m.resize(2 * 160 * 200, 1);
        return m;
    }();
    // One byte short of 320 x 200 = 64000.
    const std::vector<std::uint8_t> short_mask(63999, 1);
    struct Case {
        const char* command;
        const char* args;
        std::span<const std::uint8_t> body;
        const char* failure;
    };
    // A missing argument is reported as null. A size that is no picture's is told before a wrong
    // byte count: 2000 x 1000 comes with only 64000 bytes, yet the size is what fails.
    const Case cases[] = {
        {"save_selection", R"({"name":"c","w":320,"h":200,"px":[1,1]})", short_mask,
         "the selection has 63999 pixels, not 320 × 200"},
        {"save_selection", R"({"name":"c","h":200})", {}, "w: invalid type: null, expected usize"},
        {"save_selections", R"({"label":"L","w":160,"h":200})", {}, "names: invalid type: null, expected a sequence"},
        {"save_selections", R"({"names":["x",3],"label":"L","w":160,"h":200})", {},
         "names: invalid type: integer `3`, expected a string"},
        {"save_selections", R"({"names":["x"],"label":"L","w":2000,"h":1000})", two, "2000 × 1000 isn't a picture's size"},
        {"save_selections", R"({"names":["x"],"label":"L","w":160,"h":200})", two, "64000 bytes aren't 1 masks of 160 × 200"},
        {"load_selection", R"({"name":"a","w":2000,"h":1000})", {}, "2000 × 1000 isn't a picture's size"},
        {"load_selection", R"({"name":"a","px":[0,1]})", {}, "160 × 200 isn't a picture's size"},
        {"rename_selection", R"({"name":"nobody","to":"z"})", {}, "No selection called nobody."},
    };
    const auto before = state();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto reply = run(c.command, c.args, c.body);
        ASSERT_FALSE(reply.ok());
        EXPECT_EQ(*reply.failure, c.failure);
        // Checked after every case, so a refusal that left something behind is pinned to its own
        // arguments and not to a later case.
        EXPECT_EQ(state(), before);
    }
}

TEST_F(SelectionCommands, SaveSelectionsIsOneStep) {
    std::vector<std::uint8_t> two = mask(1);
    const auto second = mask(5);
    // The masks lie end to end in the order of `names`: x has one pixel selected, y five.
    two.insert(two.end(), second.begin(), second.end());
    const auto saved = run("save_selections", R"({"names":["x","y"],"label":"Keep both","w":160,"h":200})", two);
    ASSERT_TRUE(saved.ok()) << *saved.failure;
    EXPECT_EQ(saved.json["selections"].size(), 2u);
    EXPECT_EQ(saved.json["history"], parse(R"([{"done":true,"label":"Keep both"}])"));
    // With no names there are no masks to send, so the body stays empty. Removing x leaves y and
    // adds a second history entry.
    const auto removed = run("save_selections", R"({"names":[],"label":"Drop","w":160,"h":200,"remove":["x"]})");
    ASSERT_TRUE(removed.ok()) << *removed.failure;
    EXPECT_EQ(removed.json["selections"].size(), 1u);
    EXPECT_EQ(removed.json["history"].size(), 2u);
    // Nothing to remove and no names: nothing recorded.
    EXPECT_EQ(run("save_selections", R"({"names":[],"label":"None","w":160,"h":200})").json["history"].size(), 2u);
}

}  // namespace
}  // namespace kelvorin::api
