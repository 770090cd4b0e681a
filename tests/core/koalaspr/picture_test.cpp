/*
 * Checks a Koala or hires picture with sprites through its three outputs: the raw bytes, the view
 * with its report, and the runnable program. The bytes go through decode, which rebuilds the
 * screen from their layout and the canvas geometry, and the result must equal what show gives for
 * the same pixels. Programs are run in a tracer and judged by their last write to the border
 * register, and reports are compared by key or as dumped JSON. Pictures whose sprites can't be
 * timed get their own cases: they have no program, but still give data and a report.
 */
#include "core/koalaspr/picture.hpp"

#include "core/export/targets.hpp"
#include "core/prg/program.hpp"
#include "core/prg/trace.hpp"
#include "tests/core/koalaspr/pictures.hpp"
#include "tests/core/prg/vic_pixels.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvorin::core {
namespace {

using testing::generated_pixels;
using testing::mixed_sprites;
using testing::picture_of;

// What the C64 shows of a picture's raw data, decoded from its byte layout alone: the bitmap in the
// window (the background around it in multicolour; black above and below it in hires, and beside a
// wide window the last cell's background, the left border the previous line's), then the sprites,
// in front of a Koala and behind a hires bitmap's foreground.
IndexImage decode(std::span<const std::uint8_t> data, const CanvasGeometry& g, bool hires) {
    // Hires has 8,000 bitmap and 1,000 screen bytes. Koala adds 1,000 colour bytes and the
    // background at offset 10,000, so 10,001. Three bytes follow in both: the two shared sprite
    // colours and the sprite count.
    const std::size_t bitmap_bytes = hires ? 9000 : 10001;
    const auto bitmap = data.subspan(0, 8000), screen = data.subspan(8000, 1000);
    const auto colors = hires ? std::span<const std::uint8_t>() : data.subspan(9000, 1000);
    const std::uint8_t background = hires ? 0 : data[10000];
    IndexImage out(g.w, g.h, 0);
    std::vector<bool> foreground(g.w * g.h, false);
    const auto last_cell_bg = [&](std::size_t window_line) { return screen[window_line / 8 * 40 + 39] & 15; };
    for (std::size_t y = 0; y < g.h; ++y)
        for (std::size_t x = 0; x < g.w; ++x) {
            const bool in_x = x >= g.bitmap_x && x < g.bitmap_x + 320, in_y = y >= g.bitmap_y && y < g.bitmap_y + 200;
            std::uint8_t c = background;
            if (in_x && in_y) {
                const testing::BitmapPixel p =
                    testing::bitmap_pixel(bitmap, screen, colors, background, !hires, x - g.bitmap_x, y - g.bitmap_y);
                c = p.colour;
                // Border pixels keep false here, so a sprite over a border is never hidden by the
                // bitmap.
                foreground[y * g.w + x] = p.foreground;
            } else if (hires && g.w > 320 && x >= g.bitmap_x + 320 && in_y) {
                c = static_cast<std::uint8_t>(last_cell_bg(y - g.bitmap_y));
            } else if (hires && g.w > 320 && x < g.bitmap_x && y > g.bitmap_y && y <= g.bitmap_y + 200) {
                c = static_cast<std::uint8_t>(last_cell_bg(y - 1 - g.bitmap_y));
            }
            out.at(x, y) = c;
        }
    const std::size_t n = data[bitmap_bytes + 2];
    // Each sprite takes 70 bytes: a 6-byte record, then a 64-byte block. All records come before
    // the first block.
    const std::size_t records = bitmap_bytes + 3, blocks = records + 6 * n;
    for (std::size_t s = 0; s < n; ++s) {
        const auto r = data.subspan(records + 6 * s, 6);
        // X is stored low byte first in the VIC's coordinates, where 24 is the window's left edge.
        std::int64_t x = (r[0] | r[1] << 8) - 24 + static_cast<std::int64_t>(g.bitmap_x);
        // Positions left of the VIC's zero are stored as large values near the end of the line. On
        // a PAL canvas 384 wide with its window at 32, a stored 496 gives 504, which wraps to
        // column 0.
        if (x >= static_cast<std::int64_t>(g.w)) x -= g.ntsc ? 512 : 504;
        // Bit 2 of the flags is the ninth bit of Y. The 1 is added because the VIC shows a
        // sprite's first line one raster line below its Y value.
        const std::int64_t y = r[2] + (r[4] & 4 ? 256 : 0) + 1 - static_cast<std::int64_t>(g.first_line);
        const bool mc = r[4] & 1;
        // 21 lines of 3 bytes use 63 bytes of the block; the last one is not read.
        for (std::size_t l = 0; l < 21; ++l)
            for (int sx = 0; sx < 24; ++sx) {
                const auto c = testing::sprite_pixel(&data[blocks + 64 * s + 3 * l], sx, mc, r[3], data[bitmap_bytes],
                                                     data[bitmap_bytes + 1]);
                const auto px = static_cast<std::size_t>(x + sx), py = static_cast<std::size_t>(y) + l;
                if (c && !(hires && foreground[py * g.w + px])) out.at(px, py) = *c;
            }
    }
    return out;
}

TEST(KoalasprPicture, TheDataShowsWhatThePictureShows) {
    for (const Format format : {Format::koalaspr, Format::hiresspr, Format::koalabdr, Format::hiresfull,
                                Format::koalafull_ntsc, Format::hiresbdr_ntsc}) {
        SCOPED_TRACE(std::string(format.name()));
        const CanvasGeometry g = canvas_geometry(format);
        const KoalasprPicture p = picture_of(format, mixed_sprites(g, g.side_borders() ? 2 : 10),
                                             generated_pixels(g, 77, 8), std::uint8_t{6}, std::uint8_t{12});
        const auto data = p.data(p.base_pixels);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->size(), (p.hires ? 9003u : 10004u) + 70 * p.sprites.size());
        // decode shares no sprite or layer data with the picture, so a wrong offset, flag or
        // colour in the written bytes shows up as a differing pixel.
        EXPECT_EQ(decode(*data, g, p.hires), p.show(p.base_pixels).shown);
    }
    // The first 10,001 bytes of a Koala picture's data are its bitmap alone, as a Koala file shows it.
    const CanvasGeometry g = canvas_geometry(Format::koalabdr);
    const KoalasprPicture koala = picture_of(Format::koalabdr, mixed_sprites(g, 6), generated_pixels(g, 5, 10));
    const auto data = *koala.data(koala.base_pixels);
    std::vector<std::uint8_t> bitmap_only(data.begin(), data.begin() + 10001);
    // Two shared colours and a sprite count of 0: decode reads these bytes even when there is no
    // sprite to draw.
    bitmap_only.insert(bitmap_only.end(), {0, 0, 0});
    EXPECT_EQ(decode(bitmap_only, g, false), render_bitmap_only(koala, koala.base_pixels));
}

