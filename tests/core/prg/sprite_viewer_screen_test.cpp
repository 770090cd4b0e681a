// The sprite overlay viewer on the real machine: a bitmap with more sprites a frame than the VIC
// has, multiplexed by a hand-made raster plan, shows in VICE pixel for pixel as the VIC-II would
// draw the bitmap and the sprites the plan puts where.
#include "core/prg/sprite_viewer.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/koalaspr/plan.hpp"

#include "tests/core/prg/vic_pixels.hpp"
#include "tests/core/prg/vice_screen.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kelvorin::core {
namespace {

// One sprite as the plan shows it: its hardware sprite, X register (9 bits), first raster line,
// block, colour and mode.
struct Shown {
    std::uint8_t hw = 0;
    std::uint16_t x = 0;
    int first = 0;
    std::uint8_t block = 0;
    std::uint8_t colour = 0;
    bool multicolour = false;
};

// A raster handler of the plan: its line, and groups of sprites, each after an optional wait.
struct Group {
    std::optional<std::uint16_t> wait;
    std::vector<Shown> sprites;
};
struct Band {
    std::uint16_t line = 0;
    std::vector<Group> groups;
    std::vector<HandlerStep> extra;  // written after the sprites ($D011, $D015)
    std::uint8_t d011 = 0x3B;
};

// The plan's handlers: the first band writes every register of its sprites and $D015, the later
// ones only what changes; each band hands on to the next, the last back to the first.
std::vector<RasterHandler> plan_of(const std::vector<Band>& bands, bool open) {
    std::vector<RasterHandler> out;
    std::array<int, 8> colour{};
    colour.fill(-1);
    std::uint8_t d010 = 0, d01c = 0, enable = 0;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        RasterHandler h{{}, (b + 1) % bands.size(), open, bands[b].d011, bands[b].line};
        for (const Group& g : bands[b].groups) {
            if (g.wait) h.steps.push_back(HandlerStep::wait(*g.wait));
            const std::uint8_t old010 = d010, old01c = d01c;
            for (const Shown& s : g.sprites) {
                const auto n = s.hw;
                h.steps.push_back(HandlerStep::write(0xD001 + 2 * n, static_cast<std::uint8_t>((s.first - 1) & 0xFF)));
                h.steps.push_back(HandlerStep::write(0xD000 + 2 * n, static_cast<std::uint8_t>(s.x & 0xFF)));
                h.steps.push_back(HandlerStep::write(0x43F8 + n, static_cast<std::uint8_t>(16 + s.block)));
                if (b == 0 || colour[n] != s.colour) h.steps.push_back(HandlerStep::write(0xD027 + n, s.colour));
                colour[n] = s.colour;
                d010 = static_cast<std::uint8_t>((d010 & ~(1 << n)) | (s.x > 255 ? 1 << n : 0));
                d01c = static_cast<std::uint8_t>((d01c & ~(1 << n)) | (s.multicolour ? 1 << n : 0));
                enable = static_cast<std::uint8_t>(enable | 1 << n);
            }
            if (b == 0 || d010 != old010) h.steps.push_back(HandlerStep::write(0xD010, d010));
            if (b == 0 || d01c != old01c) h.steps.push_back(HandlerStep::write(0xD01C, d01c));
        }
        if (b == 0) h.steps.push_back(HandlerStep::write(0xD015, enable));
        h.steps.insert(h.steps.end(), bands[b].extra.begin(), bands[b].extra.end());
        out.push_back(std::move(h));
    }
    return out;
}

struct Scene {
    SpriteOverlayInput input;
    std::vector<Shown> sprites;
};

