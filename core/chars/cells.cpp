/*
 * Turns indexed pictures into character cells and back. Reading encodes each cell exactly where
 * its colours allow; where they don't, its pixels are first moved to colours the mode can show,
 * then encoded again, and the cell is marked as repaired. ECM cells go through one more pass over
 * the whole picture, which lets cells that can be written in two ways settle on the commoner one.
 * Drawing takes the cells back to pixels, with a fallback colour picked from the inks in use.
 */
#include "core/chars/cells.hpp"

#include "core/error.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <map>
#include <tuple>

namespace kelvorin::core {
namespace {

constexpr std::uint64_t ALL_ONES = ~std::uint64_t{0};

// Squared and left without a root, because callers only compare and add these values. With 8-bit
// channels the largest is 3 x 255 x 255 = 195075.
std::uint32_t rgb_distance(const PaletteColors& palette, std::uint8_t a, std::uint8_t b) {
    std::uint32_t d = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        const int e = int{palette[a & 15][k]} - int{palette[b & 15][k]};
        d += static_cast<std::uint32_t>(e * e);
    }
    return d;
}

std::array<std::uint32_t, 16> histogram(std::span<const std::uint8_t> pixels) {
    std::array<std::uint32_t, 16> counts{};
    for (const std::uint8_t p : pixels) ++counts[p & 15];
    return counts;
}

std::uint8_t shared_at(const CharsSetup& setup, std::size_t slot) { return setup.shared[slot] & 15; }

// Kept in slot order with repeats, so that a position in the list is also the slot number, which
// the multicolour encoder relies on.
std::vector<std::uint8_t> shared_list(const CharsSetup& setup) {
    std::vector<std::uint8_t> out;
    for (std::size_t k = 0; k < shared_color_count(setup.mode); ++k) out.push_back(shared_at(setup, k));
    return out;
}

// The first slot holding `colour`.
std::optional<std::uint8_t> slot_of(const CharsSetup& setup, std::uint8_t colour) {
    for (std::uint8_t k = 0; k < 4; ++k)
        if (shared_at(setup, k) == colour) return k;
    return std::nullopt;
}

// Makes each invertible two-colour ECM cell take whichever of its two forms is the commoner character.
void settle_ecm_forms(const CharsSetup& setup, std::vector<CharCell>& cells) {
    using Key = std::tuple<std::uint64_t, int, std::uint8_t>;
    // Cells with equal keys count as the same character. Without per-character colour the key is
    // the bitmap alone; with it the slot counts too, and so does the ink, except on a blank
    // bitmap, where no ink is seen.
    const auto key_of = [&](const CharCell& c) {
        const bool own = setup.per_char && c.glyph != 0 && c.kind == 1;
        return Key{c.glyph, own ? int{c.color} : -1, setup.per_char ? c.slot : std::uint8_t{0}};
    };
    // Swapping ink and background keeps the picture only if the ink is itself a shared colour,
    // since it must become the background. Empty and full bitmaps show a single colour and are
    // left alone.
    const auto invertible = [&](const CharCell& c) -> std::optional<std::uint8_t> {
        if (c.kind != 1 || c.glyph == 0 || c.glyph == ALL_ONES) return std::nullopt;
        const auto k = slot_of(setup, c.color & 15);
        if (!k || (c.color & 15) == shared_at(setup, c.slot & 3)) return std::nullopt;
        return k;
    };
    // The second map holds only cells that can't be inverted, whose form is therefore fixed. Both
    // are filled before any cell changes, so the outcome doesn't depend on cell order.
    std::map<Key, std::size_t> all, plain;
    for (const CharCell& c : cells) {
        ++all[key_of(c)];
        if (!invertible(c)) ++plain[key_of(c)];
    }
    const auto count = [](const std::map<Key, std::size_t>& m, const Key& k) {
        const auto it = m.find(k);
        return it == m.end() ? std::size_t{0} : it->second;
    };
    for (CharCell& c : cells) {
        const auto k = invertible(c);
        if (!k) continue;
        const CharCell inverted{~c.glyph, *k, 1, shared_at(setup, c.slot & 3)};
        const Key own = key_of(c), other = key_of(inverted);
        const std::size_t b_own = count(plain, own), b_other = count(plain, other);
        // Fixed cells decide first, totals break a tie, and a full tie keeps the cell as it is.
        // The strict comparison stops opposite forms from trading places: with 3 cells one way, 5
        // the other and none fixed, the 3 turn and the 5 stay.
        if (b_other > b_own || (b_other == b_own && count(all, other) > count(all, own))) c = inverted;
    }
}

}  // namespace

