// What the FLI + sprites colour tools share: the 38 colour slots and their labels, where a band
// lies, which pixels count as painted, how well a conversion shows the painting, and the short
// texts their notes are built from.
#pragma once

#include "core/convert/conversion.hpp"
#include "core/document/document.hpp"
#include "core/error.hpp"
#include "core/flispr/picture.hpp"
#include "core/image.hpp"
#include "core/layers/edits.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvorin::core {

// One flag a colour slot (0-35 the bands' own colours, 36 $D025, 37 $D026), in slot order.
using SlotSet = std::array<bool, Fli::slots>;

// Who chose a slot's colour: the user (the settings fix it), a colour tool (the converter keeps it
// while nothing else asks for a change), or nobody (the converter chooses).
enum class SlotChoice : std::uint8_t { user_set, picked, automatic };
SlotChoice slot_choice(const Fli& fli, std::size_t slot);
// Sets a tool's colour for the slot, `picked` growing to a slot each.
void pick_slot_colour(Fli& fli, std::size_t slot, std::uint8_t color);

// Whether the picture counts as refined: its settings ask for quality best, or it holds hand edits
// (or the command brings a stroke) and the cached conversion was made at best.
bool counts_as_refined(const Document& document, bool stroke_in_body);

// "the own color of sprite 2's band on lines 82–123", "Sprite color 1". `slot` must be below 38.
std::string sprite_color_slot_label(std::size_t slot);

// The pixels a band's sprite can cover, in the picture's own pixels: columns x0 up to x1, lines
// y0 up to y1.
struct BandRect {
    std::size_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    friend bool operator==(const BandRect&, const BandRect&) = default;
};
BandRect band_rectangle(std::size_t band, FlisprKind kind);

// "6 blue": the colour's number (its low four bits) and name.
std::string color_text(std::uint8_t color);

// "every cell shows as painted", or "3 cells can't show as painted".
std::string cells_status_text(std::size_t cells);

// The score cells (8 x 2 pixels hires, 4 x 2 multicolour) and the stroke cells (8 x 2 hires, 4 x 8
// multicolour), 40 a row.
inline constexpr std::size_t SCORE_CELLS = 4'000;
std::size_t score_cell_index(std::size_t x, std::size_t y, FlisprKind kind);
std::size_t stroke_cell_index(std::size_t x, std::size_t y, FlisprKind kind);

// How much of the painting a conversion can't show.
struct PaintingScore {
    std::size_t cells = 0;               // score cells holding an unshown pixel
    std::size_t pixels = 0;              // unshown pixels
    std::vector<std::uint8_t> unshown;   // a byte a pixel: nonzero where it can't show as wanted
    // Shows more of the painting: neither count higher, and one of them lower.
    bool better_than(const PaintingScore& old) const;
};

// The conversion's FLI + sprites picture, or "not a Hires FLI + sprites or Multicolor FLI + sprites
// picture".
Result<const FlisprPicture*> fli_sprites_picture_of(const Conversion& conversion);

// A byte a pixel of the edit layer, 1 where the pixel counts as painted: every pixel of a document
// without a source picture, else every hand-edited one.
std::vector<std::uint8_t> painted_pixels_mask(const EditLayer& edits, bool has_source);

// The pixels, in index order, that nobody painted and that the new conversion would show in
// another colour, each as an edit back to its old colour. All three cover the picture.
std::vector<PixelEdit> unpainted_color_changes(const IndexImage& old_pixels, const EditLayer& edits,
                                               const IndexImage& new_pixels);

// The slots that show at least one hand-edited pixel, by the owner map of a split.
SlotSet slots_showing_painted(std::span<const std::uint8_t> owners, const EditLayer& edits);

// 1 on every pixel of each score cell that holds a hand-edited pixel.
std::vector<std::uint8_t> edited_cells_mask(const FlisprPicture& picture, const EditLayer& edits);

// The painting (the edit layer over the conversion's pixels, and with `old_pixels`, given when the
// document has no source, the unedited pixels in their old colours) split with the conversion's
// colours, and what of it can't show.
Result<PaintingScore> score_painting(const Conversion& conversion, const EditLayer& edits,
                                     const std::optional<IndexImage>& old_pixels);

// The number of cells of the shown picture that hold a pixel the C64 can't show.
Result<std::size_t> count_unshown_cells(Document& document);

}  // namespace kelvorin::core
