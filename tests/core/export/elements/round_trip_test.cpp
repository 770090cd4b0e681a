// Element exports opened again by their exported names: what the export rows hand the writers,
// from a picture object's data, comes back as the same picture, roles and settings.
#include "core/export/elements/charsets.hpp"
#include "core/export/elements/spd.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The text between a file name's last two dots.
std::string name_tag(const std::string& name) {
    const std::size_t last = name.rfind('.');
    if (last == std::string::npos || last == 0) return "";
    const std::size_t before = name.rfind('.', last - 1);
    return before == std::string::npos ? "" : name.substr(before + 1, last - before - 1);
}

struct Sheet {
    std::size_t across;
    std::size_t down;
    Bytes data;  // the picture object's data: blocks, $D025, $D026, one own colour a column
    SheetRoles roles;
};

// Random roles in every sprite; own colours apart from the role colours 4, 0 and 1 (the defaults,
// which a .spr and a .bin can't store otherwise).
Sheet random_sheet(std::size_t across, std::size_t down, unsigned seed) {
    std::mt19937 random(seed);
    Sheet sheet{across, down, {}, {}};
    sheet.data.resize(across * down * 64);
    for (std::size_t i = 0; i < sheet.data.size(); ++i)
        sheet.data[i] = i % 64 == 63 ? 0 : static_cast<std::uint8_t>(random());
    sheet.roles.colors = {4, 0, 0, 1};
    for (std::size_t c = 0; c < 8; ++c)
        sheet.roles.owns[c] = static_cast<std::uint8_t>(c < across ? 5 + c : 5 + across - 1);
    sheet.roles.colors[2] = sheet.roles.owns[0];
    sheet.data.push_back(sheet.roles.colors[1]);
    sheet.data.push_back(sheet.roles.colors[3]);
    sheet.data.insert(sheet.data.end(), sheet.roles.owns.begin(),
                      sheet.roles.owns.begin() + static_cast<std::ptrdiff_t>(across));
    return sheet;
}

IndexImage sheet_picture(const Sheet& sheet) {
    auto decoded = decode_sprite_sheet_data(sheet.data, sheet.across, sheet.down);
    return sheet.roles.colorize(decoded->roles.data, decoded->roles.w, decoded->roles.h);
}

// The export's sprite pieces: the blocks, and as each sprite's colour its column's own colour.
Bytes blocks_of(const Sheet& s) {
    return Bytes(s.data.begin(), s.data.begin() + static_cast<std::ptrdiff_t>(s.across * s.down * 64));
}
Bytes sprite_colors_of(const Sheet& s) {
    Bytes colors;
    for (std::size_t i = 0; i < s.across * s.down; ++i)
        colors.push_back(s.data[s.across * s.down * 64 + 2 + i % s.across]);
    return colors;
}

// "{stem}.spr-{across}x{down}.{ext}", or "{stem}.{ext}" for the shapes a file without a grid gives back.
std::string sprite_file_name(const Sheet& s, const char* ext) {
    if (s.across == 8 || s.down == 1) return fmt::format("pic.{}", ext);
    return fmt::format("pic.spr-{}x{}.{}", s.across, s.down, ext);
}

void expect_same_sheet(const Result<OpenedFile>& opened, const Sheet& sheet, const std::string& what) {
    ASSERT_TRUE(opened) << what << ": " << opened.error().display();
    EXPECT_EQ(opened->format, Format::sprites) << what;
    EXPECT_EQ(opened->picture, sheet_picture(sheet)) << what;
    EXPECT_EQ(opened->sheet, sheet.roles.to_settings()) << what;
}

