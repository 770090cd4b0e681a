#include "core/sprites/roles.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

const LabPalette PALETTE = palette_to_lab(builtin_palette("colodore"));

SpriteSheet settings_with(std::array<std::uint8_t, 4> colors) {
    SpriteSheet s;
    s.colors = colors;
    return s;
}

TEST(SheetRolesFromSettings, InvalidPartsFallBackWhole) {
    EXPECT_EQ(SheetRoles::from_settings(settings_with({4, 0, 12, 4})).colors, (std::array<std::uint8_t, 4>{4, 0, 12, 1}));
    EXPECT_EQ(SheetRoles::from_settings(settings_with({4, 0, 16, 3})).colors, (std::array<std::uint8_t, 4>{4, 0, 12, 1}));
    // The own role colour is the first column's own colour, 12 by default.
    EXPECT_EQ(SheetRoles::from_settings(settings_with({2, 3, 5, 6})).colors, (std::array<std::uint8_t, 4>{2, 3, 12, 6}));

    SpriteSheet matches;
    matches.matches[2] = "#80808";  // five digits: every match falls back
    matches.matches[0] = "#123456";
    const SheetRoles fallback = SheetRoles::from_settings(matches);
    EXPECT_EQ(fallback.matches[0], (std::array<std::uint8_t, 3>{0xFF, 0x00, 0xFF}));
    SpriteSheet padded;
    padded.matches[1] = "  #aBcDeF\t";
    EXPECT_EQ(SheetRoles::from_settings(padded).matches[1], (std::array<std::uint8_t, 3>{0xAB, 0xCD, 0xEF}));
    EXPECT_EQ(parse_match_color("#12345g"), std::nullopt);

    SpriteSheet owns;
    owns.owns = {5};
    owns.clear = 7;
    const SheetRoles r = SheetRoles::from_settings(owns);
    EXPECT_EQ(r.owns, (std::array<std::uint8_t, 8>{5, 12, 12, 12, 12, 12, 12, 12}));
    EXPECT_EQ(r.colors[2], 5);
    EXPECT_EQ(r.clear, 0);
    SpriteSheet shared_own;
    shared_own.owns = {0, 3};  // $D025 is 0 by default
    EXPECT_EQ(SheetRoles::from_settings(shared_own).owns[0], 12);
    EXPECT_EQ(SheetRoles::from_settings(shared_own).owns[1], 3);

    const SpriteSheet written = SheetRoles{}.to_settings();
    EXPECT_EQ(written.matches, (std::array<std::string, 4>{"#ff00ff", "#000000", "#808080", "#ffffff"}));
    EXPECT_EQ(written.owns.size(), 8u);
    EXPECT_FALSE(written.auto_);
    EXPECT_EQ(SheetRoles::from_settings(written), SheetRoles{});
}

TEST(SheetRoleTables, WhatAColourShowsAndWhereEditsGo) {
    SheetRoles roles;
    roles.owns = {5, 7, 5, 5, 5, 5, 5, 5};
    roles.colors = {4, 0, 5, 1};
    // Another column's own colour shows as this column's own, even with a role colour nearer.
    EXPECT_EQ(roles.column_show_table(0, PALETTE)[7], 5);
    EXPECT_EQ(roles.column_show_table(1, PALETTE)[5], 7);
    EXPECT_EQ(roles.column_show_table(0, PALETTE)[0], 0);
    for (std::uint8_t k = 0; k < 16; ++k) {
        const std::uint8_t shown = roles.column_show_table(0, PALETTE)[k];
        EXPECT_TRUE(shown == 4 || shown == 0 || shown == 5 || shown == 1) << int{k};
    }

    // Equal roles: the identity; $D025 0 → 5 (5 no role colour before): 0 and 5 swap everywhere.
    const SheetRoles plain;
    const RoleLuts same = sheet_role_luts(plain, plain);
    for (const auto& table : same)
        for (std::uint8_t k = 0; k < 16; ++k) EXPECT_EQ(table[k], k);
    SheetRoles moved = plain;
    moved.colors[1] = 5;
    const RoleLuts luts = sheet_role_luts(plain, moved);
    for (const auto& table : luts)
        for (std::uint8_t k = 0; k < 16; ++k) EXPECT_EQ(table[k], k == 0 ? 5 : k == 5 ? 0 : k);

    EditLayer edits(24, 1);
    edits.data[0] = 0x20;  // colour 0, with a flag
    edits.data[13] = 0x15;
    edits.data[2] = 0x07;
    remap_sheet_edits(luts, edits);
    EXPECT_EQ(edits.data[0], 0x25);
    EXPECT_EQ(edits.data[13], 0x10);
    EXPECT_EQ(edits.data[2], 0x07);
    EXPECT_EQ(edits.data[1], EDIT_UNSET);
}

TEST(SheetData, BlocksSharedColoursAndOwnColours) {
    SheetRoles roles;
    roles.owns = {12, 5, 12, 12, 12, 12, 12, 12};
    IndexImage sheet(96, 42, roles.colors[0]);
    // The first sprite's top-left wide pixels: $D026, own, $D025, transparent.
    sheet.at(0, 0) = roles.colors[3];
    sheet.at(1, 0) = roles.owns[0];
    sheet.at(2, 0) = roles.colors[1];
    const auto data = sprite_sheet_bytes(sheet, roles);
    ASSERT_EQ(data.size(), 1034u);
    EXPECT_EQ(data[0], 0xE4);
    EXPECT_EQ(data[63], 0);
    EXPECT_EQ(data[1024], roles.colors[1]);
    EXPECT_EQ(data[1025], roles.colors[3]);
    EXPECT_EQ(data[1027], 5);
    // The data decodes to the roles it was written from.
    const auto decoded = decode_sprite_sheet_data(data, 8, 2);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(roles.colorize(decoded->roles.data, 96, 42), sheet);
    // A painted colour of another column's own shows as this column's, not unshown.
    IndexImage painted = sheet;
    painted.at(3, 0) = 5;
    painted.at(4, 0) = 9;
    const SheetSnap snap = snap_to_sheet(painted, roles, PALETTE);
    EXPECT_EQ(snap.shown.at(3, 0), 12);
    EXPECT_EQ(snap.unshown[3], 0);
    EXPECT_EQ(snap.unshown[4], 1);
}

}  // namespace
}  // namespace kelvorin::core
