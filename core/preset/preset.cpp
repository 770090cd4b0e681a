/*
 * Cuts chosen parts out of the settings' JSON form to make a preset, lays them over other
 * settings, and keeps a named list of presets in one text file. A fixed table ties each group to
 * dotted paths: from_settings copies the values at those paths, and apply_to_settings merges them
 * into the current form and decodes the result. Presets holds the list and for_new, a preset name
 * that must follow when its entry is replaced or removed. Reading and writing the file take no
 * lock, so callers that share it must put their reads and writes in order themselves.
 */
#include "core/preset/preset.hpp"

#include "platform/atomic_file.hpp"
#include "platform/data_folder.hpp"
#include "core/json/writer.hpp"
#include "core/layers/savedsel.hpp"
#include "core/settings/json.hpp"
#include "platform/whole_file.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace kelvorin::core {

namespace {

struct GroupFacts {
    std::string_view message_name;
    std::span<const std::string_view> paths;
};

constexpr std::array<std::string_view, 1> ADJUST_PATHS{"tone"};
constexpr std::array<std::string_view, 3> DITHER_PATHS{"dither", "edges", "quality"};
constexpr std::array<std::string_view, 4> COLOR_PATHS{"palette", "custom_palette", "allowed", "cells"};
// Listed key by key, so anything else under "frame" stays out of a preset.
constexpr std::array<std::string_view, 4> FRAMING_PATHS{"frame.mode", "frame.filter", "frame.aspect", "frame.matte"};
// Whole objects such as "ks" and "fli" are taken here; from_settings then cuts the PICTURE_PATHS
// out of them.
constexpr std::array<std::string_view, 12> FORMAT_PATHS{"format", "w",   "h",    "mixed", "ecm",   "chars",
                                                        "sprites", "ks", "fli", "scpu", "clock", "clock_choice"};

// Rows must stand in the order of PresetGroup's values, because the lookups use index(). The
// array's size refuses a row too many but doesn't notice two that are swapped.
constexpr std::array<GroupFacts, PresetGroup::count()> GROUPS{{
    {"adjustments", ADJUST_PATHS},
    {"dithering and quality", DITHER_PATHS},
    {"palette and colors", COLOR_PATHS},
    {"framing style", FRAMING_PATHS},
    {"format and its options", FORMAT_PATHS},
}};

// They describe one picture, not a way of converting.
constexpr std::array<std::string_view, 8> PICTURE_PATHS{"ks.pins",         "ks.zones", "ks.zone_dma", "sprites.owns",
                                                        "sprites.matches", "fli.owns", "fli.picked",  "fli.bg"};

// "frame.mode" gives {"frame", "mode"} and "tone" gives {"tone"}. Even an empty text gives one
// empty key, so the result is never empty and callers may use back().
std::vector<std::string> split_path(std::string_view dotted) {
    std::vector<std::string> keys;
    std::size_t start = 0;
    for (;;) {
        const auto dot = dotted.find('.', start);
        keys.emplace_back(dotted.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return keys;
        start = dot + 1;
    }
}

// The value at the path, walking objects only.
const json::Value* value_at(const json::Value& root, std::string_view dotted) {
    // The pointer returned leads into root, so it holds only until root is changed or destroyed.
    const json::Value* at = &root;
    for (const auto& key : split_path(dotted)) {
        if (!at->is_object()) return nullptr;
        const auto found = at->find(key);
        if (found == at->end()) return nullptr;
        at = &*found;
    }
    return at;
}

// Walks to the object that holds the last key and erases it there. A path that breaks off earlier
// leaves root as it was, so paths of groups that weren't chosen can be passed too.
void remove_at(json::Value& root, std::string_view dotted) {
    const auto keys = split_path(dotted);
    json::Value* at = &root;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        if (!at->is_object()) return;
        const auto found = at->find(keys[i]);
        if (found == at->end()) return;
        at = &*found;
    }
    if (at->is_object()) at->erase(keys.back());
}

// Sorting comes first because unique drops only neighbouring duplicates: {format, adjust, format}
// becomes {adjust, format, format}, then {adjust, format}. The fixed order also lets presets made
// from the same choice compare equal.
std::vector<PresetGroup> sorted_once(std::span<const PresetGroup> groups) {
    std::vector<PresetGroup> out(groups.begin(), groups.end());
    std::ranges::sort(out, {}, [](PresetGroup g) { return g.index(); });
    const auto [first, last] = std::ranges::unique(out);
    out.erase(first, last);
    return out;
}

}  // namespace

std::string_view preset_group_message_name(PresetGroup group) { return GROUPS.at(group.index()).message_name; }

std::span<const std::string_view> preset_group_paths(PresetGroup group) { return GROUPS.at(group.index()).paths; }

std::string describe_preset_groups(std::span<const PresetGroup> groups) {
    std::string out;
    for (const PresetGroup g : groups) {
        if (!out.empty()) out += ", ";
        out += preset_group_message_name(g);
    }
    return out;
}

void set_json_at_path(json::Value& root, std::string_view dotted_path, json::Value value) {
    ensure(!dotted_path.empty(), "a settings path names at least one key");
    const auto keys = split_path(dotted_path);
    json::Value* at = &root;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        // A value on the way that is no object is replaced by an empty one, losing what it held.
        // This isn't done for the object that takes the last key: with "frame" holding 3, storing
        // at "frame.mode" changes nothing.
        if (!at->is_object()) *at = json::Value::object();
        if (!at->contains(keys[i])) (*at)[keys[i]] = json::Value::object();
        at = &(*at)[keys[i]];
    }
    if (at->is_object()) (*at)[keys.back()] = std::move(value);
}

