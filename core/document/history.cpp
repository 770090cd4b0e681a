// The document record and its undo history: recording, playing, jumping, merging and dropping steps.
#include "core/document/document.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kelvorin::core {
namespace {

constexpr std::uint64_t STEP_BASE_COST = 1024;
constexpr std::uint64_t PIXEL_CHANGE_COST = 8;
constexpr std::uint64_t SKETCH_CHANGE_COST = 12;

template <class T>
const T& side(const Change<T>& change, bool redo) {
    return redo ? change.after : change.before;
}

// Folds a newer change into an older one: A to B followed by B to C becomes A to C. A change
// present in only one of the steps is kept as it is.
template <class T>
void merge_pair(std::optional<Change<T>>& older, const std::optional<Change<T>>& newer) {
    if (older && newer)
        older->after = newer->after;
    else if (newer)
        older = newer;
}

template <class T>
void merge_pair(Boxed<Change<T>>& older, const Boxed<Change<T>>& newer) {
    if (older && newer)
        older->after = newer->after;
    else if (newer)
        older = newer;
}

// The tolerance scales with a but never falls below 1e-12: for a = 400 it is 4e-10, for a = 0.5 it
// is 1e-12.
bool close(double a, double b) { return std::fabs(a - b) <= std::max(std::fabs(a), 1.0) * 1e-12; }

// Equal, the free placement within rounding.
bool equal_loose_place(const Settings& a, const Settings& b) {
    if (a.frame.place.has_value() != b.frame.place.has_value()) return false;
    if (a.frame.place)
        for (std::size_t i = 0; i < 4; ++i)
            if (!close((*a.frame.place)[i], (*b.frame.place)[i])) return false;
    Settings c = a;
    c.frame.place = b.frame.place;
    return c == b;
}

}  // namespace

bool equal_border_aside(const Settings& a, const Settings& b) {
    Settings c = a;
    c.border = b.border;
    return c == b;
}

// drop_noop_step discards such a step whole, so a kind of change that is not tested here could
// vanish with it.
bool UndoStep::holds_only_settings() const {
    return settings && pixels.empty() && sketch_pixels.empty() && !layer && !selections && !guides && !source &&
           !sketch_layer && !painted && !lost_source;
}

Document Document::blank(Format format, std::shared_ptr<const ConversionPipeline> pipeline) {
    Document d;
    Settings s;
    s.format = format;
    s.w = 0;
    s.h = 0;
    // The layers take their size from the effective record, not from the zeros requested above.
    d.settings = s.effective();
    d.edits = EditLayer(d.settings.w, d.settings.h);
    d.sketch = SketchLayer(d.settings.w, d.settings.h);
    d.pipeline = std::move(pipeline);
    return d;
}

// Costs run from the newest step to the oldest, the reverse of the deque. A picture or mask shared
// by several steps is charged once, to the newest step holding it; the seen set compares
// addresses.
std::vector<std::uint64_t> estimate_step_costs(const std::deque<UndoStep>& undo) {
    std::vector<std::uint64_t> costs;
    costs.reserve(undo.size());
    std::unordered_set<const void*> seen;
    const auto picture_cost = [&](const std::optional<Source>& s) -> std::uint64_t {
        if (!s || !s->picture || !seen.insert(s->picture.get()).second) return 0;
        return std::uint64_t{4} * s->picture->w * s->picture->h;
    };
    const auto masks_cost = [&](const std::vector<SavedSelection>& list) {
        std::uint64_t sum = 0;
        for (const SavedSelection& sel : list)
            if (sel.mask && seen.insert(sel.mask.get()).second) sum += sel.mask->size();
        return sum;
    };
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
        const UndoStep& step = *it;
        std::uint64_t cost = STEP_BASE_COST + PIXEL_CHANGE_COST * step.pixels.size() +
                             SKETCH_CHANGE_COST * step.sketch_pixels.size();
        if (step.layer) cost += step.layer->before.data.size() + step.layer->after.data.size();
        if (step.sketch_layer) {
            std::uint64_t values = step.sketch_layer->before.data.size();
            if (step.sketch_layer->after) values += step.sketch_layer->after->data.size();
            cost += 4 * values;
        }
        if (step.source) cost += picture_cost(step.source->before) + picture_cost(step.source->after);
        if (step.selections) cost += masks_cost(step.selections->before) + masks_cost(step.selections->after);
        costs.push_back(cost);
    }
    return costs;
}

