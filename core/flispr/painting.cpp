/*
 * Answers the colour tools' questions about slots, bands and painted pixels, and rates a
 * conversion against the painting. The helpers share one convention: an edit byte of EDIT_UNSET
 * means unpainted, and pixel i lies in column i % w of line i / w. Scoring puts unpainted pixels
 * back to their old colours where those are given, lays the edits over the conversion, splits the
 * result with the conversion's own colours, and counts what stays unshown by pixel and by score
 * cell.
 */
#include "core/flispr/painting.hpp"

#include "core/clash/recolor.hpp"
#include "core/color/palette.hpp"
#include "core/flispr/split.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kelvorin::core {

namespace {

constexpr std::string_view NOT_FLI_SPRITES = "not a Hires FLI + sprites or Multicolor FLI + sprites picture";

std::size_t band_width(unsigned sprite) { return sprite == 0 ? 24 : 48; }

}  // namespace

SlotChoice slot_choice(const Fli& fli, std::size_t slot) {
    // A colour fixed in the settings wins even when a tool has picked one for the same slot.
    if (fli.fixed_colour(slot)) return SlotChoice::user_set;
    // `picked` may be shorter than the slot count, so a slot past its end counts as automatic.
    return slot < fli.picked.size() && fli.picked[slot] ? SlotChoice::picked : SlotChoice::automatic;
}

void pick_slot_colour(Fli& fli, std::size_t slot, std::uint8_t color) {
    ensure(slot < Fli::slots, "colour slot past $D026");
    if (fli.picked.size() < Fli::slots) fli.picked.resize(Fli::slots);
    fli.picked[slot] = color;
}

bool counts_as_refined(const Document& document, bool stroke_in_body) {
    if (document.settings.quality == Quality::best) return true;
    // Below quality best, a conversion cached at best counts only together with hand edits or a
    // stroke; without either the current setting decides.
    return (stroke_in_body || document.edits.any_edited()) && document.conversion_cache &&
           document.conversion_cache->settings.quality == Quality::best;
}

std::string sprite_color_slot_label(std::size_t slot) {
    ensure(slot < Fli::slots, "colour slot past $D026");
    if (slot >= Fli::d025_slot) return fmt::format("Sprite color {}", slot - Fli::band_slots + 1);
    const SpriteBand& band = SPRITE_BANDS[slot];
    // The last line is inclusive and both ends are clamped to the picture: a band starting at line
    // -2 reads 0–39.
    return fmt::format("the own color of sprite {}'s band on lines {}\u2013{}", band.sprite,
                       std::max(band.first_line, 0), std::min(band.first_line + 41, 199));
}

BandRect band_rectangle(std::size_t band, FlisprKind kind) {
    ensure(band < SPRITE_BAND_COUNT, "band past the last");
    const SpriteBand& b = SPRITE_BANDS[band];
    const std::size_t x0 = static_cast<std::size_t>(SPRITE_X[b.sprite]);
    // Sprite positions and widths are in hires pixels, so both edges are halved for multicolour:
    // columns 24 up to 72 become 12 up to 36.
    const std::size_t halve = kind == FlisprKind::multicolor ? 1 : 0;
    return {x0 >> halve, (x0 + band_width(b.sprite)) >> halve, static_cast<std::size_t>(std::max(b.first_line, 0)),
            static_cast<std::size_t>(std::min(b.first_line + BAND_LINES, 200))};
}

std::string color_text(std::uint8_t color) { return fmt::format("{} {}", color & 15, C64_COLOR_NAMES[color & 15]); }

std::string cells_status_text(std::size_t cells) {
    if (cells == 0) return "every cell shows as painted";
    return fmt::format("{} can't show as painted", count_with_noun(cells, "cell"));
}

std::size_t score_cell_index(std::size_t x, std::size_t y, FlisprKind kind) {
    // Dividing y before multiplying drops the line within the cell. Pixel (17, 5) is in hires cell
    // 2 + 2 * 40 = 82 and in multicolour cell 4 + 80 = 84.
    return (x >> (kind == FlisprKind::hires ? 3 : 2)) + y / 2 * FLISPR_COLUMNS;
}

std::size_t stroke_cell_index(std::size_t x, std::size_t y, FlisprKind kind) {
    return kind == FlisprKind::hires ? x / 8 + y / 2 * FLISPR_COLUMNS : x / 4 + y / 8 * FLISPR_COLUMNS;
}

bool PaintingScore::better_than(const PaintingScore& old) const {
    // This is only a partial order: 2 cells with 13 pixels and 3 cells with 12 pixels are neither
    // better than the other, and equal scores are not better either.
    return cells <= old.cells && pixels <= old.pixels && (cells < old.cells || pixels < old.pixels);
}

