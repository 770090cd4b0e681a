#include "api/commands/run.hpp"

#include "api/app.hpp"
#include "api/channel.hpp"

#include "core/json/reader.hpp"
#include "run/vice/find.hpp"
#include "tests/core/temp_folder.hpp"
#include "tests/run/http_fake.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace kelvorin::api {
namespace {

namespace fs = std::filesystem;
using core::testing::TempFolder;
using run::testing::FakePeer;
using run::testing::answer;
using run::testing::http_reply;

json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

struct RunCommands : ::testing::Test {
    TempFolder folder;
    App app{unavailable_pipeline(), folder / "data"};

    CommandReply run(std::string_view name, const json::Value& args) { return run_command_caught(app, name, args, {}); }
};

TEST_F(RunCommands, ViceFindNamesTheX64scTheSettingLeadsTo) {
    const std::string vice = folder / "vice";
    fs::create_directories(vice + "/bin");
    for (const char* name : {"/bin/x64sc", "/bin/xscpu64"}) {
        core::testing::put_file(vice + name, "#!/bin/sh\n");
        ::chmod((vice + name).c_str(), 0755);
    }
    const auto found = run("vice_find", {{"vice", vice}});
    ASSERT_TRUE(found.ok()) << *found.failure;
    EXPECT_EQ(found.json, json::Value({{"vice", vice + "/bin/x64sc"}}));
    EXPECT_TRUE(found.bytes.empty());
    // A file the setting names is used as it is, whatever its name.
    EXPECT_EQ(run("vice_find", {{"vice", vice + "/bin/xscpu64"}}).json, json::Value({{"vice", vice + "/bin/xscpu64"}}));
    EXPECT_EQ(*run("vice_find", {{"vice", 5}}).failure, "vice: invalid type: integer `5`, expected path string");
}

TEST_F(RunCommands, ViceFindRepliesNullWithNothingInstalled) {
    ::unsetenv("KELVORIN_VICE");
    ::setenv("PATH", folder.path().c_str(), 1);
    ::setenv("HOME", folder.path().c_str(), 1);
    if (run::find_vice(false, std::nullopt))
        GTEST_SKIP() << "this machine has a VICE in /usr/local or /opt";
    for (const json::Value& args : {json::Value(), parse(R"({"vice": null})"), parse(R"({"vice": ""})"),
                                    parse(R"({"vice": "/nowhere/x64sc"})")}) {
        const auto reply = run("vice_find", args);
        ASSERT_TRUE(reply.ok()) << *reply.failure;
        EXPECT_EQ(reply.json, parse(R"({"vice": null})")) << args;
    }
}

const std::string INFO = R"({"firmware_version": "3.11", "product": "Ultimate 64"})";

TEST_F(RunCommands, UltimateInfoAddsTheTurboControl) {
    struct Case {
        std::string_view name;
        std::string info;
        std::string config;  // a whole HTTP reply
        std::string reply;
    };
    const std::vector<Case> cases{
        {"current", INFO, http_reply("200 OK", R"({"U64 Specific Settings": {"Turbo Control": {"current": "Off"}}})"),
         R"({"firmware_version": "3.11", "product": "Ultimate 64", "turbo_control": "Off"})"},
        {"no configuration", INFO, http_reply("404 Not Found", ""), INFO},
        {"no current", INFO, http_reply("200 OK", R"({"U64 Specific Settings": {"Turbo Control": {"values": []}}})"),
         R"({"firmware_version": "3.11", "product": "Ultimate 64", "turbo_control": null})"},
        {"null info", "null", http_reply("200 OK", R"({"current": "4 MHz"})"), R"({"turbo_control": "4 MHz"})"},
        {"null info, no configuration", "null", http_reply("404 Not Found", ""), "null"},
        {"neither object nor null", "[1, 2]", http_reply("200 OK", R"({"current": "Off"})"), "[1, 2]"},
    };
    for (const Case& c : cases) {
        FakePeer fake({answer(http_reply("200 OK", c.info)), answer(c.config)});
        const auto reply = run("ultimate_info", {{"host", fmt::format("127.0.0.1:{}", fake.port())}});
        ASSERT_TRUE(reply.ok()) << c.name << ": " << *reply.failure;
        EXPECT_EQ(reply.json, parse(c.reply)) << c.name;
        EXPECT_TRUE(reply.bytes.empty());
        EXPECT_TRUE(fake.received()[1].starts_with("GET /v1/configs/U64%20Specific%20Settings/Turbo%20Control HTTP/1.1"))
            << c.name;
    }
}

TEST_F(RunCommands, UltimateInfoFailsOnItsArgumentAndOnTheInfo) {
    EXPECT_EQ(*run("ultimate_info", json::Value::object()).failure, "host: invalid type: null, expected a string");
    EXPECT_EQ(*run("ultimate_info", {{"host", 5}}).failure, "host: invalid type: integer `5`, expected a string");
    FakePeer fake(answer(http_reply("200 OK", "<html>")));
    const std::string host = fmt::format("127.0.0.1:{}", fake.port());
    EXPECT_EQ(*run("ultimate_info", {{"host", host}}).failure,
              host + " didn't answer as an Ultimate does (not JSON: expected value at line 1 column 1)");
}

TEST(CurrentValue, IsFoundDepthFirstInKeyOrder) {
    struct Case {
        std::string_view value;
        std::optional<std::string_view> found;
    };
    for (const Case& c : {Case{R"({"a": {"current": 1}, "b": {"current": 2}})", "1"}, Case{R"({"current": null})", "null"},
                          Case{R"([{"current": 1}])", std::nullopt}, Case{R"({"current": 5, "a": {"current": 6}})", "5"},
                          Case{R"({"a": [{"current": 1}], "b": {"x": {"current": "On"}}})", R"("On")"},
                          Case{R"({"a": {"b": {}}, "c": 3})", std::nullopt}, Case{R"("current")", std::nullopt}}) {
        const auto found = find_current_value(parse(c.value));
        if (!c.found) EXPECT_EQ(found, std::nullopt) << c.value;
        else EXPECT_EQ(found, parse(*c.found)) << c.value;
    }
}

TEST(UltimateAddress, IsAskedForWhenBlank) {
    const std::string ask = "set your C64 Ultimate's address in Preferences first";
    for (std::string_view args : {"{}", "null", R"({"host": null})", R"({"host": ""})", R"({"host": "   "})",
                                  R"({"host": "\u00a0\t\u3000"})"})
        EXPECT_EQ(read_ultimate_address(parse(args)).error(), ask) << args;
    EXPECT_EQ(read_ultimate_address(parse(R"({"host": 5})")).error(), "host: invalid type: integer `5`, expected a string");
    EXPECT_EQ(read_ultimate_address(parse(R"({"host": " c64u "})")), " c64u ");
}

}  // namespace
}  // namespace kelvorin::api
