// The open picture: its settings, source picture, hand-edit and sketch layers, saved selections,
// guides and undo history, and the caches of the prepared source and the last conversion.
//
// Every operation that changes content builds one UndoStep holding the before and after of what it
// changed and hands it to `push_step`; `apply_step` plays a step backwards or forwards, so undo,
// redo and jumps in the history need no operation-specific code. Source pictures and selection
// masks never change once made and are shared between the document and its steps.
#pragma once

#include "core/document/carry_over.hpp"
#include "core/document/guides.hpp"
#include "core/layers/edits.hpp"
#include "core/error.hpp"
#include "core/image.hpp"
#include "core/layers/savedsel.hpp"
#include "core/settings/settings.hpp"
#include "core/layers/sketch.hpp"
#include "core/source/source.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core {

struct OpenedFile;

struct Conversion;      // the conversion pipeline's result
struct PreparedSource;  // the source prepared for a framing, with its key

// What the document needs of the conversion pipeline. Each entry is one service of the pipeline;
// the application fills them with the real ones.
struct ConversionPipeline {
    // convert_picture: the settings, with their quality, and the prepared source if there is one.
    std::function<Result<std::shared_ptr<Conversion>>(const Settings&, std::shared_ptr<const PreparedSource>)> convert;
    // prepare_source: the picture, the effective settings and the old cache entry, which it may reuse.
    std::function<std::shared_ptr<const PreparedSource>(const SourcePicture&, const Settings&,
                                                        std::shared_ptr<const PreparedSource>)>
        prepare;
    // PreparedSource::is_current.
    std::function<bool(const PreparedSource&, const Settings&)> is_current;
    // The copy of the settings a conversion was made with; the document keeps its border current.
    std::function<Settings&(Conversion&)> settings_of;
    // The conversion's single background colour, if it has one.
    std::function<OptionalColor(const Conversion&)> background_of;
    // line_backgrounds: one background colour a picture line.
    std::function<std::vector<ColorNumber>(const Conversion&, ColorNumber)> line_backgrounds;
    // The picture the C64 shows (resolve_painted_pixels' `shown`), with the edits laid over it.
    std::function<Result<IndexImage>(const Conversion&, const EditLayer*)> shown;
    // compute_auto_tone.
    std::function<std::optional<Tone>(const Settings&, const PreparedSource&)> auto_tone;
    // place_on_screen, for moving edits between the 16-colour full-screen formats and others.
    ScreenPlacer place_on_screen;
};

// A value held out of line, copied deeply: for the rarely used parts of an undo step.
template <class T>
class Boxed {
public:
    Boxed() = default;
    Boxed(T value) : p_(std::make_unique<T>(std::move(value))) {}
    Boxed(const Boxed& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& o) { return *this = Boxed(o); }
    Boxed& operator=(Boxed&&) noexcept = default;
    explicit operator bool() const { return p_ != nullptr; }
    T& operator*() const { return *p_; }
    T* operator->() const { return p_.get(); }
    void reset() { p_.reset(); }

private:
    std::unique_ptr<T> p_;
};

template <class T>
struct Change {
    T before;
    T after;
};

struct Source {
    std::string name;                 // shown to the user
    std::optional<std::string> path;  // none for a pasted or in-memory picture
    std::shared_ptr<const SourcePicture> picture;
    friend bool operator==(const Source&, const Source&) = default;
};

// What an opened project said about a source picture it couldn't find or read.
struct LostSource {
    std::string name;
    std::vector<std::string> candidates;
    std::optional<std::string> why;
    friend bool operator==(const LostSource&, const LostSource&) = default;
};

// The C64 picture file the document was opened from; its pixels never change.
struct ImportFile {
    std::string name;
    std::string read_as;
    Settings settings;
    std::shared_ptr<const EditLayer> picture;
    std::optional<std::string> path;  // the file it was opened from, once the opener knows it
};

// Under which settings, and on which quality of conversion, the hand edits were last painted.
struct PaintedState {
    std::optional<Settings> settings;
    bool best = false;
    friend bool operator==(const PaintedState&, const PaintedState&) = default;
};

