/*
 * Checks how glyph outlines become polylines, stored as flat lists of x and y in turn.
 * glyph_contours maps and flattens the curves, finish_contour drops near-repeated points and too
 * short results, and finalize_text_contours moves, rounds and doubles the finished contours for
 * bold.
 */
#include "api/text/contours.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kelvorin::api::text {
namespace {

// The leading number is the count of points in use: 2 for a line, 3 for a quadratic and 4 for a
// cubic curve.
OutlineCurve line(float x0, float y0, float x1, float y1) { return {2, {{{x0, y0}, {x1, y1}}}}; }
OutlineCurve quad(float x0, float y0, float x1, float y1, float x2, float y2) {
    return {3, {{{x0, y0}, {x1, y1}, {x2, y2}}}};
}
OutlineCurve cubic(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
    return {4, {{{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}}}};
}

std::vector<TextContour> contours_of(const std::vector<OutlineCurve>& curves, float pen = 0, float baseline = 0,
                                     float hs = 1, float vs = 1) {
    std::vector<TextContour> out;
    glyph_contours(curves, pen, baseline, hs, vs, out);
    return out;
}

TEST(TextContours, CurvesMapToThePenAndBaselineAndAStraightQuadraticAddsItsEndOnly) {
    const auto out = contours_of({line(0, 0, 10, 0), quad(10, 0, 10, 5, 10, 10), line(10, 10, 0, 0)}, 100, 50, 2, 3);
    // x becomes pen + x × hs and y becomes baseline − y × vs, as glyph y runs upwards: (10, 10)
    // gives 100 + 20 = 120 and 50 − 30 = 20. The closing line's end equals the start and is
    // dropped.
    EXPECT_EQ(out, (std::vector<TextContour>{{100, 50, 120, 50, 120, 20}}));
}

TEST(TextContours, CurvesAreFlattenedIntoTheirNumberOfSteps) {
    // d = |P0 - 2 P1 + P2| = 20: ceil(sqrt(20 × 0.25 / 0.1)) = 8 steps, the last on the end point.
    const auto quadratic = contours_of({quad(0, 0, 5, 10, 10, 0), line(10, 0, 0, 0)});
    ASSERT_EQ(quadratic.size(), 1u);
    ASSERT_EQ(quadratic[0].size(), 18u);  // the start, 8 steps; the closing line's end repeats the start
    // Point 4 of 8 steps, at indexes 8 and 9. The curve's height there is 10 / 2 = 5, which the
    // flip turns into −5.
    EXPECT_FLOAT_EQ(quadratic[0][8], 5.0f);   // t = 1/2
    EXPECT_FLOAT_EQ(quadratic[0][9], -5.0f);
    // d = the larger second difference, |(10, 10)|: ceil(sqrt(14.14 × 0.75 / 0.1)) = 11 steps.
    const auto cubic_steps = contours_of({cubic(0, 0, 0, 10, 10, 10, 10, 0), line(10, 0, 0, 0)});
    ASSERT_EQ(cubic_steps.size(), 1u);
    // The start and 11 steps make 12 points, two numbers each.
    EXPECT_EQ(cubic_steps[0].size(), 24u);
    // A huge bend is capped at 256 points; a curve that is not a number gives one.
    EXPECT_EQ(contours_of({quad(0, 0, 1e6f, 1e6f, 2e6f, 0), line(2e6f, 0, 0, 0)})[0].size(), 514u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Three points remain, as the curve adds just its end (10, 10) and the bad control point
    // doesn't reach the result.
    EXPECT_EQ(contours_of({line(0, 0, 10, 0), quad(10, 0, nan, 5, 10, 10), line(10, 10, 0, 0)})[0].size(), 6u);
}

TEST(TextContours, AnyGapStartsANewPolylineAndShortOnesAreLeftOut) {
    const auto out = contours_of({line(0, 0, 10, 0), line(10, 0, 10, 10), line(10.001f, 10, 0, 10), line(0, 10, 0, 0)});
    EXPECT_EQ(out, (std::vector<TextContour>{{0, 0, 10, 0, 10, -10}, {10.001f, -10, 0, -10, 0, 0}}));
    // Near-repeated points go: two points remain, which is no polyline.
    EXPECT_TRUE(contours_of({line(0, 0, 10, 0), line(10, 0, 10.00001f, 0), line(10.00001f, 0, 0, 0)}).empty());
    std::vector<TextContour> kept;
    // The second point nearly repeats the first, and so does the last, which closes the shape.
    // Both go, and three points stay.
    std::vector<CanvasPoint> working{{0, 0}, {0.00005f, 0}, {5, 0}, {5, 5}, {0.00002f, 0.00003f}};
    finish_contour(working, kept);
    EXPECT_TRUE(working.empty());
    EXPECT_EQ(kept, (std::vector<TextContour>{{0, 0, 5, 0, 5, 5}}));
}

TEST(TextContours, FinishingMovesToTheMapRoundsAndCopiesForBold) {
    std::vector<TextContour> contours{{10.12345f, 20.5f, 13.0004f, 21, 11, 25}, {4, 4, 5, 5, 4, 6}};
    finalize_text_contours(contours, true, 3, 4);
    // Subtracts 3 from x and 4 from y, then rounds to three decimals: 10.12345 gives 7.123. The
    // bold copies follow after both originals, one unit to the right: 8.123.
    const std::vector<TextContour> expected{{7.123f, 16.5f, 10.0f, 17, 8, 21},
                                            {1, 0, 2, 1, 1, 2},
                                            {8.123f, 16.5f, 11.0f, 17, 9, 21},
                                            {2, 0, 3, 1, 2, 2}};
    EXPECT_EQ(contours, expected);
}

}  // namespace
}  // namespace kelvorin::api::text