// Bitmap, colours and sprite blocks from a small generator.
Scene scene(const std::vector<Band>& bands, bool multicolor, bool open) {
    Scene s;
    std::uint32_t state = multicolor ? 777 : 4242;
    const auto next = [&] {
        state = state * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(state >> 16);
    };
    SpriteOverlayInput& in = s.input;
    in.bitmap.resize(8000);
    in.screen.resize(1000);
    for (auto& b : in.bitmap) b = next();
    for (auto& c : in.screen) c = next();
    if (multicolor) {
        in.colors.emplace(1000);
        for (auto& c : *in.colors) c = next() & 0x0F;
    }
    for (const Band& band : bands)
        for (const Group& g : band.groups)
            for (const Shown& sprite : g.sprites) s.sprites.push_back(sprite);
    for (std::size_t n = 0; n < s.sprites.size(); ++n) {
        SpriteBlock block{};
        for (std::size_t i = 0; i < 63; ++i) block[i] = next();
        in.sprite_blocks.push_back(block);
    }
    in.handlers = plan_of(bands, open);
    in.multicolor = multicolor;
    in.open_borders = open;
    in.background = 6, in.border = 14, in.d025 = 1, in.d026 = 7, in.priority = 0x04;
    return s;
}

// What the VIC-II draws: the bitmap in the display window (lines 51-250), the border or, with the
// borders open, the idle byte 0 above and below it; the sprites over them where the border is
// open, the lower-numbered in front, each behind the bitmap's foreground when its priority bit is
// set.
IndexImage expected(const Scene& s, testing::ViceModel model, std::size_t frame_lines) {
    const SpriteOverlayInput& in = s.input;
    const testing::ViceFrame frame = testing::vice_frame(model);
    IndexImage screen(frame.w, frame.h, in.border & 0x0F);
    const bool mc = in.multicolor;
    for (std::size_t row = 0; row < frame.h; ++row) {
        const int line = static_cast<int>((frame.first_line + row) % frame_lines);
        const bool window = line >= 51 && line <= 250;
        if (!window && !in.open_borders) continue;
        for (int x = 0; x < 320; ++x) {
            std::uint8_t colour = 0;
            bool foreground = false;
            if (window) {
                const testing::BitmapPixel p = testing::bitmap_pixel(
                    in.bitmap, in.screen, in.colors ? std::span<const std::uint8_t>(*in.colors) : std::span<const std::uint8_t>(),
                    in.background, mc, static_cast<std::size_t>(x), static_cast<std::size_t>(line - 51));
                colour = p.colour, foreground = p.foreground;
            } else {
                // The idle byte 0: multicolour's %00 is the background, hires' 0 bits colour 0.
                colour = mc ? in.background & 15 : 0;
            }
            for (int n = 0; n < 8; ++n) {
                const auto it = std::find_if(s.sprites.begin(), s.sprites.end(), [&](const Shown& sp) {
                    return sp.hw == n && line >= sp.first && line < sp.first + 21;
                });
                if (it == s.sprites.end()) continue;
                const int sx = x - (static_cast<int>(it->x) - 24);
                if (sx < 0 || sx >= 24) continue;
                const std::uint8_t* rowbits = &in.sprite_blocks[it->block][static_cast<std::size_t>(line - it->first) * 3];
                const std::optional<std::uint8_t> c = testing::sprite_pixel(rowbits, sx, it->multicolour, it->colour,
                                                                            in.d025, in.d026);
                if (!c) continue;
                // The frontmost sprite decides, also when it hides behind the foreground.
                if ((in.priority >> n & 1) == 0 || !foreground) colour = *c;
                break;
            }
            screen.data[row * frame.w + frame.window_x + static_cast<std::size_t>(x)] = colour;
        }
    }
    return screen;
}

Shown sprite(std::uint8_t hw, std::uint16_t x, int first, std::uint8_t block, std::uint8_t colour,
             bool multicolour = false) {
    return {hw, x, first, block, colour, multicolour};
}

