/*
 * Packs a picture's pixels and colours into the byte layouts the VIC reads. Both bitmap packers
 * walk the 40 x 25 cells row by row and write a cell's eight bitmap bytes together. The sprite
 * section is built on the block packer and appends to data the caller already has, records first
 * and blocks after. Pixel lists of a wrong size are stopped by an ensure.
 */
#include "core/koalaspr/data.hpp"

#include "core/error.hpp"

#include <algorithm>

namespace kelvorin::core {
namespace {

constexpr std::size_t CELLS = 1000, BITMAP = 8000;

}  // namespace

std::vector<std::uint8_t> pack_hires_bitmap(std::span<const std::uint8_t> pixel_bits,
                                            std::span<const std::pair<std::uint8_t, std::uint8_t>> cell_colors) {
    ensure(pixel_bits.size() == 64000 && cell_colors.size() == CELLS, "pack_hires_bitmap: not a window's data");
    std::vector<std::uint8_t> out(BITMAP + CELLS, 0);
    for (std::size_t r = 0; r < 25; ++r)
        for (std::size_t c = 0; c < 40; ++c) {
            for (std::size_t k = 0; k < 8; ++k) {
                std::uint8_t byte = 0;
                for (std::size_t b = 0; b < 8; ++b)
                    if (pixel_bits[(8 * r + k) * 320 + 8 * c + b]) byte = static_cast<std::uint8_t>(byte | 0x80 >> b);
                out[320 * r + 8 * c + k] = byte;
            }
            const auto [fg, bg] = cell_colors[40 * r + c];
            out[BITMAP + 40 * r + c] = static_cast<std::uint8_t>((fg & 15) << 4 | (bg & 15));
        }
    return out;
}

std::vector<std::uint8_t> pack_koala_bitmap(std::span<const std::uint8_t> wide_pixels, std::uint8_t background,
                                            OptionalColor reserve, const LabPalette& palette) {
    ensure(wide_pixels.size() == 32000, "pack_koala_bitmap: not a window's wide pixels");
    ensure(background < 16 && (!reserve || *reserve < 16), "pack_koala_bitmap: a colour outside the 16");
    std::vector<std::uint8_t> out(BITMAP + 2 * CELLS + 1, 0);
    for (std::size_t r = 0; r < 25; ++r)
        for (std::size_t c = 0; c < 40; ++c) {
            std::array<std::uint32_t, 16> counts{};
            bool uses_reserve = false;
            for (std::size_t y = 0; y < 8; ++y)
                for (std::size_t k = 0; k < 4; ++k) {
                    const std::uint8_t v = wide_pixels[(8 * r + y) * 160 + 4 * c + k];
                    ensure(v < 16, "pack_koala_bitmap: a pixel outside the 16 colours");
                    ++counts[v];
                    uses_reserve = uses_reserve || (reserve && v == *reserve);
                }
            // The background and the reserve have codes of their own, so they must not take one of
            // the cell's free slots.
            counts[background] = 0;
            if (reserve) counts[*reserve] = 0;
            const std::size_t slots = reserve ? 2 : 3;
            std::vector<std::uint8_t> list;
            // Colours beyond the slots are approximated further down. Spare slots repeat the last
            // colour, or the background where the cell has no other to place, so that `list` has
            // three entries in the end.
            for (const std::uint8_t k : colors_by_count(counts))
                if (counts[k] > 0 && list.size() < slots) list.push_back(k);
            while (list.size() < slots) list.push_back(list.empty() ? background : list.back());
            if (reserve) list.push_back(*reserve);
            // The index is the two-bit code the VIC reads: 00 the background, 01 and 10 the screen
            // byte's high and low nybbles, 11 colour memory. The reserve is appended last to land
            // on 11.
            const std::array<std::uint8_t, 4> colours{background, list[0], list[1], list[2]};
            out[BITMAP + 40 * r + c] = static_cast<std::uint8_t>(list[0] << 4 | list[1]);
            out[BITMAP + CELLS + 40 * r + c] = list[2];
            // With a reserve colour no pixel of the cell holds, code 11 isn't used.
            const std::size_t candidates = reserve && !uses_reserve ? 3 : 4;
            for (std::size_t y = 0; y < 8; ++y) {
                std::uint8_t byte = 0;
                for (std::size_t k = 0; k < 4; ++k) {
                    const std::uint8_t v = wide_pixels[(8 * r + y) * 160 + 4 * c + k];
                    std::size_t code = 0;
                    // The first match wins, so a repeated colour gets its lowest code: without a
                    // reserve, a cell of the background and colour 5 has 5 three times in the list
                    // and uses code 01.
                    const auto exact = std::find(colours.begin(), colours.begin() + static_cast<std::ptrdiff_t>(candidates), v);
                    if (exact != colours.begin() + static_cast<std::ptrdiff_t>(candidates)) {
                        code = static_cast<std::size_t>(exact - colours.begin());
                    } else {
                        // Reached when the cell has more colours than slots: the nearest stands
                        // in, the lower code on a tie.
                        float best = squared_distance(palette[v], palette[colours[0]]);
                        for (std::size_t t = 1; t < candidates; ++t) {
                            const float d = squared_distance(palette[v], palette[colours[t]]);
                            if (d < best) best = d, code = t;
                        }
                    }
                    // The leftmost pixel sits in bits 7-6: code 2 for the second pixel adds 2 << 4
                    // = $20.
                    byte = static_cast<std::uint8_t>(byte | code << (6 - 2 * k));
                }
                out[320 * r + 8 * c + y] = byte;
            }
        }
    out[BITMAP + 2 * CELLS] = background;
    return out;
}

std::vector<SpriteBlock> pack_sprite_blocks(std::span<const PlacedSprite> sprites,
                                            std::span<const std::vector<std::uint8_t>> sprite_pixels) {
    const std::size_t n = std::min(sprites.size(), sprite_pixels.size());
    // Zeroed whole, as the 21 x 3 pixel bytes fill 63 of a block's 64.
    std::vector<SpriteBlock> out(n, SpriteBlock{});
    for (std::size_t s = 0; s < n; ++s) {
        const std::vector<std::uint8_t>& p = sprite_pixels[s];
        ensure(p.size() == (sprites[s].multicolor ? 252u : 504u), "pack_sprite_blocks: a sprite's pixels of another size");
        for (std::size_t l = 0; l < 21; ++l)
            for (std::size_t b = 0; b < 3; ++b) {
                std::uint8_t byte = 0;
                if (sprites[s].multicolor) {
                    for (std::size_t k = 0; k < 4; ++k)
                        byte = static_cast<std::uint8_t>(byte | (p[12 * l + 4 * b + k] & 3) << (6 - 2 * k));
                } else {
                    for (std::size_t k = 0; k < 8; ++k)
                        if (p[24 * l + 8 * b + k]) byte = static_cast<std::uint8_t>(byte | 0x80 >> k);
                }
                out[s][3 * l + b] = byte;
            }
    }
    return out;
}

void append_sprite_section(std::vector<std::uint8_t>& data, std::span<const PlacedSprite> sprites,
                           std::span<const std::vector<std::uint8_t>> sprite_pixels, SharedColors shared,
                           std::span<const std::uint8_t> slots, bool hires, const CanvasGeometry& canvas) {
    ensure(sprites.size() <= 255, "append_sprite_section: more sprites than a byte counts");
    data.push_back(shared[0]);
    data.push_back(shared[1]);
    data.push_back(static_cast<std::uint8_t>(sprites.size()));
    for (std::size_t s = 0; s < sprites.size(); ++s) {
        const PlacedSprite& p = sprites[s];
        const std::uint32_t x = sprite_x_register(p.x, canvas);
        // The VIC shows a sprite from the line after the one its Y matches, hence the 1 less: with
        // first_line 51, a sprite at the canvas top gets Y 50.
        const std::int64_t y = std::int64_t{p.y} + canvas.first_line - 1;
        data.push_back(static_cast<std::uint8_t>(x & 0xFF));
        data.push_back(static_cast<std::uint8_t>(x >> 8));
        data.push_back(static_cast<std::uint8_t>(y & 0xFF));
        data.push_back(p.own);
        // Y's ninth bit doesn't fit its byte and goes to bit 2: 260 is stored as 4 with that flag.
        // Bit 0 is the sprite's own kind, bit 1 the picture's.
        data.push_back(static_cast<std::uint8_t>((p.multicolor ? 1 : 0) | (hires ? 2 : 0) | (y >= 256 ? 4 : 0)));
        data.push_back(s < slots.size() ? slots[s] : std::uint8_t{0});
    }
    // The blocks follow in the records' order; `sprite_pixels` needs an entry for each sprite if
    // the count is to hold for them too.
    for (const SpriteBlock& block : pack_sprite_blocks(sprites, sprite_pixels)) data.insert(data.end(), block.begin(), block.end());
}

}  // namespace kelvorin::core
