/*
 * Exercises the preset commands, which save groups of settings under a name, apply them, delete
 * them, choose one for new pictures and set an unreadable file aside. Commands run against an App
 * whose data folder lies in a temporary one, and the results are checked in the reply, in the
 * state and in presets.json itself. Settings are changed through set_settings, so presets are
 * saved from and compared with the document's current settings. Several tests write the presets
 * file directly or make writes fail, to show that a refused change leaves it as it was.
 */
#include "api/app.hpp"
#include "api/channel.hpp"
#include "api/commands/preset.hpp"
#include "tests/core/writes_cut_short.hpp"

#include "core/json/reader.hpp"
#include "tests/api/test_pictures.hpp"
#include "tests/core/temp_folder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kelvorin::api {
namespace {

using core::testing::TempFolder;
using core::testing::exists;
using core::testing::file_text;
using core::testing::put_file;

// For arguments, expected values and the saved file alike; the result is unwrapped unchecked, so
// the text has to be well-formed JSON.
json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

// Paint records: a little-endian position and an edit-layer value each.
std::vector<std::uint8_t> strokes(std::uint32_t count, std::uint8_t value) {
    std::vector<std::uint8_t> body;
    for (std::uint32_t at = 0; at < count; ++at) {
        // Lowest byte first, then the value: strokes(1, 5) gives the five bytes 00 00 00 00 05.
        for (int shift = 0; shift < 32; shift += 8) body.push_back(static_cast<std::uint8_t>(at >> shift));
        body.push_back(value);
    }
    return body;
}

struct PresetCommands : ::testing::Test {
    // The order of these members matters: each of the next ones is built from those above it, and
    // the folder is destroyed last, after the app.
    TempFolder folder;
    std::string data = folder / "data";
    std::string presets_path = data + "/presets.json";
    std::unique_ptr<App> app = std::make_unique<App>(default_pipeline(), data);

    // With the defaults a command gets an empty object rather than null as its arguments.
    CommandReply run(std::string_view name, const json::Value& args = json::Value::object(),
                     std::span<const std::uint8_t> body = {}) {
        return run_command_caught(*app, name, args, body);
    }
    json::Value state() { return run("state").json; }
    void set_source() {
        // The picture is small and of one colour, as these tests need only that a source exists:
        // without one the adjustment and dithering groups can't be used.
        auto grey = testing::picture_of(32, 20, [](std::uint32_t, std::uint32_t) {
            return std::array<std::uint8_t, 4>{0x80, 0x80, 0x80, 0xFF};
        });
        // Goes to the document directly, not through a command, and adds a history entry that the
        // counts below include.
        app->lock_document()->replace_source(
            core::Source{"grey.png", std::nullopt, std::make_shared<const core::SourcePicture>(std::move(grey))},
            "Source");
    }
    // The current settings with one entry changed, through the command the interface uses.
    void change_settings(std::string_view key, std::string_view inner, json::Value value) {
        // Starts from the complete current settings, so that the entries not named go back
        // unchanged.
        json::Value settings = state()["settings"];
        // An empty `inner` means that the key itself holds the value, as with `palette`; otherwise
        // the value sits one level down, as with `tone` and its `gamma`.
        if (inner.empty()) {
            settings[std::string(key)] = std::move(value);
        } else {
            settings[std::string(key)][std::string(inner)] = std::move(value);
        }
        const auto r = run("set_settings", {{"settings", std::move(settings)}});
        // A fatal assertion ends only this helper, not the test that called it.
        ASSERT_TRUE(r.ok()) << *r.failure;
    }
    // Reads the disk afresh, so it shows what was written and not what the app reports.
    json::Value saved_file() { return parse(file_text(presets_path)); }
};

TEST_F(PresetCommands, SaveThenApplyIsOneUndoStepWithItsNote) {
    set_source();
    change_settings("tone", "gamma", 2.0);
    const auto saved = run("save_preset", {{"name", "  Warm "}, {"groups", {"adjust"}}});
    ASSERT_TRUE(saved.ok()) << *saved.failure;
    // Saving records nothing in the document.
    EXPECT_EQ(saved.json["history"].size(), 2u);
    // The blanks around the name are gone. The preset is in use at once because its gamma is the
    // one just set, and `adjust` is usable because there is a source.
    EXPECT_EQ(saved.json["presets"], parse(R"({"for_new":null,"list":[
        {"groups":["adjust"],"in_use":true,"name":"Warm","usable":["adjust"]}]})"));
    const json::Value file = saved_file();
    EXPECT_EQ(file["presets"][0]["name"], "Warm");
    EXPECT_EQ(file["presets"][0]["values"]["tone"]["gamma"], 2.0);
    // The key is written even though no preset was chosen for new pictures.
    EXPECT_TRUE(file.contains("for_new"));