TEST(ElementRoundTrip, SpriteSheetsOpenAgainByTheirExportedNames) {
    for (const auto& [across, down] : std::vector<std::pair<std::size_t, std::size_t>>{{4, 3}, {8, 2}, {5, 1}}) {
        const Sheet sheet = random_sheet(across, down, static_cast<unsigned>(across * 10 + down));
        const std::string shape = fmt::format("{} x {}", across, down);

        const std::string spd_name = sprite_file_name(sheet, "spd");
        auto spd = write_spd(blocks_of(sheet), sprite_colors_of(sheet),
                             {sheet.roles.colors[0], sheet.roles.colors[1], sheet.roles.colors[3]});
        ASSERT_TRUE(spd);
        expect_same_sheet(open_spritepad(*spd, name_tag(spd_name)), sheet, "spritepad " + shape + " " + spd_name);

        const std::string spr_name = sprite_file_name(sheet, "spr");
        expect_same_sheet(open_spr(spr_bytes(blocks_of(sheet), sprite_colors_of(sheet)), name_tag(spr_name)), sheet,
                          "sprite-blocks " + shape + " " + spr_name);

        const std::string bin_name = fmt::format("pic.spr-{}x{}.bin", across, down);
        const auto grid = parse_grid_tag(name_tag(bin_name));
        ASSERT_TRUE(grid);
        expect_same_sheet(open_sheet_data(sheet.data, grid->first, grid->second), sheet, "bin " + shape);
    }
}

TEST(ElementRoundTrip, SpritePadKeepsSharedColoursOtherThanTheDefaults) {
    Sheet sheet = random_sheet(4, 3, 7);
    sheet.roles.colors = {11, 2, 5, 3};
    sheet.data[4 * 3 * 64] = 2;
    sheet.data[4 * 3 * 64 + 1] = 3;
    auto spd = write_spd(blocks_of(sheet), sprite_colors_of(sheet), {11, 2, 3});
    ASSERT_TRUE(spd);
    expect_same_sheet(open_spritepad(*spd, "spr-4x3"), sheet, "spritepad");
}

// The charset logo's data: a charset of 64 or 256 glyphs, then one glyph number a cell.
struct Logo {
    Bytes charset;
    Bytes map;
    std::size_t across;
    bool plain;
};

Logo random_logo(bool plain, std::size_t across, std::size_t down, unsigned seed) {
    std::mt19937 random(seed);
    Logo logo{Bytes((plain ? 256 : 64) * 8), Bytes(across * down), across, plain};
    for (auto& b : logo.charset) b = static_cast<std::uint8_t>(random());
    for (auto& m : logo.map) m = static_cast<std::uint8_t>(random() % (plain ? 200 : 50));
    return logo;
}

TEST(ElementRoundTrip, CharsetLogoAsCharPadAndAsItsCharset) {
    for (const bool plain : {true, false}) {
        const Logo logo = random_logo(plain, 7, 3, plain ? 1 : 2);
        Bytes data = logo.charset;
        data.insert(data.end(), logo.map.begin(), logo.map.end());
        auto from_data = open_logo_data(data, 7, 3);
        ASSERT_TRUE(from_data);

        // "charpad": the charset cut after the highest glyph the map uses.
        const std::size_t n = *std::ranges::max_element(logo.map) + std::size_t{1};
        auto ctm = write_logo_ctm(std::span(logo.charset).first(8 * n), logo.map, logo.across, plain);
        ASSERT_TRUE(ctm);
        ASSERT_EQ(name_tag("pic.ctm"), "");
        auto opened = open_charpad(*ctm);
        ASSERT_TRUE(opened) << opened.error().display();
        EXPECT_EQ(opened->format, Format::ecm);
        EXPECT_EQ(opened->picture, from_data->picture) << plain;
        EXPECT_EQ(opened->ecm->mode, plain ? EcmMode::charset : EcmMode::ecm);
        EXPECT_EQ(opened->ecm->limit, from_data->ecm->limit);

        // "charset": the glyphs come back in order, 40 across.
        auto chr = open_chr(logo.charset);
        ASSERT_TRUE(chr);
        for (std::size_t k = 0; k < logo.charset.size() / 8; ++k)
            for (std::size_t y = 0; y < 8; ++y)
                for (std::size_t x = 0; x < 8; ++x)
                    ASSERT_EQ(chr->picture.at((k % 40) * 8 + x, (k / 40) * 8 + y),
                              1 - ((logo.charset[8 * k + y] >> (7 - x)) & 1));
    }
}

}  // namespace
}  // namespace kelvorin::core
