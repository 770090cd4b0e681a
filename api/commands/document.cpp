#include "api/app.hpp"
#include "api/args.hpp"
#include "api/dispatch.hpp"
#include "api/replies.hpp"
#include "api/conversion_facts.hpp"
#include "api/recovery.hpp"
#include "core/document/carry_over.hpp"

#include <fmt/format.h>

#include <utility>

namespace kelvorin::api {

CommandReply not_available(std::string_view name) {
    return CommandReply::fail(fmt::format("{} isn't available in this build yet.", name));
}

CommandReply handle_new(App& app, const json::Value& args) {
    const auto format = arg_format(args);
    if (!format) return CommandReply::fail(format.error());
    core::PixelAspect aspect;
    {
        auto doc = app.lock_document();
        core::Settings before = doc->settings;
        // What the last picture adjusted by itself goes back first, so the aspect kept is the user's.
        if (const auto pair = std::exchange(*app.lock_carried(), std::nullopt))
            merge_carried_settings(pair->kept, pair->baseline, before);
        aspect = before.frame.aspect;
        *doc = core::Document::blank(*format, app.pipeline());
        core::Settings wanted = doc->settings;
        wanted.frame.aspect = aspect;
        doc->settings = wanted.effective();
    }
    discard_instance_recovery(app);
    if (aspect == core::PixelAspect::square) return build_state_reply(app);
    return state_reply_with(app, {{"note", fmt::format("Kept from the last picture: its pixel aspect ({}).",
                                                        aspect == core::PixelAspect::pal ? "PAL" : "NTSC")}});
}

CommandReply handle_undo(App& app) {
    app.lock_document()->undo_step();
    return build_state_reply(app);
}

CommandReply handle_redo(App& app) {
    app.lock_document()->redo_step();
    return build_state_reply(app);
}

CommandReply handle_goto(App& app, const json::Value& args) {
    const auto done = arg_u64(args, "done");
    if (!done) return CommandReply::fail(done.error());
    app.lock_document()->goto_step(*done);
    return build_state_reply(app);
}

CommandReply handle_clear_edits(App& app) {
    app.lock_document()->clear_edits("Clear edits");
    return build_state_reply(app);
}

CommandReply handle_sketch_clear(App& app) {
    app.lock_document()->clear_sketch("Clear sketch");
    return build_state_reply(app);
}

CommandReply handle_set_settings(App& app, const json::Value& args) {
    auto settings = arg_settings(args);
    if (!settings) return CommandReply::fail(settings.error());
    auto label = arg_opt_string(args, "label");
    if (!label) return CommandReply::fail(label.error());
    const auto merge = arg_opt_bool(args, "merge");
    if (!merge) return CommandReply::fail(merge.error());
    const auto settle = arg_opt_bool(args, "settle");
    if (!settle) return CommandReply::fail(settle.error());
    const std::string step_label = label->value_or("Settings");
    core::CarryOverReport report;
    {
        auto doc = app.lock_document();
        report = doc->set_settings(*settings, step_label, merge->value_or(false));
        if (settle->value_or(false)) doc->drop_noop_step(step_label);
    }
    if (auto note = core::describe_carry_over(report)) return state_reply_with(app, {{"note", *note}});
    return build_state_reply(app);
}

CommandReply handle_set_guides(App& app, const json::Value& args) {
    const auto guides = arg_guides(args);
    if (!guides) return CommandReply::fail(guides.error());
    auto label = arg_string(args, "label");
    if (!label) return CommandReply::fail(label.error());
    app.lock_document()->set_guides(*guides, std::move(*label));
    return build_state_reply(app);
}

CommandReply handle_auto_tone(App& app) {
    if (!app.lock_document()->auto_tone())
        return CommandReply::fail("no source picture: nothing to set the tone for");
    return build_state_reply(app);
}

CommandReply handle_trace_conversion(App& app) {
    {
        auto doc = app.lock_document();
        if (!doc->source) return CommandReply::fail("no source picture: nothing converted to trace");
        const auto m0 = doc->made;
        if (auto traced = doc->trace_conversion_to_sketch("Sketch the picture"); !traced)
            return CommandReply::fail(traced.error().display());
        const auto m1 = doc->made;
        doc->replace_source(std::nullopt, "Remove source");
        if (m1 > m0) doc->merge_last_steps("Trace the conversion");
    }
    return build_state_reply(app);
}

CommandReply handle_tone_histogram(App& app) {
    const auto bins = app.lock_document()->tone_histogram();
    if (!bins) return CommandReply::success({{"bins", nullptr}});
    json::Value list = json::Value::array();
    for (const std::uint32_t count : *bins) list.push_back(count);
    return CommandReply::success({{"bins", std::move(list)}});
}

CommandReply handle_refine(App& app) {
    auto doc = app.lock_document();
    const auto refined = doc->refine();
    if (!refined) return CommandReply::fail(refined.error().display());
    return CommandReply::success({{"held", doc->is_refine_held()}, {"refined", *refined}});
}

CommandReply handle_unrefine(App& app) {
    auto doc = app.lock_document();
    doc->unrefine();
    const auto conv = doc->conversion();
    if (!conv) return CommandReply::fail(conv.error().display());
    const bool refined = conversion_settings(**conv).quality == core::Quality::best && doc->settings.quality == core::Quality::fast;
    return CommandReply::success({{"refined", refined}});
}

CommandReply handle_render(App& app, const json::Value& args) {
    const auto sketch = arg_opt_bool(args, "sketch");
    if (!sketch) return CommandReply::fail(sketch.error());
    return build_render_reply(app, sketch->value_or(true));
}

}  // namespace kelvorin::api