TEST(KoalasprPicture, ShowListsTheCellsWithPixelsTheC64CantShow) {
    IndexImage pixels(320, 200, 6);
    for (std::size_t x = 0; x < 24; ++x) pixels.at(x, 50) = 2;
    const KoalasprPicture p = picture_of(Format::koalaspr, {}, pixels);
    const PictureView clean = p.show(pixels);
    EXPECT_TRUE(clean.cells.empty());
    EXPECT_EQ(clean.shown, pixels);
    EXPECT_EQ(clean.report["unshown"], 0);
    // A cell of the background and four more colours can't show them all: the last of equal counts,
    // 8, goes (both halves of its wide pixel).
    IndexImage edited = pixels;
    for (const auto& [x, c] : {std::pair{100, 3}, std::pair{102, 4}, std::pair{98, 5}, std::pair{96, 8}}) {
        edited.at(static_cast<std::size_t>(x), 99) = static_cast<std::uint8_t>(c);
        edited.at(static_cast<std::size_t>(x) + 1, 99) = static_cast<std::uint8_t>(c);
    }
    const PictureView view = p.show(edited);
    EXPECT_EQ(view.cells, (std::vector<std::array<std::size_t, 2>>{{12, 12}}));
    // The count is in canvas pixels, so one lost wide pixel counts as 2.
    EXPECT_EQ(view.report["unshown"], 2);
    EXPECT_NE(view.shown.at(96, 99), 8);
    EXPECT_EQ(view.shown.at(98, 99), 5);
    // One canvas pixel of a wide pixel alone can't show: its wide pixel takes the left one's colour.
    IndexImage half = pixels;
    half.at(101, 150) = 3;
    EXPECT_EQ(p.show(half).cells, (std::vector<std::array<std::size_t, 2>>{{12, 18}}));
    // Showing edited pixels leaves the picture's own base untouched.
    EXPECT_EQ(p.base(), pixels);
    EXPECT_EQ(p.background(), OptionalColor(6));
    EXPECT_EQ(picture_as<KoalasprPicture>(p), &p);
}

