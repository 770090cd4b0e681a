/*
 * Runs fast trial conversions in a loop and copies colours that moved back into the settings as
 * picked ones, until a trial moves none of those to keep. The loop works on its own copy of the
 * settings and hands back that copy with the matching conversion. The two apply functions then
 * share one path that adopts them into the document, writes the pixel edits into the layer and
 * pushes a single undo step. Settling therefore comes first, and its result is what applying
 * expects.
 */
#include "core/flispr/settle.hpp"

#include "core/clash/resolve.hpp"

#include <functional>
#include <vector>

namespace kelvorin::core {

namespace {

// `picture` is read out of the conversion being returned, so the caller keeps that conversion
// alive for as long as it reads the picture. On failure `picture` keeps its previous value.
Result<std::shared_ptr<Conversion>> convert_flispr_trial(Document& document, const Settings& settings, bool best,
                                                         const FlisprPicture*& picture) {
    auto converted = convert_trial(document, settings, best);
    if (!converted) return converted;
    const auto found = fli_sprites_picture_of(**converted);
    if (!found) return std::unexpected(found.error());
    picture = *found;
    return converted;
}

// Stores the settings, then writes the edits `edits_for` gives for the new conversion into the
// layer, a later one for a pixel winning, and records the step.
Result<void> apply_settled(Document& d, const Settings& settled, const std::string& label,
                           std::shared_ptr<Conversion> conversion, bool hand_edits,
                           const std::function<std::vector<PixelEdit>(const Conversion&)>& edits_for) {
    auto adopted = adopt_trial_settings(d, settled, std::move(conversion), label);
    if (!adopted) return std::unexpected(std::move(adopted.error()));
    // An empty result without an error counts as success: no edit is written and no step is
    // recorded.
    if (!*adopted) return {};
    const Settings& old = (*adopted)->before;

    UndoStep step;
    // The edit list is built whole before the first write to the layer. Each edit is compared with
    // the layer as it is by then, so a pixel at 3 edited to 5 and then 7 records 3 to 5 and 5 to
    // 7; only undoing these in reverse order gets back to 3.
    for (const PixelEdit& e : edits_for(*(*adopted)->conversion)) {
        if (e.pos >= d.edits.data.size()) continue;
        const std::uint8_t value = normalize_edit_value(e.value);
        std::uint8_t& at = d.edits.data[e.pos];
        if (value == at) continue;
        step.pixels.push_back({e.pos, at, value});
        at = value;
    }
    // The document already holds the settled settings here, so the comparison is with the copy
    // from before adoption.
    const bool settings_changed = old != d.settings;
    if (!settings_changed && step.pixels.empty()) return {};
    if (settings_changed) step.settings = Change<Settings>{old, d.settings};
    // A step with pixel changes alone also asks for the refined state, even without the hand edit
    // flag.
    if (hand_edits || !settings_changed)
        if (auto painted = d.refine_state_change(d.settings_snapshot())) step.painted = std::move(*painted);
    step.label = label;
    d.push_step(std::move(step));
    return {};
}

}  // namespace

// The bands' own colours fill the first slots and the shared pair follows, unpacked from one word:
// `shared` 0x0B05 gives 5 for $D025 and 11 for $D026.
SlotColors sprite_slot_colors(const FlisprPicture& picture) {
    SlotColors colors{};
    std::ranges::copy(picture.owns, colors.begin());
    colors[Fli::d025_slot] = static_cast<std::uint8_t>(picture.shared & 0xFF);
    colors[Fli::d026_slot] = static_cast<std::uint8_t>(picture.shared >> 8);
    return colors;
}

Result<SettledSpriteColors> settle_sprite_colors(Document& document, Settings settings, const SlotSet& keep,
                                                 const SlotColors& old_colors, OptionalColor old_background,
                                                 bool refined) {
    // Asked again each pass: once the settings fix the background there is nothing to keep.
    const auto background_keepable = [&] { return old_background && !settings.cells.bg && !settings.fli.bg; };
    // Set only when refining. It goes into the trials and not into `settings`, so the conversion
    // at best quality can still choose the background itself.
    OptionalColor trial_background;
    SettledSpriteColors out;
    const FlisprPicture* picture = nullptr;
    for (;;) {
        // Checked before counting, so the 40th pass may still run and a 41st fails.
        ensure(out.passes < MAX_SETTLE_PASSES, "settling sprite colours took more passes than there are slots");
        ++out.passes;
        Settings trial = settings;
        if (background_keepable() && trial_background) trial.fli.bg = trial_background;
        auto converted = convert_flispr_trial(document, trial, false, picture);
        if (!converted) return std::unexpected(std::move(converted.error()));
        out.conversion = std::move(*converted);

        // The background comes before the slots, and the pass is repeated at once, so slots are
        // compared only with a trial that had its background settled. Either assignment below
        // makes this condition false from then on, so it costs one extra pass at most.
        if (background_keepable() && !trial_background && picture->bg != old_background) {
            if (refined)
                trial_background = old_background;
            else
                settings.fli.bg = old_background;
            continue;
        }
        const SlotColors now = sprite_slot_colors(*picture);
        bool pinned = false;
        for (std::size_t slot = 0; slot < Fli::slots; ++slot)
            if (keep[slot] && slot_choice(settings.fli, slot) == SlotChoice::automatic && now[slot] != old_colors[slot]) {
                // A picked slot is no longer automatic, so no slot is pinned twice. Several may be
                // pinned in one pass, but another trial must follow because a pin can move further
                // slots.
                pick_slot_colour(settings.fli, slot, old_colors[slot]);
                pinned = true;
            }
        if (!pinned) break;
    }

    if (refined) {
        auto best = convert_flispr_trial(document, settings, true, picture);
        if (!best) return std::unexpected(std::move(best.error()));
        out.conversion = std::move(*best);
        // The best conversion chose its background freely. If it moved, the old one is pinned and
        // the conversion made again, so that settings and conversion agree.
        if (background_keepable() && picture->bg != old_background) {
            settings.fli.bg = old_background;
            auto again = convert_flispr_trial(document, settings, true, picture);
            if (!again) return std::unexpected(std::move(again.error()));
            out.conversion = std::move(*again);
        }
    }
    out.settings = std::move(settings);
    return out;
}

// A slot picked in both settings doesn't count, nor does one the user set.
std::size_t count_kept_slots(const Fli& settled, const Fli& stored, const SlotSet& excluded) {
    std::size_t kept = 0;
    for (std::size_t slot = 0; slot < Fli::slots; ++slot)
        if (!excluded[slot] && slot_choice(settled, slot) == SlotChoice::picked && slot_choice(stored, slot) != SlotChoice::picked)
            ++kept;
    return kept;
}

Result<void> apply_sprite_color_settings(Document& document, const Settings& settled, std::string label,
                                         std::shared_ptr<Conversion> conversion, bool hand_edits,
                                         std::span<const PixelEdit> edits) {
    return apply_settled(document, settled, label, std::move(conversion), hand_edits,
                         [&](const Conversion&) { return std::vector<PixelEdit>(edits.begin(), edits.end()); });
}

Result<void> apply_fitted_sprite_colors(Document& document, const Settings& settled,
                                        std::shared_ptr<Conversion> conversion, bool hand_edits, bool has_source,
                                        const IndexImage& old_pixels, const EditLayer& edits) {
    return apply_settled(document, settled, "Fit sprite colors", std::move(conversion), hand_edits,
                         [&](const Conversion& made) {
                             // With a source the list is empty and the new conversion shows as it
                             // is.
                             return has_source ? std::vector<PixelEdit>{}
                                               : unpainted_color_changes(old_pixels, edits, made.pixels);
                         });
}

}  // namespace kelvorin::core
