/*
 * Keeps the presets file's content in memory, reloads it when the file's stamp changes, and
 * carries out the commands that edit, set aside or apply presets. Edits pass through
 * PresetsCache::change, which locks, reads again, edits a copy, writes it and then updates the
 * cache; the small command functions only supply the edit. Applying a preset works on the document
 * alone and touches neither file nor cache. Both current() and change() can replace the cached
 * content, so pointers and views into it must not be held across either call.
 */
#include "core/preset/presets_cache.hpp"

#include "core/layers/savedsel.hpp"
#include "platform/data_folder.hpp"
#include "platform/instance_lock.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace kelvorin::core {

namespace {

bool anything_at(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::string no_such_preset(std::string_view name) { return "There's no preset " + std::string(name) + "."; }

// A change takes milliseconds; another instance that holds the lock longer has hung.
constexpr std::chrono::milliseconds LOCK_PATIENCE{10'000};
// A folder holding this many set-aside files is no place to look further.
constexpr std::uint64_t MAX_SET_ASIDE_NAMES = 10'000;

// Every instance sharing the data folder changes the file under the lock on "presets.json.lock"
// beside it, from the read to the rename, so no change of one is lost to another's.
Result<platform::LockedFile> lock_presets_file(const std::string& path, std::string_view failure) {
    // The lock file lies in the same folder, so the folder has to exist before the lock can be
    // taken.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (!folder.empty())
        if (auto made = platform::make_private_folder(folder); !made)
            return std::unexpected(EngineError::msg(std::string(failure) + EngineError(made.error()).display()));
    auto held = platform::lock_file_waiting(path + ".lock", LOCK_PATIENCE);
    // Running out of patience is told apart from other lock failures, so the message can name the
    // other instance as the cause.
    if (!held && held.error().code == EWOULDBLOCK)
        return std::unexpected(EngineError::msg(std::string(failure) + "another Kelvorin keeps them busy"));
    if (!held) return std::unexpected(EngineError::msg(std::string(failure) + EngineError(held.error()).display()));
    return std::move(*held);
}

}  // namespace

// Seconds and nanoseconds are joined into one number: 2 s and 5 ns give 2,000,000,005. Any failure
// of stat gives none, not only a missing file.
std::optional<PresetsStamp> presets_file_stamp(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return PresetsStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                        static_cast<std::uint64_t>(info.st_size)};
}

// The three fields change together, since current() trusts content_ only as long as stamp_
// describes the file it came from.
void PresetsCache::store(std::optional<PresetsStamp> stamp, PresetsContent content) {
    read_ = true;
    stamp_ = stamp;
    content_ = std::move(content);
}

// A failure is turned into text and cached like a good read, so current() can return it again
// without opening the file.
static PresetsContent read_content(const std::string& path) {
    auto read = Presets::read_file(path);
    if (!read) return std::unexpected(read.error().display());
    return std::move(*read);
}

const PresetsContent& PresetsCache::current() {
    // The stamp is taken before the read. If the file changes in between, the newer content is
    // kept under the older stamp and the next call reads again; the other way round, old content
    // would pass for current.
    const auto stamp = presets_file_stamp(path_);
    // read_ tells "not read yet" from "read while no file was there", as stamp_ is none in both
    // cases.
    if (read_ && stamp == stamp_) return content_;
    store(stamp, read_content(path_));
    return content_;
}

Result<void> PresetsCache::change(const std::function<Result<void>(Presets&)>& edit) {
    // `held` lives until the function returns, so the lock spans the read, the edit and the write.
    const auto held = lock_presets_file(path_, "The presets can't be changed: ");
    if (!held) return std::unexpected(held.error());
    store(presets_file_stamp(path_), read_content(path_));
    // Stops here on an unreadable file, so a broken presets file is never overwritten by an edit.
    if (!content_) return std::unexpected(EngineError::msg("The presets can't be changed: " + content_.error()));
    // The edit works on a copy: if it or the write fails, the cache still holds what was read from
    // the file.
    Presets changed = *content_;
    if (auto edited = edit(changed); !edited) return edited;
    if (auto written = changed.write_file(path_); !written)
        return std::unexpected(EngineError::msg("The presets couldn't be saved: " + written.error().display()));
    // Stamped again because the write gave the file a new identity, time or length; with the old
    // stamp the next current() would read it once more.
    store(presets_file_stamp(path_), std::move(changed));
    return {};
}

Result<std::string> PresetsCache::set_aside() {
    // The extension ".json" is swapped for ".json.bad", so "presets.json" becomes
    // "presets.json.bad".
    const std::string first = std::filesystem::path(path_).replace_extension("json.bad").string();
    const auto held = lock_presets_file(path_, "The presets file couldn't be set aside: ");
    if (!held) return std::unexpected(held.error());
    std::string candidate = first;
    // Tries the plain name, then the numbers 2 to 10,000, which makes the 9,999 further names the
    // message speaks of.
    for (std::uint64_t n = 2; anything_at(candidate); ++n) {
        if (n > MAX_SET_ASIDE_NAMES)
            return std::unexpected(EngineError::msg("The presets file couldn't be set aside: " + first +
                                                    " and the next 9,999 names are all taken"));
        candidate = first + std::to_string(n);
    }
    // rename replaces an existing target without asking, hence the search for a free name first.
    // Afterwards the path has no file, so the current() below loads an empty list.
    if (std::rename(path_.c_str(), candidate.c_str()) != 0) {
        const EngineError why = IoError::from_errno(errno);
        return std::unexpected(EngineError::msg("The presets file couldn't be set aside: " + why.display()));
    }
    (void)current();
    return "The presets file that couldn't be read is kept as " + candidate + ".";
}

Result<void> update_presets_file(PresetsCache& cache, Preset preset) {
    return cache.change([&](Presets& presets) -> Result<void> {
        // Moving out of the captured preset is right only because change() calls its edit at most
        // once.
        presets.upsert(std::move(preset));
        return {};
    });
}

Result<Preset> preset_to_save(std::string_view name, std::span<const PresetGroup> groups, const Settings& settings) {
    // A name of nothing but blanks counts as empty once trimmed; from_settings trims the name it
    // stores in the same way.
    if (trim_name(name).empty()) return std::unexpected(EngineError::msg("A preset needs a name."));
    if (groups.empty())
        return std::unexpected(EngineError::msg("A preset needs something to keep: choose at least one group."));
    return Preset::from_settings(name, settings, groups);
}

Result<void> delete_preset(PresetsCache& cache, std::string_view name) {
    return cache.change([&](Presets& presets) -> Result<void> {
        presets.remove(name);
        return {};
    });
}

Result<void> set_preset_for_new(PresetsCache& cache, const std::optional<std::string>& name) {
    return cache.change([&](Presets& presets) -> Result<void> {
        if (!name) {
            presets.for_new.reset();
            return {};
        }
        // Returning an error from the edit makes change() stop before the write, so for_new can't
        // be set to a name without a preset.
        if (presets.find(*name) == nullptr) return std::unexpected(EngineError::msg(no_such_preset(*name)));
        presets.for_new = *name;
        return {};
    });
}

// Returns a copy, which stays good when the cache reloads its list.
std::optional<Preset> find_preset_copy(std::string_view name, std::span<const Preset> presets) {
    for (const Preset& p : presets)
        if (names_match(p.name, name)) return p;
    return std::nullopt;
}

// The result can have no groups at all, for example when the preset keeps only framing and the
// picture has no source; apply_preset_to_document refuses that case.
Preset preset_for_this_picture(const Preset& preset, bool has_source) {
    if (has_source) return preset;
    constexpr std::array<PresetGroup, 2> without_source{PresetGroup::colors, PresetGroup::format};
    return preset.values_for_groups(without_source);
}

std::string join_with_period(std::string_view text, const std::optional<std::string>& continuation) {
    std::string out(text);
    out += '.';
    if (continuation) out += " " + *continuation;
    return out;
}

Result<std::string> apply_preset_to_document(Document& d, const Preset& found) {
    const Preset p = preset_for_this_picture(found, d.source.has_value());
    if (p.groups.empty())
        return std::unexpected(EngineError::msg("This picture has no source to convert: " + found.name +
                                                " holds only how one converts (" + describe_preset_groups(found.groups) +
                                                ")."));
    auto next = p.apply_to_settings(d.settings);
    if (!next) return std::unexpected(std::move(next.error()));
    // The framing group's paths don't include the placement, so the document's own one survives
    // the merge. It is cleared here, with zoom and pan reset, so that the preset's framing takes
    // effect.
    const bool placement_ends = p.keeps(PresetGroup::framing) && next->frame.place.has_value();
    if (placement_ends) {
        next->frame.place.reset();
        next->frame.zoom = 1.0;
        next->frame.pan = {0.5, 0.5};
    }
    // The document is first changed here, so each failure above leaves it as it was.
    const CarryOverReport report = d.set_settings(*next, "Preset: " + found.name, false);
    std::string text = "Applied " + found.name + ": " + describe_preset_groups(p.groups);
    if (placement_ends) text += " (the free placement ends)";
    // The sizes differ only when groups were dropped for want of a source: a preset of adjust and
    // colors applies one group of two.
    if (p.groups.size() < found.groups.size()) text += "; the rest sets how a source converts, and this picture has none";
    return join_with_period(text, describe_carry_over(report));
}

}  // namespace kelvorin::core