// Records a change the caller has already made to the document. Redo steps are dropped because
// they were recorded against the state before it.
void Document::push_step(UndoStep step) {
    step.number = ++made;
    undo.push_back(std::move(step));
    redo.clear();
    if (undo.size() > MAX_UNDO_STEPS) undo.pop_front();

    const std::vector<std::uint64_t> costs = estimate_step_costs(undo);
    std::uint64_t total = 0;
    // Adds up costs from the newest step back and keeps those that fit. If the total first passes
    // the limit at i = 3, the three newest stay; at i = 0 the newest stays all the same, so
    // undo.back() is valid after a push.
    for (std::size_t i = 0; i < costs.size(); ++i) {
        total += costs[i];
        if (total > UNDO_MEMORY_LIMIT) {
            const std::size_t keep = std::max<std::size_t>(i, 1);
            undo.erase(undo.begin(), undo.end() - static_cast<std::ptrdiff_t>(keep));
            // Only the first trim for memory raises the note; later ones find it pending or given.
            // Steps dropped by the count limit do not raise it.
            if (history_note == HistoryNote::never_raised) history_note = HistoryNote::pending;
            break;
        }
    }
    dirty = true;
}

// Plays one step either way without touching undo or redo. Settings go first, since the cache
// check and the blank sketch sizes below read them, and a whole layer goes in before single
// pixels.
void Document::apply_step(const UndoStep& step, bool forward) {
    if (step.settings) {
        const Settings before = settings;
        settings = side(*step.settings, forward);
        drop_stale_conversion(before);
    }
    if (step.layer) edits = side(*step.layer, forward);
    const auto write_pixel = [this](std::uint32_t pos, std::uint8_t value) {
        if (pos < edits.data.size()) edits.data[pos] = value;
    };
    // Undo walks the list backwards: for one pixel changed 1 to 2 and then 2 to 3, it writes 2 and
    // then 1. Forward order would end at 2.
    if (forward)
        for (const PixelChange& c : step.pixels) write_pixel(c.pos, c.after);
    else
        for (auto it = step.pixels.rbegin(); it != step.pixels.rend(); ++it) write_pixel(it->pos, it->before);
    if (step.source) {
        source = side(*step.source, forward);
        conversion_cache.reset();
        prepared.reset();
    }
    if (step.painted) {
        const PaintedState& p = side(*step.painted, forward);
        painted_settings = p.settings;
        painted_best = p.best;
    }
    if (step.lost_source) lost_source = side(*step.lost_source, forward);
    // Edits still resting on the settings they were painted over need a conversion of the recorded
    // quality. A cache that is not at best is dropped if painted_best is set, and one at best is
    // dropped if neither painted_best nor the settings ask for it.
    if (painted_settings && equal_border_aside(*painted_settings, settings) && edits.any_edited() && conversion_cache) {
        const bool best = painted_best || settings.quality == Quality::best;
        if ((cached_settings().quality == Quality::best) != best) conversion_cache.reset();
    }
    if (step.sketch_layer) {
        if (forward)
            sketch = step.sketch_layer->after ? *step.sketch_layer->after : SketchLayer(settings.w, settings.h);
        else
            sketch = step.sketch_layer->before;
    } else {
        const auto write_sketch = [this](std::uint32_t pos, std::uint32_t value) {
            if (pos < sketch.data.size()) sketch.data[pos] = value;
        };
        if (forward)
            for (const SketchChange& c : step.sketch_pixels) write_sketch(c.pos, c.after);
        else
            for (auto it = step.sketch_pixels.rbegin(); it != step.sketch_pixels.rend(); ++it)
                write_sketch(it->pos, it->before);
    }
    // set_settings records no sketch change when there was nothing visible to carry, so after a
    // size change the blank sketch is made here.
    if (sketch.w != settings.w || sketch.h != settings.h) sketch = SketchLayer(settings.w, settings.h);
    if (step.selections) selections = side(*step.selections, forward);
    if (step.guides) guides = side(*step.guides, forward);
    dirty = true;
}

