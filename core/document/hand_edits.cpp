// Writing the hand-edit layer: painting pixels, joining a stroke's second half into its first,
// painting together with new settings, replacing the whole layer, clearing it.
#include "core/document/document.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/frame/geometry.hpp"

namespace kelvorin::core {

// Writes the edits into the layer and appends one change per write that altered a pixel; the
// returned count lets callers skip an empty step. A position listed twice can give two changes,
// the second starting from the first's value, which is why undo plays them backwards.
std::size_t Document::write_pixels(std::span<const PixelEdit> list, std::vector<PixelChange>& changes) {
    const std::size_t before = changes.size();
    for (const PixelEdit& e : list) {
        if (e.pos >= edits.data.size()) continue;
        const std::uint8_t value = normalize_edit_value(e.value);
        std::uint8_t& pixel = edits.data[e.pos];
        if (pixel == value) continue;
        changes.push_back({e.pos, pixel, value});
        pixel = value;
    }
    return changes.size() - before;
}

void Document::apply_pixel_edits(std::string label, std::span<const PixelEdit> list) {
    UndoStep step;
    if (write_pixels(list, step.pixels) == 0) return;
    if (auto painted = refine_state_change(settings_snapshot())) step.painted = std::move(*painted);
    step.label = std::move(label);
    push_step(std::move(step));
}

// With a number, the edits join the last step only if it still carries that number. Without one,
// they join a last step that holds a whole layer, or one with the same label that has both
// settings and pixel changes. Otherwise they go in as a step of their own.
void Document::paint_amend(std::string label, std::span<const PixelEdit> list, std::optional<std::uint64_t> number) {
    if (undo.empty()) return apply_pixel_edits(std::move(label), list);
    UndoStep& last = undo.back();
    const bool joined = number ? *number == last.number
                               : (last.layer.has_value() ||
                                  (last.label == label && last.settings && !last.pixels.empty()));
    if (!joined) return apply_pixel_edits(std::move(label), list);

    std::vector<PixelChange> changes;
    if (write_pixels(list, changes) == 0) return;
    auto painted = refine_state_change(settings_snapshot());
    // A whole-layer step just takes the new end state; pixel changes added to it would make undo
    // write their old values over the restored layer.
    if (last.layer)
        last.layer->after = edits;
    else
        last.pixels.insert(last.pixels.end(), changes.begin(), changes.end());
    if (painted) {
        if (last.painted)
            last.painted->after = painted->after;
        else
            last.painted = std::move(*painted);
    }
    // With the new number, a later call that passes the old one no longer joins. This path skips
    // push_step, so it clears redo and marks the document itself.
    last.number = ++made;
    redo.clear();
    dirty = true;
}

void Document::paint_with_settings(std::string label, std::span<const PixelEdit> list, const Settings& wanted) {
    const Settings s = fit_requested(wanted);
    if (s == settings) return apply_pixel_edits(std::move(label), list);
    if (s.w != settings.w || s.h != settings.h) {
        // A new canvas size needs the layers carried over before the edits land on it.
        set_settings(s, label, false);
        // set_settings was told not to merge, so the last step is the one it just pushed, and its
        // number ties the edits to it.
        return paint_amend(std::move(label), list, undo.back().number);
    }

    EditLayer before = edits;
    EditLayer after = edits;
    for (const PixelEdit& e : list)
        if (e.pos < after.data.size()) after.data[e.pos] = normalize_edit_value(e.value);
    // settings must change before drop_stale_conversion, which compares it with the old record,
    // and the snapshot below must follow that call because it reads the cache's quality.
    const Settings old = settings;
    settings = s;
    drop_stale_conversion(old);
    edits = after;

    UndoStep step;
    step.label = std::move(label);
    step.settings = Change<Settings>{old, s};
    step.layer = Change<EditLayer>{std::move(before), std::move(after)};
    if (auto painted = refine_state_change(settings_snapshot())) step.painted = std::move(*painted);
    push_step(std::move(step));
}

// A layer that does not have the fitted canvas size is ignored, and only the settings are applied.
void Document::set_settings_and_edits(const Settings& wanted, EditLayer layer, std::string label) {
    const Settings s = fit_requested(wanted);
    if (layer.w != s.w || layer.h != s.h) {
        set_settings(s, std::move(label), false);
        return;
    }
    const Settings old = settings;
    settings = s;
    drop_stale_conversion(old);
    EditLayer before = std::move(edits);
    edits = std::move(layer);

    UndoStep step;
    step.label = std::move(label);
    step.settings = Change<Settings>{old, s};
    step.layer = Change<EditLayer>{std::move(before), edits};
    if (auto painted = refine_state_change(settings_snapshot())) step.painted = std::move(*painted);
    push_step(std::move(step));
}

// Goes back to the imported picture, or to a new layer if there is none. Only differing pixels are
// listed, so a layer already in that state records no step.
void Document::clear_edits(std::string label) {
    const EditLayer target = imported ? imported_layer().value_or(EditLayer(settings.w, settings.h))
                                      : EditLayer(settings.w, settings.h);
    std::vector<PixelEdit> list;
    const std::size_t n = std::min(target.data.size(), edits.data.size());
    for (std::size_t i = 0; i < n; ++i)
        if (target.data[i] != edits.data[i]) list.push_back({static_cast<std::uint32_t>(i), target.data[i]});
    apply_pixel_edits(std::move(label), list);
}

std::optional<EditLayer> Document::imported_layer() const {
    if (!imported || !imported->picture) return std::nullopt;
    const Settings& was = imported->settings;
    // The stored picture can be used as it is only if size and pixel shape both match; otherwise
    // it is rescaled from the settings stored with it.
    if (was.w == settings.w && was.h == settings.h && describe_format(was.format).px == describe_format(settings.format).px)
        return *imported->picture;
    return rescale_edit_layer(*imported->picture, was, settings);
}

}  // namespace kelvorin::core
