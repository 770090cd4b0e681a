// The conversion cache and the prepared-source cache, refinement, and replacing the source picture.
#include "core/document/document.hpp"

#include "core/catalogue/catalogue.hpp"

#include "core/export/open.hpp"

#include "core/convert/preview.hpp"

#include "core/frame/geometry.hpp"

#include <algorithm>
#include <cmath>

namespace kelvorin::core {
namespace {

// Whether a fast conversion of these settings may be followed by a best one. Settings that already
// ask for another quality don't qualify, and a method for which is_hand holds qualifies only with
// the majority filter.
bool refinable(const Settings& s) {
    if (!describe_format(s.format).refinable || s.quality != Quality::fast) return false;
    return !is_hand(s.dither.method) || s.frame.filter == ResampleFilter::majority;
}

bool same_picture(const SourcePicture& a, const SourcePicture& b) { return a == b; }

// Compares by content but returns the pointer already held, so that equal pictures can share one
// copy in memory.
std::shared_ptr<const SourcePicture> shared_in(const std::optional<Source>& side, const SourcePicture& picture) {
    if (side && side->picture && same_picture(*side->picture, picture)) return side->picture;
    return nullptr;
}

// Two absent placements are equal, and one absent is a change. Numbers may differ by 1e-12 of the
// new value, or of 1 if that is larger: around 200 a difference of 1e-10 is still no change.
bool placement_changed(const std::optional<std::array<double, 4>>& a, const std::optional<std::array<double, 4>>& b) {
    if (a.has_value() != b.has_value()) return true;
    if (!a) return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (std::fabs((*b)[i] - (*a)[i]) > std::max(std::fabs((*b)[i]), 1.0) * 1e-12) return true;
    return false;
}

}  // namespace

std::shared_ptr<const SourcePicture> find_shared_source_picture(const SourcePicture& picture, const UndoStep& step) {
    if (!step.source) return nullptr;
    if (auto found = shared_in(step.source->before, picture)) return found;
    return shared_in(step.source->after, picture);
}

const ConversionPipeline& Document::services() const {
    ensure(pipeline != nullptr, "Document: no conversion pipeline");
    return *pipeline;
}

// The reference is writable although the method is const, because constness stops at the shared
// pointer. Whoever else holds this conversion sees a write through it.
Settings& Document::cached_settings() const {
    ensure(conversion_cache != nullptr, "Document: no cached conversion");
    return services().settings_of(*conversion_cache);
}

// Tests only the painted state; a best quality in the settings themselves already reaches
// conversion() through its copy of them. A changed border colour alone doesn't end the match.
bool Document::wants_best() const {
    return painted_best && painted_settings && equal_border_aside(*painted_settings, settings);
}

void Document::bring_prepared_up_to_date(const Settings& s) {
    if (!source || !source->picture) return;
    const ConversionPipeline& p = services();
    if (prepared && p.is_current(*prepared, s)) return;
    // The old entry is moved into the call, so `prepared` is empty until the result is assigned.
    prepared = p.prepare(*source->picture, s.effective(), std::move(prepared));
}

// Converts only when the cache is empty. A failed conversion leaves it empty, so the next call
// tries again. Without a source picture the pipeline gets a null prepared source.
Result<std::shared_ptr<Conversion>> Document::conversion() {
    if (!conversion_cache) {
        Settings s = settings;
        if (wants_best()) s.quality = Quality::best;
        std::shared_ptr<const PreparedSource> from;
        if (source && source->picture) {
            bring_prepared_up_to_date(s);
            from = prepared;
        }
        auto made_now = services().convert(s, from);
        if (!made_now) return std::unexpected(made_now.error());
        conversion_cache = std::move(*made_now);
    }
    // Runs on a cached conversion too, since edits tied to the background may have been added
    // after it was made.
    follow_background_ties();
    return conversion_cache;
}

// Rewrites the colour of tied edits to the background of the current conversion and keeps their
// mark bits. conversion_cache must be set. The edits change in place without an undo step, and a
// conversion with no single background leaves them as they are.
void Document::follow_background_ties() {
    if (!std::ranges::any_of(edits.data, is_background_tied)) return;
    const ConversionPipeline& p = services();
    const OptionalColor background = p.background_of(*conversion_cache);
    if (!background) return;
    const ColorNumber b = *background & 0x0F;
    const std::vector<ColorNumber> lines = p.line_backgrounds(*conversion_cache, b);
    const std::size_t w = std::max<std::size_t>(edits.w, 1);
    for (std::size_t i = 0; i < edits.data.size(); ++i) {
        std::uint8_t& e = edits.data[i];
        if (!is_background_tied(e)) continue;
        const std::uint8_t marks = e & EDIT_MARKS;
        const std::size_t row = i / w;
        // A line-tied pixel takes the colour of its own picture line, others the single
        // background. With w = 160, index 325 is in row 2; a row past the end of `lines` falls
        // back to the single background.
        const ColorNumber colour = marks == EDIT_LINE_BG ? (row < lines.size() ? lines[row] & 0x0F : b) : b;
        e = static_cast<std::uint8_t>(marks | colour);
    }
}

std::shared_ptr<const PreparedSource> Document::prepared_source() {
    if (!source || !source->picture) return nullptr;
    bring_prepared_up_to_date(settings);
    return prepared;
}

std::optional<std::array<std::uint32_t, 64>> Document::tone_histogram() {
    const auto from = prepared_source();
    if (!from || !from->picture) return std::nullopt;
    return compute_lightness_histogram(settings, *from);
}

std::optional<std::vector<std::uint8_t>> Document::source_transparency() {
    const auto from = prepared_source();
    if (!from || !from->picture) return std::nullopt;
    return build_transparent_mask(*from, settings);
}

Result<IndexImage> Document::shown_image() {
    auto conv = conversion();
    if (!conv) return std::unexpected(conv.error());
    // Copied after conversion(), which may just have recoloured tied edits.
    const EditLayer layer = edits;
    return services().shown(**conv, layer.any_edited() ? &layer : nullptr);
}

// Replaces the cached conversion by one of best quality while the settings stay at fast. False
// means that nothing was done; on an error the earlier conversion stays in the cache.
Result<bool> Document::refine() {
    if (is_refine_held()) return false;
    if (!refinable(settings)) return false;
    if (conversion_cache && cached_settings().quality == Quality::best) return false;
    if (!source || !source->picture) return false;
    Settings s = settings;
    s.quality = Quality::best;
    bring_prepared_up_to_date(s);
    auto made_now = services().convert(s, prepared);
    if (!made_now) return std::unexpected(made_now.error());
    conversion_cache = std::move(*made_now);
    return true;
}

void Document::unrefine() {
    if (!conversion_cache) return;
    if (cached_settings().quality != Quality::best || settings.quality != Quality::fast) return;
    // Dropping the conversion here would be pointless, as conversion() would ask for best quality
    // again.
    if (wants_best()) return;
    conversion_cache.reset();
}

// Applies the computed tone through set_settings, as an unmerged change. None means there was no
// prepared source or no tone, and the settings are untouched.
std::optional<CarryOverReport> Document::auto_tone() {
    auto from = prepared_source();
    if (!from) return std::nullopt;
    auto tone = services().auto_tone(settings, *from);
    if (!tone) return std::nullopt;
    Settings s = settings;
    s.tone = std::move(*tone);
    return set_settings(s, "Auto tone", false);
}

// Swaps or removes the source and records everything that goes with it in one undo step. The
// result says whether the placement changed, not whether the source did.
bool Document::replace_source(std::optional<Source> next, std::string label) {
    if (next && next->picture) {
        std::shared_ptr<const SourcePicture> shared = shared_in(source, *next->picture);
        for (auto it = undo.begin(); !shared && it != undo.end(); ++it)
            shared = find_shared_source_picture(*next->picture, *it);
        for (auto it = redo.begin(); !shared && it != redo.end(); ++it)
            shared = find_shared_source_picture(*next->picture, *it);
        if (shared) next->picture = std::move(shared);
    }

    Settings s = settings;
    // When the source is removed, the background that tied edits follow is fixed in the settings.
    // This has to happen while the source is still in place, because conversion() may need it to
    // find that colour.
    if (!next && source && std::ranges::any_of(edits.data, is_background_tied)) {
        if (auto conv = conversion(); conv)
            if (const OptionalColor b = services().background_of(**conv)) fix_background(s, *b & 0x0F);
    }
    if (next && next->picture && source && source->picture && s.frame.place) {
        s.frame.place = adapt_placement_to_source(*s.frame.place, source->picture->w, source->picture->h,
                                                  next->picture->w, next->picture->h, s.frame.rotate);
        s = s.effective();
    }
    // Compared before `settings` is overwritten below, after which both sides would be the same.
    const bool shape_changed = placement_changed(settings.frame.place, s.frame.place);

    UndoStep step;
    step.label = std::move(label);
    if (s != settings) {
        step.settings = Change<Settings>{settings, s};
        settings = s;
    }
    // The step copies both sources before `next` is moved from.
    step.source = Change<std::optional<Source>>{source, next};
    source = std::move(next);
    if (!source && lost_source) {
        step.lost_source = Change<std::optional<LostSource>>{lost_source, std::nullopt};
        lost_source.reset();
    }
    conversion_cache.reset();
    // is_current is given only the settings, not the picture, so an entry prepared from the old
    // source must not survive the swap.
    prepared.reset();
    // Clearing the painted state joins the same step, so undoing the swap brings it back as well.
    if (auto painted = refine_state_change(PaintedState{})) step.painted = std::move(*painted);
    push_step(std::move(step));
    return shape_changed;
}

}  // namespace kelvorin::core

