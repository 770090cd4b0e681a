/*
 * Turns a change of sprite slot colours into a list of single-pixel edits, leaving the edit layer
 * itself untouched. The picture is cut into regions that don't overlap. Each is first scanned for
 * a painted pixel that is newly unshown, and only then are its painted pixels matched against the
 * changed slots. A region without such a pixel keeps its paint even where it matches an old
 * colour.
 */
#include "core/flispr/follow.hpp"

#include "core/flispr/suggest.hpp"

namespace kelvorin::core {

namespace {

struct Region {
    std::size_t x0, x1, y0, y1;  // columns x0 up to x1, lines y0 up to y1, in the picture's pixels
};

// Sprite 0 covers the first three columns (24 hires or 12 wide pixels), and the FLI cells start
// right after it, so a pixel falls in one region only and can't be listed twice.
std::vector<Region> follow_regions(FlisprKind kind) {
    const bool hires = kind == FlisprKind::hires;
    std::vector<Region> regions;
    const std::size_t sprite0_width = hires ? SPRITE_CELLS_X : SPRITE_CELLS_X / 2;
    for (std::size_t r = 0; r < FLISPR_ROW_PAIRS; ++r) regions.push_back({0, sprite0_width, 2 * r, 2 * r + 2});
    const std::size_t cell_w = hires ? 8 : 4, cell_h = hires ? 2 : 8;
    for (std::size_t y = 0; y < FLISPR_LINES; y += cell_h)
        for (std::size_t c = SPRITE0_COLUMNS; c < FLISPR_COLUMNS; ++c)
            regions.push_back({c * cell_w, (c + 1) * cell_w, y, y + cell_h});
    return regions;
}

bool flag_at(std::span<const std::uint8_t> mask, std::size_t i) { return i < mask.size() && mask[i] == 1; }

}  // namespace

std::vector<PixelEdit> follow_band_color_changes(FlisprKind kind, std::span<const std::uint8_t> edits,
                                                 std::span<const std::uint8_t> unshown_now,
                                                 std::span<const std::uint8_t> unshown_before,
                                                 const SlotColors& old_colors, const SlotColors& new_colors) {
    std::vector<std::size_t> changed;
    for (std::size_t s = 0; s < Fli::slots; ++s)
        if (old_colors[s] != new_colors[s]) changed.push_back(s);
    // With no changed slot the result is empty before the layer's size is checked.
    if (changed.empty()) return {};
    const std::size_t width = flispr_width(kind);
    ensure(edits.size() >= width * FLISPR_LINES, "follow_band_color_changes: an edit layer smaller than the picture");

    std::vector<PixelEdit> out;
    for (const Region& region : follow_regions(kind)) {
        bool triggered = false;
        for (std::size_t y = region.y0; y < region.y1 && !triggered; ++y)
            for (std::size_t x = region.x0; x < region.x1 && !triggered; ++x) {
                const std::size_t i = y * width + x;
                triggered = edits[i] != EDIT_UNSET && flag_at(unshown_now, i) && !flag_at(unshown_before, i);
            }
        if (!triggered) continue;
        for (std::size_t y = region.y0; y < region.y1; ++y)
            for (std::size_t x = region.x0; x < region.x1; ++x) {
                const std::size_t i = y * width + x;
                if (edits[i] == EDIT_UNSET) continue;
                // Past the sprites' reach nothing can have shown the old colour.
                const auto band = flispr_band_of_pixel(x, y, kind);
                if (!band) continue;
                // The unset marker is compared on the whole byte above; only then is the value cut
                // to its low four bits as a colour.
                const std::uint8_t c = edits[i] & 0x0F;
                // A band slot matches only inside its own band, $D025 and $D026 in any band. The
                // lowest changed slot wins and ends the search, and the match reads the untouched
                // edits, so swapped colours swap cleanly: with $D025 going 2 to 7 and $D026 7 to
                // 2, a painted 2 becomes 7 and stays 7.
                for (const std::size_t k : changed)
                    if (c == old_colors[k] && (k == *band || k >= Fli::d025_slot)) {
                        out.push_back({static_cast<std::uint32_t>(i), new_colors[k]});
                        break;
                    }
            }
    }
    return out;
}

}  // namespace kelvorin::core
