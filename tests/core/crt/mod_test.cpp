/*
 * Composes a signal from one flat picture for five pairings of chip and connection and compares
 * its geometry with a table of literals. The other call arguments stay fixed, so a difference
 * between rows comes from those two, and the failure text built in the loop names them. The
 * closing checks read the constant table directly.
 */
#include "core/crt/mod.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

TEST(CrtSignal, GeometryOfEachChip) {
    struct Case {
        VicChip chip;
        SignalConnection connection;
        std::uint64_t frames, samples, lines;
        // The window starts 24 pixels right of x0 in each row (51 − 27, 53 − 29, 57 − 33), and
        // window_y plus top_raster is 51 in each (37 + 14, 13 + 38).
        std::int32_t vis_x, x0, window_x, window_y;
        std::uint32_t top_raster;
        double frame_hz, fsc, rate;
    };
    const Case cases[] = {
        {VicChip::mos6569, SignalConnection::composite, 1, 1845, 288, 3, 27, 51, 37, 14, 50.124542124542124, 4.43361875,
         35.46895},
        {VicChip::mos6569, SignalConnection::rgb, 1, 1845, 288, 3, 27, 51, 37, 14, 50.124542124542124, 4.43361875,
         35.46895},
        {VicChip::mos6567r8, SignalConnection::composite, 2, 1505, 242, 6, 29, 53, 13, 38, 59.82610412401287, 3.579545,
         28.63636},
        {VicChip::mos6567r8, SignalConnection::yc, 1, 1505, 242, 6, 29, 53, 13, 38, 59.82610412401287, 3.579545,
         28.63636},
        {VicChip::mos6567r56a, SignalConnection::composite, 1, 1505, 242, 9, 33, 57, 13, 38, 60.99279878339695, 3.579545,
         28.63636},
    };
    const IndexImage picture(160, 200, 2);
    for (const Case& c : cases) {
        SignalOptions options;
        options.connection = c.connection;
        const CrtSignal s = compose_crt_signal(picture, BUILTIN_PALETTES[0].rgb, c.chip, {2, 1}, 6, std::nullopt,
                                               std::nullopt, options);
        const std::string what = std::string(c.chip.name()) + " " + std::string(c.connection.name());
        EXPECT_EQ(s.frames, c.frames) << what;
        EXPECT_EQ(s.samples_per_line, c.samples) << what;
        EXPECT_EQ(s.lines, c.lines) << what;
        // Only mos6567r8 over composite gives two frames: 2 × 242 × 1505 × 6 = 4,370,520 samples,
        // twice its yc count.
        EXPECT_EQ(s.samples.size(), c.frames * c.lines * c.samples * 6) << what;
        EXPECT_EQ(s.vis_x, c.vis_x) << what;
        EXPECT_EQ(s.vis_w, chip_timing(c.chip).vis_w) << what;
        EXPECT_EQ(s.x0, c.x0) << what;
        EXPECT_EQ(s.window_x, c.window_x) << what;
        EXPECT_EQ(s.window_y, c.window_y) << what;
        EXPECT_EQ(s.top_raster, c.top_raster) << what;
        EXPECT_EQ(s.frame_hz, c.frame_hz) << what;
        EXPECT_EQ(s.fsc_mhz, c.fsc) << what;
        // The rate is eight times the subcarrier: 8 × 4.43361875 = 35.46895.
        EXPECT_EQ(s.sample_rate_mhz, c.rate) << what;
        EXPECT_EQ(s.screen_w * s.samples_per_pixel, static_cast<double>(s.samples_per_line)) << what;
        EXPECT_EQ(s.sample_offset, 0.25);
        EXPECT_EQ(s.picture, (CrtRect{c.window_x, c.window_y, 320, 200})) << what;
        EXPECT_EQ(s.ntsc, is_ntsc(c.chip));
    }
    EXPECT_EQ(STANDARD_FACTS[0].pixel_aspect, 0.9365);
    EXPECT_EQ(STANDARD_FACTS[1].pixel_aspect, 0.75);
    // Multiplying by 1845 before dividing by 410 keeps the factor of 4.5 samples per pixel; 1845 /
    // 410 alone is 4 in integers.
    EXPECT_EQ(STANDARD_FACTS[0].width * STANDARD_FACTS[0].height * 1845 / 410 * 6, 3'188'160);
}

}  // namespace
}  // namespace kelvorin::core