    change_settings("tone", "gamma", 1.0);
    // Whether a preset is in use follows from comparing its values with the current settings, not
    // from having been applied last.
    EXPECT_EQ(state()["presets"]["list"][0]["in_use"], false);
    // Letter case doesn't matter when looking a preset up; the note and the history label use the
    // stored spelling.
    const auto applied = run("apply_preset", {{"name", "WARM"}});
    ASSERT_TRUE(applied.ok()) << *applied.failure;
    EXPECT_EQ(applied.json["note"], "Applied Warm: adjustments.");
    EXPECT_EQ(applied.json["settings"]["tone"]["gamma"], 2.0);
    EXPECT_EQ(applied.json["history"].back(), parse(R"({"done":true,"label":"Preset: Warm"})"));
    // Source, gamma 2.0, gamma 1.0 and the preset make 4; the saving in between added none.
    EXPECT_EQ(applied.json["history"].size(), 4u);
    EXPECT_EQ(applied.json["presets"]["list"][0]["in_use"], true);

    const auto undone = run("undo");
    EXPECT_EQ(undone.json["settings"]["tone"]["gamma"], 1.0);
    // Undoing keeps the entry in the history and marks it as not done.
    EXPECT_EQ(undone.json["history"].back(), parse(R"({"done":false,"label":"Preset: Warm"})"));
}

TEST_F(PresetCommands, AFramingPresetTouchesOnlyTheFramingStyleAndEndsAFreePlacement) {
    set_source();
    change_settings("frame", "mode", "fit");
    ASSERT_TRUE(run("save_preset", {{"name", "Fit"}, {"groups", {"framing"}}}).ok());
    // Moves the mode away from the preset's. The gamma changed next belongs to no group of this
    // preset and has to survive the applying.
    change_settings("frame", "mode", "fill");
    change_settings("tone", "gamma", 1.5);
    change_settings("frame", "place", {0.1, 0.1, 0.9, 0.9});
    change_settings("frame", "zoom", 2.0);
    const json::Value before = state()["settings"];
    // Makes sure that the free placement took hold, since its ending is what the note has to
    // report.
    ASSERT_FALSE(before["frame"]["place"].is_null());

    const auto applied = run("apply_preset", {{"name", "fit"}});
    ASSERT_TRUE(applied.ok()) << *applied.failure;
    EXPECT_EQ(applied.json["note"], "Applied Fit: framing style (the free placement ends).");
    // Built from the settings before the applying, so any entry changed beyond the four set here
    // makes the comparison fail.
    json::Value expected = before;
    expected["frame"]["mode"] = "fit";
    // Zoom goes from 2.0 back to 1.0, and the pan is at the centre.
    expected["frame"]["zoom"] = 1.0;
    expected["frame"]["pan"] = {0.5, 0.5};
    expected["frame"].erase("place");
    json::Value got = applied.json["settings"];
    // A null place and a missing one both mean no free placement, but two JSON objects are equal
    // only with the same keys, so the null is taken out first.
    if (got["frame"].contains("place") && got["frame"]["place"].is_null()) got["frame"].erase("place");
    EXPECT_EQ(got, expected);

    // A preset without the framing group leaves a placement where it is.
    ASSERT_TRUE(run("save_preset", {{"name", "Tone"}, {"groups", {"adjust"}}}).ok());
    change_settings("frame", "place", {0.2, 0.2, 0.8, 0.8});
    const auto toned = run("apply_preset", {{"name", "Tone"}});
    ASSERT_TRUE(toned.ok()) << *toned.failure;
    // No words about the placement in the note, as this preset doesn't touch it.
    EXPECT_EQ(toned.json["note"], "Applied Tone: adjustments.");
    EXPECT_EQ(toned.json["settings"]["frame"]["place"], parse("[0.2,0.2,0.8,0.8]"));
}

