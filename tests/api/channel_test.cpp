/*
 * Follows a command through the channel: its name and percent-encoded arguments are decoded, the
 * command is dispatched by name, and the reply is framed as a four-byte length, the JSON text and
 * then raw bytes. The first tests check decoding, parsing and framing on their own; the fixture
 * adds an App for those that dispatch. Arguments that can't be read become null instead of an
 * error, and an unreadable name becomes the empty name, which the dispatcher then rejects as
 * unknown.
 */
#include "api/app.hpp"
#include "api/channel.hpp"
#include "api/dispatch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace kelvorin::api {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The JSON text of a framed reply, after checking its length field.
std::string json_part(const Bytes& framed) {
    EXPECT_GE(framed.size(), 4u);
    // The length is little-endian: 0x0E followed by three zero bytes is 14. The top byte is
    // widened before its shift, since a byte promotes to int and one from 0x80 up would reach the
    // sign bit.
    const std::uint32_t n = framed[0] | framed[1] << 8 | framed[2] << 16 | static_cast<std::uint32_t>(framed[3]) << 24;
    // Not an equality, because raw bytes may follow the JSON.
    EXPECT_LE(4u + n, framed.size());
    return std::string(framed.begin() + 4, framed.begin() + 4 + n);
}

struct ChannelTest : ::testing::Test {
    // Must stay above `app`: members are initialised in order of declaration, and `app` is built
    // from this path.
    std::filesystem::path data = std::filesystem::temp_directory_path() / "kelvorin-channel-test";
    App app{unavailable_pipeline(), data};
};

