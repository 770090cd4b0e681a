// The run-length texts of the layers: the edits, the sketch and a saved selection's mask, for a
// picture whose size the first two bytes give.
#include "core/layers/edits.hpp"
#include "core/layers/savedsel.hpp"
#include "core/layers/sketch.hpp"
#include "tests/fuzz/fuzz.hpp"

using namespace kelvorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t w = data[0] % 64 + 1, h = data[1] % 64 + 1;
    const std::string_view text = fuzz::text_of(data + 2, size - 2);
    if (const auto edits = core::EditLayer::from_text(w, h, text))
        fuzz::check(core::EditLayer::from_text(w, h, edits->to_text()).has_value(), "written edits read back");
    if (const auto sketch = core::SketchLayer::from_text(w, h, text))
        fuzz::check(core::SketchLayer::from_text(w, h, sketch->to_text()).has_value(), "a written sketch reads back");
    if (const auto mask = core::selection_mask_from_text("a", w, h, {1, 1}, text)) {
        const auto again = core::selection_mask_from_text("a", w, h, {1, 1}, core::selection_mask_to_text(*mask));
        fuzz::check(again && *again->mask == *mask->mask, "a written mask reads back the same");
    }
    return 0;
}
