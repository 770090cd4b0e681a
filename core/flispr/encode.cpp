/*
 * Packs a picture's layers, held as one value a pixel, into C64 bytes, and strings those bytes
 * together into the raw data file. The file builder starts from the encoded blocks and adds the
 * colours that belong to no block. Blocks have fixed places in the file, so an absent optional
 * part is written as filler and not left out.
 */
#include "core/flispr/encode.hpp"

#include "core/error.hpp"

#include <algorithm>

namespace kelvorin::core {

FlisprBlocks encode_flispr(const FlisprLayers& layers) {
    const bool hires = layers.kind == FlisprKind::hires;
    const std::size_t width = flispr_width(layers.kind);
    ensure(layers.bitmap_bits.size() == width * FLISPR_LINES, "encode_flispr: bitmap values of another count");
    FlisprBlocks blocks;
    // A byte holds 8 hires values or 4 bit pairs, the leftmost pixel on top.
    const std::size_t per_byte = hires ? 8 : 4, bits = hires ? 1 : 2;
    const unsigned value_mask = hires ? 1 : 3;
    for (std::size_t y = 0; y < FLISPR_LINES; ++y)
        for (std::size_t column = 0; column < FLISPR_COLUMNS; ++column) {
            // Each value shifts the earlier ones up. Hires values 1 0 0 0 0 0 0 1 give $81;
            // multicolour 3 0 2 1 give %11001001, $C9.
            unsigned byte = 0;
            for (std::size_t i = 0; i < per_byte; ++i)
                byte = byte << bits | (layers.bitmap_bits[y * width + column * per_byte + i] & value_mask);
            blocks.bitmap[y / 8 * 320 + column * 8 + y % 8] = static_cast<std::uint8_t>(byte);
        }
    for (std::size_t s = 0; s < 4; ++s)
        for (std::size_t n = 0; n < 1000; ++n) {
            // The layers keep 40 cells for each line pair from the top down, while a screen takes
            // every fourth pair. For screen 2 and n = 41 (row 1, column 1) the cell is 1 + 40 * (4
            // + 2) = 241.
            const std::uint16_t cell = layers.cell_colors[n % FLISPR_COLUMNS + FLISPR_COLUMNS * (4 * (n / FLISPR_COLUMNS) + s)];
            // The low byte's colour goes to the upper nybble: a cell of $0502 becomes $25.
            blocks.screens[s][n] = static_cast<std::uint8_t>((cell & 0x0F) << 4 | (cell >> 8 & 0x0F));
        }
    for (std::size_t j = 0; j < SPRITE_BAND_COUNT; ++j)
        for (std::size_t b = 0; b < FLISPR_SPRITE_BLOCK_BYTES; ++b) {
            unsigned byte = 0;
            // 63 bytes of four values use 252 values a band, 12 across on 21 rows.
            for (std::size_t i = 0; i < 4; ++i) byte = byte << 2 | (layers.band_sprites[j][4 * b + i] & 3);
            blocks.sprite_blocks[j][b] = static_cast<std::uint8_t>(byte);
        }
    if (layers.color_ram) blocks.color_ram = *layers.color_ram;
    return blocks;
}

std::vector<std::uint8_t> build_flispr_data_file(const FlisprLayers& layers, std::uint16_t shared,
                                                 const FlisprBandColors& band_colors, OptionalColor background,
                                                 const std::optional<FlisprLineBackgrounds>& line_backgrounds) {
    const bool mc = layers.kind == FlisprKind::multicolor;
    const FlisprBlocks blocks = encode_flispr(layers);
    std::vector<std::uint8_t> out;
    out.reserve(flispr_data_bytes(layers.kind));
    const auto append = [&](const auto& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
    append(blocks.bitmap);
    for (const auto& screen : blocks.screens) append(screen);
    const auto background_byte = static_cast<std::uint8_t>(background.value_or(0));
    if (mc) {
        if (blocks.color_ram) append(*blocks.color_ram);
        else out.resize(out.size() + FLISPR_COLOR_RAM, 0);
        out.push_back(background_byte);
    }
    out.push_back(static_cast<std::uint8_t>(shared & 0xFF));
    out.push_back(static_cast<std::uint8_t>(shared >> 8));
    append(band_colors);
    for (const auto& block : blocks.sprite_blocks) {
        append(block);
        out.push_back(0);
    }
    if (mc) {
        if (line_backgrounds) append(*line_backgrounds);
        else out.resize(out.size() + FLISPR_LINES, background_byte);
    }
    // Hires adds up as 8000 + 4000 + 2 + 36 + 36 * 64 = 14342; multicolour has 1000 + 1 + 200
    // more.
    ensure(out.size() == flispr_data_bytes(layers.kind), "build_flispr_data_file: a file of another size");
    return out;
}

}  // namespace kelvorin::core