struct PixelChange {
    std::uint32_t pos = 0;
    std::uint8_t before = EDIT_UNSET;
    std::uint8_t after = EDIT_UNSET;
    friend bool operator==(const PixelChange&, const PixelChange&) = default;
};

struct SketchChange {
    std::uint32_t pos = 0;
    std::uint32_t before = 0;
    std::uint32_t after = 0;
    friend bool operator==(const SketchChange&, const SketchChange&) = default;
};

// One pixel of a paint request, in the edit-layer coding (normalised before it is written).
struct PixelEdit {
    std::uint32_t pos = 0;
    std::uint8_t value = EDIT_UNSET;
};

// One pixel of a sketch paint request.
struct SketchPaint {
    std::uint32_t pos = 0;
    std::uint32_t rgba = 0;
};

struct SketchLayerChange {
    SketchLayer before;
    std::optional<SketchLayer> after;  // none: a blank sketch of the picture's size when applied
};

struct UndoStep {
    std::string label;
    std::uint64_t number = 0;  // `made` when the step was recorded or last amended
    std::optional<Change<Settings>> settings;
    std::vector<PixelChange> pixels;
    std::vector<SketchChange> sketch_pixels;
    std::optional<Change<EditLayer>> layer;
    std::optional<Change<std::vector<SavedSelection>>> selections;
    std::optional<Change<std::vector<Guide>>> guides;
    std::optional<Change<std::optional<Source>>> source;  // none: the source did not change
    Boxed<SketchLayerChange> sketch_layer;
    Boxed<Change<PaintedState>> painted;
    Boxed<Change<std::optional<LostSource>>> lost_source;

    // Only a settings pair, nothing else.
    bool holds_only_settings() const;
};

struct HistoryItem {
    std::string label;
    bool done = false;
    friend bool operator==(const HistoryItem&, const HistoryItem&) = default;
};

enum class HistoryNote : std::uint8_t { never_raised, pending, given };

inline constexpr std::size_t MAX_UNDO_STEPS = 500;
inline constexpr std::uint64_t UNDO_MEMORY_LIMIT = 536'870'912;  // 512 MiB
inline constexpr std::string_view HISTORY_NOTE_TEXT = "The oldest undo steps were let go to save memory.";

// Two settings equal once the second's border colour is copied into the first.
bool equal_border_aside(const Settings& a, const Settings& b);

// The estimated bytes of each step, newest first, each shared picture and mask counted once.
std::vector<std::uint64_t> estimate_step_costs(const std::deque<UndoStep>& undo);

// The palette setting of a C64 file's 16 colours: the built-in palette they equal byte for byte, else
// "custom" with those colours.
void set_palette_from_file(Settings& settings, const PaletteColors& colours);

// The settings an opened C64 file implies: the defaults with its format and size and the groups it
// carries.
Settings implied_settings(const OpenedFile& file);

// A picture identical to `picture` that the step already holds (before side first).
std::shared_ptr<const SourcePicture> find_shared_source_picture(const SourcePicture& picture, const UndoStep& step);

struct Document {
    Settings settings;  // always effective
    std::optional<ImportFile> imported;
    std::shared_ptr<Conversion> conversion_cache;
    std::optional<Settings> painted_settings;
    bool painted_best = false;
    EditLayer edits;
    SketchLayer sketch;
    std::vector<SavedSelection> selections;
    std::vector<Guide> guides;
    std::deque<UndoStep> undo;
    std::vector<UndoStep> redo;  // the last one is the next to redo
    std::optional<Source> source;
    std::optional<std::string> path;
    std::optional<LostSource> lost_source;
    std::shared_ptr<const PreparedSource> prepared;
    std::uint64_t made = 0;
    bool dirty = false;
    HistoryNote history_note = HistoryNote::never_raised;
    std::shared_ptr<const ConversionPipeline> pipeline;

    // A blank document of the format at its default size. (`Document::new`.)
    static Document blank(Format format, std::shared_ptr<const ConversionPipeline> pipeline = {});