bool Document::undo_step() {
    if (undo.empty()) return false;
    UndoStep step = std::move(undo.back());
    undo.pop_back();
    apply_step(step, false);
    redo.push_back(std::move(step));
    return true;
}

bool Document::redo_step() {
    if (redo.empty()) return false;
    UndoStep step = std::move(redo.back());
    redo.pop_back();
    apply_step(step, true);
    undo.push_back(std::move(step));
    return true;
}

// done counts steps from the oldest: 0 undoes everything, and a number beyond the last step stops
// once redo is empty.
void Document::goto_step(std::size_t done) {
    while (undo.size() > done) undo_step();
    while (undo.size() < done && !redo.empty()) redo_step();
}

std::vector<HistoryItem> Document::history() const {
    std::vector<HistoryItem> items;
    items.reserve(undo.size() + redo.size());
    for (const UndoStep& s : undo) items.push_back({s.label, true});
    // The back of redo is the next step to replay, so reading it backwards continues the list in
    // time order.
    for (auto it = redo.rbegin(); it != redo.rend(); ++it) items.push_back({it->label, false});
    return items;
}

void Document::merge_last_steps(std::string label) {
    if (undo.size() < 2) return;
    UndoStep& newer = undo[undo.size() - 1];
    UndoStep& older = undo[undo.size() - 2];
    // apply_step sets a whole layer first and single pixels after it, so undoing a mixed step
    // could write other pixel values over the restored layer. For the sketch it skips the single
    // pixels altogether when a whole layer is present.
    if (newer.layer || newer.sketch_layer || older.layer || older.sketch_layer) return;
    UndoStep merged = std::move(older);
    merged.label = std::move(label);
    // The merged step ends where the newer one did, so it takes that number, and a paint_amend
    // call holding it still matches.
    merged.number = newer.number;
    merged.pixels.insert(merged.pixels.end(), newer.pixels.begin(), newer.pixels.end());
    merged.sketch_pixels.insert(merged.sketch_pixels.end(), newer.sketch_pixels.begin(), newer.sketch_pixels.end());
    merge_pair(merged.settings, newer.settings);
    merge_pair(merged.selections, newer.selections);
    merge_pair(merged.guides, newer.guides);
    merge_pair(merged.source, newer.source);
    merge_pair(merged.painted, newer.painted);
    merge_pair(merged.lost_source, newer.lost_source);
    undo.pop_back();
    undo.back() = std::move(merged);
}

// Drops the last step if it carries this label and changed nothing but settings, by no more than
// rounding in the placement. The current settings stay as they are.
void Document::drop_noop_step(std::string_view label) {
    if (undo.empty()) return;
    const UndoStep& last = undo.back();
    if (last.label != label || !last.holds_only_settings()) return;
    if (!equal_loose_place(last.settings->before, last.settings->after)) return;
    undo.pop_back();
}

std::optional<std::string> Document::take_history_note() {
    if (history_note != HistoryNote::pending) return std::nullopt;
    history_note = HistoryNote::given;
    return std::string(HISTORY_NOTE_TEXT);
}

// The flag marks a best conversion held while the settings ask for fast; if a cache is present and
// the settings themselves say best, it is false. Without a cache, the earlier flag carries over as
// long as the settings differ in the border alone.
PaintedState Document::settings_snapshot() const {
    bool refined;
    if (conversion_cache)
        refined = cached_settings().quality == Quality::best && settings.quality == Quality::fast;
    else
        refined = painted_best && painted_settings && equal_border_aside(*painted_settings, settings);
    return {settings, refined};
}

// Makes next the painted state and returns the change to record, or nothing if it was already so.
// The old state is copied into the change before next is moved from.
std::optional<Change<PaintedState>> Document::refine_state_change(PaintedState next) {
    if (!painted_settings && !next.settings) return std::nullopt;
    if (painted_settings && next.settings && painted_best == next.best && *painted_settings == *next.settings)
        return std::nullopt;
    Change<PaintedState> change{{painted_settings, painted_best}, next};
    painted_settings = std::move(next.settings);
    painted_best = next.best;
    return change;
}

bool Document::is_refine_held() const {
    return painted_settings && equal_border_aside(*painted_settings, settings) && edits.any_edited();
}

}  // namespace kelvorin::core
