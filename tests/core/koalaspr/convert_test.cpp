// The conversion of the bitmap-with-sprites formats: the size it takes, the hires path's shared
// colours, the texts of the viewer's processor use, a plan that can't be shown, and the placed
// sprites kept as pins by the PNG's note.
#include "core/koalaspr/convert.hpp"

#include "core/export/mod.hpp"
#include "core/export/open.hpp"
#include "core/export/options.hpp"
#include "core/koalaspr/hires.hpp"
#include "core/prg/program.hpp"
#include "tests/core/cells/photo.hpp"
#include "tests/core/export/converted.hpp"
#include "tests/core/koalaspr/solver_fixtures.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using testing::colors_mask;
using testing::palette_bytes;
using testing::pin_at;

Settings settings_for(Format format) {
    Settings s;
    s.format = format;
    s.dither.method = DitherMethod::floyd;
    return s.effective();
}

KoalasprConversion converted(const Settings& eff, ColorMask allowed = 0,
                             const KernelBuilder& kernel = build_fullscreen_viewer) {
    const CanvasGeometry canvas = canvas_geometry(eff.format);
    auto made = convert_koalaspr(eff, photo_like(canvas.w, canvas.h), palette_bytes(), allowed, kernel);
    EXPECT_TRUE(made) << made.error().display();
    return made ? std::move(*made) : KoalasprConversion{std::make_shared<KoalasprPicture>(), std::nullopt};
}

TEST(ConvertKoalaspr, TakesOnlyItsCanvasSize) {
    const auto made = convert_koalaspr(settings_for(Format::koalafull), photo_like(320, 200), palette_bytes(), 0);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().display(), "Multicolor + sprites, full screen converts 384 × 264 pictures, not 320 × 200");
}

// What each path leaves in the picture: the hires one no background, the Koala one its solver's,
// with the reserve asked for; the plan of the sprites placed, and the viewer's use measured.
TEST(ConvertKoalaspr, FillsThePictureOfEachPath) {
    for (const Format format : {Format::hiresspr, Format::koalabdr}) {
        SCOPED_TRACE(std::string(format.name()));
        Settings s = settings_for(format);
        s.cells.reserve = 9;
        s.edges.protect = 0.5f;
        s.ks.pins = {pin_at(100, 60, PinKind::mc, 3)};
        s = s.effective();
        const KoalasprConversion c = converted(s);
        const KoalasprPicture& p = *c.picture;
        const bool hires = format == Format::hiresspr;
        EXPECT_EQ(p.hires, hires);
        EXPECT_EQ(p.geometry, canvas_geometry(format));
        EXPECT_EQ(p.base_pixels.w, p.geometry.w);
        EXPECT_EQ(p.base_pixels.h, p.geometry.h);
        EXPECT_EQ(p.bg.has_value(), !hires);
        EXPECT_EQ(p.reserve, hires ? OptionalColor() : OptionalColor(9));
        ASSERT_FALSE(p.sprites.empty());
        EXPECT_EQ(p.sprites[0], (PlacedSprite{0, 100, 60, true, 3}));
        EXPECT_EQ(p.pin_ids, std::vector<std::uint32_t>{s.ks.pins[0].id});
        EXPECT_TRUE(p.plan.timed);
        EXPECT_EQ(p.plan.hardware.size(), p.sprites.size());
        ASSERT_TRUE(p.frame_use.has_value());
        EXPECT_TRUE(p.frame_use->how.starts_with(koalaspr_how_text(p.plan, p.geometry))) << p.frame_use->how;
        ASSERT_TRUE(c.edges.has_value());
        EXPECT_EQ(c.edges->size(), p.geometry.w * p.geometry.h);
        const auto program = p.program(p.base_pixels, std::nullopt);
        EXPECT_TRUE(program) << program.error().display();
    }
}

using Gains = std::initializer_list<std::pair<std::uint8_t, float>>;

// Gains of 16 colours at each wide pixel, 0 for every colour a pixel's list doesn't name.
std::vector<float> gains_of(std::initializer_list<Gains> pixels) {
    std::vector<float> out;
    for (const Gains& pixel : pixels) {
        std::array<float, 16> g{};
        for (const auto& [c, v] : pixel) g[c] = v;
        out.insert(out.end(), g.begin(), g.end());
    }
    return out;
}

