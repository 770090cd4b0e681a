/*
 * Checks the arithmetic that lays a source picture on the screen of a C64 format, with numbers
 * small enough to work out by hand. One framing is measured in two ways here: as a crop rectangle
 * in source pixels, which may reach past the picture, and as a placement, the picture's left, top,
 * right and bottom edges in fractions of the screen. The first tests pin the rectangle for a
 * format, mode, zoom, pan and angle; later ones pin how a placement is carried over when the
 * format, pixel shape or source changes. The tests share no state.
 */
#include "core/frame/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvorin::core {
namespace {

void expect_rect(const CropRect& got, const CropRect& want, double tolerance = 1e-9) {
    EXPECT_NEAR(got.x0, want.x0, tolerance);
    EXPECT_NEAR(got.y0, want.y0, tolerance);
    EXPECT_NEAR(got.x1, want.x1, tolerance);
    EXPECT_NEAR(got.y1, want.y1, tolerance);
}

void expect_place(const Placement& got, const Placement& want, double tolerance = 1e-12) {
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << i;
}

// The frame keeps its defaults, so a test that sets nothing more gets fill mode and no placement
// of its own.
Settings settings_for(Format format, std::size_t w, std::size_t h) {
    Settings s;
    s.format = format;
    s.w = w;
    s.h = h;
    return s;
}

TEST(Framing, RotatedSizes) {
    const struct {
        double degrees;
        std::size_t w, h;
    } cases[] = {{0, 400, 800}, {90, 800, 400}, {450, 800, 400}, {-90, 800, 400}, {180, 400, 800}, {270, 800, 400}};
    for (const auto& c : cases) {
        // Angles outside 0 to 360 wrap first: 450 counts as 90 and -90 as 270, and both swap the
        // sides.
        const RotatedSize r = rotated_size(400, 800, c.degrees);
        EXPECT_EQ(r.w, c.w) << c.degrees;
        EXPECT_EQ(r.h, c.h) << c.degrees;
    }
    // Off the right angles the box around the turned picture is rounded up: 640 cos 30 + 400 sin
    // 30 = 754.26 gives 755, and 640 sin 30 + 400 cos 30 = 666.41 gives 667.
    const RotatedSize thirty = rotated_size(640, 400, 30);
    EXPECT_EQ(thirty.w, 755u);
    EXPECT_EQ(thirty.h, 667u);
    EXPECT_EQ(rotated_size(0, 0, 30).w, 1u);
    EXPECT_EQ(reduce_angle(-90), 270);
    EXPECT_EQ(reduce_angle(720), 0);
}

TEST(Framing, KoalaFillAndFit) {
    FrameSettings frame;
    expect_rect(crop_rect_for_format(640, 400, 160, 200, Format::koala, frame), {0, 0, 640, 400});
    // 160 double-wide pixels by 200 rows make an aspect of 1.6. Fill keeps the height of 400,
    // takes 400 x 1.6 = 640 columns and cuts 80 from each side.
    expect_rect(crop_rect_for_format(800, 400, 160, 200, Format::koala, frame), {80, 0, 720, 400});
    frame.mode = FrameMode::fit;
    // Fit keeps the width and needs 800 / 1.6 = 500 rows, so the rectangle reaches 50 past the
    // picture above and below.
    expect_rect(crop_rect_for_format(800, 400, 160, 200, Format::koala, frame), {0, -50, 800, 450});
    // PAL pixels make koala's target aspect 1.6 x 0.9365.
    FrameSettings pal;
    pal.aspect = PixelAspect::pal;
    const CropRect r = crop_rect_for_format(800, 400, 160, 200, Format::koala, pal);
    EXPECT_NEAR((r.x1 - r.x0) / (r.y1 - r.y0), 1.4984, 1e-12);
}

TEST(Framing, ZoomAndPan) {
    FrameSettings frame;
    frame.zoom = 2;
    frame.pan = {0, 1};
    // Zoom 2 halves the rectangle to 320 x 200. Pan 0 puts it at the left edge and pan 1 at the
    // bottom, from row 200 to 400.
    expect_rect(crop_rect_for_format(640, 400, 160, 200, Format::koala, frame), {0, 200, 320, 400});
    frame.zoom = 0.5;
    frame.pan = {0.5, 0.5};
    // Zoom 0.5 doubles it to 1280 x 800, larger than the picture; pan 0.5 centres it, leaving 320
    // over on the left and right.
    expect_rect(crop_rect_for_format(640, 400, 160, 200, Format::koala, frame), {-320, -200, 960, 600});
}

TEST(Framing, FillOffTheRightAnglesShowsNoMatte) {
    FrameSettings frame;
    frame.rotate = 30;
    const CropRect r = crop_rect_for_format(640, 400, 320, 200, Format::hires, frame);
    EXPECT_LT(r.x1 - r.x0, 755);
    EXPECT_NEAR((r.x1 - r.x0) / (r.y1 - r.y0), 1.6, 1e-9);
    // Every corner of the rectangle, turned back into the source, lies inside it.
    const double theta = 30 * 0.017453292519943295;
    for (double x : {r.x0, r.x1})
        for (double y : {r.y0, r.y1}) {
            // The rectangle is in pixels of the 755 x 667 turned box, so a corner is taken from
            // that box's centre, turned back by 30 degrees and set on the source's centre, 320,
            // 200.
            const double dx = x - 755 / 2.0, dy = y - 667 / 2.0;
            const double sx = 320 + dx * std::cos(theta) + dy * std::sin(theta);
            const double sy = 200 - dx * std::sin(theta) + dy * std::cos(theta);
            EXPECT_GE(sx, -1e-6);
            EXPECT_LE(sx, 640 + 1e-6);
            EXPECT_GE(sy, -1e-6);
            EXPECT_LE(sy, 400 + 1e-6);
        }
    // Pan moves it along the picture's own axes.
    FrameSettings left = frame;
    left.pan = {0, 0.5};
    const CropRect l = crop_rect_for_format(640, 400, 320, 200, Format::hires, left);
    const double shift_x = (l.x0 + l.x1) / 2 - (r.x0 + r.x1) / 2, shift_y = (l.y0 + l.y1) / 2 - (r.y0 + r.y1) / 2;
    EXPECT_LT(shift_x, 0);
    // A step along the source's x axis has the direction (cos 30, sin 30) in the turned box, so
    // its slope is tan 30.
    EXPECT_NEAR(shift_y / shift_x, std::tan(theta), 1e-9);
}

TEST(Framing, OpenBorderExtendsTheNormalArea) {
    const FrameSettings frame;
    const CropRect normal = crop_rect_for_format(640, 400, 320, 200, Format::hires, frame);
    const CropRect border = crop_rect_for_format(640, 400, 320, 264, Format::hiresbdr, frame);
    // Two source pixels fall on one screen pixel here, and 264 rows are 32 more than 200 at each
    // end, so the border takes 64 source rows above and below.
    expect_rect(border, {normal.x0, normal.y0 - 32 * 2, normal.x1, normal.y1 + 32 * 2});
    const CropRect full = crop_rect_for_format(640, 400, 384, 264, Format::hiresfull, frame);
    expect_rect(full, {normal.x0 - 64, normal.y0 - 64, normal.x1 + 64, normal.y1 + 64});
}

TEST(Framing, PlacementWithTheFliBand) {
    FrameSettings frame;
    frame.place = Placement{0, 0, 1, 1};
    // The placement spans the full 320 columns, but this format has 296: the 24 on the left are no
    // part of the crop, which starts at 640 x 24 / 320 = 48.
    expect_rect(crop_rect_for_format(640, 400, 296, 200, Format::afli, frame), {640.0 * 24 / 320, 0, 640, 400});
}

TEST(Framing, PlacementFollowsABorderChange) {
    Settings hires = settings_for(Format::hires, 320, 200);
    hires.frame.place = Placement{0, 0, 1, 1};
    Settings border = settings_for(Format::hiresbdr, 320, 264);
    border.frame.place = hires.frame.place;
    const auto adapted = adapt_placement_to_format(hires, border, 640, 400);
    ASSERT_TRUE(adapted);
    // The picture stays on the same screen rows: 0 to 200 of 200 become 32 to 232 of 264.
    expect_place(*adapted, {0, 32.0 / 264, 1, 232.0 / 264});

    border.frame.place = Placement{0.1, 0, 1, 1};  // the user moved it: theirs stands
    EXPECT_FALSE(adapt_placement_to_format(hires, border, 640, 400));
    EXPECT_FALSE(adapt_placement_to_format(hires, hires, 640, 400));
}

TEST(Framing, PlacementKeepsPixelSizeAcrossPixelShapes) {
    Settings hires = settings_for(Format::hires, 320, 200);
    hires.frame.place = Placement{0.2, 0.2, 0.8, 0.8};
    Settings pal = hires;
    pal.frame.aspect = PixelAspect::pal;
    const auto adapted = adapt_placement_to_format(hires, pal, 640, 400);
    ASSERT_TRUE(adapted);
    // The centre stays at 0.5. A PAL pixel is 0.9365 as wide, so the half width grows from 0.3 to
    // 0.3 / 0.9365 = 0.3203 to look the same; the height is untouched.
    expect_place(*adapted, {0.5 - 0.3 / 0.9365, 0.2, 0.5 + 0.3 / 0.9365, 0.8});
}

TEST(Framing, PlacementFollowsTheSourceShape) {
    // The source's aspect doubles, so the width goes from 0.4 to 0.8 about the same centre, 0.4,
    // and the height stays.
    expect_place(adapt_placement_to_source({0.2, 0.1, 0.6, 0.9}, 400, 400, 800, 400, 0), {0, 0.1, 0.8, 0.9});
    // Turned by 90 the new source is 400 x 800, so the aspect halves instead: width 0.2 about 0.4.
    expect_place(adapt_placement_to_source({0.2, 0.1, 0.6, 0.9}, 400, 400, 800, 400, 90), {0.3, 0.1, 0.5, 0.9});
}

TEST(Framing, BorderShiftRule) {
    const Settings koala = settings_for(Format::koala, 160, 200);
    const Settings full = settings_for(Format::koalafull, 384, 264);
    EXPECT_TRUE(carries_edits_by_border_shift(koala, settings_for(Format::hiresbdr, 320, 264)));
    EXPECT_TRUE(carries_edits_by_border_shift(koala, full));
    EXPECT_FALSE(carries_edits_by_border_shift(settings_for(Format::koala, 150, 200), full));
    EXPECT_FALSE(carries_edits_by_border_shift(settings_for(Format::fli, 148, 200), full));
    EXPECT_TRUE(carries_edits_by_border_shift(settings_for(Format::chunky80, 80, 50), full));
}

TEST(Framing, FrameToolGeometry) {
    Settings koala = settings_for(Format::koala, 160, 200);
    const FrameLayout layout = frame_tool_geometry(koala, 800, 400);
    EXPECT_EQ(layout.screen, (std::array<std::size_t, 2>{160, 200}));
    EXPECT_EQ(layout.band, 0u);
    // Fill as a placement: the crop runs from 80 to 720, so the picture's edges lie at -80 / 640 =
    // -0.125 and 720 / 640 = 1.125 of the screen.
    expect_place(layout.fill, {-0.125, 0, 1.125, 1});
    expect_place(layout.fit, {0, 0.1, 1, 0.9});
    expect_place(layout.place, layout.fill);

    Settings afli = settings_for(Format::afli, 296, 200);
    afli.frame.place = Placement{0.1, 0.2, 0.9, 0.8};
    const FrameLayout with_band = frame_tool_geometry(afli, 640, 400);
    // The screen counts the band: 296 + 24 = 320.
    EXPECT_EQ(with_band.screen, (std::array<std::size_t, 2>{320, 200}));
    EXPECT_EQ(with_band.band, 24u);
    EXPECT_EQ(with_band.place, *afli.frame.place);
}

}  // namespace
}  // namespace kelvorin::core
