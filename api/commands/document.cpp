/*
 * Handles the commands that start, change, step through and render the document. A handler with
 * arguments reads them first, so a bad request fails before the document is touched. Changes are
 * made under the document's lock, and handlers that answer with the state let go of the lock
 * before that reply is built. Several calls that belong together, such as tracing and then
 * removing the source, share one lock so that no other command gets between them.
 */
#include "api/commands/document.hpp"

#include "api/app.hpp"
#include "api/args.hpp"
#include "api/replies.hpp"
#include "api/conversion_facts.hpp"
#include "api/recovery.hpp"
#include "core/document/carry_over.hpp"
#include "core/project/project_file.hpp"  // the guides' record
#include "core/sprites/roles.hpp"

#include <fmt/format.h>

#include <utility>

namespace kelvorin::api {

namespace {

struct RenderArgs {
    bool sketch = true;
};

struct SetSettingsArgs {
    core::Settings settings;
    std::string label = "Settings";
    bool merge = false;
    // Asks for a drop_noop_step call with the same label once the settings are in.
    bool settle = false;
};

struct SetSheetRolesArgs {
    core::Settings settings;
    std::string label = "Sprite colors";
};

struct GotoArgs {
    std::uint64_t done = 0;
};

struct SetGuidesArgs {
    std::vector<core::Guide> guides;
    // Marked as required below, unlike the other labels here, so this empty default doesn't stand
    // in for a missing one.
    std::string label;
};

struct NewArgs {
    // Has no default value, so it must stay a required field.
    core::Format format;
};

}  // namespace

}  // namespace kelvorin::api

namespace kelvorin::core::json {

// In these descriptions, each field not marked as required has a default in its struct. A new
// optional field needs one too, or it would have no set value when the argument isn't sent.
template <>
struct Description<api::RenderArgs> {
    static constexpr std::string_view name = "RenderArgs";
    static constexpr std::array fields{field<&api::RenderArgs::sketch>("sketch")};
};

template <>
struct Description<api::SetSettingsArgs> {
    static constexpr std::string_view name = "SetSettingsArgs";
    static constexpr std::array fields{
        field<&api::SetSettingsArgs::settings>("settings", {.required = true}),
        field<&api::SetSettingsArgs::label>("label"),
        field<&api::SetSettingsArgs::merge>("merge"),
        field<&api::SetSettingsArgs::settle>("settle"),
    };
};

template <>
struct Description<api::SetSheetRolesArgs> {
    static constexpr std::string_view name = "SetSheetRolesArgs";
    static constexpr std::array fields{
        field<&api::SetSheetRolesArgs::settings>("settings", {.required = true}),
        field<&api::SetSheetRolesArgs::label>("label"),
    };
};

template <>
struct Description<api::GotoArgs> {
    static constexpr std::string_view name = "GotoArgs";
    static constexpr std::array fields{field<&api::GotoArgs::done>("done", {.required = true})};
};

template <>
struct Description<api::SetGuidesArgs> {
    static constexpr std::string_view name = "SetGuidesArgs";
    static constexpr std::array fields{
        field<&api::SetGuidesArgs::guides>("guides", {.required = true}),
        field<&api::SetGuidesArgs::label>("label", {.required = true}),
    };
};

template <>
struct Description<api::NewArgs> {
    static constexpr std::string_view name = "NewArgs";
    static constexpr std::array fields{field<&api::NewArgs::format>("format", {.required = true})};
};

}  // namespace kelvorin::core::json