TEST(HiresSharedColors, EachTheColourThatGainsMostBeyondTheOther) {
    // Alone 6 gains most (20, 3 16, 9 10); beyond 6, 3 gains 16 and 9 10; beyond 3, 6 gains 20 and 9 none.
    const std::vector<float> gains = gains_of({{{6, 10.0f}}, {{6, 10.0f}}, {{3, 8.0f}, {9, 5.0f}}, {{3, 8.0f}, {9, 5.0f}}});
    EXPECT_EQ(choose_hires_shared_colors(gains, std::nullopt, std::nullopt, 0), (SharedColors{6, 3}));
    EXPECT_EQ(choose_hires_shared_colors(gains, 6, std::nullopt, 0), (SharedColors{6, 3}));
    // The best one disallowed: the next best, never 6 itself.
    const ColorMask no_three = static_cast<ColorMask>(ALL_COLORS & ~(1u << 3));
    EXPECT_EQ(choose_hires_shared_colors(gains, 6, std::nullopt, no_three), (SharedColors{6, 9}));
    // $D026 fixed: $D025 is chosen beyond it.
    EXPECT_EQ(choose_hires_shared_colors(gains, std::nullopt, 3, 0), (SharedColors{6, 3}));
    EXPECT_EQ(choose_hires_shared_colors(gains, std::nullopt, 6, 0), (SharedColors{3, 6}));
    // Nothing gains beyond 6: every other colour scores 0, and the lowest wins.
    EXPECT_EQ(choose_hires_shared_colors(gains_of({{{6, 10.0f}}}), 6, std::nullopt, 0), (SharedColors{6, 0}));
    // A gain that isn't finite counts 0.
    const std::vector<float> odd = gains_of({{{4, std::numeric_limits<float>::infinity()}, {5, 1.0f}, {7, NAN}}});
    EXPECT_EQ(choose_hires_shared_colors(odd, std::nullopt, std::nullopt, 0), (SharedColors{5, 0}));
}

TEST(HiresSharedColors, OneAllowedColourIsBoth) {
    const std::vector<float> gains = gains_of({{{6, 10.0f}, {3, 12.0f}}});
    EXPECT_EQ(choose_hires_shared_colors(gains, std::nullopt, std::nullopt, colors_mask({5})), (SharedColors{5, 5}));
    EXPECT_EQ(choose_hires_shared_colors(gains, 5, std::nullopt, colors_mask({5})), (SharedColors{5, 5}));
}
// The conversion under the same rule: a fixed $D025 never comes back as $D026, and a picture of
// one colour has it for both.
TEST(ConvertKoalaspr, TheHiresSharedColours) {
    Settings fixed = settings_for(Format::hiresspr);
    fixed.ks.d025 = 6;
    const KoalasprConversion c = converted(fixed.effective());
    EXPECT_EQ(c.picture->shared[0], 6);
    EXPECT_NE(c.picture->shared[1], 6);
    const KoalasprConversion one = converted(settings_for(Format::hiresspr), colors_mask({5}));
    EXPECT_EQ(one.picture->shared, (SharedColors{5, 5}));
}

RasterHandler handler(std::vector<HandlerStep> steps = {}) { return {std::move(steps), 0, false, 0x3B, 251}; }

TEST(KoalasprHowText, EachCanvasSaysHowItsRasterCodeRuns) {
    const std::string counted = ", waiting for a line where a write must come after it.";
    RasterPlan plan;
    plan.handlers = {handler()};
    const CanvasGeometry plain = canvas_geometry(Format::hiresspr);
    EXPECT_EQ(koalaspr_how_text(plan, plain), "The raster code: 1 interrupt a frame, the frame start's at line 251" + counted);
    plan.handlers.clear();
    EXPECT_EQ(koalaspr_how_text(plan, plain), "The raster code: 0 interrupts a frame, the frame start's at line 251" + counted);
    plan.handlers = {handler(), handler()};
    EXPECT_EQ(koalaspr_how_text(plan, canvas_geometry(Format::koalaspr)),
              "The raster code: 2 interrupts a frame, the frame start's at line 251, the others where the sprites' next "
              "uses are due" + counted);
    // The frame start turns on a sprite whose Y is below 56.
    plan.handlers[0] = handler({HandlerStep::write(0xD001, 40), HandlerStep::write(0xD015, 0x01)});
    EXPECT_EQ(koalaspr_how_text(plan, plain),
              "The raster code: 2 interrupts a frame, the frame start's at line 251, the others where the sprites' next "
              "uses are due" + counted +
                  " On PAL one more at line 40: it turns on the sprites in the picture's top 6 lines, which the frame "
                  "start leaves off (their Y would match PAL's last lines too: fetched again, unseen, in the border).");

    plan.handlers.push_back(handler());
    EXPECT_EQ(koalaspr_how_text(plan, canvas_geometry(Format::koalabdr)),
              "The raster code: 3 interrupts a frame: the frame start at line 1, the sprites' next uses where they are "
              "due, the top and bottom borders opened at line 248 (24 rows for a moment, so the VIC never closes "
              "them), and the frame's end at line 283, the sprites off until the next start. PAL only: on another chip "
              "the viewer says so on the screen.");
    EXPECT_EQ(koalaspr_how_text(plan, canvas_geometry(Format::hiresbdr_ntsc)),
              "The raster code: 3 interrupts a frame: the frame start at line 5 (25 rows again), the sprites' next uses "
              "where they are due, and the top and bottom borders opened at line 248 (24 rows until the next frame "
              "start, so the VIC never closes them). NTSC only (the 6567R8): on another chip the viewer says so on the "
              "screen.");

    RasterPlan kernel;
    kernel.line_writes.resize(7);
    EXPECT_EQ(koalaspr_how_text(kernel, canvas_geometry(Format::hiresfull)),
              "A cycle-exact kernel from line 15 to 282: on every line the side border's write on cycle 55 (the 7 "
              "raster code's writes in the lines' other cycles), the borders opened at line 248; the sprites off at the "
              "frame's end. The frame start's code and the stable raster at lines 12-13 run outside it. PAL only.");
    EXPECT_EQ(koalaspr_how_text(kernel, canvas_geometry(Format::koalafull_ntsc)),
              "A cycle-exact kernel from line 31 to 266 (263-266: the next frame's lines 0-3): on every line the side "
              "border's write on cycle 55 (the 7 raster code's writes in the lines' other cycles), the borders opened "
              "at line 248; the sprites off at the frame's end. The frame start's code and the stable raster at lines "
              "28-29 run outside it. NTSC only (the 6567R8).");
}