// 24 sprites in three bands over a 200-line picture: sprite 0 starts at the window's top (so the
// PAL wake turns it on), the second band reuses all eight, the third half of them after a wait,
// with X past 255, multicolour sprites and one behind the foreground.
std::vector<Band> closed_plan() {
    std::vector<Band> bands(3);
    bands[0].line = 251;
    bands[0].groups.push_back({std::nullopt, {sprite(0, 34, 51, 0, 1)}});
    for (std::uint8_t n = 1; n < 8; ++n)
        bands[0].groups[0].sprites.push_back(sprite(n, static_cast<std::uint16_t>(21 + 40 * n), 61, n, 2 + n, n % 3 == 0));
    bands[1].line = 84;
    bands[1].groups.push_back({std::nullopt, {}});
    for (std::uint8_t n = 0; n < 8; ++n)
        bands[1].groups[0].sprites.push_back(sprite(n, n == 7 ? 330 : static_cast<std::uint16_t>(30 + 38 * n), 101,
                                                    static_cast<std::uint8_t>(8 + n), n == 4 ? 5 : 2 + n, n == 5));
    bands[2].line = 125;
    bands[2].groups.push_back({std::nullopt, {}});
    bands[2].groups.push_back({175, {}});
    for (std::uint8_t n = 0; n < 8; ++n)
        bands[2].groups[n / 4].sprites.push_back(sprite(n, static_cast<std::uint16_t>(n < 4 ? 270 + 20 * n : 12 + 41 * n),
                                                        n < 4 ? 151 : 201, static_cast<std::uint8_t>(16 + n), 15 - n,
                                                        n == 1 || n == 6));
    return bands;
}

// Open borders on PAL: handler 0 at line 1, sprites in the top border, a band in the picture and
// one in the bottom border, the borders opened at line 248 ($D011 = $33, kept with bit 7 up to
// line 283), and at line 283 the sprites off and 25 rows again.
std::vector<Band> open_pal_plan() {
    std::vector<Band> bands(5);
    bands[0].line = 1;
    bands[0].groups.push_back({std::nullopt, {}});
    for (std::uint8_t n = 0; n < 8; ++n)
        bands[0].groups[0].sprites.push_back(sprite(n, static_cast<std::uint16_t>(30 + 37 * n), n < 4 ? 25 + 5 * n : 60,
                                                    n, static_cast<std::uint8_t>(1 + n), n == 2));
    bands[1].line = 66;
    bands[1].groups.push_back({std::nullopt, {}});
    for (std::uint8_t n = 0; n < 4; ++n)
        bands[1].groups[0].sprites.push_back(sprite(n, static_cast<std::uint16_t>(200 + 30 * n), 100,
                                                    static_cast<std::uint8_t>(8 + n), static_cast<std::uint8_t>(9 + n)));
    // Lines past 255 have Y registers of their low byte: written after that line's first pass.
    bands[2].line = 200;
    bands[2].groups.push_back({std::nullopt, {}});
    for (std::uint8_t n = 0; n < 8; ++n)
        bands[2].groups[0].sprites.push_back(sprite(n, static_cast<std::uint16_t>(24 + 40 * n), 255 + n,
                                                    static_cast<std::uint8_t>(12 + n), static_cast<std::uint8_t>(15 - n),
                                                    n == 6));
    bands[3].line = 248;
    bands[3].extra = {HandlerStep::write(0xD011, 0x33)};
    bands[3].d011 = 0x33;
    bands[4].line = 283;
    bands[4].extra = {HandlerStep::write(0xD015, 0)};
    return bands;
}

