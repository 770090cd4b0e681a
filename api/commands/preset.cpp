/*
 * Saves, applies, deletes and chooses presets, then answers with the new state or the error's
 * text. Locks are mostly taken as temporaries that end with their own statement, which is how the
 * document and the presets cache stay apart. Anything needed from one while working on the other
 * is therefore carried across in a local value.
 */
#include "api/commands/preset.hpp"

#include "api/app.hpp"
#include "api/args.hpp"
#include "api/replies.hpp"
#include "core/json/record.hpp"
#include "core/preset/presets_cache.hpp"

#include <fmt/format.h>

#include <optional>
#include <vector>

namespace kelvorin::api {

namespace {

// The groups are read by the JSON reader itself, so a misspelt name fails as it would in the
// presets file.
struct SavePresetArgs {
    std::string name;
    std::vector<core::PresetGroup> groups;
};

struct PresetForNewArgs {
    std::optional<std::string> name;  // none: no preset for new pictures
};

}  // namespace

}  // namespace kelvorin::api

namespace kelvorin::core::json {

// Both fields are required, so a save that leaves out its groups is refused while its arguments
// are read.
template <>
struct Description<api::SavePresetArgs> {
    static constexpr std::string_view name = "SavePresetArgs";
    static constexpr std::array fields{
        field<&api::SavePresetArgs::name>("name", {.required = true}),
        field<&api::SavePresetArgs::groups>("groups", {.required = true}),
    };
};

template <>
struct Description<api::PresetForNewArgs> {
    static constexpr std::string_view name = "PresetForNewArgs";
    static constexpr std::array fields{field<&api::PresetForNewArgs::name>("name")};
};

}  // namespace kelvorin::core::json

namespace kelvorin::api {

namespace {

CommandReply fail(const core::EngineError& error) { return CommandReply::fail(error.display()); }

}  // namespace

CommandReply handle_save_preset(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<SavePresetArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    // The temporary lock lasts until the end of this statement, so the settings stay put while the
    // preset is made from them.
    auto preset = core::preset_to_save(read->name, read->groups, app.lock_document()->settings);
    if (!preset) return fail(preset.error());
    // The document's lock is gone by now; the cache's is held only for the one change.
    if (auto saved = core::update_presets_file(*app.lock_presets(), std::move(*preset)); !saved)
        return fail(saved.error());
    return build_state_reply(app);
}

CommandReply handle_apply_preset(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<NameArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    const std::string& name = read->name;
    // Holds the preset itself and not a pointer into the cache, so that it outlives the cache's
    // lock and can be applied once the document is locked.
    std::optional<core::Preset> found;
    {
        auto cache = app.lock_presets();
        // A file that can't be read holds no preset to find.
        if (const core::PresetsContent& content = cache->current())
            found = core::find_preset_copy(name, content->presets);
    }
    // An unreadable presets file ends here too, with the same message as an unknown name.
    if (!found) return CommandReply::fail(fmt::format("There's no preset {}.", name));
    auto note = core::apply_preset_to_document(*app.lock_document(), *found);
    if (!note) return fail(note.error());
    return state_reply_with(app, {{"note", std::move(*note)}});
}

CommandReply handle_delete_preset(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<NameArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    // The cache's lock ends with the `if`'s first part, before the error is looked at or the state
    // reply takes the cache again.
    if (auto deleted = core::delete_preset(*app.lock_presets(), read->name); !deleted) return fail(deleted.error());
    return build_state_reply(app);
}

CommandReply handle_preset_for_new(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<PresetForNewArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    // A missing name isn't refused but passed on as none, which is how the choice is cleared.
    if (auto chosen = core::set_preset_for_new(*app.lock_presets(), read->name); !chosen) return fail(chosen.error());
    return build_state_reply(app);
}

CommandReply handle_presets_set_aside(App& app, const json::Value&, std::span<const std::uint8_t>) {
    // The lock is released at the end of this statement, so the state reply below is free to take
    // the cache.
    auto note = app.lock_presets()->set_aside();
    if (!note) return fail(note.error());
    return state_reply_with(app, {{"note", std::move(*note)}});
}

}  // namespace kelvorin::api
