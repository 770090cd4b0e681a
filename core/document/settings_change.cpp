// Settings changes: fitting the new record, moving sprite pins and zones with the border, carrying
// the layers and selections to a new canvas, and deciding whether the cached conversion survives.
#include "core/document/document.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/frame/geometry.hpp"

#include <algorithm>
#include <limits>

namespace kelvorin::core {
namespace {

// Adds in 64 bits and clamps, so a pin near the end of the range stops there instead of wrapping:
// 2147483647 + 8 stays 2147483647.
std::int32_t saturating_add(std::int32_t a, std::int64_t b) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{a} + b, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

// Moves pins and zones by the border offsets when the screen geometry changes.
void shift_sprites_with_border(const Settings& old_s, Settings& s, CarryOverReport& report) {
    const ScreenDescriptor& og = describe_format(old_s.format).screen;
    const ScreenDescriptor& ng = describe_format(s.format).screen;
    if (og == ng || !carries_edits_by_border_shift(old_s, s)) return;
    // The offset is how far the screen's origin moved: from x = 0 to x = 32 gives dx = 32, and a
    // pin at 10 lands at 42.
    const std::int64_t dx = static_cast<std::int64_t>(ng.x) - static_cast<std::int64_t>(og.x);
    const std::int64_t dy = static_cast<std::int64_t>(ng.y) - static_cast<std::int64_t>(og.y);
    // For ng.w = 320 and ng.h = 200, pins are held to 0..296 and 0..179.
    const std::int32_t max_x = static_cast<std::int32_t>(ng.w) - 24, max_y = static_cast<std::int32_t>(ng.h) - 21;
    for (Pin& pin : s.ks.pins) {
        const std::int32_t x = saturating_add(pin.x, dx), y = saturating_add(pin.y, dy);
        pin.x = std::clamp(x, 0, max_x);
        pin.y = std::clamp(y, 0, max_y);
        // Counts the pins the clamp had to pull back, not those that only followed the shift.
        if (pin.x != x || pin.y != y) ++report.pins_moved;
    }
    std::vector<Zone> kept;
    for (Zone zone : s.ks.zones)
        if (clip_zone_to_canvas(zone, static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy),
                                static_cast<std::int32_t>(og.w), static_cast<std::int32_t>(og.h),
                                static_cast<std::int32_t>(ng.w), static_cast<std::int32_t>(ng.h), report.zones_cut))
            kept.push_back(zone);
    s.ks.zones = std::move(kept);
}

// Which old columns and rows some new pixel takes.
std::pair<std::vector<bool>, std::vector<bool>> covered(const LayerMap& map, std::size_t old_w, std::size_t old_h) {
    // Two flag lists are enough to tell whether an old pixel was used, since the map describes
    // columns and rows separately. The loops stop at the old size, so a range reaching past it
    // marks nothing there.
    std::vector<bool> columns(old_w, false), rows(old_h, false);
    for (const PixelRange& r : map.columns)
        for (std::size_t i = r.start; i < std::min(r.end, old_w); ++i) columns[i] = true;
    for (const PixelRange& r : map.rows)
        for (std::size_t i = r.start; i < std::min(r.end, old_h); ++i) rows[i] = true;
    return {columns, rows};
}

// Each new pixel takes the first visible old pixel of its block.
SketchLayer carry_sketch(const LayerMap& map, const SketchLayer& old, std::size_t new_w, std::size_t new_h) {
    SketchLayer out(new_w, new_h);
    for (std::size_t y = 0; y < new_h; ++y) {
        const PixelRange rows = map.rows[y];
        for (std::size_t x = 0; x < new_w; ++x) {
            const PixelRange columns = map.columns[x];
            // Zero can stand for nothing found because a visible pixel has a non-zero top byte.
            // The test on it also ends the row loop, as break leaves only the column loop.
            std::uint32_t found = 0;
            for (std::size_t r = rows.start; r < std::min(rows.end, old.h) && found == 0; ++r)
                for (std::size_t c = columns.start; c < std::min(columns.end, old.w); ++c) {
                    const std::uint32_t v = old.data[r * old.w + c];
                    if ((v >> 24) != 0) {
                        found = v;
                        break;
                    }
                }
            out.data[y * new_w + x] = found;
        }
    }
    return out;
}

}  // namespace

// Turns a request into the record to be stored, leaving the document alone. Callers compare the
// result with settings to spot a request that changes nothing.
Settings Document::fit_requested(const Settings& wanted) const {
    Settings s = wanted.effective();
    if (s.format != settings.format) {
        s.fli.picked.clear();
        s.fli.bg.reset();
    }
    if (source && source->picture)
        if (auto place = adapt_placement_to_format(settings, s, source->picture->w, source->picture->h)) {
            s.frame.place = *place;
            s = s.effective();
        }
    return s;
}

