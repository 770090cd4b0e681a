// The application's copy of the presets file and the engine side of the preset commands.
//
// The copy is refreshed whenever the file's stamp (its identity, modification time and length)
// differs from the one it was read under, so an edit made outside the program shows at the next
// command while a broken file that stays the same is read only once. Every change reads the file
// again, makes its one change and writes it back at once, under a file lock that other instances
// of the program take too. The owner keeps the cache behind a lock of its own.
#pragma once

#include "core/document/document.hpp"
#include "core/preset/preset.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace kelvorin::core {

struct PresetsStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modified_ns = 0;
    std::uint64_t length = 0;
    friend bool operator==(const PresetsStamp&, const PresetsStamp&) = default;
};

// None when the file's metadata can't be read (no file).
std::optional<PresetsStamp> presets_file_stamp(const std::string& path);

// The presets read, or why they couldn't be.
using PresetsContent = std::expected<Presets, std::string>;

class PresetsCache {
public:
    // `path` is the data folder's "presets.json".
    explicit PresetsCache(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }

    // `App::presets`: the content, read again when the file changed since.
    const PresetsContent& current();

    // Reads the file again whatever the cache held, lets `edit` make its change and writes the
    // result, all under the lock the instances sharing the data folder take on "presets.json.lock".
    // Fails with "The presets can't be changed: {}" on an unreadable file or a lock that can't be
    // had, with edit's own failure (nothing is written), or with "The presets couldn't be saved: {}".
    Result<void> change(const std::function<Result<void>(Presets&)>& edit);

    // `presets_set_aside`: the file renamed to "presets.json.bad" (or ".bad2", ".bad3" … when that
    // name is taken); returns the note naming where it is kept.
    Result<std::string> set_aside();

private:
    void store(std::optional<PresetsStamp> stamp, PresetsContent content);

    std::string path_;
    bool read_ = false;
    std::optional<PresetsStamp> stamp_;
    PresetsContent content_ = Presets{};
};

// `update_presets_file`: one preset stored, replacing one of a matching name in place.
Result<void> update_presets_file(PresetsCache& cache, Preset preset);

// The preset `save_preset` stores: checks the name, then the groups.
Result<Preset> preset_to_save(std::string_view name, std::span<const PresetGroup> groups, const Settings& settings);

// `delete_preset`: every preset of a matching name; the file is rewritten even when none matched.
Result<void> delete_preset(PresetsCache& cache, std::string_view name);
// `preset_for_new`: the name exactly as passed when a preset answers to it, or none to clear.
Result<void> set_preset_for_new(PresetsCache& cache, const std::optional<std::string>& name);

std::optional<Preset> find_preset_copy(std::string_view name, std::span<const Preset> presets);
// A picture without a source keeps only the groups that don't depend on one: colors and format.
Preset preset_for_this_picture(const Preset& preset, bool has_source);
// "{T}." or "{T}. {C}".
std::string join_with_period(std::string_view text, const std::optional<std::string>& continuation);

// `apply_preset` from the found preset on: one undo step "Preset: {name}", and its note.
Result<std::string> apply_preset_to_document(Document& document, const Preset& found);

}  // namespace kelvorin::core