std::size_t shared_color_count(CharMode mode) {
    switch (mode) {
        case CharMode::hires: return 1;
        case CharMode::multicolor: return 3;
        case CharMode::ecm: return 4;
    }
    return 1;
}

// In multicolour, the mask drops hits that straddle two pairs: bits 0110 are the pairs 01 and 10,
// and ANDed with their shift they give 0010, which the mask clears.
bool shows_ink(CharMode mode, const CharCell& cell) {
    if (mode != CharMode::multicolor) return cell.glyph != 0;
    // A pair 11: both bits of some pair set.
    return (cell.glyph & (cell.glyph >> 1) & 0x5555555555555555ull) != 0;
}

// Ties go to the lowest colour. The result may have a count of 0, so callers must check that it
// occurs; nothing is returned only when the list covers all 16 colours.
std::optional<std::uint8_t> most_used_other_color(const std::array<std::uint32_t, 16>& counts,
                                                  std::span<const std::uint8_t> list) {
    std::optional<std::uint8_t> best;
    for (std::uint8_t c = 0; c < 16; ++c) {
        if (std::ranges::find(list, c) != list.end()) continue;
        if (!best || counts[c] > counts[*best]) best = c;
    }
    return best;
}

// On a tie the colour earlier in the list wins, so shared colours are preferred to an ink appended
// after them.
std::vector<std::uint8_t> nearest_listed_colors(std::span<const std::uint8_t> pixels, std::span<const std::uint8_t> list,
                                                const PaletteColors& palette) {
    ensure(!list.empty(), "nearest_listed_colors: an empty list");
    std::vector<std::uint8_t> out;
    out.reserve(pixels.size());
    for (const std::uint8_t p : pixels) {
        std::uint8_t best = list.front();
        std::uint32_t best_d = rgb_distance(palette, p, best);
        for (const std::uint8_t c : list.subspan(1)) {
            const std::uint32_t d = rgb_distance(palette, p, c);
            if (d < best_d) best = c, best_d = d;
        }
        out.push_back(best);
    }
    return out;
}