namespace kelvorin::core {

void set_palette_from_file(Settings& settings, const PaletteColors& colours) {
    for (const PaletteEntry& entry : BUILTIN_PALETTES)
        if (entry.rgb == colours) {
            settings.palette = std::string(entry.id);
            return;
        }
    // custom_palette is written only on this path; a built-in match leaves its earlier value.
    settings.palette = "custom";
    settings.custom_palette = Palette{colours};
}

// Groups the file lacks keep their defaults. The result is not yet effective; from_imported_file
// sees to that.
Settings implied_settings(const OpenedFile& file) {
    Settings s;
    s.format = file.format;
    s.w = file.picture.w;
    s.h = file.picture.h;
    if (file.lines) s.lines = *file.lines;
    if (file.sheet) s.sprites = *file.sheet;
    if (file.ks) s.ks = *file.ks;
    if (file.chars) s.chars = *file.chars;
    if (file.ecm) s.ecm = *file.ecm;
    if (file.mixed) s.mixed = *file.mixed;
    s.cells.bg = file.bg;
    // A file's border is kept only where the format takes a border colour (other viewers set their own).
    if (file.border && describe_format(file.format).border) s.border = file.border;
    if (file.reserve) s.cells.reserve = file.reserve;
    if (file.palette) set_palette_from_file(s, *file.palette);
    if (file.clock) s.clock = *file.clock;
    return s;
}

// The pixels are taken, reduced to their low four bits, only if their size equals that of the
// effective settings; otherwise the layer stays as constructed.
Document Document::from_imported_file(const Settings& implied, const IndexImage& pixels, std::string read_as,
                                      std::shared_ptr<const ConversionPipeline> pipeline) {
    Document d;
    d.settings = implied.effective();
    EditLayer own(d.settings.w, d.settings.h);
    if (pixels.w == own.w && pixels.h == own.h)
        for (std::size_t i = 0; i < own.data.size(); ++i) own.data[i] = pixels.data[i] & 0x0F;
    // The import record gets its own copy of the layer before `own` is moved into `edits`, so
    // later painting can't alter it.
    d.imported = ImportFile{"", std::move(read_as), d.settings, std::make_shared<const EditLayer>(own), std::nullopt};
    d.edits = std::move(own);
    d.sketch = SketchLayer(d.settings.w, d.settings.h);
    d.pipeline = std::move(pipeline);
    return d;
}

}  // namespace kelvorin::core
