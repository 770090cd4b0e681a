/*
 * Gathers the document's state into one JSON object under a single hold of the document lock, so
 * its parts belong to the same moment. Small helpers count edited and sketched pixels and describe
 * the presets, and build_state_reply puts their results beside the document's own fields.
 * state_reply_with builds on that reply and adds a command's own keys to it. Building a reply also
 * changes the document, because the pending history note is taken out.
 */
#include "api/replies.hpp"

#include "api/app.hpp"
#include "api/conversion_facts.hpp"
#include "core/preset/preset.hpp"

#include <array>

namespace kelvorin::api {

namespace {

// Hand-edited pixels: against the imported picture when there is one, else every set byte.
std::size_t edited_pixels(const core::Document& doc) {
    // With an imported layer each position that differs counts, so a pixel changed to zero counts
    // too: imported 1, 2, 3 against edits 1, 0, 3 gives 1. An untouched import gives 0.
    if (auto imported = doc.imported_layer()) {
        // The shorter size bounds the loop, which keeps both indexes in range when the layers
        // differ in length.
        const std::size_t n = std::min(imported->data.size(), doc.edits.data.size());
        std::size_t count = 0;
        for (std::size_t i = 0; i < n; ++i) count += imported->data[i] != doc.edits.data[i];
        return count;
    }
    return doc.edits.edited_count();
}

// The presets file's list as this document sees it: what each preset could change here, and
// whether it already holds.
json::Value presets_json(App& app, const core::Document& doc) {
    const core::PresetsContent content = app.presets();
    // A presets file that can't be used doesn't fail the state reply: the list is empty and
    // `error` holds the text.
    if (!content)
        return {{"list", json::Value::array()}, {"for_new", nullptr}, {"error", content.error()}};
    static constexpr std::array<core::PresetGroup, 2> without_source{core::PresetGroup::colors,
                                                                     core::PresetGroup::format};
    const json::Value current = doc.settings.to_json_value();
    const auto names = [](const std::vector<core::PresetGroup>& groups) {
        json::Value out = json::Value::array();
        for (const core::PresetGroup g : groups) out.push_back(g.name());
        return out;
    };
    json::Value list = json::Value::array();
    for (const core::Preset& preset : content->presets) {
        // Without a source only the colour and format groups are kept, so a preset is compared and
        // offered only by what it could change now.
        const core::Preset usable = doc.source ? preset : preset.values_for_groups(without_source);
        // A preset with no usable group is never in use, whatever its values.
        bool in_use = !usable.groups.empty() && core::json_fits(usable.values, current);
        // A framing preset holds no manual placement, so one set by hand differs from it.
        if (in_use && usable.keeps(core::PresetGroup::framing)) in_use = !doc.settings.frame.place;
        // `groups` comes from the preset as stored and `usable` from the reduced one, so the two
        // differ when the document has no source.
        list.push_back({{"name", preset.name},
                        {"groups", names(preset.groups)},
                        {"usable", names(usable.groups)},
                        {"in_use", in_use}});
    }
    return {{"list", std::move(list)}, {"for_new", optional_text(content->for_new)}};
}

std::size_t visible_sketch_pixels(const core::SketchLayer& sketch) {
    std::size_t count = 0;
    // The top byte is the alpha: 0x00FFFFFF is not counted, 0x01000000 is.
    for (const auto v : sketch.data) count += (v >> 24) != 0;
    return count;
}

}  // namespace

json::Value optional_text(const std::optional<std::string>& text) {
    return text ? json::Value(*text) : json::Value(nullptr);
}

CommandReply state_reply_with(App& app, json::Value keys) {
    // The document lock is released again when this returns, so the keys are added without it.
    CommandReply reply = build_state_reply(app);
    if (reply.ok())
        for (auto& [key, value] : keys.items()) reply.json[key] = std::move(value);
    return reply;
}

CommandReply build_state_reply(App& app) {
    // Held until the function returns; the helpers called below get the document by reference and
    // don't lock it themselves.
    auto doc = app.lock_document();
    // Taking the note clears it, so it appears in one state reply and the next has null unless a
    // new note was set.
    const auto note = doc->take_history_note();

    json::Value source(nullptr);
    json::Value see_through(nullptr);
    if (doc->source && doc->source->picture) {
        const auto& pic = *doc->source->picture;
        source = {{"name", doc->source->name}, {"path", optional_text(doc->source->path)},
                  {"w", pic.w}, {"h", pic.h}, {"alpha", pic.has_alpha}};
        // True when the picture has alpha or leaves part of the frame uncovered; stays null
        // without a picture.
        see_through = pic.has_alpha || !frame_covered(doc->settings, pic.w, pic.h);
    }
    json::Value history = json::Value::array();
    for (const auto& item : doc->history()) history.push_back({{"label", item.label}, {"done", item.done}});

    json::Value imported(nullptr);
    if (doc->imported) imported = {{"name", doc->imported->name}, {"read_as", doc->imported->read_as},
                                   {"path", nullptr}};
    json::Value lost(nullptr);
    // Reported only while there is no source, so a source set later hides the lost one.
    if (!doc->source && doc->lost_source) {
        const auto& l = *doc->lost_source;
        // Of several candidates only the first is sent as `path`; with none it is null.
        lost = {{"name", l.name},
                {"path", l.candidates.empty() ? json::Value(nullptr) : json::Value(l.candidates.front())},
                {"why", optional_text(l.why)}};
    }
    json::Value selections = json::Value::array();
    for (const auto& s : doc->selections)
        selections.push_back({{"name", s.name}, {"w", s.w}, {"h", s.h}, {"px", json::Value::array({s.px.w, s.px.h})}});
    json::Value guides = json::Value::array();
    for (const auto& g : doc->guides)
        guides.push_back({{"axis", g.axis == core::GuideAxis::x ? "x" : "y"}, {"at", g.at}});

    json::Value presets = presets_json(app, *doc);

    json::Value state = {
        {"settings", doc->settings.to_json_value()},
        {"source", std::move(source)},
        {"history", std::move(history)},
        {"can_undo", !doc->undo.empty()},
        {"made", doc->made},
        {"can_redo", !doc->redo.empty()},
        {"path", optional_text(doc->path)},
        {"dirty", doc->dirty},
        {"edits", edited_pixels(*doc)},
        {"imported", std::move(imported)},
        {"source_lost", std::move(lost)},
        {"refine_held", doc->is_refine_held()},
        {"sketch", visible_sketch_pixels(doc->sketch)},
        {"presets", std::move(presets)},
        {"see_through", std::move(see_through)},
        {"selections", std::move(selections)},
        {"guides", std::move(guides)},
        {"history_note", optional_text(note)},
    };
    return CommandReply::success(std::move(state));
}

}  // namespace kelvorin::api
