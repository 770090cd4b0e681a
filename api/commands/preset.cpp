#include "api/commands/preset.hpp"

#include "api/app.hpp"
#include "api/args.hpp"
#include "api/dispatch.hpp"
#include "api/replies.hpp"
#include "core/json/record.hpp"
#include "core/preset/presets_cache.hpp"

#include <fmt/format.h>

#include <optional>
#include <vector>

namespace kelvorin::api {

namespace {

CommandReply fail(const core::EngineError& error) { return CommandReply::fail(error.display()); }

// The groups by the JSON reader itself, so a misspelt name fails as it would in the presets file.
ArgResult<std::vector<core::PresetGroup>> arg_groups(const json::Value& args) {
    auto groups = json::from_value<std::vector<core::PresetGroup>>(arg_value(args, "groups"));
    if (!groups) return std::unexpected(fmt::format("groups: {}", groups.error().message));
    return std::move(*groups);
}

CommandReply save_preset(App& app, const json::Value& args) {
    const auto name = arg_string(args, "name");
    if (!name) return CommandReply::fail(name.error());
    const auto groups = arg_groups(args);
    if (!groups) return CommandReply::fail(groups.error());
    auto preset = core::preset_to_save(*name, *groups, app.lock_document()->settings);
    if (!preset) return fail(preset.error());
    // The document's lock is gone by now; the cache's is held only for the one change.
    if (auto saved = core::update_presets_file(*app.lock_presets(), std::move(*preset)); !saved)
        return fail(saved.error());
    return build_state_reply(app);
}

CommandReply apply_preset(App& app, const json::Value& args) {
    const auto name = arg_string(args, "name");
    if (!name) return CommandReply::fail(name.error());
    std::optional<core::Preset> found;
    {
        auto cache = app.lock_presets();
        // A file that can't be read holds no preset to find.
        if (const core::PresetsContent& content = cache->current())
            found = core::find_preset_copy(*name, content->presets);
    }
    if (!found) return CommandReply::fail(fmt::format("There's no preset {}.", *name));
    auto note = core::apply_preset_to_document(*app.lock_document(), *found);
    if (!note) return fail(note.error());
    return state_reply_with(app, {{"note", std::move(*note)}});
}

CommandReply delete_preset(App& app, const json::Value& args) {
    const auto name = arg_string(args, "name");
    if (!name) return CommandReply::fail(name.error());
    if (auto deleted = core::delete_preset(*app.lock_presets(), *name); !deleted) return fail(deleted.error());
    return build_state_reply(app);
}

CommandReply preset_for_new(App& app, const json::Value& args) {
    const auto name = arg_opt_string(args, "name");
    if (!name) return CommandReply::fail(name.error());
    if (auto chosen = core::set_preset_for_new(*app.lock_presets(), *name); !chosen) return fail(chosen.error());
    return build_state_reply(app);
}

CommandReply presets_set_aside(App& app) {
    auto note = app.lock_presets()->set_aside();
    if (!note) return fail(note.error());
    return state_reply_with(app, {{"note", std::move(*note)}});
}

}  // namespace

CommandReply handle_preset_commands(App& app, std::string_view command, const json::Value& args) {
    if (command == "apply_preset") return apply_preset(app, args);
    if (command == "save_preset") return save_preset(app, args);
    if (command == "delete_preset") return delete_preset(app, args);
    if (command == "preset_for_new") return preset_for_new(app, args);
    if (command == "presets_set_aside") return presets_set_aside(app);
    return not_available(command);
}

}  // namespace kelvorin::api
