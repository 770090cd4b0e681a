/*
 * Takes sprite sheets through the whole path: settings and an optional source picture are prepared
 * and converted, and the resulting picture then reports on its pixels, writes them as sprite data,
 * exports them and builds a C64 program. The conversion holds both the pixels and the picture that
 * carries the roles, and the picture's methods take the pixels as an argument, so a test can paint
 * on a copy and ask again. Sizes are in wide pixels, 12 by 21 to a sprite, and the blob sources
 * are made at twice that in each direction.
 */
#include "core/sprites/sheet.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/convert/driver.hpp"
#include "core/convert/prepare.hpp"
#include "core/export/mod.hpp"
#include "core/export/open.hpp"
#include "core/formats/table.hpp"
#include "core/parallel.hpp"
#include "core/prg/program.hpp"
#include "tests/core/convert/source_pictures.hpp"
#include "tests/core/prg/vice_screen.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvorin::core {
namespace {

// The settings go through effective() last, so a test that needs a size or value exactly as
// written has to set it on the result.
Settings sheet_settings(std::size_t w, std::size_t h, bool automatic = true) {
    Settings s;
    s.format = Format::sprites;
    s.w = w;
    s.h = h;
    s.sprites.auto_ = automatic;
    return s.effective();
}

// Prepares the source, if there is one, and converts it. A failed preparation is returned as the
// error and no conversion is tried.
Result<Conversion> convert(const Settings& s, const SourcePicture* source) {
    std::optional<PreparedSource> prepared;
    if (source) {
        auto p = prepare_source(*source, s, std::nullopt);
        if (!p) return std::unexpected(p.error());
        prepared = std::move(*p);
    }
    // The pointer aims into the local optional, which lives until the call returns. Null stands
    // for a conversion without a source.
    return convert_picture(s, prepared ? &*prepared : nullptr);
}

// The reference points into the conversion's own picture, so the conversion has to outlive it.
const SpriteSheetPicture& sheet_of(const Conversion& c) {
    const auto* p = picture_as<SpriteSheetPicture>(*c.picture);
    EXPECT_NE(p, nullptr);
    return *p;
}

// A sheet of sprites on a see-through ground: each sprite a round blob of three colours.
SourcePicture blobs(std::uint32_t w, std::uint32_t h) {
    return testing_pictures::generated(w, h, [=](std::uint32_t x, std::uint32_t y) {
        const std::uint32_t sx = x * 12 / (w / (w / 24 * 2 == 0 ? 1 : w / 24 * 2)), sy = y;
        (void)sx;
        // The casts come before the subtraction because x and y are unsigned: left of or above the
        // centre the offset has to go negative, not wrap round.
        const int cx = static_cast<int>(x % 24) - 12, cy = static_cast<int>(y % 42) - 21;
        // Dividing by 3 stretches the blob downwards to suit the tall sprite: the limit of 100
        // reaches 10 pixels sideways but 17 up and down (17 × 17 / 3 = 96, 18 × 18 / 3 = 108).
        const int r = cx * cx + cy * cy / 3;
        if (r > 100) return std::array<std::uint8_t, 4>{0, 0, 0, 0};
        if (r < 20) return std::array<std::uint8_t, 4>{250, 250, 250, 255};
        // Neighbouring sprites alternate between a red and a blue rim like a chessboard, so the
        // columns differ in the colour they want for their own.
        if ((x / 24 + sy / 42) % 2 == 0) return std::array<std::uint8_t, 4>{200, 40, 40, 255};
        return std::array<std::uint8_t, 4>{40, 40, 200, 255};
    });
}

TEST(SpriteSheetConversion, TheSizesASheetCanBe) {
    // The converter's own check, on sizes the settings' fitting would have rounded.
    const auto sized = [](std::size_t w, std::size_t h) {
        // The size is overwritten after sheet_settings has fitted a valid one, so the raw numbers
        // reach the converter.
        Settings s = sheet_settings(96, 42);
        s.w = w;
        s.h = h;
        return drive_conversion(s, nullptr, format_code(Format::sprites));
    };
    // Each pair is just outside one limit: 108 is nine sprites of 12, 11 is less than one, 210 is
    // ten rows of 21 and 20 is less than one.
    for (const auto& [w, h] : {std::pair<std::size_t, std::size_t>{108, 42}, {11, 42}, {24, 210}, {24, 20}}) {
        const auto c = sized(w, h);
        ASSERT_FALSE(c) << w << " x " << h;
        EXPECT_EQ(c.error().display(), "a sprite sheet is 1 to 8 sprites across and 1 to 9 down");
    }
    // The largest size that passes: 107 / 12 = 8 and 209 / 21 = 9, with the remainders of 11 and
    // 20 dropped.
    const auto c = sized(107, 209);
    ASSERT_TRUE(c) << c.error().display();
    EXPECT_EQ(sheet_of(*c).show(c->pixels).report["cols"], 8);
    EXPECT_EQ(sheet_of(*c).show(c->pixels).report["rows"], 9);
    // 8 × 9 sprites of 64 bytes are 4608, and the two shared and eight own colours add 10.
    EXPECT_EQ(sheet_of(*c).data(c->pixels)->size(), 4618u);
}

TEST(SpriteSheetConversion, NoSourceAFlatOneAndAlpha) {
    // No source, auto on: every pixel transparent in the settings' colour, and not auto.
    const auto blank = convert(sheet_settings(24, 21), nullptr);
    ASSERT_TRUE(blank);
    EXPECT_TRUE(std::ranges::all_of(blank->pixels.data, [](std::uint8_t p) { return p == 4; }));
    EXPECT_FALSE(sheet_of(*blank).auto_);

    // One flat colour without alpha is all background: the roles fall back to 0, 1 and 12, and the
    // transparent colour stays 4.
    const SourcePicture grey = testing_pictures::flat(48, 42, 100);
    const auto flat = convert(sheet_settings(24, 21), &grey);
    ASSERT_TRUE(flat);
    const SpriteSheetPicture& f = sheet_of(*flat);
    EXPECT_TRUE(f.auto_);
    EXPECT_EQ(f.roles.colors, (std::array<std::uint8_t, 4>{4, 0, 12, 1}));
    EXPECT_TRUE(std::ranges::all_of(flat->pixels.data, [](std::uint8_t p) { return p == 4; }));

    // See-through parts from the alpha alone.
    const SourcePicture sprites = blobs(96, 42);
    const auto alpha = convert(sheet_settings(48, 21), &sprites);
    ASSERT_TRUE(alpha);
    const SpriteSheetPicture& a = sheet_of(*alpha);
    EXPECT_EQ(alpha->pixels.at(0, 0), a.roles.colors[0]);
    // Pixel (6, 10) comes from around source (12, 20), the white middle of the first blob, while
    // (0, 0) lies in a see-through corner.
    EXPECT_NE(alpha->pixels.at(6, 10), a.roles.colors[0]);
    EXPECT_NE(a.roles.colors[0], a.roles.colors[1]);
    // The own entry in `colors` mirrors the first column's own colour, so the two have to change
    // together.
    EXPECT_EQ(a.roles.colors[2], a.roles.owns[0]);
    // An opaque alpha plane is no alpha: the background around the picture goes see-through.
    const SourcePicture opaque = testing_pictures::generated(48, 42, [](std::uint32_t x, std::uint32_t y) {
        const bool inside = x > 12 && x < 36 && y > 10 && y < 32;
        return inside ? std::array<std::uint8_t, 4>{250, 250, 250, 255} : std::array<std::uint8_t, 4>{20, 20, 90, 255};
    });
    const auto ground = convert(sheet_settings(24, 21), &opaque);
    ASSERT_TRUE(ground);
    EXPECT_EQ(ground->pixels.at(0, 0), sheet_of(*ground).roles.colors[0]);
    // Pixel (12, 10) comes from around source (24, 20), well inside the light rectangle.
    EXPECT_NE(ground->pixels.at(12, 10), sheet_of(*ground).roles.colors[0]);
}

TEST(SpriteSheetConversion, TheTransparentColourMakesWayAndHandSetRolesMatch) {
    // The settings' transparent colour 0 is taken by $D025 (black is the picture's commonest): it
    // moves to the lowest free colour.
    const SourcePicture dark = testing_pictures::generated(48, 42, [](std::uint32_t x, std::uint32_t y) {
        // One 4 × 4 block in three is white, which leaves black the commonest colour.
        const bool spot = (x / 4 + y / 4) % 3 == 0;
        // The one-pixel border has alpha 0, so the see-through parts come from the alpha. Were
        // every pixel opaque, they would be taken from the background instead.
        const bool edge = x == 0 || y == 0 || x == 47 || y == 41;
        return edge ? std::array<std::uint8_t, 4>{0, 0, 0, 0}
                    : spot ? std::array<std::uint8_t, 4>{255, 255, 255, 255} : std::array<std::uint8_t, 4>{0, 0, 0, 255};
    });
    Settings s = sheet_settings(24, 21);
    s.sprites.colors = {0, 4, 12, 1};
    const auto c = convert(s, &dark);
    ASSERT_TRUE(c);
    const SheetRoles& roles = sheet_of(*c).roles;
    EXPECT_EQ(roles.colors[1], 0);
    EXPECT_NE(roles.colors[0], 0);
    const std::array<std::uint8_t, 4>& k = roles.colors;
    // Transparent must differ from each of the other three, or painted pixels of that role could
    // not be told from see-through ones.
    EXPECT_TRUE(k[0] != k[1] && k[0] != k[2] && k[0] != k[3]);

    // Roles set by hand: each pixel the role whose match colour is nearest, see-through parts `clear`.
    Settings manual = sheet_settings(48, 21, false);
    // `clear` is a role number, not a palette colour: 3 sends see-through parts to $D026's role.
    manual.sprites.clear = 3;
    const SourcePicture sprites = blobs(96, 42);
    const auto m = convert(manual, &sprites);
    ASSERT_TRUE(m);
    const SpriteSheetPicture& p = sheet_of(*m);
    EXPECT_FALSE(p.auto_);
    // With auto off the roles are exactly those of the settings, whatever colours the source has.
    EXPECT_EQ(p.roles, SheetRoles::from_settings(manual.sprites));
    EXPECT_EQ(m->pixels.at(0, 0), p.roles.colors[3]);  // see-through: `clear` 3
    EXPECT_EQ(m->pixels.at(6, 10), p.roles.colors[3]);  // near white: $D026's match
}

TEST(SpriteSheetPicture, TheReportTheCellsAndTheData) {
    const auto c = convert_picture(sheet_settings(24, 21), nullptr);
    ASSERT_TRUE(c);
    const SpriteSheetPicture& p = sheet_of(*c);
    IndexImage pixels = c->pixels;
    // Fills the first of the two sprites with the $D025 colour and leaves the second wholly
    // transparent, so the report lists only [1,0], column 1 of row 0, as empty.
    for (std::size_t y = 0; y < 21; ++y)
        for (std::size_t x = 0; x < 12; ++x) pixels.at(x, y) = p.roles.colors[1];
    const PictureView view = p.show(pixels);
    EXPECT_EQ(view.report["empty"].dump(), "[[1,0]]");
    EXPECT_EQ(view.report["sprites"], 2);
    EXPECT_EQ(view.report["sprite_use"]["roles"].dump(), R"(["the sheet's sprites, multicolor, 2 across"])");
    EXPECT_TRUE(view.cells.empty());
    EXPECT_EQ(view.report["warnings"], json::Value::array());
    for (const char* key : {"colors", "owns", "matches", "cols", "rows", "sprites", "empty", "pixels", "unshown",
                            "warnings", "auto", "sprite_use", "frame_use"})
        EXPECT_TRUE(view.report.contains(key)) << key;
    EXPECT_TRUE(view.report["frame_use"].is_object());

    // A colour no role has is unshown, and says so.
    pixels.at(15, 3) = 7;
    const PictureView one = p.show(pixels);
    EXPECT_EQ(one.report["unshown"], 1);
    EXPECT_EQ(one.report["warnings"][0], "1 painted pixel in colors no role has: they show as the nearest of their "
                                         "column's four.");
    EXPECT_EQ(one.cells, (std::vector<std::array<std::size_t, 2>>{{1, 0}}));
    // A second such pixel checks the plural wording of the warning.
    pixels.at(16, 3) = 7;
    EXPECT_EQ(p.show(pixels).report["warnings"][0],
              "2 painted pixels in colors no role has: they show as the nearest of their column's four.");

    // One sprite across and two down: the report has to add the line about moving the sprites,
    // which a sheet of one row does not get.
    const auto tall = convert_picture(sheet_settings(12, 42), nullptr);
    ASSERT_TRUE(tall);
    EXPECT_EQ(sheet_of(*tall).show(tall->pixels).report["sprite_use"]["roles"].dump(),
              R"(["the sheet's sprites, multicolor, 1 across","moved down after each row: 2 rows of 21 lines"])");
    // One size measures once: two sheets of it show the same frame use.
    EXPECT_EQ(sheet_frame_use(2, 1), view.report["frame_use"]);

    const auto full = convert_picture(sheet_settings(96, 189), nullptr);
    ASSERT_TRUE(full);
    const auto data = sheet_of(*full).data(full->pixels);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->size(), 4618u);
    EXPECT_EQ(*data, sprite_sheet_bytes(full->pixels, sheet_of(*full).roles));
}

TEST(SpriteSheetPicture, AConvertedSheetDecodesAndOpensAgainAsItself) {
    const SourcePicture sprites = blobs(192, 378);
    const Settings s = sheet_settings(96, 189);
    const auto c = convert(s, &sprites);
    ASSERT_TRUE(c);
    const SpriteSheetPicture& p = sheet_of(*c);
    const auto data = p.data(c->pixels);
    ASSERT_TRUE(data);
    const auto decoded = decode_sprite_sheet_data(*data, 8, 9);
    ASSERT_TRUE(decoded);
    // Compared with the shown picture, not the raw pixels, because the data holds only roles: a
    // colour without a role would come back as the nearest one.
    EXPECT_EQ(p.roles.colorize(decoded->roles.data, 96, 189), p.show(c->pixels).shown);

    const auto png = export_picture(*c, c->pixels, "png", ExportOptions{});
    ASSERT_TRUE(png) << png.error().display();
    const auto opened = open_picture_file(*png, export_file_name(*c, c->pixels, "png", "sheet", *png));
    ASSERT_TRUE(opened) << opened.error().display();
    EXPECT_EQ(opened->picture, c->pixels);
    ASSERT_TRUE(opened->sheet.has_value());
    EXPECT_EQ(SheetRoles::from_settings(*opened->sheet), p.roles);
    // Auto comes back off, so converting again keeps the stored roles instead of choosing new
    // ones.
    EXPECT_FALSE(opened->sheet->auto_);

    // The same sheet with one worker and with eight.
    std::vector<std::uint8_t> one, eight;
    {
        // Each cap has a block of its own, so the first is gone before the second is made.
        const ThreadCap cap(1);
        // The temporary conversion lives to the end of the full statement, long enough for its
        // data to be taken over into `one`.
        one = *sheet_of(*convert(s, &sprites)).data(c->pixels);
    }
    {
        const ThreadCap cap(8);
        eight = *sheet_of(*convert(s, &sprites)).data(c->pixels);
    }
    EXPECT_EQ(one, eight);
    EXPECT_EQ(one, *data);
}

TEST(SpriteSheetPicture, TheC64ShowsAConvertedSheetPixelForPixel) {
    KELVORIN_NEED_VICE(vice);
    const SourcePicture sprites = blobs(144, 126);
    // 6 × 3 sprites are 18, more than the eight the VIC-II has, so the program has to use them
    // again further down the screen.
    const Settings s = sheet_settings(72, 63);
    const auto c = convert(s, &sprites);
    ASSERT_TRUE(c);
    const SpriteSheetPicture& p = sheet_of(*c);
    const auto program = p.program(c->pixels, std::nullopt);
    ASSERT_TRUE(program) << program.error().display();
    const IndexImage shown = p.show(c->pixels).shown;
    for (const testing::ViceModel model : {testing::ViceModel::pal, testing::ViceModel::ntsc}) {
        SCOPED_TRACE(model == testing::ViceModel::pal ? "PAL" : "NTSC");
        const auto shot = vice.run(program->prg, model);
        ASSERT_TRUE(shot) << shot.error();
        // {2, 1} is the shape of a multicolour sprite pixel, two screen pixels wide and one line
        // tall. The transparent role's colour is passed as the ground around the sheet, and an
        // empty difference means that the screens match.
        EXPECT_EQ(testing::screen_diff(testing::expected_screen(shown, {2, 1}, place_on_screen(Format::sprites, 72, 63),
                                                                p.roles.colors[0], model),
                                       *shot),
                  "");
    }
}

}  // namespace
}  // namespace kelvorin::core
