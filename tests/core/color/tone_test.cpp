/*
 * Checks the tone step from its curve to the finished picture: cleaning the points, tangents and
 * evaluation, the single settings of apply_tone, the lightness blur, and the settings derived from
 * a picture's own pixels. A curve is first normalized, then given one tangent a point, and
 * evaluated from both lists together. Most apply_tone tests send one pixel through and read it
 * back in Lab, because the expected values are simple there.
 */
#include "core/color/tone.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <limits>
#include <string>

namespace kelvorin::core {
namespace {

using Curve = std::vector<CurvePoint>;

TEST(NormalizeCurvePoints, CanonicalForms) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Curve twenty;
    // Built from right to left, so the case needs sorting as well as the cut to 16 points. Those
    // kept are the lowest, x from 0 to 0.75.
    for (int i = 19; i >= 0; --i) twenty.push_back({i * 0.05f, 0.5f});
    Curve first16;
    for (int i = 0; i < 16; ++i) first16.push_back({i * 0.05f, 0.5f});
    // Each pair is input and expected result. An empty result stands for the identity, which is
    // also what fewer than two points give. Points are sorted by x and clamped to 0..1, those with
    // a NaN are dropped, and one too near its left neighbour goes: 0.505 after 0.5.
    const std::pair<Curve, Curve> cases[] = {
        {{{0, 0}, {1, 1}}, {}},
        {{{0, 0}, {0.5f, 0.6f}, {1, 1}}, {{0, 0}, {0.5f, 0.6f}, {1, 1}}},
        {{{0.3f, 0.3f}}, {}},
        {{}, {}},
        {{{0.5f, 0.2f}, {0.505f, 0.9f}, {1, 1}, {0, 0}}, {{0, 0}, {0.5f, 0.2f}, {1, 1}}},
        {{{0, 0}, {nan, 0.5f}, {0.5f, nan}, {1, 0.5f}}, {{0, 0}, {1, 0.5f}}},
        {twenty, first16},
        {{{1.5f, -2}, {0, 0.2f}}, {{0, 0.2f}, {1, 0}}},
        {{{0.2f, 0.1f}, {0.2f, 0.9f}, {0.8f, 0.5f}}, {{0.2f, 0.1f}, {0.8f, 0.5f}}},  // equal x: the first stays
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(normalize_curve_points(in), want) << in.size();
}

}  // namespace
}  // namespace kelvorin::core

#include "core/parallel.hpp"
#include "core/settings/tone_dither.hpp"