// Pins the placement keeps but whose full plan fails (here the side border's kernel can't be made
// for them) still give a picture: its plan failed, no processor use, and a program that says why.
TEST(ConvertKoalaspr, PinsThatCantBeShownLeaveAPictureWithoutAProgram) {
    Settings s = settings_for(Format::koalafull);
    s.ks.auto_ = 0;
    s.ks.pins = {pin_at(40, 10), pin_at(200, 120, PinKind::hires)};
    s = s.effective();
    const KernelBuilder refuse = [](const FullscreenInput&) -> std::expected<Program, FullscreenFailure> {
        return std::unexpected(FullscreenFailure{"no block fits", std::nullopt});
    };
    const KoalasprConversion c = converted(s, 0, refuse);
    const KoalasprPicture& p = *c.picture;
    EXPECT_EQ(p.sprites.size(), 2u);
    EXPECT_FALSE(p.plan.timed);
    EXPECT_EQ(p.plan.message, "the side border's kernel can't be made: no block fits");
    EXPECT_FALSE(p.frame_use.has_value());
    const auto program = p.program(p.base_pixels, std::nullopt);
    ASSERT_FALSE(program);
    EXPECT_EQ(program.error().display(), "the sprites can't be shown: the side border's kernel can't be made: no block fits");
    EXPECT_EQ(p.show(p.base_pixels).report["timed"], false);
}

// The PNG's note holds every placed sprite as a pin with the shared colours, and the PNG opens
// again to the same pixels.
TEST(ConvertKoalaspr, ThePngKeepsThePlacedSpritesAsPins) {
    const Conversion c = testing::converted_photo(
        Format::koalaspr, [](Settings& s) { s.ks.pins = {pin_at(60, 40, PinKind::hires, 7)}; });
    const auto* picture = picture_as<KoalasprPicture>(*c.picture);
    ASSERT_NE(picture, nullptr);
    ASSERT_GT(picture->sprites.size(), 1u);
    const IndexImage shown = picture_as_shown(c, c.pixels);
    const auto png = export_picture(c, shown, "png", ExportOptions{});
    ASSERT_TRUE(png) << png.error().display();
    const auto opened = open_picture_file(*png, "pic.png");
    ASSERT_TRUE(opened) << opened.error().display();
    EXPECT_EQ(opened->format, Format::koalaspr);
    EXPECT_EQ(opened->picture, shown);
    ASSERT_TRUE(opened->ks.has_value());
    EXPECT_EQ(opened->ks->d025, picture->shared[0]);
    EXPECT_EQ(opened->ks->d026, picture->shared[1]);
    ASSERT_EQ(opened->ks->pins.size(), picture->sprites.size());
    for (std::size_t i = 0; i < picture->sprites.size(); ++i) {
        const PlacedSprite& placed = picture->sprites[i];
        const Pin& pin = opened->ks->pins[i];
        EXPECT_EQ(pin.x, placed.x);
        EXPECT_EQ(pin.y, placed.y);
        EXPECT_EQ(pin.kind, placed.multicolor ? PinKind::mc : PinKind::hires);
        EXPECT_EQ(pin.own, placed.own);
    }
    EXPECT_EQ(opened->ks->pins[0].id, c.settings.ks.pins[0].id);  // the user's pin keeps its id
}

}  // namespace
}  // namespace kelvorin::core
