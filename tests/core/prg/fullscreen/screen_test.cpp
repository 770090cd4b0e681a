// The full-screen viewer on the real machine: a bitmap with a dense multiplexed sprite plan shows
// in VICE on the whole 384-wide screen, side, top and bottom borders open, pixel for pixel as the
// VIC-II draws the bitmap, the open borders' idle byte and the sprites.
#include "core/prg/fullscreen.hpp"

#include "tests/core/prg/fullscreen/plans.hpp"
#include "tests/core/prg/vic_pixels.hpp"
#include "tests/core/prg/vice_screen.hpp"
#include "tests/core/prg/vice_text.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

using testing::Placed;
using testing::ViceModel;

// What the VIC-II draws on a screen row of raster line L (counted on past the frame's end). The
// kernel's write on line t opens line t's right border and line t + 1's left one; the vertical
// border never closes, so everything else of the screen is open too. Open parts outside the
// bitmap's window show the idle byte 0: the background in multicolour; in hires black, except in
// the side borders beside a bitmap line, which keep the last cell's background (the low nybble of
// the row's column 39: a right border its own line's, a left border the line before's). Sprites
// lie in front of the bitmap or, where their priority bit is set, behind its foreground.
IndexImage expected(const FullscreenInput& in, const std::vector<Placed>& sprites, ViceModel model) {
    const testing::ViceFrame frame = testing::vice_frame(model);
    const testing::Canvas canvas = testing::canvas_of(in.ntsc);
    const int frame_lines = in.ntsc ? 263 : 312;
    const int first_kernel = in.ntsc ? 34 : 18, last_kernel = in.ntsc ? 266 : 282;
    const bool mc = in.multicolor;
    const std::uint8_t background = in.background & 15;
    IndexImage screen(frame.w, frame.h, in.border & 15);
    for (std::size_t row = 0; row < frame.h; ++row) {
        const int line = static_cast<int>(frame.first_line + row);
        const int shown = line % frame_lines;
        for (int c = 0; c < static_cast<int>(frame.w); ++c) {
            const bool left = c < 32, right = c >= 352;
            if (left && (line - 1 < first_kernel || line - 1 > last_kernel)) continue;
            if (right && (line < first_kernel || line > last_kernel)) continue;
            std::uint8_t colour = mc ? background : 0;
            const int beside = (left ? line - 1 : line) % frame_lines;
            if (!mc && (left || right) && beside >= 51 && beside <= 250)
                colour = in.screen[static_cast<std::size_t>(beside - 51) / 8 * 40 + 39] & 15;
            bool foreground = false;
            if (!left && !right && shown >= 51 && shown <= 250) {
                const testing::BitmapPixel p = testing::bitmap_pixel(
                    in.bitmap, in.screen,
                    in.colors ? std::span<const std::uint8_t>(*in.colors) : std::span<const std::uint8_t>(),
                    in.background, mc, static_cast<std::size_t>(c - 32), static_cast<std::size_t>(shown - 51));
                colour = p.colour, foreground = p.foreground;
            }
            for (int n = 0; n < 8; ++n) {
                const auto it = std::ranges::find_if(sprites, [&](const Placed& s) {
                    const int top = canvas.first_line + s.y;
                    return s.hw == n && line >= top && line < top + 21;
                });
                if (it == sprites.end()) continue;
                const int sx = c - it->x;
                if (sx < 0 || sx >= 24) continue;
                const auto& block = in.sprite_blocks[static_cast<std::size_t>(it - sprites.begin())];
                const std::optional<std::uint8_t> sc =
                    testing::sprite_pixel(&block[static_cast<std::size_t>(line - canvas.first_line - it->y) * 3], sx,
                                          it->multicolour, it->colour, in.sprite_multicolor0, in.sprite_multicolor1);
                if (!sc) continue;
                // The frontmost sprite decides, also when it hides behind the foreground.
                if ((in.sprite_priority >> n & 1) == 0 || !foreground) colour = *sc;
                break;
            }
            screen.data[row * frame.w + static_cast<std::size_t>(c)] = colour;
        }
    }
    return screen;
}

TEST(FullscreenViewer, TheC64ShowsTheWholeScreenWithADenseSpritePlan) {
    KELVORIN_NEED_VICE(vice);
    for (const bool ntsc : {false, true})
        for (const bool multicolor : {false, true}) {
            SCOPED_TRACE(std::string(ntsc ? "NTSC" : "PAL") + (multicolor ? " multicolour" : " hires"));
            const std::vector<Placed> sprites = testing::dense_sprites(ntsc);
            const auto plan = testing::time_plan(sprites, testing::canvas_of(ntsc));
            ASSERT_TRUE(plan);
            const FullscreenInput in = testing::input_with(sprites, *plan, ntsc, multicolor, multicolor ? 77 : 5);
            const auto program = build_fullscreen_viewer(in);
            ASSERT_TRUE(program) << program.error().text;
            const ViceModel model = ntsc ? ViceModel::ntsc : ViceModel::pal;
            const auto shot = vice.run(program->prg, model);
            ASSERT_TRUE(shot) << shot.error();
            EXPECT_EQ(testing::screen_diff(expected(in, sprites, model), *shot), "");
        }
}

// A build serves its own chip only: a PAL build on an NTSC chip (either) or a Drean, and an NTSC
// build on anything but the 6567R8, show the message screen.
TEST(FullscreenViewer, AnotherChipShowsTheMessage) {
    KELVORIN_NEED_VICE(vice);
    KELVORIN_NEED_CHARACTER_ROM(rom);
    for (const bool ntsc : {false, true}) {
        const auto program = build_fullscreen_viewer(testing::blank_input(ntsc));
        ASSERT_TRUE(program) << program.error().text;
        const std::vector<std::string> lines{"THIS PICTURE OPENS THE BORDERS:",
                                             ntsc ? "IT NEEDS AN NTSC C64." : "IT NEEDS A PAL C64."};
        for (const ViceModel model : {ntsc ? ViceModel::pal : ViceModel::ntsc, ViceModel::old_ntsc, ViceModel::drean}) {
            SCOPED_TRACE(std::string(ntsc ? "NTSC" : "PAL") + " build on chip " +
                         std::to_string(static_cast<int>(model)));
            const auto shot = vice.run(program->prg, model);
            ASSERT_TRUE(shot) << shot.error();
            EXPECT_EQ(testing::screen_diff(testing::notice_screen(lines, rom, model), *shot), "");
        }
    }
}

}  // namespace
}  // namespace kelvorin::core
