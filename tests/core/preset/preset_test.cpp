/*
 * Follows presets from their making to the file: settings cut down to the chosen groups as JSON
 * values, merged back over other settings, and kept in a named list that is read from and written
 * to disk. Names match without regard to case or outer spaces, and the list's `for_new` follows
 * the preset it names. Where a field must stay untouched, the tests give it different values on
 * the two sides, so that a leak shows.
 */
#include "core/preset/preset.hpp"

#include "tests/core/temp_folder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvorin::core {
namespace {

using nlohmann::json;
using testing::TempFolder;
using testing::exists;
using testing::file_text;
using testing::put_file;

Pin pin_at(std::int32_t x, std::int32_t y) {
    Pin p;
    p.x = x;
    p.y = y;
    return p;
}

// Sets the picture's own places (one pin, one zone, no zone_dma) beside blend, a value that a
// format preset does carry, so that both kinds can be told apart.
Settings sprite_picture() {
    Settings s;
    s.format = Format::koalaspr;
    s.ks.pins = {pin_at(8, 16)};
    s.ks.zones = {Zone{0, 0}};
    s.ks.zone_dma = false;
    s.ks.blend = 0.25f;
    return s.effective();
}

TEST(Preset, GroupsAreKeptOnceInGroupOrderAndTheNameTrimmed) {
    // Format comes first and twice; the stored list is adjust, format.
    const std::array groups{PresetGroup(PresetGroup::format), PresetGroup(PresetGroup::adjust),
                            PresetGroup(PresetGroup::format)};
    const Preset p = Preset::from_settings("  Sunset \t", Settings().effective(), groups);
    EXPECT_EQ(p.name, "Sunset");
    EXPECT_EQ(json::parse(Presets{{p}, {}}.to_text())["presets"][0]["groups"], json::parse(R"(["adjust", "format"])"));
    EXPECT_TRUE(p.values.contains("tone"));
    EXPECT_TRUE(p.values.contains("format"));
    EXPECT_FALSE(p.values.contains("dither"));
    EXPECT_FALSE(p.values.contains("frame"));
    // A path the settings' form lacks is kept as null.
    ASSERT_TRUE(p.values.contains("clock_choice"));
    // The ASSERT above matters: `values` is const here, and nlohmann's const operator[] has
    // undefined behaviour for a missing key.
    EXPECT_TRUE(p.values["clock_choice"].is_null());
}

TEST(Preset, AFormatPresetLeavesThePicturesOwnSpritePlacesAlone) {
    const std::array groups{PresetGroup(PresetGroup::format)};
    const Preset p = Preset::from_settings("sprites", sprite_picture(), groups);
    // The eight paths that describe one picture: in the settings' form, never in the preset.
    const auto form = sprite_picture().to_json_value();
    for (const auto& [group, key] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"ks", "pins"},
             {"ks", "zones"},
             {"ks", "zone_dma"},
             {"sprites", "owns"},
             {"sprites", "matches"},
             {"fli", "owns"},
             {"fli", "picked"},
             {"fli", "bg"}}) {
        // Without this check a renamed key would make the next line pass for nothing.
        EXPECT_TRUE(form.at(group).contains(key)) << group << "." << key;
        EXPECT_FALSE(p.values.at(group).contains(key)) << group << "." << key;
    }
    EXPECT_TRUE(p.values.at("ks").contains("blend"));

    Settings other;
    other.format = Format::koalaspr;
    // Two pins against the one the preset was made from, and zone_dma true against false, would
    // show any place that leaked through.
    other.ks.pins = {pin_at(40, 50), pin_at(80, 90)};
    other.ks.zone_dma = true;
    other.clock_choice = Clock::mhz48;
    auto applied = p.apply_to_settings(other.effective());
    ASSERT_TRUE(applied) << applied.error().display();
    EXPECT_EQ(applied->ks.pins.size(), 2u);
    EXPECT_TRUE(applied->ks.zone_dma);
    EXPECT_FLOAT_EQ(applied->ks.blend, 0.25f);
    EXPECT_FALSE(applied->clock_choice);  // the stored null clears the choice
}

