#include "api/app.hpp"
#include "api/channel.hpp"

#include "core/json/reader.hpp"
#include "run/vice/find.hpp"
#include "tests/core/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace kelvorin::api {
namespace {

namespace fs = std::filesystem;
using core::testing::TempFolder;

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

}  // namespace
}  // namespace kelvorin::api