// Open borders on NTSC: handler 0 at line 5 (which sets 25 rows again), sprites in the top border,
// bands in the picture and into the bottom border, and the borders opened at line 248.
std::vector<Band> open_ntsc_plan() {
    std::vector<Band> bands(4);
    bands[0].line = 5;
    bands[0].groups.push_back({std::nullopt, {}});
    for (std::uint8_t n = 0; n < 8; ++n)
        bands[0].groups[0].sprites.push_back(sprite(n, static_cast<std::uint16_t>(26 + 39 * n), n < 4 ? 36 + 5 * n : 70,
                                                    n, static_cast<std::uint8_t>(1 + n), n == 5));
    bands[1].line = 95;
    bands[1].groups.push_back({std::nullopt, {}});
    for (std::uint8_t n = 0; n < 8; ++n)
        bands[1].groups[0].sprites.push_back(sprite(n, static_cast<std::uint16_t>(40 + 35 * n), n < 4 ? 130 : 180,
                                                    static_cast<std::uint8_t>(8 + n), static_cast<std::uint8_t>(9 + n % 7)));
    bands[2].line = 155;
    bands[2].groups.push_back({std::nullopt, {}});
    for (std::uint8_t n = 0; n < 4; ++n)
        bands[2].groups[0].sprites.push_back(sprite(n, static_cast<std::uint16_t>(60 + 70 * n), 236 + 2 * n,
                                                    static_cast<std::uint8_t>(16 + n), static_cast<std::uint8_t>(2 + n),
                                                    n == 3));
    bands[3].line = 248;
    bands[3].extra = {HandlerStep::write(0xD011, 0x33)};
    bands[3].d011 = 0x33;
    return bands;
}

TEST(SpriteOverlayViewer, TheC64ShowsAMultiplexedPlanPixelForPixel) {
    KELVORIN_NEED_VICE(vice);
    for (const testing::ViceModel model : {testing::ViceModel::pal, testing::ViceModel::ntsc})
        for (const bool multicolor : {false, true}) {
            const bool pal = model == testing::ViceModel::pal;
            SCOPED_TRACE(std::string(pal ? "PAL" : "NTSC") + (multicolor ? " multicolour" : " hires"));
            const Scene s = scene(closed_plan(), multicolor, false);
            ASSERT_TRUE(find_top_border_sprites(s.input.handlers));  // the PAL wake, and h0n on NTSC
            const auto program = build_sprite_overlay_viewer(s.input);
            ASSERT_TRUE(program) << program.error().display();
            const auto shot = vice.run(program->prg, model);
            ASSERT_TRUE(shot) << shot.error();
            EXPECT_EQ(testing::screen_diff(expected(s, model, pal ? 312 : 263), *shot), "");
        }
}


TEST(SpriteOverlayViewer, TheOpenBordersShowTheirSpritesOnTheirOwnChip) {
    KELVORIN_NEED_VICE(vice);
    for (const bool ntsc : {false, true})
        for (const bool multicolor : {false, true}) {
            SCOPED_TRACE(std::string(ntsc ? "NTSC" : "PAL") + (multicolor ? " multicolour" : " hires"));
            Scene s = scene(ntsc ? open_ntsc_plan() : open_pal_plan(), multicolor, true);
            s.input.ntsc = ntsc;
            const auto program = build_sprite_overlay_viewer(s.input);
            ASSERT_TRUE(program) << program.error().display();
            const auto model = ntsc ? testing::ViceModel::ntsc : testing::ViceModel::pal;
            const auto shot = vice.run(program->prg, model);
            ASSERT_TRUE(shot) << shot.error();
            EXPECT_EQ(testing::screen_diff(expected(s, model, ntsc ? 263 : 312), *shot), "");
        }
}