TEST(Preset, AFramingPresetTouchesOnlyTheFramingStyle) {
    Settings from;
    from.frame.mode = FrameMode::fit;
    from.frame.zoom = 3.0;
    from.frame.matte = "#ff0000";
    const std::array groups{PresetGroup(PresetGroup::framing)};
    const Preset p = Preset::from_settings("frame", from.effective(), groups);
    // Only the `frame` object, with four keys; zoom, pan and rotate aren't among them, as the
    // values kept below show.
    EXPECT_EQ(p.values.size(), 1u);
    EXPECT_EQ(p.values.at("frame").size(), 4u);

    Settings to;
    to.frame.zoom = 2.0;
    to.frame.pan = {0.25, 0.75};
    to.frame.rotate = 90;
    auto applied = p.apply_to_settings(to.effective());
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->frame.mode, FrameMode::fit);
    EXPECT_EQ(applied->frame.matte, from.effective().frame.matte);
    EXPECT_EQ(applied->frame.zoom, 2.0);
    EXPECT_EQ(applied->frame.pan, (std::array<double, 2>{0.25, 0.75}));
    EXPECT_EQ(applied->frame.rotate, 90);
}

TEST(Preset, MergingKeepsWhatThePatchDoesNotName) {
    // Holds only gamma, so contrast can come from nowhere but the settings applied to.
    Preset p{"gamma", {PresetGroup::adjust}, json::parse(R"({"tone": {"gamma": 1.5}})")};
    Settings s;
    s.tone.contrast = 0.5f;
    auto applied = p.apply_to_settings(s);
    ASSERT_TRUE(applied);
    EXPECT_FLOAT_EQ(applied->tone.gamma, 1.5f);
    EXPECT_FLOAT_EQ(applied->tone.contrast, 0.5f);

    // A number where an object belongs fails on reading the merged JSON back, and the error names
    // the preset.
    p.values = json::parse(R"({"tone": 3})");
    auto broken = p.apply_to_settings(s);
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().display().starts_with("the preset gamma doesn't fit these settings: invalid type"))
        << broken.error().display();
}

TEST(Preset, JsonOperations) {
    // True when everything named in a is found in b: an empty object asks nothing, even of 5, a
    // null agrees with a missing key, and extra keys in b don't matter. Arrays must match whole. 1
    // and 1.0 differ here, though nlohmann's own == calls them equal.
    const struct {
        const char* a;
        const char* b;
        bool fits;
    } cases[] = {
        {"{}", "5", true},
        {R"({"k": null})", "{}", true},
        {R"({"k": [1, 2]})", R"({"k": [1, 2, 3]})", false},
        {R"({"k": 1})", R"({"k": 1.0})", false},
        {R"({"k": {"m": 1}})", R"({"k": {"m": 1, "n": 2}})", true},
        {"[1]", "[1]", true},
    };
    for (const auto& c : cases) EXPECT_EQ(json_fits(json::parse(c.a), json::parse(c.b)), c.fits) << c.a << " " << c.b;

    json base = json::parse(R"({"a": {"b": 1, "c": [1, 2]}, "d": 2})");
    // Objects merge key by key, arrays are replaced whole and null is stored. nlohmann's
    // merge_patch would delete `d` instead.
    merge_json(base, json::parse(R"({"a": {"c": [3]}, "d": null, "e": {"f": 1}})"));
    EXPECT_EQ(base, json::parse(R"({"a": {"b": 1, "c": [3]}, "d": null, "e": {"f": 1}})"));

    json root = json::parse(R"({"a": 5, "b": {"c": 1}})");
    set_json_at_path(root, "a.x", 1);    // ends on a number: dropped
    set_json_at_path(root, "a.x.y", 2);  // the number is replaced on the way
    set_json_at_path(root, "b.d", 3);
    EXPECT_EQ(root, json::parse(R"({"a": {"x": {"y": 2}}, "b": {"c": 1, "d": 3}})"));
    EXPECT_THROW(set_json_at_path(root, "", 1), Panic);
}

