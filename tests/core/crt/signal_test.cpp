/*
 * Checks the signal model from its tables up to a whole line: the taps that filter screen pixels
 * into samples, the subcarrier phase and V sign of each line, then the output of both signal
 * modes. The first two tests call the table builders directly. The last builds a model from a
 * frame and samples row 100 once per mode, so that the two results can be compared value by value.
 */
#include "core/crt/signal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kelvorin::core {
namespace {

const PaletteColors& colodore() { return BUILTIN_PALETTES[0].rgb; }

TEST(SignalModel, EdgeFilterWidths) {
    const std::pair<VicChip, std::pair<double, std::size_t>> cases[] = {
        {VicChip::mos6569, {1.5666, 15}}, {VicChip::mos6567r8, {1.2648, 13}}, {VicChip::mos6567r56a, {1.2648, 13}}};
    for (const auto& [chip, expected] : cases) {
        EXPECT_NEAR(edge_sigma(chip), expected.first, 1e-4) << chip.name();
        const std::size_t width = static_cast<std::size_t>(standard_facts(chip).width);
        const EdgeTaps taps = build_edge_taps(chip, width);
        ASSERT_EQ(taps.pixels.size(), standard_facts(chip).samples_per_line);
        for (std::size_t l = 0; l < taps.weights.size(); ++l) {
            const auto& w = taps.weights[l];
            // Weights that sum to one keep a flat area at its own level, which the flat-area
            // checks of the last test depend on.
            ASSERT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-6f) << l;
        }
        // The taps of the sample at half-sample 2l reach 2l ± (n + 1): 15 or 13 half-samples.
        const int c = standard_facts(chip).half_samples_per_pixel;
        const std::size_t l = 200;
        const int reach = static_cast<int>(expected.second / 2);
        // For PAL, 9 half-samples make a pixel and the reach is 15 / 2 = 7, so around half-sample
        // 400 lo is 393 / 9 = 43 and hi is 407 / 9 = 45.
        const std::int32_t lo = (2 * static_cast<int>(l) - reach) / c, hi = (2 * static_cast<int>(l) + reach) / c;
        EXPECT_EQ(taps.pixels[l][0], lo) << chip.name();
        EXPECT_EQ(*std::max_element(taps.pixels[l].begin(), taps.pixels[l].end()), hi) << chip.name();
    }
    // The first PAL sample draws on pixel 0 only; the last on the last column only.
    const EdgeTaps pal = build_edge_taps(VicChip::mos6569, 410);
    // The reach of sample 0 starts at half-sample −7, off the screen, so those taps fall on the
    // edge pixel instead.
    EXPECT_EQ(pal.pixels[0], (std::array<std::int32_t, 4>{0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(pal.weights[0][0], 1.0f);
    EXPECT_EQ(pal.pixels[1844], (std::array<std::int32_t, 4>{409, 409, 409, 409}));
    // Sample 9 sits on the first half-sample of pixel 2: its weight is shared with pixel 1.
    EXPECT_EQ(pal.pixels[9][0], 1);
    EXPECT_EQ(pal.pixels[9][1], 2);
    EXPECT_GT(pal.weights[9][0], 0.3f);
    // Sample 9 covers half-samples 11 to 25: seven lie on pixel 1 and eight, the centre among
    // them, on pixel 2.
    EXPECT_GT(pal.weights[9][1], pal.weights[9][0]);
    EXPECT_EQ(pal.weights[9][2], 0.0f);
}

TEST(SignalModel, LinePhasesAndSwitch) {
    for (const VicChip chip : {VicChip(VicChip::mos6569), VicChip(VicChip::mos6567r8), VicChip(VicChip::mos6567r56a)}) {
        const std::vector<double> phases = build_line_phases(chip, 20, 0);
        const double step = chip == VicChip::mos6567r56a ? 0.0 : 0.5;
        for (std::size_t r = 1; r < phases.size(); ++r) {
            const double d = std::fabs(phases[r] - phases[r - 1]);
            EXPECT_NEAR(std::fmod(d, 1.0), step, 1e-12) << chip.name() << " row " << r;
        }
        const std::vector<double> next = build_line_phases(chip, 20, 1);
        const double frame_step = chip == VicChip::mos6567r8 ? 0.5 : 0.0;
        // Compared without fmod, so whole cycles between frames must already be dropped; only the
        // half cycle of mos6567r8 remains.
        EXPECT_NEAR(next[0] - phases[0], frame_step, 1e-12) << chip.name();
    }
    // Referenced to x0: −15.1875 cycles for PAL, −12.6875 and −14.4375 for NTSC.
    EXPECT_DOUBLE_EQ(build_line_phases(VicChip::mos6569, 1, 0)[0], -15.1875);  // 14 × 283.5 is whole
    EXPECT_DOUBLE_EQ(build_line_phases(VicChip::mos6567r8, 1, 0)[0], -12.6875); // 38 × 227.5 too
    EXPECT_DOUBLE_EQ(build_line_phases(VicChip::mos6567r56a, 1, 0)[0], -14.4375);

    const std::vector<float> pal = build_line_switch(VicChip::mos6569, 4);
    EXPECT_EQ(pal, (std::vector<float>{1, -1, 1, -1}));  // raster line 14 is even
    EXPECT_EQ(build_line_switch(VicChip::mos6567r8, 3), (std::vector<float>{1, 1, 1}));
}

TEST(SignalModel, FlatAreasBlankingAndModulation) {
    CrtFrame frame(VicChip::mos6569, 5);
    // The colour changes at column 200, which is sample 200 × 4.5 = 900; the samples checked below
    // stay well clear of it, where the filter sees one colour only.
    for (std::size_t x = 200; x < 410; ++x) frame.pixels.at(x, 100) = 2;
    const SignalModel model(frame, colodore(), 0);
    const std::size_t n = model.samples_per_line();
    std::vector<float> y(n), u(n), v(n), composite(n), yc(n), y2(n), u2(n), v2(n);
    model.sample_crt_line(100, SignalMode::composite, y, u, v, composite);
    model.sample_crt_line(100, SignalMode::yc, y2, u2, v2, yc);

    const YuvPalette yuv = build_yuv_palette(colodore());
    // Entry 16 lies past the sixteen colours and has the same zero levels as the blanked samples
    // below.
    EXPECT_EQ(yuv[16].y, 0.0f);
    EXPECT_EQ(yuv[16].u, 0.0f);
    for (std::size_t i = 300; i < 800; ++i) {  // columns 67-177: green
        ASSERT_NEAR(y[i], yuv[5].y, 1e-6f) << i;
        ASSERT_NEAR(u[i], yuv[5].u, 1e-6f) << i;
        ASSERT_NEAR(v[i], yuv[5].v, 1e-6f) << i;
    }
    EXPECT_NEAR(y[1200], yuv[2].y, 1e-6f);
    EXPECT_EQ(y[0], 0.0f);  // blanked
    EXPECT_EQ(u[5], 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(y[i], y2[i]);
        ASSERT_EQ(composite[i], y[i] + yc[i]) << i;  // the same chrominance, plus Y
    }
    // The chrominance follows the subcarrier: U sin + V cos.
    const SubcarrierPhases p = model.subcarrier_phases(100, 0.0);
    // Eight samples span one subcarrier cycle, so sample 403 uses phase entry 3. The switch
    // carries the V sign of the line, and on an odd row it would be −1.
    EXPECT_FLOAT_EQ(yc[403], u[403] * p.sin[403 % 8] + model.switches[100] * v[403] * p.cos[403 % 8]);
    EXPECT_NEAR(p.sin[2] * p.sin[2] + p.cos[2] * p.cos[2], 1.0f, 1e-6f);
}

}  // namespace
}  // namespace kelvorin::core