TEST(KoalasprPicture, DataSizesAndTheStandardFilesWithoutSprites) {
    const CanvasGeometry hires = canvas_geometry(Format::hiresspr);
    const KoalasprPicture ten = picture_of(Format::hiresspr, mixed_sprites(hires, 10), generated_pixels(hires, 3, 4));
    // 9,003 bytes without sprites plus 10 * 70.
    EXPECT_EQ(ten.data(ten.base_pixels)->size(), 9703u);

    const CanvasGeometry koala = canvas_geometry(Format::koalaspr);
    auto none = std::make_shared<KoalasprPicture>(picture_of(Format::koalaspr, {}, generated_pixels(koala, 3, 4)));
    EXPECT_EQ(none->data(none->base_pixels)->size(), 10004u);
    Conversion c;
    Settings s;
    s.format = Format::koalaspr;
    c.settings = s.effective();
    c.picture = none;
    c.pixels = none->base_pixels;
    const auto plain = bitmap_data_without_sprites(c, c.pixels);
    ASSERT_TRUE(plain.has_value());
    // The standard Koala file ends at the background byte, 3 bytes short of the 10,004 with the
    // shared colours and the count.
    EXPECT_EQ(plain->size(), 10001u);
}

// Runs the program for two frames and returns the last value written to the border colour
// register. A failed trace and a program that never writes there both give nullopt, so comparing
// with a colour fails in either case.
std::optional<std::uint8_t> border_written(const Program& program, Standard standard) {
    TraceOptions options;
    options.standard = standard;
    options.frames = 2;
    options.addresses = {0xD020};
    const auto writes = trace_writes(program.prg, options);
    if (!writes || writes->empty()) return std::nullopt;
    return writes->back().value;
}

TEST(KoalasprPicture, ProgramsOfTimedPicturesAndTheirBorders) {
    const CanvasGeometry hires = canvas_geometry(Format::hiresspr);
    const KoalasprPicture h = picture_of(Format::hiresspr, mixed_sprites(hires, 12), generated_pixels(hires, 9, 6));
    // An untimed plan yields no program, so this stops the test early and prints the plan's
    // reason.
    ASSERT_TRUE(h.plan.timed) << h.plan.message;
    const auto black = h.program(h.base_pixels, std::nullopt);
    ASSERT_TRUE(black) << black.error().display();
    EXPECT_EQ(border_written(*black, Standard::pal), std::uint8_t{0});
    const auto red = h.program(h.base_pixels, std::uint8_t{2});
    ASSERT_TRUE(red);
    EXPECT_EQ(border_written(*red, Standard::pal), std::uint8_t{2});

    const CanvasGeometry full = canvas_geometry(Format::koalafull);
    const KoalasprPicture k = picture_of(Format::koalafull, mixed_sprites(full, 2), generated_pixels(full, 9, 6));
    ASSERT_TRUE(k.plan.timed) << k.plan.message;
    const auto own = k.program(k.base_pixels, std::nullopt);
    ASSERT_TRUE(own) << own.error().display();
    // Without a requested border colour a Koala picture uses its background, 6, where the hires
    // one above uses black.
    EXPECT_EQ(border_written(*own, Standard::pal), std::uint8_t{6});

    // The full screen's check builds on the same input with blank data.
    const FullscreenInput in = build_fullscreen_input(k.plan, false, false, std::vector<SpriteBlock>(2));
    EXPECT_EQ(in.bitmap, std::vector<std::uint8_t>(8000, 0));
    EXPECT_TRUE(in.colors.has_value());
    EXPECT_EQ(in.sprite_priority, 0);
    EXPECT_TRUE(build_fullscreen_program(in).has_value());
    // Priority bits set to 1 put sprites behind the bitmap's foreground, as hires needs; Koala's 0
    // keeps them in front. Hires also has no colour bytes.
    EXPECT_EQ(build_fullscreen_input(k.plan, true, false, {}).sprite_priority, 0xFF);
    EXPECT_FALSE(build_fullscreen_input(k.plan, true, false, {}).colors.has_value());
}

TEST(KoalasprPicture, AFailedPlanHasNoProgram) {
    std::vector<PlacedSprite> nine;
    for (int i = 0; i < 9; ++i) nine.push_back({std::size_t{0}, 30 * i, 50, true, 2});
    const KoalasprPicture p = picture_of(Format::koalaspr, nine, generated_pixels(canvas_geometry(Format::koalaspr), 1, 3));
    const auto program = p.program(p.base_pixels, std::nullopt);
    ASSERT_FALSE(program);
    EXPECT_EQ(program.error().display(), "the sprites can't be shown: more than 8 sprites on a line");
    // The raw data needs no timing, so it is still available.
    EXPECT_TRUE(p.data(p.base_pixels).has_value());
}

