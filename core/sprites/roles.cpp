#include "core/sprites/roles.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kelvorin::core {

IndexImage SheetRoles::colorize(std::span<const std::uint8_t> roles, std::size_t w, std::size_t h) const {
    ensure(roles.size() == w * h, "SheetRoles::colorize: role count differs from width times height");
    IndexImage out(w, h);
    for (std::size_t i = 0; i < roles.size(); ++i) {
        const std::size_t column = std::min((i % w) / sprite_width, owns.size() - 1);
        const std::array<std::uint8_t, 4> shown{colors[0], colors[1], owns[column], colors[3]};
        out.data[i] = shown[roles[i] & 3];
    }
    return out;
}

SpriteSheet SheetRoles::to_settings() const {
    SpriteSheet sheet;
    sheet.colors = colors;
    sheet.clear = 0;
    sheet.owns.assign(owns.begin(), owns.end());
    sheet.auto_ = false;
    return sheet;
}

Result<DecodedSheet> decode_sprite_sheet_data(std::span<const std::uint8_t> bytes, std::size_t across,
                                              std::size_t down) {
    ensure(across >= 1 && across <= sheet_max_across && down >= 1 && down <= sheet_max_down,
           "decode_sprite_sheet_data: grid outside 8 x 9");
    const std::size_t blocks = across * down * sprite_block;
    if (bytes.size() < blocks + 3)
        return std::unexpected(EngineError::msg(
            fmt::format("{} bytes: {} × {} sprites need {} and their colors", bytes.size(), across, down, blocks)));
    DecodedSheet sheet;
    sheet.roles = IndexImage(across * sprite_width, down * sprite_height);
    for (std::size_t i = 0; i < across * down; ++i) {
        const std::size_t left = (i % across) * sprite_width;
        const std::size_t top = (i / across) * sprite_height;
        for (std::size_t line = 0; line < sprite_height; ++line)
            for (std::size_t m = 0; m < 3; ++m) {
                const std::uint8_t byte = bytes[i * sprite_block + line * 3 + m];
                for (std::size_t p = 0; p < 4; ++p)
                    sheet.roles.at(left + 4 * m + p, top + line) = (byte >> (6 - 2 * p)) & 3;
            }
    }
    sheet.colors = {bytes[blocks], bytes[blocks + 1]};
    if (bytes.size() == blocks + 2 + across)
        sheet.colors.insert(sheet.colors.end(), bytes.begin() + blocks + 2, bytes.end());
    else
        sheet.colors.insert(sheet.colors.end(), across, bytes[blocks + 2]);
    return sheet;
}

}  // namespace kelvorin::core