TEST(Presets, UpsertFollowsARenameAndRemoveTakesEveryMatch) {
    Presets list;
    list.presets = {{"dawn", {}, json::object()}, {"sunset", {}, json::object()}, {"noon", {}, json::object()}};
    list.for_new = "Sunset";
    // Matches "sunset" despite the case, so the entry is replaced in place at index 1, groups and
    // spelling included, and `for_new` takes the new spelling.
    list.upsert({"SUNSET", {PresetGroup::dither}, json::object()});
    ASSERT_EQ(list.presets.size(), 3u);
    EXPECT_EQ(list.presets[1].name, "SUNSET");
    EXPECT_EQ(list.presets[1].groups.size(), 1u);
    EXPECT_EQ(list.for_new, "SUNSET");
    list.upsert({"dusk", {}, json::object()});
    EXPECT_EQ(list.presets.back().name, "dusk");
    EXPECT_EQ(list.for_new, "SUNSET");
    EXPECT_EQ(list.find(" sunset ")->name, "SUNSET");
    EXPECT_EQ(list.find("none"), nullptr);

    Presets two;
    // "A" and " a" are one name after trimming and ignoring case, so both go. `for_new` matches as
    // well and is cleared rather than left naming nothing.
    two.presets = {{"A", {}, json::object()}, {"b", {}, json::object()}, {" a", {}, json::object()}};
    two.for_new = "A ";
    two.remove("a");
    ASSERT_EQ(two.presets.size(), 1u);
    EXPECT_EQ(two.presets[0].name, "b");
    EXPECT_FALSE(two.for_new);
}

TEST(PresetsFile, ReadingTellsEveryKindOfFile) {
    TempFolder dir;
    const std::string path = dir / "presets.json";
    // No file yet is a normal start and reads as an empty list; the first case below, a file with
    // no text, is an error.
    auto none = Presets::read_file(path);
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, Presets{});

    const struct {
        const char* text;
        const char* error;  // the start of the message, or null for no presets
    } cases[] = {
        {"", " isn't a presets file: EOF while parsing a value at line 1 column 0"},
        {"{}", nullptr},
        {R"({"presets": [{"name": "x", "groups": ["colours"], "values": {}}]})",
         " isn't a presets file: unknown variant `colours`, expected one of `adjust`, `dither`, `colors`, `framing`, "
         "`format`"},
        {R"({"presets": [], "presets": []})", " isn't a presets file: duplicate field `presets`"},
        {R"({"presets": [{"name": "x", "groups": []}]})", " isn't a presets file: missing field `values`"},
    };
    for (const auto& c : cases) {
        put_file(path, c.text);
        auto read = Presets::read_file(path);
        if (c.error == nullptr) {
            ASSERT_TRUE(read) << c.text;
            EXPECT_EQ(*read, Presets{});
        } else {
            ASSERT_FALSE(read) << c.text;
            EXPECT_TRUE(read.error().display().starts_with(path + c.error)) << read.error().display();
        }
    }
    // A folder can't be made where the file stands. Reading a folder fails before any parsing, so
    // the message lacks "isn't a presets file".
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    auto folder = Presets::read_file(path);
    ASSERT_FALSE(folder);
    EXPECT_TRUE(folder.error().display().starts_with(path + ": ")) << folder.error().display();
}

TEST(PresetsFile, WrittenIndentedWithForNewAlwaysPresent) {
    TempFolder dir;
    // Two folder levels that don't exist yet: writing has to create them.
    const std::string path = dir / "data/Kelvorin/presets.json";
    Presets list;
    // hue is given before black but written after it, as nlohmann's json sorts object keys;
    // presets, name and groups keep the fixed order of the format.
    list.presets = {{"p", {PresetGroup::adjust}, json::parse(R"({"tone": {"hue": 2, "black": 1}})")}};
    ASSERT_TRUE(list.write_file(path));
    EXPECT_EQ(file_text(path), R"({
  "presets": [
    {
      "name": "p",
      "groups": [
        "adjust"
      ],
      "values": {
        "tone": {
          "black": 1,
          "hue": 2
        }
      }
    }
  ],
  "for_new": null
})");
    EXPECT_FALSE(exists(path + ".tmp"));
    EXPECT_EQ(*Presets::read_file(path), list);
}

TEST(PresetsFile, AWriteKilledBeforeTheRenameKeepsThePreviousFile) {
    TempFolder dir;
    const std::string path = dir / "presets.json";
    Presets old;
    old.presets = {{"kept", {}, json::object()}};
    ASSERT_TRUE(old.write_file(path));
    const std::string before = file_text(path);
    Presets next;
    next.presets = {{"new", {}, json::object()}};
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child kills itself in the callback that runs ahead of the rename. _exit is reached only
    // if that didn't happen; the parent then sees a normal end and fails at WIFSIGNALED.
    if (child == 0) {
        (void)next.write_file(path, [] { ::raise(SIGKILL); });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(file_text(path), before);
    EXPECT_EQ(*Presets::read_file(path), old);
}

}  // namespace
}  // namespace kelvorin::core