// Fits the record, carries the layers and selections over if the canvas size changes, and records
// it all as one step. With merge, a run of changes under one label stays a single step: 1 to 2,
// then 2 to 3 becomes 1 to 3. The report tells what was cut, moved or scaled.
CarryOverReport Document::set_settings(const Settings& wanted, std::string label, bool merge) {
    CarryOverReport report;
    Settings s = fit_requested(wanted);
    shift_sprites_with_border(settings, s, report);
    if (s == settings) return {};

    const Settings old = settings;
    settings = s;
    drop_stale_conversion(old);

    UndoStep step;
    if (old.w != s.w || old.h != s.h) {
        std::optional<SourceSize> source_size;
        if (source && source->picture) source_size = SourceSize{source->picture->w, source->picture->h};
        const LayerMap map = layer_scale_map(old, s, source_size, pipeline ? pipeline->place_on_screen : ScreenPlacer{});
        const auto [columns_covered, rows_covered] = covered(map, old.w, old.h);
        // i is a position in row order: with w = 160, i = 325 is column 5, row 2. The pixel is
        // lost if no new pixel reads its column or its row.
        const auto outside = [&](std::size_t i, std::size_t w) {
            return !columns_covered[i % w] || !rows_covered[i / w];
        };

        EditLayer carried(s.w, s.h);
        if (edits.any_edited()) {
            carried = EditLayer(resample_layer(map, edits.data, edits.w, s.w, s.h, EDIT_UNSET), s.w, s.h);
            for (std::size_t i = 0; i < edits.data.size(); ++i)
                if (edits.data[i] != EDIT_UNSET && outside(i, edits.w)) ++report.edits_cut;
            if (map.scaled) {
                report.scaled = true;
                report.edited_before = edits.edited_count();
                report.edited_after = carried.edited_count();
            }
        }
        // Set even when no pixel was edited, which keeps a size change from being merged below.
        step.layer = Change<EditLayer>{std::move(edits), carried};
        edits = std::move(carried);

        if (sketch.any_visible() && sketch.w == old.w && sketch.h == old.h) {
            SketchLayer next = carry_sketch(map, sketch, s.w, s.h);
            for (std::size_t i = 0; i < sketch.data.size(); ++i)
                if ((sketch.data[i] >> 24) != 0 && outside(i, sketch.w)) ++report.sketch_cut;
            step.sketch_layer = SketchLayerChange{std::move(sketch), next};
            sketch = std::move(next);
        } else {
            // Nothing is recorded here: apply_step makes a blank sketch itself when the sizes
            // differ.
            sketch = SketchLayer(s.w, s.h);
        }

        if (!selections.empty()) {
            const PixelShape old_px = describe_format(old.format).px, new_px = describe_format(s.format).px;
            std::vector<SavedSelection> next;
            for (const SavedSelection& sel : selections) {
                // A selection may have been saved at another size, so it is first brought to the
                // old canvas, the one the map starts from.
                const std::vector<std::uint8_t> at_old = sel.mask_at_size(old.w, old.h, old_px);
                const std::vector<std::uint8_t> mapped = resample_layer(map, at_old, old.w, s.w, s.h, 0);
                auto rebuilt = SavedSelection::make(sel.name, s.w, s.h, new_px, mapped);
                // A selection that cannot be rebuilt is kept as it was rather than lost.
                next.push_back(rebuilt ? std::move(*rebuilt) : sel);
            }
            step.selections = Change<std::vector<SavedSelection>>{selections, next};
            selections = std::move(next);
        }
    }

    if (merge && !step.layer && !undo.empty() && undo.back().label == label && undo.back().holds_only_settings()) {
        // The earlier before value stays, so undo returns to the start of the run. push_step is
        // not called here, hence the redo and dirty lines.
        undo.back().settings->after = s;
        redo.clear();
        dirty = true;
    } else {
        step.label = std::move(label);
        step.settings = Change<Settings>{old, s};
        push_step(std::move(step));
    }
    if (imported) report.imported_name = imported->name;
    return report;
}

// Call it once settings holds the new record. If only the border changed, the conversion is kept
// and its own settings take the new border; otherwise it is dropped.
void Document::drop_stale_conversion(const Settings& before) {
    if (!conversion_cache) return;
    if (equal_border_aside(before, settings))
        cached_settings().border = settings.border;
    else
        conversion_cache.reset();
}

}  // namespace kelvorin::core