    // A document of an opened C64 picture file: its own pixels are the edit layer. `implied` is the
    // default record with the file's format and size and the groups the file carries (palette through
    // set_palette_from_file, border only where the format's catalogue row has one); the caller names the file.
    static Document from_imported_file(const Settings& implied, const IndexImage& pixels, std::string read_as,
                                       std::shared_ptr<const ConversionPipeline> pipeline = {});

    // --- history ---
    void push_step(UndoStep step);
    void apply_step(const UndoStep& step, bool redo);
    bool undo_step();  // `Document::undo`
    bool redo_step();  // `Document::redo`
    void goto_step(std::size_t done);
    std::vector<HistoryItem> history() const;
    void merge_last_steps(std::string label);
    void drop_noop_step(std::string_view label);
    // The pending history note, once; afterwards it counts as given.
    std::optional<std::string> take_history_note();

    // --- painted state ---
    PaintedState settings_snapshot() const;
    std::optional<Change<PaintedState>> refine_state_change(PaintedState next);
    bool is_refine_held() const;

    // --- settings changes ---
    CarryOverReport set_settings(const Settings& wanted, std::string label, bool merge);
    void drop_stale_conversion(const Settings& before);

    // --- hand edits ---
    void apply_pixel_edits(std::string label, std::span<const PixelEdit> edits);
    void paint_amend(std::string label, std::span<const PixelEdit> edits, std::optional<std::uint64_t> step);
    void paint_with_settings(std::string label, std::span<const PixelEdit> edits, const Settings& wanted);
    void set_settings_and_edits(const Settings& wanted, EditLayer layer, std::string label);
    void clear_edits(std::string label);
    std::optional<EditLayer> imported_layer() const;

    // --- sketch ---
    void paint_sketch(std::string label, std::span<const SketchPaint> records);
    void clear_sketch(std::string label);
    Result<void> trace_conversion_to_sketch(std::string label);

    // --- guides ---
    bool set_guides(std::span<const Guide> guides, std::string label);

    // --- saved selections ---
    Result<bool> save_selection(std::string_view name, std::size_t w, std::size_t h, PixelShape px,
                                std::span<const std::uint8_t> mask);
    struct SelectionItem {
        std::string name;
        std::vector<std::uint8_t> mask;
    };
    Result<bool> save_selections(std::span<const SelectionItem> items, std::span<const std::string> remove,
                                 std::size_t w, std::size_t h, PixelShape px, std::string label);
    std::optional<std::vector<std::uint8_t>> load_selection(std::string_view name, std::size_t w, std::size_t h,
                                                            PixelShape px) const;
    Result<bool> rename_selection(std::string_view name, std::string_view to);
    bool delete_selection(std::string_view name);
    void replace_selections(std::vector<SavedSelection> list, std::string label);

    // --- conversion cache and source ---
    // The cached conversion, converting when there is none.
    Result<std::shared_ptr<Conversion>> conversion();
    std::shared_ptr<const PreparedSource> prepared_source();
    // 64 bins of the framed source's lightness; none without a source.
    std::optional<std::array<std::uint32_t, 64>> tone_histogram();
    // The canvas pixels the framed source leaves transparent (1 a pixel); none without a source.
    std::optional<std::vector<std::uint8_t>> source_transparency();
    // The picture the C64 shows for the edited picture.
    Result<IndexImage> shown_image();
    Result<bool> refine();
    void unrefine();
    std::optional<CarryOverReport> auto_tone();
    bool replace_source(std::optional<Source> next, std::string label);

private:
    const ConversionPipeline& services() const;
    // The settings of the cached conversion; it must exist.
    Settings& cached_settings() const;
    // Best when the settings ask it or the hand edits were painted on a refined result.
    bool wants_best() const;
    void bring_prepared_up_to_date(const Settings& s);
    void follow_background_ties();
    // Steps 1 and 2 of a settings change: fitted, FLI picks reset, placement carried.
    Settings fit_requested(const Settings& wanted) const;
    std::size_t write_pixels(std::span<const PixelEdit> edits, std::vector<PixelChange>& changes);
};

}  // namespace kelvorin::core
