/*
 * Brings the colours of a sheet's four roles into a normal form and converts between C64 colours,
 * roles and packed sprite bytes. from_settings sets up what the rest leans on: within a column no
 * two roles share a colour, so role_pixels can undo colorize. A picture with other colours goes
 * through snap_to_sheet before sprite_sheet_bytes packs it, and decode_sprite_sheet_data unpacks
 * such bytes into roles again.
 */
#include "core/sprites/roles.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kelvorin::core {

namespace {

// Used as a set when one of the settings' matches fails to parse. from_settings dereferences their
// parse results unchecked, so each must stay a text parse_match_color accepts.
constexpr std::array<std::string_view, 4> DEFAULT_MATCHES{"#ff00ff", "#000000", "#808080", "#ffffff"};

// The result is in role order. Slot 2 comes from owns, because colors[2] holds only the first
// column's own colour.
std::array<std::uint8_t, 4> column_colors(const SheetRoles& roles, std::size_t column) {
    return {roles.colors[0], roles.colors[1], roles.owns[std::min<std::size_t>(column, 7)], roles.colors[3]};
}

}  // namespace

std::optional<RgbTriple> parse_match_color(std::string_view text) { return parse_hex_color_opt(text); }

SheetRoles SheetRoles::from_settings(const SpriteSheet& settings) {
    SheetRoles roles;
    const auto& c = settings.colors;
    const bool distinct = c[0] != c[1] && c[0] != c[2] && c[0] != c[3] && c[1] != c[2] && c[1] != c[3] && c[2] != c[3];
    // The four stand or fall together: {4, 0, 12, 12} repeats a colour, so all four defaults
    // replace it, not just the last entry.
    roles.colors = distinct && std::ranges::all_of(c, [](std::uint8_t v) { return v <= 15; }) ? c : SpriteSheet{}.colors;
    roles.clear = settings.clear < 4 ? settings.clear : 0;
    std::array<std::optional<RgbTriple>, 4> parsed;
    for (std::size_t k = 0; k < 4; ++k) parsed[k] = parse_match_color(settings.matches[k]);
    const bool all = std::ranges::all_of(parsed, [](const auto& m) { return m.has_value(); });
    for (std::size_t k = 0; k < 4; ++k) {
        // One unreadable match drops the other three as well, so given and default matches never
        // mix.
        const RgbTriple m = all ? *parsed[k] : *parse_match_color(DEFAULT_MATCHES[k]);
        roles.matches[k] = {static_cast<std::uint8_t>(m & 0xFF), static_cast<std::uint8_t>(m >> 8 & 0xFF),
                            static_cast<std::uint8_t>(m >> 16 & 0xFF)};
    }
    for (std::size_t i = 0; i < 8; ++i) {
        const bool given = i < settings.owns.size();
        const std::uint8_t own = given ? settings.owns[i] : 0;
        // Needs colors settled: the fallback colors[2] already differs from roles 0, 1 and 3. With
        // colors {4, 0, 12, 1}, owns {5, 1} gives column 0 colour 5, column 1 colour 12 because 1
        // is $D026, and the remaining columns 12.
        const bool fits = given && own <= 15 && own != roles.colors[0] && own != roles.colors[1] && own != roles.colors[3];
        roles.owns[i] = fits ? own : roles.colors[2];
    }
    // Has to follow the loop, which still reads the settings' colors[2] as its fallback.
    roles.colors[2] = roles.owns[0];
    return roles;
}

IndexImage SheetRoles::colorize(std::span<const std::uint8_t> roles, std::size_t w, std::size_t h) const {
    ensure(roles.size() == w * h, "SheetRoles::colorize: role count differs from width times height");
    IndexImage out(w, h);
    for (std::size_t i = 0; i < roles.size(); ++i) out.data[i] = column_colors(*this, sheet_column(i % w))[roles[i] & 3];
    return out;
}