TEST_F(PresetCommands, AFormatPresetReportsTheCarryOverAfterItsSentence) {
    // Saved from the picture the app starts with, whose format is koala, as the applying below
    // shows.
    ASSERT_TRUE(run("save_preset", {{"name", "Koala"}, {"groups", {"format"}}}).ok());
    // Presets live in their own file, so the new document doesn't lose them.
    ASSERT_TRUE(run("new", {{"format", "koalabdr"}}).ok());
    // One pixel in the top border, which the classic window doesn't have.
    const auto body = strokes(1, 5);
    // Position 0 is the top left pixel, border in this format, and the one edit that the change of
    // format has to drop.
    ASSERT_EQ(run("paint", json::Value::object(), body).json["edits"], 1);
    const auto applied = run("apply_preset", {{"name", "Koala"}});
    ASSERT_TRUE(applied.ok()) << *applied.failure;
    EXPECT_EQ(applied.json["settings"]["format"], "koala");
    // The preset's own sentence comes first and the report on lost edits follows it in the same
    // note.
    EXPECT_EQ(applied.json["note"], "Applied Koala: format and its options. 1 hand-edited pixel fell outside the new "
                                    "size. Undo (Ctrl+Z) brings it back.");
    EXPECT_EQ(applied.json["edits"], 0);
}