// The raster plan of the bitmap-with-sprites formats, over rows of sprites two lines apart (56 on
// the 200-line canvas, 64 with the borders open), shows every sprite where it is placed.
TEST(SpriteOverlayViewer, APlannedPictureShowsEverySpriteWhereItIsPlaced) {
    KELVORIN_NEED_VICE(vice);
    struct Run {
        Format format;
        testing::ViceModel model;
    };
    for (const Run run : {Run{Format::koalaspr, testing::ViceModel::pal}, Run{Format::koalaspr, testing::ViceModel::ntsc},
                          Run{Format::koalabdr, testing::ViceModel::pal},
                          Run{Format::koalabdr_ntsc, testing::ViceModel::ntsc}}) {
        const CanvasGeometry canvas = canvas_geometry(run.format);
        const bool ntsc_chip = run.model == testing::ViceModel::ntsc;
        SCOPED_TRACE(std::string(run.format.name()) + (ntsc_chip ? " on NTSC" : " on PAL"));
        const std::int32_t rows = canvas.bordered() ? 8 : 7;
        std::vector<PlacedSprite> placed;
        for (std::int32_t row = 0; row < rows; ++row)
            for (std::int32_t i = 0; i < 8; ++i)
                placed.push_back({std::nullopt, 4 + 36 * i + 2 * row, 25 * row + 2 * i, (i + row) % 2 == 0,
                                  static_cast<std::uint8_t>((i * 3 + row) % 15 + 1)});
        const RasterPlan plan = plan_sprite_multiplex(placed, canvas);
        ASSERT_TRUE(plan.timed) << plan.message;

        Scene s = scene({}, true, canvas.bordered());
        for (std::size_t k = 0; k < placed.size(); ++k) {
            const PlacedSprite& p = placed[k];
            s.sprites.push_back(sprite(plan.hardware[k], static_cast<std::uint16_t>(p.x + 24 - canvas.bitmap_x),
                                       static_cast<int>(canvas.first_line) + p.y, static_cast<std::uint8_t>(k), p.own,
                                       p.multicolor));
        }
        std::uint32_t state = 99;
        s.input.sprite_blocks.clear();
        for (std::size_t k = 0; k < placed.size(); ++k) {
            SpriteBlock block{};
            for (std::size_t i = 0; i < 63; ++i) block[i] = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 16);
            s.input.sprite_blocks.push_back(block);
        }
        s.input.handlers = plan.handlers;
        s.input.ntsc = canvas.ntsc;
        const auto program = build_sprite_overlay_viewer(s.input);
        ASSERT_TRUE(program) << program.error().display();
        const auto shot = vice.run(program->prg, run.model);
        ASSERT_TRUE(shot) << shot.error();
        EXPECT_EQ(testing::screen_diff(expected(s, run.model, ntsc_chip ? 263 : 312), *shot), "");
    }
}

// On the other standard the open-border viewer shows its message: white text on black, on the
// screen's rows 2 and 3 from column 1, and nothing else.
TEST(SpriteOverlayViewer, TheOpenBordersSayWhichChipTheyNeed) {
    KELVORIN_NEED_VICE(vice);
    for (const bool ntsc : {false, true}) {
        SCOPED_TRACE(ntsc ? "NTSC picture on PAL" : "PAL picture on NTSC");
        Scene s = scene(ntsc ? open_ntsc_plan() : open_pal_plan(), false, true);
        s.input.ntsc = ntsc;
        const auto program = build_sprite_overlay_viewer(s.input);
        ASSERT_TRUE(program) << program.error().display();
        const auto model = ntsc ? testing::ViceModel::pal : testing::ViceModel::ntsc;
        const auto shot = vice.run(program->prg, model);
        ASSERT_TRUE(shot) << shot.error();
        const testing::ViceFrame frame = testing::vice_frame(model);
        const std::size_t text_top = 51 + 16 - frame.first_line, text_left = frame.window_x + 8;
        const std::size_t text_right = text_left + 8 * 31;  // the longer line, 31 characters
        std::size_t lit = 0, stray = 0;
        for (std::size_t y = 0; y < frame.h; ++y)
            for (std::size_t x = 0; x < frame.w; ++x) {
                const std::uint8_t c = shot->at(x, y);
                const bool text = y >= text_top && y < text_top + 16 && x >= text_left && x < text_right;
                lit += text && c == 1;
                stray += c != 0 && !(text && c == 1);
            }
        EXPECT_EQ(stray, 0u);
        EXPECT_GT(lit, 300u);
    }
}

}  // namespace
}  // namespace kelvorin::core
