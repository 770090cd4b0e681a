/*
 * Checks how two-bit role values become palette colours by column, how roles are written out as
 * settings, and how raw sprite bytes decode back to role values. The four roles are, in order,
 * transparent, $D025, the column's own colour and $D026. A sprite is 12 wide pixels by 21 rows,
 * kept in a block of 64 bytes.
 */
#include "core/sprites/roles.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SheetRoles, ColorizeTheFourRolesByColumn) {
    SheetRoles roles;
    roles.owns = {2, 3, 5, 6, 7, 8, 9, 10};
    roles.colors = {11, 0, 2, 1};
    // One row across 9 columns and a bit: x = 12c is column c, x past 96 column 7.
    const std::size_t w = 12 * 9 + 3;
    // Role 2 is the own role, so a pixel left at 2 shows the colour of its column in `owns`.
    Bytes pixels(w, 2);
    pixels[0] = 0;
    pixels[1] = 1;
    pixels[2] = 3;
    pixels[3] = 4 | 1;  // only the low two bits count
    const IndexImage shown = roles.colorize(pixels, w, 1);
    EXPECT_EQ(Bytes(shown.data.begin(), shown.data.begin() + 5), (Bytes{11, 0, 1, 0, 2}));
    EXPECT_EQ(shown.at(12, 0), 3);
    EXPECT_EQ(shown.at(12 * 7 + 11, 0), 10);
    EXPECT_EQ(shown.at(12 * 8, 0), 10);  // a column past 7
    EXPECT_EQ(shown.at(w - 1, 0), 10);
}

TEST(SheetRoles, ToSettingsWritesTheRolesWithDefaultMatchesAndAutoOff) {
    SheetRoles roles;
    roles.owns = {5, 5, 6, 7, 8, 9, 10, 11};
    roles.colors = {3, 0, 5, 1};
    const SpriteSheet sheet = roles.to_settings();
    EXPECT_EQ(sheet.colors, roles.colors);
    EXPECT_EQ(sheet.owns, (Bytes{5, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(sheet.clear, 0);
    EXPECT_EQ(sheet.matches, SpriteSheet{}.matches);
    EXPECT_FALSE(sheet.auto_);
}

TEST(DecodeSpriteSheetData, LengthsAndOwnColours) {
    Bytes data(128 + 5, 0);
    data[0] = 0xE4;        // sprite 0, top-left: roles 3, 2, 1, 0
    // 21 rows of 3 bytes fill 63 of a block's 64 bytes, so offset 62 is the last one that holds
    // pixels.
    data[64 + 62] = 0x1B;  // sprite 1, the last byte of its last row: 0, 1, 2, 3
    data[128] = 5;
    data[129] = 6;
    data[130] = 7;
    data[131] = 8;
    data[132] = 9;
    auto too_short = decode_sprite_sheet_data(std::span(data).first(130), 2, 1);
    ASSERT_FALSE(too_short);
    EXPECT_EQ(too_short.error().display(), "130 bytes: 2 × 1 sprites need 128 and their colors");
    const struct {
        std::size_t size;
        // After the 128 bytes of blocks come $D025, $D026 and the own colours. Only 128 + 2 + 2 =
        // 132 bytes give each of the two sprites across its own; at 131 and 133 the first own
        // colour, 7, serves both.
        Bytes colors;
    } cases[] = {{131, {5, 6, 7, 7}}, {132, {5, 6, 7, 8}}, {133, {5, 6, 7, 7}}};
    for (const auto& c : cases) {
        auto sheet = decode_sprite_sheet_data(std::span(data).first(c.size), 2, 1);
        ASSERT_TRUE(sheet) << c.size;
        EXPECT_EQ(sheet->colors, c.colors) << c.size;
        EXPECT_EQ(sheet->roles.w, 24u);
        EXPECT_EQ(sheet->roles.h, 21u);
        EXPECT_EQ(Bytes(sheet->roles.data.begin(), sheet->roles.data.begin() + 4), (Bytes{3, 2, 1, 0}));
        EXPECT_EQ(Bytes(sheet->roles.data.end() - 4, sheet->roles.data.end()), (Bytes{0, 1, 2, 3}));
    }
}

}  // namespace
}  // namespace kelvorin::core