TEST_F(PresetCommands, APictureWithoutASourceTakesOnlyWhatItCan) {
    set_source();
    change_settings("palette", "", "pepto");
    // Two kinds of preset: Soft holds only groups that need a source, while Pepto mixes one such
    // group with colours, which work without one.
    ASSERT_TRUE(run("save_preset", {{"name", "Soft"}, {"groups", {"adjust", "dither"}}}).ok());
    ASSERT_TRUE(run("save_preset", {{"name", "Pepto"}, {"groups", {"colors", "adjust"}}}).ok());
    ASSERT_TRUE(run("new", {{"format", "koala"}}).ok());
    const json::Value s = state();
    ASSERT_EQ(s["source"], nullptr);
    // `usable` is worked out for the current picture: nothing is left of Soft, and only the
    // colours of Pepto.
    EXPECT_EQ(s["presets"]["list"][0]["usable"], json::Value::array());
    EXPECT_EQ(s["presets"]["list"][1]["usable"], parse(R"(["colors"])"));

    // With no usable group at all the command refuses and names the groups, rather than record a
    // step that changes nothing.
    const auto refused = run("apply_preset", {{"name", "Soft"}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(*refused.failure, "This picture has no source to convert: Soft holds only how one converts "
                                "(adjustments, dithering and quality).");
    EXPECT_EQ(state()["history"], s["history"]);

    const auto applied = run("apply_preset", {{"name", "Pepto"}});
    ASSERT_TRUE(applied.ok()) << *applied.failure;
    // One usable group is enough to go ahead; the note says what was applied and why the rest was
    // not.
    EXPECT_EQ(applied.json["note"],
              "Applied Pepto: palette and colors; the rest sets how a source converts, and this picture has none.");
}

TEST_F(PresetCommands, ArgumentsAndTheirMessages) {
    // The first rows also fix the order of the checks. A blank name with no groups complains about
    // the groups, so types are read first; with an empty list the name comes next, and only then
    // the lack of a group. A missing key reads as null in the messages.
    const struct {
        std::string_view command;
        const char* args;
        std::string_view failure;
    } cases[] = {
        {"save_preset", R"({"name":"  "})", "groups: invalid type: null, expected a sequence"},
        {"save_preset", R"({"name":"  ","groups":[]})", "A preset needs a name."},
        {"save_preset", R"({"name":"x","groups":[]})", "A preset needs something to keep: choose at least one group."},
        {"save_preset", R"({"name":"x","groups":"adjust"})",
         "groups: invalid type: string \"adjust\", expected a sequence"},
        {"save_preset", R"({"name":"x","groups":["colours"]})",
         "groups: unknown variant `colours`, expected one of `adjust`, `dither`, `colors`, `framing`, `format`"},
        {"save_preset", R"({"groups":["adjust"]})", "name: invalid type: null, expected a string"},
        {"apply_preset", R"({})", "name: invalid type: null, expected a string"},
        {"apply_preset", R"({"name":"Nothing"})", "There's no preset Nothing."},
        {"delete_preset", R"({"name":7})", "name: invalid type: integer `7`, expected a string"},
        {"preset_for_new", R"({"name":"Nothing"})", "There's no preset Nothing."},
        {"preset_for_new", R"({"name":false})", "name: invalid type: boolean `false`, expected a string"},
    };
    for (const auto& c : cases) {
        const auto r = run(c.command, parse(c.args));
        ASSERT_FALSE(r.ok()) << c.command << " " << c.args;
        EXPECT_EQ(*r.failure, c.failure) << c.command << " " << c.args;
    }
    // None of the refusals wrote a file.
    EXPECT_FALSE(exists(presets_path));
}

TEST_F(PresetCommands, ThePresetForNewIsSetClearedAndShown) {
    ASSERT_TRUE(run("save_preset", {{"name", "Sunset"}, {"groups", {"adjust"}}}).ok());
    // The name is matched without regard to letter case or surrounding blanks, so this finds
    // Sunset.
    const auto chosen = run("preset_for_new", {{"name", " SUNSET"}});
    ASSERT_TRUE(chosen.ok()) << *chosen.failure;
    // As passed: neither the stored name nor trimmed.
    EXPECT_EQ(chosen.json["presets"]["for_new"], " SUNSET");
    EXPECT_EQ(saved_file()["for_new"], " SUNSET");

    // Saving again under another letter case replaces the preset where it stands, and the choice follows.
    ASSERT_TRUE(run("save_preset", {{"name", "Other"}, {"groups", {"dither"}}}).ok());
    const auto again = run("save_preset", {{"name", "sunset"}, {"groups", {"colors"}}});
    ASSERT_TRUE(again.ok()) << *again.failure;
    // The choice still stood as \" SUNSET\"; saving a preset that it matches rewrites it to the
    // new spelling.
    EXPECT_EQ(again.json["presets"]["for_new"], "sunset");
    // Replaced at its old index, ahead of Other, with its groups exchanged and not merged.
    EXPECT_EQ(again.json["presets"]["list"][0]["name"], "sunset");
    EXPECT_EQ(again.json["presets"]["list"][0]["groups"], parse(R"(["colors"])"));
    EXPECT_EQ(again.json["presets"]["list"][1]["name"], "Other");

    // A missing name and null both clear it.
    for (const json::Value& args : {json::Value::object(), parse(R"({"name":null})")}) {
        // Chosen anew in each round, so that there is something to clear both times.
        ASSERT_TRUE(run("preset_for_new", {{"name", "Other"}}).ok());
        const auto cleared = run("preset_for_new", args);
        ASSERT_TRUE(cleared.ok()) << *cleared.failure;
        EXPECT_EQ(cleared.json["presets"]["for_new"], nullptr);
        EXPECT_EQ(saved_file()["for_new"], nullptr);
    }
}

TEST_F(PresetCommands, DeletingTakesEveryMatchAndAMissingNameIsNoError) {
    ASSERT_TRUE(run("save_preset", {{"name", "A"}, {"groups", {"adjust"}}}).ok());
    ASSERT_TRUE(run("save_preset", {{"name", "B"}, {"groups", {"adjust"}}}).ok());
    // The choice is stored in lower case, so deleting has to match it loosely to clear it.
    ASSERT_TRUE(run("preset_for_new", {{"name", "a"}}).ok());
    // A second preset answering to the same name, as an edit outside the program could leave.
    json::Value file = saved_file();
    // Its name differs from A only in case and a leading blank, so both answer to the same lookup.
    file["presets"].push_back({{"name", " a"}, {"groups", {"dither"}}, {"values", json::Value::object()}});
    put_file(presets_path, file.dump());
    // The app picks up the third preset without a restart, so the state follows the file on disk.
    EXPECT_EQ(state()["presets"]["list"].size(), 3u);

    const auto none = run("delete_preset", {{"name", "nothing"}});
    ASSERT_TRUE(none.ok()) << *none.failure;
    EXPECT_EQ(none.json["presets"]["list"].size(), 3u);

    // Takes A and the added one with it, 3 - 2 = 1. The choice for new pictures is cleared too, as
    // no preset answers to it any longer.
    const auto deleted = run("delete_preset", {{"name", "A "}});
    ASSERT_TRUE(deleted.ok()) << *deleted.failure;
    EXPECT_EQ(deleted.json["presets"], parse(R"({"for_new":null,"list":[
        {"groups":["adjust"],"in_use":false,"name":"B","usable":[]}]})"));
    EXPECT_EQ(saved_file()["presets"].size(), 1u);
}

TEST_F(PresetCommands, AnUnreadableFileIsNeverChangedUntilItIsSetAside) {
    ASSERT_TRUE(run("save_preset", {{"name", "Warm"}, {"groups", {"adjust"}}}).ok());
    // Valid JSON, but with a group name that doesn't exist. One bad entry makes the whole file
    // count as unreadable; it isn't skipped to show the rest.
    const std::string broken = R"({"presets": [{"name": "Warm", "groups": ["colours"], "values": {}}]})";
    put_file(presets_path, broken);
    const json::Value shown = state()["presets"];
    ASSERT_TRUE(shown.contains("error"));
    const std::string why = shown["error"].get<std::string>();
    // The message starts with the full path, so the user can find the file.
    EXPECT_TRUE(why.starts_with(presets_path + " isn't a presets file: ")) << why;
    EXPECT_EQ(shown["list"], json::Value::array());
    EXPECT_EQ(shown["for_new"], nullptr);

    // The three changing commands give the same refusal with the reason attached, and even
    // clearing the choice is refused, as it would rewrite the file.
    const std::string refused = "The presets can't be changed: " + why;
    EXPECT_EQ(*run("save_preset", {{"name", "New"}, {"groups", {"adjust"}}}).failure, refused);
    EXPECT_EQ(*run("delete_preset", {{"name", "Warm"}}).failure, refused);
    EXPECT_EQ(*run("preset_for_new", {{"name", "Warm"}}).failure, refused);
    EXPECT_EQ(*run("preset_for_new").failure, refused);
    // Applying writes nothing to the file, so it isn't refused for that reason; it simply finds no
    // presets.
    EXPECT_EQ(*run("apply_preset", {{"name", "Warm"}}).failure, "There's no preset Warm.");
    EXPECT_EQ(file_text(presets_path), broken);

    // Set aside past the names already taken; the next state has no presets and no error.
    put_file(data + "/presets.json.bad", "older");
    // A folder takes up a name just as a file does, so with .bad and .bad2 both in use the next
    // free one is .bad3.
    std::filesystem::create_directory(data + "/presets.json.bad2");
    const auto aside = run("presets_set_aside");
    ASSERT_TRUE(aside.ok()) << *aside.failure;
    const std::string kept = data + "/presets.json.bad3";
    EXPECT_EQ(aside.json["note"], "The presets file that couldn't be read is kept as " + kept + ".");
    EXPECT_EQ(aside.json["presets"], parse(R"({"for_new":null,"list":[]})"));
    // Moved with its contents unchanged, and the older file set aside earlier isn't overwritten.
    EXPECT_EQ(file_text(kept), broken);
    EXPECT_EQ(file_text(data + "/presets.json.bad"), "older");
    EXPECT_FALSE(exists(presets_path));

    // With no file left there is nothing to move.
    const auto nothing = run("presets_set_aside");
    ASSERT_FALSE(nothing.ok());
    EXPECT_TRUE(nothing.failure->starts_with("The presets file couldn't be set aside: ")) << *nothing.failure;
    // And the presets work again.
    EXPECT_TRUE(run("save_preset", {{"name", "New"}, {"groups", {"adjust"}}}).ok());
}

TEST_F(PresetCommands, AFailedWriteLeavesTheFileAsItWas) {
    ASSERT_TRUE(run("save_preset", {{"name", "Kept"}, {"groups", {"adjust"}}}).ok());
    const std::string before = file_text(presets_path);
    // Every write fails before the rename.
    const core::testing::WritesCutShort cut(16);
    // One row for each way the file is changed: adding, replacing under another letter case,
    // deleting and choosing for new pictures.
    for (const auto& [command, args] : std::vector<std::pair<std::string_view, json::Value>>{
             {"save_preset", {{"name", "New"}, {"groups", {"dither"}}}},
             {"save_preset", {{"name", "kept"}, {"groups", {"dither"}}}},
             {"delete_preset", {{"name", "Kept"}}},
             {"preset_for_new", {{"name", "Kept"}}},
         }) {
        const auto r = run(command, args);
        ASSERT_FALSE(r.ok()) << command;
        EXPECT_TRUE(r.failure->starts_with("The presets couldn't be saved: ")) << *r.failure;
        // Checked after each command, so a damaged file is put down to the command that did it.
        EXPECT_EQ(file_text(presets_path), before) << command;
    }
    // The app doesn't show the failed changes either: one preset, still called Kept with its first
    // group, and nothing chosen for new pictures.
    EXPECT_EQ(state()["presets"], parse(R"({"for_new":null,"list":[
        {"groups":["adjust"],"in_use":false,"name":"Kept","usable":[]}]})"));
}

}  // namespace
}  // namespace kelvorin::api