// A null in the patch overwrites like any other value and doesn't delete the key. Keys the patch
// lacks keep the base's value, and arrays are replaced, not joined.
void merge_json(json::Value& base, const json::Value& patch) {
    if (base.is_object() && patch.is_object()) {
        for (auto entry = patch.begin(); entry != patch.end(); ++entry) merge_json(base[entry.key()], entry.value());
        return;
    }
    base = patch;
}

// The test runs one way: keys that only b has are ignored. A key b lacks counts as null, so {"x":
// null} fits {} while {"x": 1} doesn't.
bool json_fits(const json::Value& a, const json::Value& b) {
    if (!a.is_object()) return json::strictly_equal(a, b);
    static const json::Value null_value;
    for (auto entry = a.begin(); entry != a.end(); ++entry) {
        const json::Value* there = &null_value;
        if (b.is_object())
            if (const auto found = b.find(entry.key()); found != b.end()) there = &*found;
        if (!json_fits(entry.value(), *there)) return false;
    }
    return true;
}

// Builds the values path by path in group order, then removes what belongs to one picture. That
// removal has to come last, since copying "ks" or "fli" brings those keys in.
Preset Preset::from_settings(std::string_view name, const Settings& settings, std::span<const PresetGroup> groups) {
    const json::Value form = settings.to_json_value();
    Preset preset;
    preset.name = trim_name(name);
    preset.groups = sorted_once(groups);
    for (const PresetGroup g : preset.groups)
        for (const std::string_view path : preset_group_paths(g)) {
            const json::Value* found = value_at(form, path);
            // A path the form leaves out is stored as null, so that applying the preset overwrites
            // whatever the target settings have there instead of letting it stand.
            set_json_at_path(preset.values, path, found ? *found : json::Value());
        }
    for (const std::string_view path : PICTURE_PATHS) remove_at(preset.values, path);
    return preset;
}

// Keeps the preset's own group order, whatever the order of `wanted`. A path the preset has no
// value for stays absent and isn't turned into null, so applying the result leaves that setting
// alone.
Preset Preset::values_for_groups(std::span<const PresetGroup> wanted) const {
    Preset out;
    out.name = name;
    for (const PresetGroup g : groups) {
        if (std::ranges::find(wanted, g) == wanted.end()) continue;
        out.groups.push_back(g);
        for (const std::string_view path : preset_group_paths(g))
            if (const json::Value* found = value_at(values, path)) set_json_at_path(out.values, path, *found);
    }
    return out;
}

// The merge works on a fresh form of `settings`, which itself stays untouched. Keys the preset
// doesn't hold, the picture's own pins among them, come through from that form; a merged form that
// can't be read as settings is returned as an error.
Result<Settings> Preset::apply_to_settings(const Settings& settings) const {
    json::Value merged = settings.to_json_value();
    merge_json(merged, values);
    return settings_from_preset_value(name, merged);
}

bool Preset::keeps(PresetGroup group) const { return std::ranges::find(groups, group) != groups.end(); }

// The pointer leads into the vector, so upsert and remove can invalidate it.
const Preset* Presets::find(std::string_view name) const {
    const auto found = std::ranges::find_if(presets, [&](const Preset& p) { return names_match(p.name, name); });
    return found == presets.end() ? nullptr : &*found;
}

void Presets::upsert(Preset preset) {
    const auto found = std::ranges::find_if(presets, [&](const Preset& p) { return names_match(p.name, preset.name); });
    if (found == presets.end()) {
        presets.push_back(std::move(preset));
        return;
    }
    // Compared with the old entry's name and done before the move below, which empties both the
    // old name and the one in `preset`.
    if (for_new && names_match(*for_new, found->name)) for_new = preset.name;
    *found = std::move(preset);
}

// `name` is read again after the erase, so it must not be a view into one of this list's presets
// or into for_new.
void Presets::remove(std::string_view name) {
    std::erase_if(presets, [&](const Preset& p) { return names_match(p.name, name); });
    if (for_new && names_match(*for_new, name)) for_new.reset();
}

Result<Presets> Presets::read_file(const std::string& path) {
    const Result<std::string> text = platform::read_whole_file(path, MAX_PRESETS_FILE_BYTES);
    if (!text) {
        const auto* io = std::get_if<IoError>(&text.error().value());
        // Only a file that doesn't exist counts as an empty list. Any other failure has to stay an
        // error, or a later save would replace presets that merely couldn't be read.
        if (io != nullptr && io->kind == IoErrorKind::not_found) return Presets{};
        return std::unexpected(EngineError::msg(path + ": " + text.error().display()));
    }
    auto presets = json::from_text<Presets>(*text);
    if (!presets) {
        const EngineError reason(std::move(presets.error()));
        return std::unexpected(EngineError::msg(path + " isn't a presets file: " + reason.display()));
    }
    return std::move(*presets);
}

std::string Presets::to_text() const {
    json::TextWriter w(json::Layout::indented);
    json::to_text(w, *this);
    return w.take();
}

Result<void> Presets::write_file(const std::string& path, const std::function<void()>& before_rename) const {
    // A bare file name has an empty parent path, and then there is no folder to make.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty())
        if (auto made = platform::make_private_folder(folder.string()); !made) return std::unexpected(EngineError(made.error()));
    return platform::write_file_atomically(path, to_text(), platform::FileAccess::owner, before_rename);
}

}  // namespace kelvorin::core
