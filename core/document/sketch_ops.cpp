// Changing the sketch layer: painting, clearing, and tracing the shown picture into it.
#include "core/document/document.hpp"

#include "core/color/palette.hpp"

namespace kelvorin::core {

void Document::paint_sketch(std::string label, std::span<const SketchPaint> records) {
    UndoStep step;
    for (const SketchPaint& r : records) {
        // A position past the buffer is dropped on its own; the other records still apply.
        if (r.pos >= sketch.data.size()) continue;
        const std::uint32_t value = canonical_sketch_value(r.rgba);
        std::uint32_t& pixel = sketch.data[r.pos];
        // The test uses the canonical value, since that is what gets stored. A position listed
        // twice gives two entries, the second holding the first's value as its old one, so the
        // order of entries matters.
        if (pixel == value) continue;
        step.sketch_pixels.push_back({r.pos, pixel, value});
        pixel = value;
    }
    // Painting that changes nothing leaves no undo step.
    if (step.sketch_pixels.empty()) return;
    step.label = std::move(label);
    push_step(std::move(step));
}

void Document::clear_sketch(std::string label) {
    if (!sketch.any_visible()) return;
    UndoStep step;
    step.label = std::move(label);
    // The layer is moved into the step, not copied, so the sketch must be rebuilt at the canvas
    // size before anything reads it again.
    step.sketch_layer = SketchLayerChange{std::move(sketch), std::nullopt};
    sketch = SketchLayer(settings.w, settings.h);
    push_step(std::move(step));
}

Result<void> Document::trace_conversion_to_sketch(std::string label) {
    auto shown = shown_image();
    if (!shown) return std::unexpected(shown.error());
    std::optional<PaletteColors> custom;
    if (settings.custom_palette) custom = settings.custom_palette->rgb;
    const PaletteColors& palette = palette_colors(settings.palette, custom);
    // Both pictures are walked with one running index, which names the same pixel in each only
    // when the sizes agree.
    if (shown->w != sketch.w || shown->h != sketch.h)
        return std::unexpected(EngineError::msg("the picture and the sketch layer differ in size"));
    std::vector<SketchPaint> records;
    for (std::size_t i = 0; i < shown->data.size() && i < sketch.data.size(); ++i) {
        const auto& c = palette[shown->data[i] & 0x0F];
        const std::uint32_t value = sketch_rgba(c[0], c[1], c[2], 255);
        if (sketch.data[i] != value) records.push_back({static_cast<std::uint32_t>(i), value});
    }
    paint_sketch(std::move(label), records);
    return {};
}

}  // namespace kelvorin::core