// Never alters a colour: it either encodes the pixels exactly or returns nothing, which tells
// chars_of_picture to repair the cell.
std::optional<CharCell> char_cell_of_pixels(const CharsSetup& setup, std::span<const std::uint8_t> pixels) {
    const std::size_t cw = cell_width(setup.mode);
    ensure(pixels.size() == cw * 8, "char_cell_of_pixels: not a cell's pixels");
    const std::array<std::uint32_t, 16> counts = histogram(pixels);
    CharCell cell;
    if (setup.mode == CharMode::hires || setup.mode == CharMode::multicolor) {
        const std::vector<std::uint8_t> shared = shared_list(setup);
        std::vector<std::uint8_t> others;
        for (std::uint8_t c = 0; c < 16; ++c)
            if (counts[c] > 0 && std::ranges::find(shared, c) == shared.end()) others.push_back(c);
        if (others.size() > 1) return std::nullopt;
        if (setup.mode == CharMode::hires) {
            if (others.empty()) return cell;
            cell.kind = 1;
            cell.color = others[0];
            // Row 0 is the lowest byte and the leftmost pixel its highest bit: pixel 9 is row 1,
            // column 1, and sets bit 14.
            for (std::size_t i = 0; i < 64; ++i)
                if ((pixels[i] & 15) == others[0]) cell.glyph |= std::uint64_t{1} << (8 * (i / 8) + 7 - i % 8);
            return cell;
        }
        if (!others.empty()) {
            // A multicolour cell's own colour must be 0 to 7.
            if (others[0] > 7) return std::nullopt;
            cell.kind = 1;
            cell.color = others[0];
        }
        // The lowest slot wins where shared colours coincide.
        for (std::size_t i = 0; i < 32; ++i) {
            // At most one unshared colour is left here, so whatever matches no slot is the cell's
            // own and becomes pair 3. Pixel 5 is row 1, column 1, and fills bits 12 and 13.
            const std::uint8_t p = pixels[i] & 15;
            const std::uint64_t pair = p == shared[0] ? 0 : p == shared[1] ? 1 : p == shared[2] ? 2 : 3;
            cell.glyph |= pair << (8 * (i / 4) + 6 - 2 * (i % 4));
        }
        return cell;
    }

    std::vector<std::uint8_t> present;
    for (std::uint8_t c = 0; c < 16; ++c)
        if (counts[c] > 0) present.push_back(c);
    if (present.size() > 2) return std::nullopt;
    // A shared colour needs only its slot and no ink. Any other is drawn as ink through a full
    // bitmap, so the background of slot 0 doesn't show.
    if (present.size() == 1) {
        if (const auto k = slot_of(setup, present[0])) {
            cell.slot = *k;
            return cell;
        }
        return CharCell{ALL_ONES, 0, 1, present[0]};
    }
    const auto ka = slot_of(setup, present[0]), kb = slot_of(setup, present[1]);
    // The background has to come from a slot, so two unshared colours can't be encoded. Past this
    // check the background's slot lookup always succeeds.
    if (!ka && !kb) return std::nullopt;
    std::uint8_t background = 0, ink = 0;
    if (ka && kb) {
        // When either colour could be the background, the commoner one is: 40 pixels against 24
        // makes the 40 the background. At 32 each, the lower slot wins.
        const bool a_wins = counts[present[0]] > counts[present[1]] ||
                            (counts[present[0]] == counts[present[1]] && *ka < *kb);
        background = a_wins ? present[0] : present[1];
        ink = a_wins ? present[1] : present[0];
    } else {
        background = ka ? present[0] : present[1];
        ink = ka ? present[1] : present[0];
    }
    cell.slot = *slot_of(setup, background);
    cell.kind = 1;
    cell.color = ink;
    for (std::size_t i = 0; i < 64; ++i)
        if ((pixels[i] & 15) != background) cell.glyph |= std::uint64_t{1} << (8 * (i / 8) + 7 - i % 8);
    return cell;
}

// The result uses the shared colours and one ink, or in ECM one slot's colour and one ink, so that
// char_cell_of_pixels can encode it.
std::vector<std::uint8_t> repair_char_cell(const CharsSetup& setup, const PaletteColors& palette,
                                           std::span<const std::uint8_t> pixels) {
    const std::array<std::uint32_t, 16> counts = histogram(pixels);
    if (setup.mode != CharMode::ecm) {
        std::vector<std::uint8_t> list = shared_list(setup);
        const auto e = most_used_other_color(counts, list);
        if (!e || counts[*e] == 0) return std::vector<std::uint8_t>(pixels.begin(), pixels.end());
        std::uint8_t ink = *e;
        // The ink is brought into 0 to 7 before the pixels are matched, so they are measured
        // against the colour that will really be shown.
        if (setup.mode == CharMode::multicolor && ink > 7) {
            std::uint8_t nearest = 0;
            for (std::uint8_t c = 1; c < 8; ++c)
                if (rgb_distance(palette, ink, c) < rgb_distance(palette, ink, nearest)) nearest = c;
            ink = nearest;
        }
        list.push_back(ink);
        return nearest_listed_colors(pixels, list, palette);
    }
    // Tries all 4 x 16 pairs of slot and ink, each pixel costing its distance to the nearer of the
    // two. The ink needn't occur in the cell. Equal costs keep the lower slot, then the lower ink.
    std::uint64_t best_cost = ~std::uint64_t{0};
    std::uint8_t best_slot = 0, best_ink = 0;
    for (std::uint8_t k = 0; k < 4; ++k) {
        const std::uint8_t b = shared_at(setup, k);
        for (std::uint8_t i = 0; i < 16; ++i) {
            std::uint64_t cost = 0;
            for (std::uint8_t j = 0; j < 16; ++j)
                if (counts[j] > 0) cost += std::uint64_t{counts[j]} * std::min(rgb_distance(palette, j, i), rgb_distance(palette, j, b));
            if (cost < best_cost) best_cost = cost, best_slot = k, best_ink = i;
        }
    }
    const std::uint8_t b = shared_at(setup, best_slot);
    std::vector<std::uint8_t> out;
    out.reserve(pixels.size());
    for (const std::uint8_t p : pixels) out.push_back(rgb_distance(palette, p, best_ink) < rgb_distance(palette, p, b) ? best_ink : b);
    return out;
}