Result<const FlisprPicture*> fli_sprites_picture_of(const Conversion& conversion) {
    // The pointer handed out is borrowed from the conversion's picture and must not outlive it.
    const auto* picture = conversion.picture ? picture_as<FlisprPicture>(*conversion.picture) : nullptr;
    if (!picture) return std::unexpected(EngineError::msg(std::string(NOT_FLI_SPRITES)));
    return picture;
}

std::vector<std::uint8_t> painted_pixels_mask(const EditLayer& edits, bool has_source) {
    // Without a source the mask stays all ones, so unedited pixels count as painted too.
    std::vector<std::uint8_t> mask(edits.data.size(), 1);
    if (has_source)
        std::ranges::transform(edits.data, mask.begin(), [](std::uint8_t b) { return std::uint8_t{b != EDIT_UNSET}; });
    return mask;
}

std::vector<PixelEdit> unpainted_color_changes(const IndexImage& old_pixels, const EditLayer& edits,
                                               const IndexImage& new_pixels) {
    const std::size_t n = std::min({old_pixels.data.size(), edits.data.size(), new_pixels.data.size()});
    std::vector<PixelEdit> out;
    for (std::size_t i = 0; i < n; ++i)
        if (edits.data[i] == EDIT_UNSET && old_pixels.data[i] != new_pixels.data[i])
            out.push_back({static_cast<std::uint32_t>(i), old_pixels.data[i]});
    return out;
}

SlotSet slots_showing_painted(std::span<const std::uint8_t> owners, const EditLayer& edits) {
    SlotSet slots{};
    const std::size_t n = std::min(owners.size(), edits.data.size());
    // The bound on the owner skips FLI_OWNER (255), which has no slot and would index past the
    // set.
    for (std::size_t i = 0; i < n; ++i)
        if (edits.data[i] != EDIT_UNSET && owners[i] < Fli::slots) slots[owners[i]] = true;
    return slots;
}

std::vector<std::uint8_t> edited_cells_mask(const FlisprPicture& picture, const EditLayer& edits) {
    const std::size_t w = picture.image.w, h = picture.image.h;
    std::vector<std::uint8_t> cells(SCORE_CELLS, 0);
    const std::size_t n = std::min(w * h, edits.data.size());
    for (std::size_t i = 0; i < n; ++i)
        if (edits.data[i] != EDIT_UNSET) cells[score_cell_index(i % w, i / w, picture.kind)] = 1;
    std::vector<std::uint8_t> mask(w * h, 0);
    for (std::size_t i = 0; i < w * h; ++i) mask[i] = cells[score_cell_index(i % w, i / w, picture.kind)];
    return mask;
}

Result<PaintingScore> score_painting(const Conversion& conversion, const EditLayer& edits,
                                     const std::optional<IndexImage>& old_pixels) {
    const auto picture = fli_sprites_picture_of(conversion);
    if (!picture) return std::unexpected(picture.error());
    const IndexImage& converted = conversion.pixels;
    // Old colours go into a copy, leaving the caller's edits as they are; they fill only unset
    // pixels, so they never replace a painted one.
    EditLayer wanted_edits = edits;
    if (old_pixels)
        for (const PixelEdit& edit : unpainted_color_changes(*old_pixels, edits, converted))
            wanted_edits.data[edit.pos] = edit.value;
    const IndexImage wanted = wanted_edits.overlay(converted);
    const FlisprLayers split = split_flispr_layers(wanted.data, (*picture)->kind, (*picture)->shared, (*picture)->owns,
                                                   (*picture)->bgs, (*picture)->palette, 0, FLISPR_LINES);
    PaintingScore score;
    score.unshown = split.unshown;
    std::vector<std::uint8_t> cells(SCORE_CELLS, 0);
    for (std::size_t i = 0; i < score.unshown.size(); ++i) {
        if (score.unshown[i] == 0) continue;
        ++score.pixels;
        std::uint8_t& cell = cells[score_cell_index(i % wanted.w, i / wanted.w, (*picture)->kind)];
        // A cell counts at its first unshown pixel only: three such pixels in one cell and one in
        // another give 4 pixels and 2 cells.
        score.cells += cell == 0 ? 1 : 0;
        cell = 1;
    }
    return score;
}

// Unlike score_painting this asks the picture itself through `show`, so it isn't limited to FLI +
// sprites pictures and old colours play no part.
Result<std::size_t> count_unshown_cells(Document& document) {
    const auto conversion = document.conversion();
    if (!conversion) return std::unexpected(conversion.error());
    ensure((*conversion)->picture != nullptr, "a conversion without its picture");
    const IndexImage pixels = document.edits.overlay((*conversion)->pixels);
    return (*conversion)->picture->show(pixels).cells.size();
}

}  // namespace kelvorin::core
