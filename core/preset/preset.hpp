// Presets: named parts of the conversion settings, kept by group, all in one "presets.json".
//
// A preset keeps some of the five groups of settings. It works on the settings' JSON value form:
// its values are an object shaped like a part of that form, and applying it is a deep merge into
// the current settings' form read back as settings. Paths that describe one picture rather than a
// way of converting (pins, zones, picked colours) are never kept.
#pragma once

#include "core/error.hpp"
#include "core/json/record.hpp"
#include "core/settings/settings.hpp"

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core {

// The number of a group is its position, used for sorting.
struct PresetGroup : Enumeration<PresetGroup> {
    enum Value : std::uint8_t { adjust, dither, colors, framing, format };
    static constexpr std::array<std::string_view, 5> names{"adjust", "dither", "colors", "framing", "format"};
    constexpr PresetGroup(Value v = adjust) : Enumeration(static_cast<std::uint8_t>(v)) {}
    constexpr operator Value() const { return static_cast<Value>(index()); }
};

// "adjustments", "dithering and quality" and so on: how messages name a group.
std::string_view preset_group_message_name(PresetGroup group);
// The groups' message names in the list's order, joined by ", ".
std::string describe_preset_groups(std::span<const PresetGroup> groups);

// A path into the settings' JSON form, keys separated by ".".
using JsonPath = std::vector<std::string_view>;
// The settings paths each group keeps, in the order they are applied.
std::span<const std::string_view> preset_group_paths(PresetGroup group);

// Stores `value` at the path, making objects on the way; nothing happens when the walk ends on a
// value that is no object. An empty path is a broken invariant.
void set_json_at_path(json::Value& root, std::string_view dotted_path, json::Value value);
// Objects merge key by key; anything else in the patch replaces the base whole.
void merge_json(json::Value& base, const json::Value& patch);
// Every value `a` holds equals the value at the same place of `b`; an empty object fits anything.
bool json_fits(const json::Value& a, const json::Value& b);

struct Preset {
    std::string name;
    std::vector<PresetGroup> groups;
    json::Value values = json::Value::object();

    static Preset from_settings(std::string_view name, const Settings& settings, std::span<const PresetGroup> groups);
    // Only the listed groups of the preset, with the values it has for them.
    Preset values_for_groups(std::span<const PresetGroup> groups) const;
    // The settings with the preset merged in, not yet fitted to their format.
    Result<Settings> apply_to_settings(const Settings& settings) const;
    bool keeps(PresetGroup group) const;

    friend bool operator==(const Preset&, const Preset&) = default;
};

// No presets file of a person's own comes near this.
inline constexpr std::uint64_t MAX_PRESETS_FILE_BYTES = 64ull << 20;

struct Presets {
    std::vector<Preset> presets;
    std::optional<std::string> for_new;

    const Preset* find(std::string_view name) const;
    // Replaces the first preset of a matching name in place, or appends; `for_new` follows a rename.
    void upsert(Preset preset);
    // Every preset of a matching name; `for_new` is cleared when it matches.
    void remove(std::string_view name);

    // A missing file is no presets; other failures are messages naming the path.
    static Result<Presets> read_file(const std::string& path);
    // Indented text written atomically, readable by this user alone; the folder is made, private,
    // when missing. `before_rename` is the atomic writer's hook, for tests.
    Result<void> write_file(const std::string& path, const std::function<void()>& before_rename = {}) const;
    std::string to_text() const;

    friend bool operator==(const Presets&, const Presets&) = default;
};

namespace json {

template <>
struct Description<Preset> {
    static constexpr std::string_view name = "Preset";
    static constexpr std::array fields{
        field<&Preset::name>("name", {.required = true}),
        field<&Preset::groups>("groups", {.required = true}),
        field<&Preset::values>("values", {.required = true}),
    };
};

template <>
struct Description<Presets> {
    static constexpr std::string_view name = "Presets";
    static constexpr std::array fields{
        field<&Presets::presets>("presets"),
        field<&Presets::for_new>("for_new"),
    };
};

}  // namespace json

}  // namespace kelvorin::core
