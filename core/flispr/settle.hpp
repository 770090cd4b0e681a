// New sprite colours of an FLI + sprites picture, settled and applied. When a colour tool changes
// some of the 38 colour slots, the converter may answer by moving others too (a band that loses a
// colour takes another one, the background changes); settling pins what the tool keeps, and the
// background, to its old colour until a trial conversion leaves them alone. Applying stores the
// settled settings with their conversion and the tool's pixel edits as one undo step.
#pragma once

#include "core/convert/conversion.hpp"
#include "core/document/document.hpp"
#include "core/error.hpp"
#include "core/flispr/painting.hpp"
#include "core/flispr/picture.hpp"
#include "core/image.hpp"
#include "core/settings/settings.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace kelvorin::core {

// A colour a slot, in slot order.
using SlotColors = std::array<std::uint8_t, Fli::slots>;
SlotColors sprite_slot_colors(const FlisprPicture& picture);

// Settling passes end within this many: every pass but the last pins the background or one more
// of the 38 slots.
inline constexpr std::size_t MAX_SETTLE_PASSES = 40;

struct SettledSpriteColors {
    Settings settings;
    std::shared_ptr<Conversion> conversion;
    std::size_t passes = 0;  // fast trial conversions made
};

// `settings` (changed by the caller) with every slot of `keep` that is neither user-set nor picked
// pinned, as a picked colour, to its old colour wherever a trial conversion moved it, and the old
// background kept the same way when the settings leave it to the converter. With `refined` the
// background is pinned only when the conversion at best quality moves it, and the result is that
// conversion. Trial conversions leave the document's cache alone.
Result<SettledSpriteColors> settle_sprite_colors(Document& document, Settings settings, const SlotSet& keep,
                                                 const SlotColors& old_colors, OptionalColor old_background,
                                                 bool refined);

// The slots outside `excluded` that `settled` holds a picked colour for and `stored` doesn't: the
// colours settling kept.
std::size_t count_kept_slots(const Fli& settled, const Fli& stored, const SlotSet& excluded);

// The settled settings and conversion of `fli_colors` stored, with `edits` written into the edit
// layer, as at most one undo step under `label`. `hand_edits`: the command brings a stroke or the
// layer holds a hand edit, so the refined state moves with the step. On a failed conversion the
// old settings are back, nothing is cached, and the failure is returned.
Result<void> apply_sprite_color_settings(Document& document, const Settings& settled, std::string label,
                                         std::shared_ptr<Conversion> conversion, bool hand_edits,
                                         std::span<const PixelEdit> edits);

// The same for `fli_fit`, under "Fit sprite colors": when the document has no source, unedited
// pixels the new colours would change are painted in their old colour (`old_pixels`, the old
// conversion's, against `edits`, the layer before).
Result<void> apply_fitted_sprite_colors(Document& document, const Settings& settled,
                                        std::shared_ptr<Conversion> conversion, bool hand_edits, bool has_source,
                                        const IndexImage& old_pixels, const EditLayer& edits);

}  // namespace kelvorin::core