// Only whole cells are read; pixels left over at the right and bottom edges are ignored.
CharCells chars_of_picture(const CharsSetup& setup, const PaletteColors& palette, const IndexImage& picture) {
    const std::size_t cw = cell_width(setup.mode);
    CharCells out;
    out.across = picture.w / cw;
    out.down = picture.h / 8;
    out.cells.resize(out.across * out.down);
    out.repaired.assign(out.cells.size(), 0);
    // Each row of cells reads on its own.
    parallel_for(out.down, [&](std::size_t cy) {
        // Each row's task has its own buffer, refilled for every cell, and writes only its own
        // row's entries.
        std::vector<std::uint8_t> pixels(cw * 8);
        for (std::size_t cx = 0; cx < out.across; ++cx) {
            for (std::size_t r = 0; r < 8; ++r)
                for (std::size_t x = 0; x < cw; ++x) pixels[r * cw + x] = picture.data[(8 * cy + r) * picture.w + cx * cw + x];
            const std::size_t i = cy * out.across + cx;
            if (auto cell = char_cell_of_pixels(setup, pixels)) {
                out.cells[i] = *cell;
                continue;
            }
            out.repaired[i] = 1;
            out.cells[i] = char_cell_of_pixels(setup, repair_char_cell(setup, palette, pixels)).value_or(CharCell{});
        }
    });
    // This has to wait until all rows are read, because it counts characters over the whole
    // picture.
    if (setup.mode == CharMode::ecm) settle_ecm_forms(setup, out.cells);
    return out;
}

// Counts only cells whose own colour is actually visible, so an ink stored with a blank bitmap has
// no say. Ties go to the lowest colour.
std::uint8_t chars_fallback_color(const CharsSetup& setup, std::span<const CharCell> cells) {
    std::array<std::uint32_t, 16> counts{};
    for (const CharCell& c : cells)
        if (c.kind == 1 && shows_ink(setup.mode, c)) ++counts[c.color & 15];
    std::uint8_t best = 0;
    for (std::uint8_t c = 1; c < 16; ++c)
        if (counts[c] > counts[best]) best = c;
    if (counts[best] > 0) return best;
    const std::vector<std::uint8_t> shared = shared_list(setup);
    const std::uint8_t end = setup.mode == CharMode::multicolor ? 8 : 16;
    // With no visible ink, the first colour that isn't shared is taken, trying 1 before 0 and
    // staying below 8 in multicolour.
    for (std::uint8_t c : std::array<std::uint8_t, 16>{1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
        if (c < end && std::ranges::find(shared, c) == shared.end()) return c;
    return 1;
}

// Cells are row-major: with 8-pixel cells, 40 across, cell 41 is column 1, row 1, and its pixel 10
// lands at x 10, y 9. If across is 0 there can be no cells, so the divisions are never reached.
IndexImage render_char_cells(const CharsSetup& setup, std::span<const CharCell> cells, std::size_t across,
                             std::size_t down, std::uint8_t fallback) {
    ensure(cells.size() == across * down, "render_char_cells: cell count differs from across times down");
    const std::size_t cw = cell_width(setup.mode);
    IndexImage out(across * cw, down * 8);
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const std::vector<std::uint8_t> pixels = render_glyph(setup, cells[k], fallback);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            out.at((k % across) * cw + i % cw, (k / across) * 8 + i / cw) = pixels[i];
    }
    return out;
}

}  // namespace kelvorin::core