namespace kelvorin::core {
namespace {

// A grey of lightness L, as sRGB.
Rgb grey_of(float l) { return lab_to_rgb({l, 0, 0}); }

float tone_lightness(const Tone& tone, Rgb colour) {
    return rgb_to_lab(apply_tone(RgbImage(1, 1, colour), tone).data[0]).l;
}

// Points 2 and 3 share the height 0.8. Both tangents there must be exactly 0, or the curve would
// bulge past 0.8 between them or just before.
TEST(ToneCurve, FlatStretchNeverOvershoots) {
    const std::vector<CurvePoint> curve{{0, 0}, {0.3f, 0.8f}, {0.6f, 0.8f}, {1, 1}};
    const std::vector<float> tangents = curve_tangents(curve);
    EXPECT_EQ(tangents[1], 0.0f);
    EXPECT_EQ(tangents[2], 0.0f);
    for (float x = 0.3f; x <= 0.6f; x += 0.01f) EXPECT_FLOAT_EQ(eval_tone_curve(curve, tangents, x), 0.8f) << x;
    for (float x = 0; x < 0.3f; x += 0.01f) EXPECT_LE(eval_tone_curve(curve, tangents, x), 0.8f) << x;
    // Without points the input comes back, clamped: 1.5 gives 1. With points, an x left of the
    // first one gives that point's y.
    EXPECT_EQ(eval_tone_curve({}, {}, 1.5f), 1.0f);
    EXPECT_EQ(eval_tone_curve(curve, tangents, -1), 0.0f);
}

// The interface draws the curve with its own evaluator; both are checked against one table.
TEST(ToneCurve, SharedTableWithTheInterface) {
    // The path climbs from the test data directory into the interface's sources, so moving either
    // one breaks this test.
    std::ifstream in(std::string(KELVORIN_TEST_DATA) + "/../../ui/test/fixtures/tone_curves.json");
    ASSERT_TRUE(in) << "the interface's curve table is missing";
    const nlohmann::json table = nlohmann::json::parse(in);
    // An empty or cut table would otherwise pass without checking anything.
    ASSERT_GT(table.at("cases").size(), 8u);
    for (const nlohmann::json& c : table.at("cases")) {
        const std::string name = c.at("name").get<std::string>();
        std::vector<CurvePoint> curve;
        for (const nlohmann::json& p : c.at("points")) curve.push_back({p.at(0).get<float>(), p.at(1).get<float>()});
        const std::vector<float> tangents = curve_tangents(curve);
        // Sizes must match before the loop, which indexes the table by the tangents' count.
        ASSERT_EQ(tangents.size(), c.at("tangents").size()) << name;
        for (std::size_t k = 0; k < tangents.size(); ++k)
            EXPECT_FLOAT_EQ(tangents[k], c.at("tangents").at(k).get<float>()) << name << " tangent " << k;
        for (const nlohmann::json& s : c.at("samples")) {
            const float x = s.at(0).get<float>();
            EXPECT_FLOAT_EQ(eval_tone_curve(curve, tangents, x), s.at(1).get<float>()) << name << " at " << x;
        }
    }
}

TEST(ApplyTone, LightnessSteps) {
    Tone bright;
    bright.brightness = 1;
    // Full brightness would lift 60 beyond white, so it stops at 100.
    EXPECT_NEAR(tone_lightness(bright, grey_of(60)), 100, 0.05f);
    // Contrast 0 sends 20 and 90 to the same lightness. The result of 60 fits a pivot of 50 plus
    // 0.2 * 50 for brightness.
    Tone flat;
    flat.contrast = 0;
    flat.brightness = 0.2f;
    EXPECT_NEAR(tone_lightness(flat, grey_of(20)), 60, 0.05f);
    EXPECT_NEAR(tone_lightness(flat, grey_of(90)), 60, 0.05f);

    // A black point of 0.5 lies at L 50. A colour at L 40 falls below it and loses its chroma too,
    // ending at exact black; 75 becomes (75 - 50) / (100 - 50) = 0.5, so L 50.
    Tone black;
    black.black = 0.5f;
    EXPECT_EQ(apply_tone(RgbImage(1, 1, lab_to_rgb({40, 30, -20})), black).data[0], (Rgb{0, 0, 0}));
    EXPECT_NEAR(tone_lightness(black, grey_of(75)), 50, 0.05f);

    // The exponent is 1 / gamma: 0.25 to the power 1/2 is 0.5, so larger values brighten.
    Tone gamma;
    gamma.gamma = 2;
    EXPECT_NEAR(tone_lightness(gamma, grey_of(25)), 50, 0.05f);
}

// Hue is in degrees and turns a and b around the grey axis: half a turn flips both signs and
// leaves lightness alone.
TEST(ApplyTone, HueAndSaturation) {
    Tone opposite;
    opposite.hue = 180;
    const Lab colour{55, 30, -20};
    const Lab turned = rgb_to_lab(apply_tone(RgbImage(1, 1, lab_to_rgb(colour)), opposite).data[0]);
    EXPECT_NEAR(turned.l, 55, 0.05f);
    EXPECT_NEAR(turned.a, -30, 0.1f);
    EXPECT_NEAR(turned.b, 20, 0.1f);

    Tone grey;
    grey.saturation = 0;
    const Lab flat = rgb_to_lab(apply_tone(RgbImage(1, 1, lab_to_rgb(colour)), grey).data[0]);
    EXPECT_NEAR(flat.a, 0, 0.05f);
    EXPECT_NEAR(flat.b, 0, 0.05f);
}

TEST(ApplyTone, NeutralIsACopyAndSharpenIsDeterministic) {
    RgbImage picture(37, 23);
    for (std::size_t i = 0; i < picture.data.size(); ++i)
        picture.data[i] = {float(i * 7 % 256), float(i * 13 % 256), float(i * 29 % 256)};
    // Exact equality, although a trip through Lab and back may be slightly off, as the round trip
    // test allows.
    EXPECT_EQ(apply_tone(picture, Tone{}), picture);

    Tone busy;
    busy.sharpen = 1.5f;
    busy.curve = {{0, 0.1f}, {0.5f, 0.6f}, {1, 0.9f}};
    busy.hue = 30;
    RgbImage one;
    {
        // The cap lives for this block, so the second run below is free of it. Both must agree to
        // the bit, so the split into threads may not affect the result.
        const ThreadCap cap(1);
        one = apply_tone(picture, busy);
    }
    EXPECT_EQ(one, apply_tone(picture, busy));
}

TEST(BlurLightness, FlatStaysFlatAndRadiusIsFourSigma) {
    // The picture is smaller than the blur's reach, so each pixel also tests the borders: missing
    // neighbours must not darken it.
    const std::vector<float> flat(5 * 4, 42.0f);
    for (float v : blur_lightness(flat, 5, 4, 1.0f)) EXPECT_NEAR(v, 42.0f, 1e-4f);
    std::vector<float> dot(11 * 11, 0.0f);
    dot[5 * 11 + 5] = 1;
    const std::vector<float> blurred = blur_lightness(dot, 11, 11, 1.0f);
    EXPECT_GT(blurred[5 * 11 + 1], 0.0f);   // 4 columns away: inside the radius
    EXPECT_EQ(blurred[5 * 11 + 0], 0.0f);   // 5 away: outside
}

// Builds a picture with known lightness extremes. 0.1 % of 2000 pixels is 2, so skipping two from
// either end of the sorted values lands on `dark` and `light` and passes over the outliers beyond
// them. The other pixels sit at L 50, so `dark` must lie below that and `light` above.
std::vector<Lab> pixels_with(float dark, float light, float chroma, std::size_t n = 2000) {
    std::vector<Lab> pixels(n, Lab{50, chroma, 0});
    pixels[0].l = dark - 5;  // the darkest 0.1 % lies at `dark`
    pixels[1].l = dark;
    pixels[2].l = dark;
    pixels[n - 1].l = light + 2;
    pixels[n - 2].l = light;
    pixels[n - 3].l = light;
    return pixels;
}

// The points are whole steps of 0.005 in 32-bit floats, a rounding away from the decimal values.
void expect_curve(const std::vector<CurvePoint>& got, const std::vector<CurvePoint>& want) {
    // Has to stop here on a mismatch, or the loop would read past the shorter list.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-6f);
        EXPECT_EQ(got[i].y, want[i].y);
    }
}

TEST(AutoTone, CurvesAndSaturation) {
    const LabPalette colodore = palette_to_lab(BUILTIN_PALETTES[0].rgb);
    Tone current;
    current.hue = 12;
    current.sharpen = 0.5f;
    current.contrast = 2;

    // 63 pixels are too few to judge, so the curve stays empty. Contrast is reset from 2 to 1 even
    // so, while hue and sharpen are carried over from the current tone.
    const Tone small = derive_auto_tone(std::vector<Lab>(63, Lab{50, 40, 0}), colodore, current);
    EXPECT_TRUE(small.curve.empty());
    EXPECT_EQ(small.contrast, 1);
    EXPECT_EQ(small.hue, 12);
    EXPECT_EQ(small.sharpen, 0.5f);

    const Tone wide = derive_auto_tone(pixels_with(2, 97, 5), colodore, current);
    expect_curve(wide.curve, {{0.02f, 0}, {0.97f, 1}});
    EXPECT_EQ(wide.saturation, 1.0f);  // S below 12
    // The ends are limited, so a flat picture isn't stretched fully: 0.20 is held to 0.15 and 0.70
    // to 0.85.
    const Tone narrow = derive_auto_tone(pixels_with(20, 70, 5), colodore, current);
    expect_curve(narrow.curve, {{0.15f, 0}, {0.85f, 1}});

    // A palette whose chromatic colours have median chroma 40.
    LabPalette forty{};
    for (std::size_t i = 0; i < 16; ++i) forty[i] = i < 3 ? Lab{50, 0, 0} : Lab{50, 40, 0};
    // Chroma 20 against 40 would ask for a factor of 2 but gets 1.3. At 11, below the threshold of
    // 12, a nearly grey picture keeps 1, and 30 gets a mild 1.05.
    EXPECT_FLOAT_EQ(derive_auto_tone(pixels_with(2, 97, 20), forty, current).saturation, 1.3f);
    EXPECT_FLOAT_EQ(derive_auto_tone(pixels_with(2, 97, 11), forty, current).saturation, 1.0f);
    EXPECT_NEAR(derive_auto_tone(pixels_with(2, 97, 30), forty, current).saturation, 1.05f, 1e-6f);
}

}  // namespace
}  // namespace kelvorin::core