namespace kelvorin::api {

CommandReply handle_init(App&, const json::Value&, std::span<const std::uint8_t>) {
    return CommandReply::success(build_init_reply());
}

CommandReply handle_state(App& app, const json::Value&, std::span<const std::uint8_t>) {
    return build_state_reply(app);
}

CommandReply handle_new(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<NewArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    // Declared outside the block because the note is chosen after the lock is gone.
    core::PixelAspect aspect;
    {
        auto doc = app.lock_document();
        // A copy, so that undoing the last picture's own adjustments doesn't touch the document.
        // The exchange empties the carried pair, so it can't be merged back a second time. The
        // pair is locked while the document is: code that needs both locks has to take them in
        // this order, or the two could block each other.
        core::Settings before = doc->settings;
        // What the last picture adjusted by itself goes back first, so the aspect kept is the user's.
        if (const auto pair = std::exchange(*app.lock_carried(), std::nullopt))
            merge_carried_settings(pair->kept, pair->baseline, before);
        // Must be read before the next line replaces the whole document, settings included.
        aspect = before.frame.aspect;
        *doc = core::Document::blank(read->format, app.pipeline());
        // Starts from the blank document's settings and brings over the aspect alone; effective()
        // is applied with the aspect already in place.
        core::Settings wanted = doc->settings;
        wanted.frame.aspect = aspect;
        doc->settings = wanted.effective();
    }
    discard_instance_recovery(app);
    // A square aspect is answered without a note; the other two are named in it, since they carry
    // over into the new picture.
    if (aspect == core::PixelAspect::square) return build_state_reply(app);
    return state_reply_with(app, {{"note", fmt::format("Kept from the last picture: its pixel aspect ({}).",
                                                        aspect == core::PixelAspect::pal ? "PAL" : "NTSC")}});
}

CommandReply handle_undo(App& app, const json::Value&, std::span<const std::uint8_t>) {
    // The lock is a temporary that ends with this statement, so the reply below is built without
    // it.
    app.lock_document()->undo_step();
    return build_state_reply(app);
}

CommandReply handle_redo(App& app, const json::Value&, std::span<const std::uint8_t>) {
    app.lock_document()->redo_step();
    return build_state_reply(app);
}

CommandReply handle_goto(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<GotoArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    app.lock_document()->goto_step(read->done);
    return build_state_reply(app);
}

CommandReply handle_clear_edits(App& app, const json::Value&, std::span<const std::uint8_t>) {
    app.lock_document()->clear_edits("Clear edits");
    return build_state_reply(app);
}

CommandReply handle_sketch_clear(App& app, const json::Value&, std::span<const std::uint8_t>) {
    app.lock_document()->clear_sketch("Clear sketch");
    return build_state_reply(app);
}

CommandReply handle_set_settings(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<SetSettingsArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    // Outlives the block so that the note can be written after the lock is released.
    core::CarryOverReport report;
    {
        auto doc = app.lock_document();
        report = doc->set_settings(read->settings, read->label, read->merge);
        // Comes after the settings are applied and under the same lock, so the step it looks at
        // can't be one that another command made in between.
        if (read->settle) doc->drop_noop_step(read->label);
    }
    if (auto note = core::describe_carry_over(report)) return state_reply_with(app, {{"note", *note}});
    return build_state_reply(app);
}

CommandReply handle_set_sheet_roles(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    auto read = read_args<SetSheetRolesArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    {
        // The tables need the old roles from the document and the new ones from the request, so
        // they are made before the settings change.
        auto doc = app.lock_document();
        // The hand edits keep their roles: each column's colours follow the roles' new colours.
        const core::RoleLuts luts = core::sheet_role_luts(core::SheetRoles::from_settings(doc->settings.sprites),
                                                          core::SheetRoles::from_settings(read->settings.sprites));
        // The edits are remapped in a copy and handed over together with the settings, so the
        // document doesn't show new role colors with edits that still use the old ones.
        core::EditLayer edits = doc->edits;
        core::remap_sheet_edits(luts, edits);
        doc->set_settings_and_edits(read->settings, std::move(edits), std::move(read->label));
    }
    return build_state_reply(app);
}

CommandReply handle_set_guides(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    auto read = read_args<SetGuidesArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    app.lock_document()->set_guides(read->guides, std::move(read->label));
    return build_state_reply(app);
}

CommandReply handle_auto_tone(App& app, const json::Value&, std::span<const std::uint8_t>) {
    // The lock ends with the condition, so neither reply is built under it.
    if (!app.lock_document()->auto_tone())
        return CommandReply::fail("no source picture: nothing to set the tone for");
    return build_state_reply(app);
}

CommandReply handle_trace_conversion(App& app, const json::Value&, std::span<const std::uint8_t>) {
    {
        auto doc = app.lock_document();
        if (!doc->source) return CommandReply::fail("no source picture: nothing converted to trace");
        // `made` is compared before and after tracing to learn whether tracing added a step.
        const auto m0 = doc->made;
        // A failed trace returns here, before the source is removed, so the picture isn't lost.
        if (auto traced = doc->trace_conversion_to_sketch("Sketch the picture"); !traced)
            return CommandReply::fail(traced.error().display());
        const auto m1 = doc->made;
        doc->replace_source(std::nullopt, "Remove source");
        // Tracing and removing the source become one step, so a single undo brings both back. If
        // `made` went from 4 to 5, the two are merged; if it stayed at 4, there is no tracing
        // step, and merging would pull in an older one that has nothing to do with this.
        if (m1 > m0) doc->merge_last_steps("Trace the conversion");
    }
    return build_state_reply(app);
}

CommandReply handle_tone_histogram(App& app, const json::Value&, std::span<const std::uint8_t>) {
    const auto bins = app.lock_document()->tone_histogram();
    // No histogram is a success with null bins, not an error, unlike the auto tone command without
    // a source.
    if (!bins) return CommandReply::success({{"bins", nullptr}});
    json::Value list = json::Value::array();
    for (const std::uint32_t count : *bins) list.push_back(count);
    return CommandReply::success({{"bins", std::move(list)}});
}

CommandReply handle_refine(App& app, const json::Value&, std::span<const std::uint8_t>) {
    auto doc = app.lock_document();
    const auto refined = doc->refine();
    if (!refined) return CommandReply::fail(refined.error().display());
    // `held` is asked for after refining and under the same lock, so both values describe the same
    // moment.
    return CommandReply::success({{"held", doc->is_refine_held()}, {"refined", *refined}});
}

CommandReply handle_unrefine(App& app, const json::Value&, std::span<const std::uint8_t>) {
    auto doc = app.lock_document();
    doc->unrefine();
    // Fetched after unrefine, so the reply tells what the document has now and not what it had
    // before.
    const auto conv = doc->conversion();
    if (!conv) return CommandReply::fail(conv.error().display());
    // True only if the conversion was made at best quality while the settings ask for fast. With
    // best in the settings the answer is false, as that conversion is simply what was asked for.
    const bool refined = conversion_settings(**conv).quality == core::Quality::best && doc->settings.quality == core::Quality::fast;
    return CommandReply::success({{"refined", refined}});
}

CommandReply handle_render(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<RenderArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    // No lock is taken here: the app is passed on as it is. The sketch is included unless the
    // request turns it off.
    return build_render_reply(app, read->sketch);
}

}  // namespace kelvorin::api