TEST(KoalasprReport, EveryKeyOfAPlainKoalaAndOfSprites) {
    const KoalasprPicture none = picture_of(Format::koalaspr, {}, IndexImage(320, 200, 6));
    const json::Value r = describe_koalaspr_picture(none, std::vector<std::uint8_t>(320 * 200, 0));
    // The whole dump is compared, so adding, removing or renaming a key must be matched here. 66
    // of a PAL frame's 19,656 cycles round to 0.3 %.
    EXPECT_EQ(r.dump(),
              R"({"base":"koala","bg":6,"bytes":10004,"columns":[0,320],"cycles":66,"dropped":[],"frame_use":null,)"
              R"("handlers":1,"hires":0,"mc":0,"most":0,"raster_pct":0.3,"reserve":null,"shared":[1,7],)"
              R"("sprite_use":{"bands":[],"hardware":0,"most":0,"placed":0,"roles":[]},"sprites":[],"timed":true,)"
              R"("unshown":0,"video":null,"why":"","window":[0,200]})");

    // Three hires sprites and two multicolour ones, one pinned, over a hires bitmap.
    std::vector<PlacedSprite> five;
    // Sprites 0 to 2 are hires, 3 and 4 multicolour. The last one has x 160, own colour 6 and pin
    // index 3.
    for (std::int32_t i = 0; i < 5; ++i)
        five.push_back({i == 4 ? std::optional<std::size_t>(3) : std::nullopt, 40 * i, 20, i >= 3, static_cast<std::uint8_t>(i + 2)});
    KoalasprPicture p = picture_of(Format::hiresspr, five, IndexImage(320, 200, 0));
    // Only pin indices 0 and 1 have ids here. The dropped pin 0 is reported with id 7, while the
    // sprite of pin 3 falls back to its index plus one, 4.
    p.pin_ids = {7, 8};
    p.dropped = {{0, "it overlaps another sprite"}};
    const json::Value s = describe_koalaspr_picture(p, std::vector<std::uint8_t>(320 * 200, 0));
    EXPECT_EQ(s["bytes"], 9353);
    EXPECT_EQ(s["hires"], 3);
    EXPECT_EQ(s["mc"], 2);
    EXPECT_EQ(s["sprite_use"]["roles"],
              json::Value::parse(R"(["3 hires (a color of its own each), over the hires bitmap",)"
                                 R"("2 multicolor (its own color and the shared $D025, $D026), over the hires bitmap",)"
                                 R"("1 placed by pins"])"));
    EXPECT_EQ(s["sprite_use"]["hardware"], 5);
    EXPECT_EQ(s["sprites"][4].dump(), R"({"kind":"mc","own":6,"pin":3,"pin_id":4,"slot":4,"x":160,"y":20})");
    EXPECT_EQ(s["dropped"].dump(), R"([[0,7,"it overlaps another sprite"]])");
    EXPECT_EQ(s["bg"], nullptr);

    // 4,000 cycles a frame: 20.4 % of a PAL frame, 23.4 % of an NTSC one, as a float.
    p.plan.cycles = 4000;
    // 4,000 / 19,656 is just over 20.35 %, so it rounds up to 20.4. An NTSC frame of 17,095 cycles
    // gives 23.399, so 23.4.
    EXPECT_DOUBLE_EQ(describe_koalaspr_picture(p, {})["raster_pct"].get<double>(), 20.4);
    EXPECT_TRUE(describe_koalaspr_picture(p, {})["raster_pct"].is_number_float());
    p.geometry.ntsc = true;
    EXPECT_DOUBLE_EQ(describe_koalaspr_picture(p, {})["raster_pct"].get<double>(), 23.4);

    const KoalasprPicture full = picture_of(Format::hiresfull, {}, IndexImage(384, 264, 0));
    const json::Value f = describe_koalaspr_picture(full, {});
    // The window key holds lines and the columns key pixels, both with an exclusive end: 200 lines
    // and 320 pixels starting at 32.
    EXPECT_EQ(f["window"].dump(), "[32,232]");
    EXPECT_EQ(f["columns"].dump(), "[32,352]");
    EXPECT_EQ(f["video"], "pal");
    EXPECT_EQ(f["handlers"], 0);
}

TEST(KoalasprReport, AFailedPlanSaysWhyInTheReportAndTheRoles) {
    std::vector<PlacedSprite> nine;
    for (int i = 0; i < 9; ++i) nine.push_back({std::nullopt, 30 * i, 50, true, 2});
    const KoalasprPicture p = picture_of(Format::koalaspr, nine, IndexImage(320, 200, 0));
    const json::Value r = describe_koalaspr_picture(p, {});
    EXPECT_EQ(r["timed"], false);
    EXPECT_EQ(r["why"], "more than 8 sprites on a line");
    EXPECT_EQ(r["cycles"], 0);
    EXPECT_EQ(r["sprites"][0]["slot"], nullptr);
    EXPECT_EQ(r["sprite_use"]["hardware"], 8);  // no hardware list: the sprites, at most 8
    EXPECT_EQ(r["sprite_use"]["roles"].back(), "can't be timed: more than 8 sprites on a line");
    // A band is its first line, its last line inclusive and its sprite count: 21 lines from 50 end
    // at 70.
    EXPECT_EQ(r["sprite_use"]["bands"].dump(), "[[50,70,9]]");
}

}  // namespace
}  // namespace kelvorin::core