std::vector<std::uint8_t> SheetRoles::role_pixels(const IndexImage& picture) const {
    // One table a column: every colour role 0, then $D025, the own colour and $D026 their roles.
    std::array<std::array<std::uint8_t, 16>, 8> tables{};
    for (std::size_t c = 0; c < 8; ++c) {
        // The transparent colour needs no entry since the tables start at 0. It thus reads the
        // same as a colour without a role; only snap_to_sheet tells the two apart.
        tables[c][colors[1] & 15] = 1;
        tables[c][owns[c] & 15] = 2;
        tables[c][colors[3] & 15] = 3;
    }
    std::vector<std::uint8_t> out(picture.data.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = tables[sheet_column(i % std::max<std::size_t>(picture.w, 1))][picture.data[i] & 15];
    return out;
}

std::array<std::uint8_t, 16> SheetRoles::column_show_table(std::size_t column, const LabPalette& palette) const {
    const std::array<std::uint8_t, 4> own = column_colors(*this, column);
    std::array<std::uint8_t, 16> out{};
    for (std::uint8_t k = 0; k < 16; ++k) {
        // The column's four are tested first so that they map to themselves; after that, a match
        // in owns can only be another column's colour.
        if (std::ranges::find(own, k) != own.end()) {
            out[k] = k;
        } else if (std::ranges::find(owns, k) != owns.end()) {
            out[k] = own[2];
        } else {
            // The nearest of the column's four, the lowest colour number on equal distances.
            std::uint8_t best = 16;
            float best_d = 0;
            for (const std::uint8_t r : own) {
                const float d = squared_distance(palette[k], palette[r & 15]);
                // 16 is no colour number and marks that nothing is chosen yet, so the first
                // candidate is taken whatever its distance.
                if (best == 16 || d < best_d || (d == best_d && r < best)) best = r, best_d = d;
            }
            out[k] = best;
        }
    }
    return out;
}

SpriteSheet SheetRoles::to_settings() const {
    SpriteSheet sheet;
    sheet.colors = colors;
    sheet.clear = clear;
    for (std::size_t k = 0; k < 4; ++k)
        sheet.matches[k] = fmt::format("#{:02x}{:02x}{:02x}", matches[k][0], matches[k][1], matches[k][2]);
    // All eight are written, which leaves from_settings no gap to fill from colors[2].
    sheet.owns.assign(owns.begin(), owns.end());
    sheet.auto_ = false;
    return sheet;
}

SheetSnap snap_to_sheet(const IndexImage& picture, const SheetRoles& roles, const LabPalette& palette) {
    const std::size_t columns = std::max<std::size_t>((picture.w + sprite_width - 1) / sprite_width, 1);
    std::vector<std::array<std::uint8_t, 16>> tables;
    // Columns past the eighth get a table too, a copy of the eighth's, because the lookup below
    // does not clamp the column.
    for (std::size_t c = 0; c < columns; ++c) tables.push_back(roles.column_show_table(c, palette));
    SheetSnap snap{IndexImage(picture.w, picture.h, 0), std::vector<std::uint8_t>(picture.data.size(), 0)};
    std::array<bool, 16> known{};
    // Role 2 is left out as owns covers it. The set is for the whole sheet: another column's own
    // colour is not flagged, although shown turns it into this column's.
    for (const std::size_t r : {0, 1, 3}) known[roles.colors[r] & 15] = true;
    for (const std::uint8_t own : roles.owns) known[own & 15] = true;
    for (std::size_t i = 0; i < picture.data.size(); ++i) {
        const std::uint8_t c = picture.data[i] & 15;
        snap.shown.data[i] = tables[(i % picture.w) / sprite_width][c];
        snap.unshown[i] = !known[c];
    }
    return snap;
}

RoleLuts sheet_role_luts(const SheetRoles& before, const SheetRoles& after) {
    RoleLuts luts{};
    for (std::size_t c = 0; c < 8; ++c) {
        std::array<std::uint8_t, 16>& table = luts[c];
        for (std::uint8_t k = 0; k < 16; ++k) table[k] = k;
        const std::array<std::uint8_t, 4> old = column_colors(before, c), now = column_colors(after, c);
        for (std::size_t r = 0; r < 4; ++r) table[old[r] & 15] = now[r];
        // The colours a role newly takes go to those a role gave up, in role order.
        std::vector<std::uint8_t> entering, leaving;
        for (const std::uint8_t n : now)
            if (std::ranges::find(old, n) == old.end()) entering.push_back(n);
        for (const std::uint8_t o : old)
            if (std::ranges::find(now, o) == now.end()) leaving.push_back(o);
        // If the own colour goes from 12 to 5, 12 becomes 5 and 5 becomes 12, so the two stay
        // distinct. An entering colour was no old role, so this cannot overwrite an entry set from
        // the old roles above.
        for (std::size_t k = 0; k < std::min(entering.size(), leaving.size()); ++k) table[entering[k] & 15] = leaving[k];
    }
    return luts;
}

void remap_sheet_edits(const RoleLuts& luts, EditLayer& edits) {
    for (std::size_t i = 0; i < edits.data.size(); ++i) {
        std::uint8_t& e = edits.data[i];
        // Tested on the whole byte, before the low four bits are replaced.
        if (e == EDIT_UNSET) continue;
        const std::size_t column = sheet_column(i % std::max<std::size_t>(edits.w, 1));
        e = static_cast<std::uint8_t>((e & 0x30) | luts[column][e & 0x0F]);
    }
}

std::vector<std::uint8_t> sprite_sheet_bytes(const IndexImage& picture, const SheetRoles& roles) {
    // Rounded down, so pixels beyond the last whole sprite are not written. At most 8 across, the
    // number of entries in owns.
    const std::size_t across = picture.w / sprite_width, down = picture.h / sprite_height;
    const std::vector<std::uint8_t> role = roles.role_pixels(picture);
    std::vector<std::uint8_t> out;
    out.reserve(across * down * sprite_block + 2 + across);
    for (std::size_t r = 0; r < down; ++r)
        for (std::size_t c = 0; c < across; ++c) {
            for (std::size_t l = 0; l < sprite_height; ++l)
                for (std::size_t m = 0; m < 3; ++m) {
                    std::uint8_t byte = 0;
                    for (std::size_t p = 0; p < 4; ++p) {
                        const std::size_t x = c * sprite_width + 4 * m + p, y = r * sprite_height + l;
                        // The leftmost pixel takes the top two bits: roles 1, 2, 3, 0 pack to
                        // 0x6C.
                        byte = static_cast<std::uint8_t>(byte | (role[y * picture.w + x] & 3) << (6 - 2 * p));
                    }
                    out.push_back(byte);
                }
            // 21 lines of 3 bytes make 63; this byte fills the block to sprite_block.
            out.push_back(0);
        }
    out.push_back(roles.colors[1]);
    out.push_back(roles.colors[3]);
    for (std::size_t c = 0; c < across; ++c) out.push_back(roles.owns[c]);
    return out;
}

Result<DecodedSheet> decode_sprite_sheet_data(std::span<const std::uint8_t> bytes, std::size_t across,
                                              std::size_t down) {
    ensure(across >= 1 && across <= sheet_max_across && down >= 1 && down <= sheet_max_down,
           "decode_sprite_sheet_data: grid outside 8 x 9");
    const std::size_t blocks = across * down * sprite_block;
    // The 3 are $D025, $D026 and at least one own colour, which the reads below take for granted.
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
    // For 2 x 1 sprites the blocks take 128 bytes: 132 bytes hold one own colour a column, while
    // any other accepted length, such as 131, repeats byte 130 for both. With one column the two
    // branches agree.
    if (bytes.size() == blocks + 2 + across)
        sheet.colors.insert(sheet.colors.end(), bytes.begin() + blocks + 2, bytes.end());
    else
        sheet.colors.insert(sheet.colors.end(), across, bytes[blocks + 2]);
    return sheet;
}

}  // namespace kelvorin::core
