/*
 * Plans a way out of the clashes and then applies it. plan_clash_resolution tries sprite
 * placements and settled edits, on a trial conversion if the settings change, and leaves the
 * document's edits and settings alone. resolve_clashes writes the result through apply_pixel_edits
 * when the settings stay, or through adopt_trial_settings when they change. Trial and adoption
 * both pass through fitted_for, so their settings are fitted alike.
 */
#include "core/clash/resolve.hpp"

#include "core/frame/geometry.hpp"

#include <algorithm>

namespace kelvorin::core {

namespace {

// The settings as the document would take them: fitted, FLI picks dropped with another format, and
// a free placement kept in place on the new screen.
Settings fitted_for(const Document& d, const Settings& wanted) {
    Settings n = wanted.effective();
    if (n.format != d.settings.format) {
        n.fli.picked.clear();
        n.fli.bg.reset();
    }
    if (d.source && d.source->picture)
        if (auto place = adapt_placement_to_format(d.settings, n, d.source->picture->w, d.source->picture->h)) {
            n.frame.place = *place;
            // The placement was worked out for n, and writing it in changes n, so the settings are
            // fitted once more.
            n = n.effective();
        }
    return n;
}

bool holds_refined(const Document& d) {
    return d.painted_best && d.painted_settings && equal_border_aside(*d.painted_settings, d.settings);
}

std::size_t count_differences(const EditLayer& a, const EditLayer& b) {
    const std::size_t n = std::min(a.data.size(), b.data.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (a.data[i] != b.data[i]) ++count;
    return count;
}

}  // namespace

Result<std::shared_ptr<Conversion>> convert_trial(Document& d, const Settings& settings, bool best) {
    ensure(d.pipeline != nullptr, "the document has its pipeline");
    const ConversionPipeline& p = *d.pipeline;
    Settings n = fitted_for(d, settings);
    std::shared_ptr<const PreparedSource> from;
    if (d.source && d.source->picture) {
        // The prepared source stays in the document and is reused as long as is_current accepts
        // it, so a trial with other settings can replace it.
        if (!d.prepared || !p.is_current(*d.prepared, n)) d.prepared = p.prepare(*d.source->picture, n, d.prepared);
        from = d.prepared;
    }
    // Set after fitting, so the caller's choice overrides the quality in the wanted settings.
    n.quality = best ? Quality::best : Quality::fast;
    return p.convert(n, from);
}

Result<std::optional<AdoptedSettings>> adopt_trial_settings(Document& d, const Settings& wanted,
                                                            std::shared_ptr<Conversion> trial, const std::string& label) {
    const Settings n = fitted_for(d, wanted);
    // A change of size goes through set_settings as a whole, and the empty result tells the caller
    // not to add a step.
    if (n.w != d.settings.w || n.h != d.settings.h) {
        d.set_settings(n, label, false);
        return std::nullopt;
    }
    AdoptedSettings adopted{d.settings, nullptr};
    d.settings = n;
    d.drop_stale_conversion(adopted.before);
    if (trial && !d.conversion_cache && !holds_refined(d)) {
        // The trial's quality was forced, so it is evened out before comparing: a fast trial still
        // matches settings that ask for best.
        Settings made_with = d.pipeline->settings_of(*trial);
        made_with.quality = n.quality;
        if (made_with == d.settings.effective()) d.conversion_cache = std::move(trial);
    }
    auto converted = d.conversion();
    if (!converted) {
        // On failure the old settings return, and the cache is emptied so that no conversion made
        // for the new ones stays beside them.
        d.settings = adopted.before;
        d.conversion_cache.reset();
        return std::unexpected(std::move(converted.error()));
    }
    adopted.conversion = std::move(*converted);
    return adopted;
}

Result<ClashResolution> plan_clash_resolution(Document& d, const ResolveServices& services, bool sprites) {
    auto converted = d.conversion();
    if (!converted) return std::unexpected(std::move(converted.error()));
    const std::shared_ptr<Conversion> c = *converted;
    const EditLayer e = d.edits;
    const Settings s0 = d.settings;
    const bool held = holds_refined(d);

    ClashResolution plan;
    plan.settings = s0;
    plan.cells = summarize_clashes(services.clash, *c, e).cells;

    if (sprites && plan.cells > 0 && services.place_sprites) {
        // The subtraction is unsigned and would wrap with more pins than MAX_PINS, so the budget
        // is 0 then. With two pins fewer than MAX_PINS, the budget is 2.
        const std::size_t budget = s0.ks.pins.size() > MAX_PINS ? 0 : MAX_PINS - s0.ks.pins.size();
        if (auto placement = services.place_sprites(*c, painted_picture(*c, e), s0, budget)) {
            plan.settings = std::move(placement->settings);
            plan.placed = std::move(placement->placed);
            plan.note = std::move(placement->note);
        }
    }

    // Without new settings the current conversion is the judge; otherwise the trial, since the
    // same edits can clash differently there.
    std::shared_ptr<Conversion> judged = c;
    if (plan.settings != s0) {
        auto trial = convert_trial(d, plan.settings, held || s0.quality == Quality::best);
        if (!trial) return std::unexpected(std::move(trial.error()));
        plan.conversion = *trial;
        judged = *trial;
    }
    plan.edits = settle_clashing_edits(services.clash, *judged, e);
    plan.recolored = count_differences(plan.edits, e);
    ClashSummary after = summarize_clashes(services.clash, *judged, plan.edits);
    plan.shown = std::move(after.shown);
    plan.report = std::move(after.report);
    plan.left = after.cells;
    return plan;
}

Result<ClashResolution> resolve_clashes(Document& d, const ResolveServices& services, std::string label, bool sprites) {
    auto planned = plan_clash_resolution(d, services, sprites);
    if (!planned) return planned;
    ClashResolution& r = *planned;

    if (r.settings == d.settings) {
        std::vector<PixelEdit> list;
        const std::size_t n = std::min(r.edits.data.size(), d.edits.data.size());
        for (std::size_t i = 0; i < n; ++i)
            if (r.edits.data[i] != d.edits.data[i]) list.push_back({static_cast<std::uint32_t>(i), r.edits.data[i]});
        d.apply_pixel_edits(std::move(label), list);
        return planned;
    }

    const EditLayer e = d.edits;
    auto adopted = adopt_trial_settings(d, r.settings, r.conversion, label);
    if (!adopted) return std::unexpected(std::move(adopted.error()));
    if (!*adopted) return planned;
    const Settings& old = (*adopted)->before;
    const Settings& n = d.settings;
    // Settled again, not taken from the plan: the adopted conversion can be another one than the
    // trial.
    const EditLayer m = settle_clashing_edits(services.clash, *(*adopted)->conversion, e);
    UndoStep step;
    const std::size_t count = std::min(m.data.size(), e.data.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (m.data[i] == e.data[i]) continue;
        const std::uint8_t v = normalize_edit_value(m.data[i]);
        std::uint8_t& at = d.edits.data[i];
        // After normalising, a value can equal the one already there, and recording it would add
        // an undo entry without effect.
        if (v == at) continue;
        step.pixels.push_back(PixelChange{static_cast<std::uint32_t>(i), at, v});
        at = v;
    }
    if (old != n) step.settings = Change<Settings>{old, n};
    if (!step.settings && step.pixels.empty()) return planned;
    step.label = std::move(label);
    // Settings and edits already hold their new state here, so the snapshot matches the step.
    if (auto painted = d.refine_state_change(d.settings_snapshot())) step.painted = std::move(*painted);
    d.push_step(std::move(step));
    return planned;
}

}  // namespace kelvorin::core
