/*
 * Runs the document commands by name with JSON arguments and checks the state or the failure text
 * that comes back. The Commands fixture holds one App whose pipeline can't convert, so its tests
 * cover settings, history, guides and argument reading and need no picture. Within a test each
 * command sees what the earlier ones left in the document. Two tests build their own App: one with
 * a conversion that throws, to see the document answer afterwards, and one with two Apps side by
 * side to compare their ids.
 */
#include "api/app.hpp"
#include "api/channel.hpp"
#include "api/dispatch.hpp"
#include "api/replies.hpp"

#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "tests/core/scoped_env.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <unistd.h>
#include <filesystem>
#include <optional>
#include <string>

namespace kelvorin::api {
namespace {

json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

// gtest makes a new fixture for each test, so every test starts with a new App, an empty history
// and the default settings.
struct Commands : ::testing::Test {
    App app{unavailable_pipeline(), std::filesystem::temp_directory_path() / "kelvorin-commands-test"};

    // Arguments are written as JSON text and parsed here; the final {} is an empty byte body. A
    // failing command comes back as a reply with its failure set, so tests read the message from
    // there.
    CommandReply run(std::string_view name, std::string_view args = "{}") {
        return run_command_caught(app, name, parse(args), {});
    }
    json::Value state() {
        auto r = run("state");
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function
        // returning JSON can't do.
        EXPECT_TRUE(r.ok());
        return r.json;
    }
    // Edits a copy of the current settings. Nothing reaches the document until the result is sent
    // with set_settings, which takes the whole settings and not just the changed field.
    json::Value settings_with(const std::function<void(json::Value&)>& change) {
        json::Value s = state()["settings"];
        change(s);
        return s;
    }
};

TEST_F(Commands, AFreshStateHasTheDefaultKoalaDocument) {
    const json::Value s = state();
    const json::Value expected_rest = {
        {"source", nullptr},      {"history", json::Value::array()}, {"can_undo", false}, {"can_redo", false},
        {"made", 0},              {"path", nullptr},                  {"dirty", false},    {"edits", 0},
        {"imported", nullptr},    {"source_lost", nullptr},           {"refine_held", false}, {"sketch", 0},
        {"see_through", nullptr}, {"selections", json::Value::array()}, {"guides", json::Value::array()},
        {"history_note", nullptr}, {"presets", {{"list", json::Value::array()}, {"for_new", nullptr}}},
    };
    for (const auto& [key, value] : expected_rest.items()) EXPECT_EQ(s.at(key), value) << key;
    // The 17 keys listed above and "settings" make 18, so a key added to the state fails here
    // until it is listed.
    EXPECT_EQ(s.size(), 18u);
    const core::Settings defaults;
    EXPECT_EQ(s["settings"], defaults.to_json_value());
    EXPECT_EQ(s["settings"]["format"], "koala");
}

TEST_F(Commands, UndoRedoAndGoto) {
    // Nothing to undo: the unchanged state.
    EXPECT_EQ(run("undo").json, state());
    const auto settings = settings_with([](json::Value& s) { s["border"] = 3; });
    auto changed = run("set_settings", json::Value({{"settings", settings}}).dump());
    ASSERT_TRUE(changed.ok());
    EXPECT_EQ(changed.json["history"], parse(R"([{"done":true,"label":"Settings"}])"));
    EXPECT_EQ(changed.json["settings"]["border"], 3);
    // The border is null by default, so undo brings back null and not 0.
    EXPECT_EQ(run("undo").json["settings"]["border"], nullptr);
    EXPECT_EQ(run("redo").json["settings"]["border"], 3);
    // "done" is a count of steps, so a negative or fractional number is refused while the
    // arguments are read, and the border is still 3 afterwards.
    EXPECT_EQ(*run("goto", R"({"done":-1})").failure, "done: invalid value: integer `-1`, expected usize");
    EXPECT_EQ(*run("goto", R"({"done":0.5})").failure, "done: invalid type: floating point `0.5`, expected usize");
    EXPECT_EQ(state()["settings"]["border"], 3);
    // 0 means before the first step: the one step made is now undone and waits to be redone.
    EXPECT_EQ(run("goto", R"({"done":0})").json["can_redo"], true);
    // An argument object that is not an object behaves like {}.
    EXPECT_TRUE(run("undo", "[1,2]").ok());
    // undo reads no argument, so an array does it no harm; goto looks for "done", finds nothing
    // and reports it as null.
    EXPECT_EQ(*run("goto", "[1,2]").failure, "done: invalid type: null, expected usize");
}

TEST_F(Commands, SetSettingsLabelsSettleAndMerge) {
    const auto settings = settings_with([](json::Value& s) { s["border"] = 5; });
    auto labelled = run("set_settings", json::Value({{"settings", settings}, {"label", "Border"}}).dump());
    EXPECT_EQ(labelled.json["history"], parse(R"([{"done":true,"label":"Border"}])"));
    // The same settings again with settle: no step.
    auto settled = run("set_settings", json::Value({{"settings", settings}, {"settle", true}}).dump());
    // Still the one step from before: settling on equal settings adds none.
    EXPECT_EQ(settled.json["history"].size(), 1u);
    EXPECT_EQ(*run("set_settings", R"({})").failure, "settings: invalid type: null, expected struct Settings");
    // A later bad argument stops the command before anything changes.
    auto bad = run("set_settings", json::Value({{"settings", settings_with([](json::Value& s) { s["border"] = 1; })},
                                                {"merge", "yes"}}).dump());
    EXPECT_EQ(*bad.failure, "merge: invalid type: string \"yes\", expected a boolean");
    EXPECT_EQ(state()["settings"]["border"], 5);
}

TEST_F(Commands, NewKeepsThePixelAspect) {
    // Without a format the command fails; only the first 8 characters, the name of the argument,
    // are compared.
    EXPECT_EQ(run("new").failure->substr(0, 8), "format: ");
    auto square = run("new", R"({"format":"hires"})");
    ASSERT_TRUE(square.ok());
    EXPECT_FALSE(square.json.contains("note"));
    EXPECT_EQ(square.json["settings"]["format"], "hires");
    // Makes the aspect differ from the default, which is what gives the next "new" something to
    // keep and to tell.
    const auto pal = settings_with([](json::Value& s) { s["frame"]["aspect"] = "pal"; });
    ASSERT_TRUE(run("set_settings", json::Value({{"settings", pal}}).dump()).ok());
    auto fresh = run("new", R"({"format":"koala"})");
    EXPECT_EQ(fresh.json["note"], "Kept from the last picture: its pixel aspect (PAL).");
    EXPECT_EQ(fresh.json["settings"]["frame"]["aspect"], "pal");
    EXPECT_EQ(fresh.json["settings"]["format"], "koala");
    // The PAL change was a step in the old document; a new picture starts with no history even
    // though it keeps the aspect.
    EXPECT_EQ(fresh.json["history"], json::Value::array());
    // The note is said once: the next state has none.
    EXPECT_FALSE(state().contains("note"));
    EXPECT_EQ(*run("new", R"({"format":"koalaa"})").failure,
              "format: unknown variant `koalaa`, expected one of " + core::Format::expected_names().substr(7));
}

TEST_F(Commands, GuidesAndSourceLessCommands) {
    // The guides are well formed, so the missing label is what fails.
    EXPECT_EQ(*run("set_guides", R"({"guides":[["x",4]]})").failure, "label: invalid type: null, expected a string");
    // A guide may be given as a pair or as an object; both come back as objects with "at" and
    // "axis".
    auto set = run("set_guides", R"({"guides":[["x",4],{"axis":"y","at":7}],"label":"Guides"})");
    EXPECT_EQ(set.json["guides"], parse(R"([{"at":4,"axis":"x"},{"at":7,"axis":"y"}])"));
    EXPECT_EQ(*run("auto_tone").failure, "no source picture: nothing to set the tone for");
    EXPECT_EQ(*run("trace_conversion").failure, "no source picture: nothing converted to trace");
    // Clearing what isn't there succeeds, unlike the two commands above that need a source to work
    // on.
    EXPECT_TRUE(run("clear_edits").ok());
    EXPECT_TRUE(run("sketch_clear").ok());
}

TEST_F(Commands, RenderReadsSketchFirstAndPassesConversionFailures) {
    // This pipeline can't convert at all, so getting the message about "sketch" proves the
    // argument is read before the conversion is asked for.
    EXPECT_EQ(*run("render", R"({"sketch":1})").failure, "sketch: invalid type: integer `1`, expected a boolean");
    EXPECT_EQ(*run("render").failure, "conversion isn't available in this build yet.");
    EXPECT_EQ(*run("export_targets").failure, "conversion isn't available in this build yet.");
}

TEST_F(Commands, InitIsTheCatalogue) {
    const auto first = run("init");
    ASSERT_TRUE(first.ok());
    const json::Value& init = first.json;
    ASSERT_EQ(init["formats"].size(), 29u);
    std::vector<std::string> ids;
    for (const auto& f : init["formats"]) ids.push_back(f["id"]);
    EXPECT_EQ(ids.front(), "hires");
    EXPECT_EQ(ids[1], "koala");
    EXPECT_EQ(ids[2], "afli");
    EXPECT_EQ(ids.back(), "koalascpu");
    // A set drops duplicates, so 29 left means that no two formats share an id.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 29u);
    EXPECT_EQ(init["dithers"].size(), 17u);
    EXPECT_EQ(init["dithers"][5], "pair2");
    EXPECT_EQ(init["defaults"]["dither"]["method"], "pair2");
    EXPECT_FALSE(init["defaults"].contains("clock_choice"));
    EXPECT_EQ(init["color_names"][11], "dark gray");
    EXPECT_EQ(init["palettes"][4]["id"], "vice-default-ntsc");
    EXPECT_EQ(init["palettes"][0]["rgb"][2], parse("[129,51,56]"));
    EXPECT_EQ(init["version"], "1.5.7");
    // Compared as text, so the order of the keys has to be the same in both runs too.
    EXPECT_EQ(core::json::compact_text(init), core::json::compact_text(run("init").json));
}

// A pipeline whose conversion changes nothing and then throws: a command failing half-way.
std::shared_ptr<const core::ConversionPipeline> throwing_pipeline(bool standard) {
    auto p = std::make_shared<core::ConversionPipeline>();
    p->convert = [standard](const core::Settings&, std::shared_ptr<const core::PreparedSource>)
        -> core::Result<std::shared_ptr<core::Conversion>> {
        // An exception with a message: the reply repeats it after the name of the command.
        if (standard) throw Panic("Document: no cached conversion");
        // An int carries no message and isn't a std::exception, so the reply can only say "a
        // panic".
        throw 42;
    };
    return p;
}

TEST(CommandsPanic, AFailedCommandLeavesTheDocumentUsable) {
    for (const bool standard : {true, false}) {
        App app(throwing_pipeline(standard), std::filesystem::temp_directory_path() / "kelvorin-panic-test");
        const auto r = run_command_caught(app, "render", json::Value(), {});
        EXPECT_EQ(*r.failure, standard ? "internal error in render: Document: no cached conversion"
                                       : "internal error in render: a panic");
        // The same App is asked again after the throw: it has to go on answering, not only report
        // the failure.
        EXPECT_TRUE(run_command_caught(app, "state", json::Value(), {}).ok());
        EXPECT_TRUE(run_command_caught(app, "undo", json::Value(), {}).ok());
    }
}

TEST(AppState, InstanceIdsAndNoFilesAtStart) {
    const auto data = std::filesystem::temp_directory_path() / "kelvorin-app-test-never-made";
    // A folder left by an earlier run would make the next check fail, so it is removed first; the
    // check then shows that building an App creates nothing on disk.
    std::filesystem::remove_all(data);
    App a(unavailable_pipeline(), data), b(unavailable_pipeline(), data);
    EXPECT_FALSE(std::filesystem::exists(data));
    EXPECT_EQ(a.recovery_dir(), data / "recovery");
    EXPECT_NE(a.instance_id(), b.instance_id());
    // Splits an id at its dashes. The list starts with one empty part that takes the characters up
    // to the first dash, so two dashes give three parts.
    const auto parts = [](const std::string& id) {
        std::vector<std::string> out(1);
        for (const char c : id) {
            if (c == '-') out.emplace_back();
            else out.back() += c;
        }
        return out;
    };
    const auto pa = parts(a.instance_id()), pb = parts(b.instance_id());
    ASSERT_EQ(pa.size(), 3u);
    // The last part counts the Apps made in this process. The declaration above builds a and then
    // b with none between, so b's number is exactly one higher.
    EXPECT_EQ(std::stoull(pb[2]), std::stoull(pa[2]) + 1);
    EXPECT_EQ(pa[1], std::to_string(::getpid()));
}

}  // namespace
}  // namespace kelvorin::api