TEST(Channel, PercentDecodingAndUtf8) {
    struct Case {
        std::string header;
        std::string decoded;
    };
    // A % without two hex digits after it stays as it is, so in "%%41" the first is kept and %41
    // becomes A. A plus sign isn't turned into a space. Broken UTF-8 becomes U+FFFD: one for the
    // cut-off %e2%82, three for the encoded surrogate %ed%a0%80.
    const std::vector<Case> cases{
        {"%7B%22a%22%3A1%7D", "{\"a\":1}"},
        {"%%41", "%A"},
        {"%e2%82%ac", "\xE2\x82\xAC"},
        {"%E2%82%AC", "\xE2\x82\xAC"},
        {"abc%4", "abc%4"},
        {"abc%", "abc%"},
        {"%zz1", "%zz1"},
        {"a+b", "a+b"},
        {"%ff", "\xEF\xBF\xBD"},
        {"%e2%82", "\xEF\xBF\xBD"},
        {"%c3%28", "\xEF\xBF\xBD("},
        {"%ed%a0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_lossy(percent_decode(c.header)), c.decoded) << c.header;
}

TEST(Channel, RequestParsing) {
    const Bytes body{1, 2, 3};
    {
        const auto r = parse_command_request({"undo", "%7B%22a%22%3A1%7D"}, body);
        EXPECT_EQ(r.name, "undo");
        EXPECT_EQ(r.args, json::Value({{"a", 1}}));
        EXPECT_EQ(r.body.data(), body.data());  // read in place
        EXPECT_EQ(r.body.size(), 3u);
    }
    // A raw byte above 0x7E, DEL, a control byte, no header, not JSON, the empty text: null arguments.
    for (const std::optional<std::string_view> args :
         {std::optional<std::string_view>("{\"a\":\"\x80\"}"), std::optional<std::string_view>("{\"a\":\"\x7F\"}"),
          std::optional<std::string_view>("{\"a\":\n1}"),
          std::optional<std::string_view>(), std::optional<std::string_view>("{"), std::optional<std::string_view>(""),
          std::optional<std::string_view>("1 2")})
        EXPECT_TRUE(parse_command_request({"undo", args}, {}).args.is_null());
    // A tab counts as visible; white space around the value is fine.
    EXPECT_EQ(parse_command_request({"x", "\t[1]\t"}, {}).args, json::Value::array({1}));
    // The euro sign reaches the readers as text.
    EXPECT_EQ(parse_command_request({"x", "%22%e2%82%ac%22"}, {}).args, json::Value("\xE2\x82\xAC"));
    // An unreadable name is the empty name.
    EXPECT_EQ(parse_command_request({std::string_view("und\xC3\xB6"), {}}, {}).name, "");
    EXPECT_EQ(parse_command_request({std::nullopt, {}}, {}).name, "");
}

TEST(Channel, Framing) {
    EXPECT_EQ(frame_command_reply(json::Value::object(), {}), (Bytes{0x02, 0, 0, 0, 0x7B, 0x7D}));
    // The length stays 2 with two raw bytes added, as it counts the JSON alone; the raw bytes
    // start at offset 4 + 2 = 6.
    EXPECT_EQ(frame_command_reply(json::Value::object(), Bytes{9, 8}), (Bytes{0x02, 0, 0, 0, 0x7B, 0x7D, 9, 8}));
    // Keys in byte order, compact.
    const json::Value v = {{"b", 1}, {"a", json::Value::array({true, nullptr})}, {"B", "x"}};
    // Byte order puts capitals first: B is 0x42 and a is 0x61.
    EXPECT_EQ(json_part(frame_command_reply(v, {})), R"({"B":"x","a":[true,null],"b":1})");
    // A failure is {"error": message} and nothing after it, whatever bytes the reply held.
    CommandReply failure = CommandReply::fail("no");
    // Set only to show that a failed reply drops its bytes.
    failure.bytes = {1, 2, 3};
    const Bytes framed = make_command_reply(failure);
    // The explicit size 4 keeps the zero bytes, where a plain literal would end at the first one.
    // The JSON text has 14 characters, hence 0x0E.
    EXPECT_EQ(framed, bytes_of(std::string("\x0E\0\0\0", 4) + R"({"error":"no"})"));
}

TEST_F(ChannelTest, FailuresOfTheChannel) {
    struct Case {
        std::string name;
        std::string error;
    };
    // Near misses of real names: other case, a trailing space, a cut-off name, a changed or an
    // added letter. Names must match exactly, and the error repeats them unchanged.
    const std::vector<Case> cases{
        {"", "unknown command "},
        {"Undo", "unknown command Undo"},
        {"undo ", "unknown command undo "},
        {"und", "unknown command und"},
        {"open_source_bytez", "unknown command open_source_bytez"},
        {"presets_set_asidee", "unknown command presets_set_asidee"},
    };
    for (const auto& c : cases) {
        const CommandReply r = run_command_caught(app, c.name, {}, {});
        // ASSERT stops the test here, because the next line reads the failure text, which a
        // successful reply wouldn't have.
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(*r.failure, c.error);
    }
    // "render" is a known command, so it is refused for its thread and not as unknown.
    EXPECT_EQ(json_part(handle_off_thread(app, {"render", {}}, {})),
              R"({"error":"render doesn't run off the window's thread"})");
    EXPECT_EQ(json_part(handle_call(app, {std::nullopt, {}}, {})), R"({"error":"unknown command "})");
    EXPECT_TRUE(runs_off_thread("check_update"));
    EXPECT_TRUE(runs_off_thread("read_clipboard"));
    EXPECT_FALSE(runs_off_thread("render"));
}

TEST(Channel, TheDispatcherKnowsSeventyDistinctNames) {
    // A set drops repeats, so the count below is of distinct names; adding or removing a command
    // means changing it.
    std::set<std::string_view> names(COMMAND_NAMES.begin(), COMMAND_NAMES.end());
    EXPECT_EQ(names.size(), 70u);
    for (const auto n : names) {
        EXPECT_GE(n.size(), 3u);
        EXPECT_LE(n.size(), 17u);
    }
}

}  // namespace
}  // namespace kelvorin::api
