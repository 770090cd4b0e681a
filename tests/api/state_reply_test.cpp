/*
 * Checks the presets part of the state reply against a presets.json that each test writes, damages
 * or leaves out. The fixture gives the App a directory of its own, and write() puts the file there
 * after the App exists, so the reply can't come from a read at start-up. The expected values turn
 * on two things: which groups of a preset are usable in the current document, and whether those
 * already match its settings.
 */
#include "api/app.hpp"
#include "api/channel.hpp"

#include "core/json/reader.hpp"
#include "core/preset/preset.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace kelvorin::api {
namespace {

namespace fs = std::filesystem;
using core::PresetGroup;

// value() throws on a malformed literal, so a typing error in an expected value fails the test
// instead of comparing wrongly.
json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

struct StatePresets : ::testing::Test {
    // The process id keeps test processes that run side by side out of each other's files.
    fs::path data = fs::temp_directory_path() / fmt::format("kelvorin-state-presets-{}", ::getpid());
    std::unique_ptr<App> app;

    StatePresets() {
        // Clears what an earlier run with the same process id may have left, before the App gets
        // the directory.
        fs::remove_all(data);
        app = std::make_unique<App>(unavailable_pipeline(), data);
    }
    ~StatePresets() override {
        // The error_code form doesn't throw on a failed removal; an exception leaving a destructor
        // would end the whole test program.
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    json::Value presets() {
        auto r = run_command_caught(*app, "state", json::Value::object(), {});
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method has
        // one to return.
        EXPECT_TRUE(r.ok());
        return r.json["presets"];
    }
    void write(const core::Presets& presets) {
        ASSERT_TRUE(presets.write_file((data / "presets.json").string()));
    }
    core::Settings settings() { return app->lock_document()->settings; }
};

TEST_F(StatePresets, NoFileIsAnEmptyList) {
    EXPECT_EQ(presets(), parse(R"({"list":[],"for_new":null})"));
}

TEST_F(StatePresets, WhatEachPresetCouldChangeHere) {
    core::Settings other = settings();
    other.format = core::Format::hires;
    core::Presets file;
    file.presets.push_back(core::Preset::from_settings("Same format", settings(), std::vector{PresetGroup(PresetGroup::format)}));
    file.presets.push_back(core::Preset::from_settings("Hires", other, std::vector{PresetGroup(PresetGroup::format)}));
    file.presets.push_back(core::Preset::from_settings("Tone", settings(), std::vector{PresetGroup(PresetGroup::adjust)}));
    file.presets.push_back(core::Preset::from_settings(
        "Both", settings(), std::vector{PresetGroup(PresetGroup::adjust), PresetGroup(PresetGroup::colors)}));
    file.for_new = "Hires";
    write(file);

    // Without a source only colors and format count.
    EXPECT_EQ(presets(), parse(R"({"for_new":"Hires","list":[
        {"name":"Same format","groups":["format"],"usable":["format"],"in_use":true},
        {"name":"Hires","groups":["format"],"usable":["format"],"in_use":false},
        {"name":"Tone","groups":["adjust"],"usable":[],"in_use":false},
        {"name":"Both","groups":["adjust","colors"],"usable":["colors"],"in_use":true}]})"));

    // With one, every group does.
    core::SourcePicture picture;
    // Four white, opaque pixels: 2 × 2 × 4 = 16 bytes of 255. Having a source is what counts here,
    // not its content.
    picture.w = picture.h = 2;
    picture.rgba.assign(16, 255);
    app->lock_document()->replace_source(
        core::Source{"white", std::nullopt, std::make_shared<const core::SourcePicture>(std::move(picture))}, "Source");
    const json::Value list = presets()["list"];
    EXPECT_EQ(list[2], parse(R"({"name":"Tone","groups":["adjust"],"usable":["adjust"],"in_use":true})"));
    EXPECT_EQ(list[3]["usable"], parse(R"(["adjust","colors"])"));
}

TEST_F(StatePresets, AManualPlacementIsNeverAFramingPreset) {
    core::Presets file;
    file.presets.push_back(core::Preset::from_settings("Frame", settings(), std::vector{PresetGroup(PresetGroup::framing)}));
    write(file);
    core::SourcePicture picture;
    picture.w = picture.h = 2;
    picture.rgba.assign(16, 255);
    app->lock_document()->replace_source(
        core::Source{"white", std::nullopt, std::make_shared<const core::SourcePicture>(std::move(picture))}, "Source");
    EXPECT_EQ(presets()["list"][0]["in_use"], true);
    // Nothing but the manual placement changes, so it alone must turn in_use from true to false.
    app->lock_document()->settings.frame.place = std::array<double, 4>{0.5, 0.5, 0.5, 0.5};
    EXPECT_EQ(presets()["list"][0]["in_use"], false);
}

TEST_F(StatePresets, ADamagedFileIsReportedInside) {
    // An ofstream doesn't create missing directories, and its failed write would go unnoticed
    // here.
    fs::create_directories(data);
    std::ofstream(data / "presets.json") << "{ not json";
    const json::Value p = presets();
    // The third key is error, which the reply without a file doesn't have. The command itself
    // still succeeds, as presets() checks.
    EXPECT_EQ(p.size(), 3u);
    EXPECT_EQ(p["list"], json::Value::array());
    EXPECT_EQ(p["for_new"], nullptr);
    ASSERT_TRUE(p["error"].is_string());
    EXPECT_FALSE(p["error"].get<std::string>().empty());
}

}  // namespace
}  // namespace kelvorin::api
