/*
 * Renders small colour-index pictures into binary16 television samples and checks the colours that
 * come back, for several chips, connections and decoders. Most tests build options with with(),
 * pass them to render(), and read single samples through rgb_at() or compare whole byte buffers.
 * The comb test goes one level lower and decodes single lines, so that it can set the luminance
 * beside the composite signal it came from. The last tests cover refused input and the two biquad
 * filters on their own.
 */
#include "core/crt/decode.hpp"
#include "core/crt/mod.hpp"
#include "core/parallel.hpp"

#include "tests/core/crt/half_floats.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvorin::core {
namespace {

using testing::half_rounding;
using testing::rgb_at;

const PaletteColors& colodore() { return BUILTIN_PALETTES[0].rgb; }

// Sixteen vertical bands of 20 pixels, colour 0 to 15.
IndexImage bands() {
    IndexImage out(320, 200);
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 320; ++x) out.at(x, y) = static_cast<std::uint8_t>(x / 20);
    return out;
}

// Starts from the default options and sets just these three, so a test can change one more field
// and compare against an otherwise equal render.
SignalOptions with(SignalConnection connection, SignalDecoder decoder = SignalDecoder::notch,
                   ChromaBandwidth chroma = ChromaBandwidth::tv) {
    SignalOptions o;
    o.connection = connection;
    o.decoder = decoder;
    o.chroma = chroma;
    return o;
}

// The default picture is built anew on each call that omits it. Scale, placement and border
// arguments are fixed here, so two renders of one picture differ only through the chip and the
// options.
CrtSignal render(VicChip chip, const SignalOptions& options, const IndexImage& picture = bands()) {
    return compose_crt_signal(picture, colodore(), chip, {1, 1}, 0, std::nullopt, std::nullopt, options);
}

const VicChip chips[] = {VicChip::mos6569, VicChip::mos6567r8, VicChip::mos6567r56a};
const SignalConnection connections[] = {SignalConnection::composite, SignalConnection::yc, SignalConnection::rgb};

// A frame with no picture placed on it shows its border colour over the whole unblanked area,
// which makes the surroundings of the sample flat. With 1845 samples for 410 pixels, 4.5 each,
// sample 900 falls on column 200, far from the blanked edges.
TEST(Decoder, RgbShowsThePaletteOnAFlatArea) {
    for (std::uint8_t c = 0; c < 16; ++c) {
        const CrtFrame frame(VicChip::mos6569, c);
        const CrtSignal s = render_crt_signal(frame, colodore(), with(SignalConnection::rgb), {});
        SignalOptions brighter = with(SignalConnection::rgb);
        brighter.brightness = 0.3f;
        const CrtSignal b = render_crt_signal(frame, colodore(), brighter, {});
        const testing::Rgb3 got = rgb_at(s.samples, 1845, 100, 900);
        const testing::Rgb3 lifted = rgb_at(b.samples, 1845, 100, 900);
        const float want[] = {colodore()[c][0] / 255.0f, colodore()[c][1] / 255.0f, colodore()[c][2] / 255.0f};
        const float have[] = {got.r, got.g, got.b};
        const float up[] = {lifted.r, lifted.g, lifted.b};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(have[k], want[k], half_rounding(want[k]) + 1e-5f) << int(c) << " channel " << k;
            // Brightness is expected to add to each channel without clipping: a channel at 1.0 has
            // to read 1.3. The tolerance is half a binary16 step, 2^-11 at 1.3, plus a little for
            // float arithmetic.
            EXPECT_NEAR(up[k], want[k] + 0.3f, half_rounding(want[k] + 0.3f) + 1e-5f) << int(c) << " channel " << k;
        }
    }
}

TEST(Decoder, NoSaturationIsGreyOnEveryConnection) {
    for (const VicChip chip : chips)
        for (const SignalConnection connection : connections) {
            SignalOptions o = with(connection);
            o.saturation = 0;
            const CrtSignal s = render(chip, o);
            const std::size_t n = s.samples_per_line;
            for (std::size_t r = 20; r < s.lines; r += 37)
                for (std::size_t i = 0; i < n; i += 7) {
                    const testing::Rgb3 p = rgb_at(s.samples, n, r, i);
                    // Red and blue have to match bit for bit, while green may be off by two
                    // roundings to binary16.
                    ASSERT_EQ(p.r, p.b) << chip.name() << " " << connection.name() << " " << r << "," << i;
                    ASSERT_NEAR(p.g, p.r, 2 * half_rounding(p.r)) << chip.name() << " " << r << "," << i;
                }
        }
}

TEST(Decoder, OptionsThatChangeNothing) {
    // The 6567R56A's lines hold whole subcarrier cycles: its comb request decodes with the notch.
    EXPECT_EQ(render(VicChip::mos6567r56a, with(SignalConnection::composite, SignalDecoder::comb)).samples,
              render(VicChip::mos6567r56a, with(SignalConnection::composite)).samples);
    // PAL always band-limits U and V.
    for (const SignalConnection connection : {SignalConnection::composite, SignalConnection::yc})
        EXPECT_EQ(render(VicChip::mos6569, with(connection, SignalDecoder::notch, ChromaBandwidth::iq)).samples,
                  render(VicChip::mos6569, with(connection)).samples);
    // NTSC's I and Q do differ from its U and V.
    EXPECT_NE(render(VicChip::mos6567r8, with(SignalConnection::yc, SignalDecoder::notch, ChromaBandwidth::iq)).samples,
              render(VicChip::mos6567r8, with(SignalConnection::yc)).samples);
    // The counterpart to the first comparison: on this chip the comb does alter the samples, so
    // equality on the 6567R56A can't come from an option that has no effect anywhere.
    EXPECT_NE(render(VicChip::mos6567r8, with(SignalConnection::composite, SignalDecoder::comb)).samples,
              render(VicChip::mos6567r8, with(SignalConnection::composite)).samples);
}

TEST(Decoder, TheSecondNtscFrameCrawlsWhereThereIsColour) {
    const CrtSignal s = render(VicChip::mos6567r8, with(SignalConnection::composite));
    // Has to hold before the buffer is split, since the second half is read at an offset of one
    // whole frame.
    ASSERT_EQ(s.frames, 2u);
    // Here frame counts channel values, three per sample. Each takes two bytes, hence the factor 2
    // in the spans, which point into s.samples and need s to stay alive.
    const std::size_t n = s.samples_per_line, frame = s.lines * n * 3;
    const std::span<const std::uint8_t> first(s.samples.data(), frame * 2);
    const std::span<const std::uint8_t> second(s.samples.data() + frame * 2, frame * 2);
    auto differs = [&](std::size_t r, std::size_t i0, std::size_t i1) {
        for (std::size_t i = i0; i < i1; ++i) {
            const testing::Rgb3 a = rgb_at(first, n, r, i), b = rgb_at(second, n, r, i);
            if (a.r != b.r || a.g != b.g || a.b != b.b) return true;
        }
        return false;
    };
    // Row 100, the red band (colour 2, columns 93-112 of the frame) and the black border.
    EXPECT_TRUE(differs(100, 350, 380));
    EXPECT_FALSE(differs(5, 100, 1400));  // all black: no chrominance to crawl
}

// Averaging two lines whose phase errors are opposite keeps the hue and shortens the chrominance
// by the cosine of the error. The test compares a render without error, one with error, and one
// with the same error but no delay line.
TEST(Decoder, PalDelayLineTurnsAPhaseErrorIntoLessSaturation) {
    const IndexImage red(320, 200, 2);
    SignalOptions o = with(SignalConnection::yc);
    const CrtSignal right = render(VicChip::mos6569, o, red);
    o.phase_error = 30;
    const CrtSignal off = render(VicChip::mos6569, o, red);
    // The options build up: phase_error is still 30 here, so only the delay line separates this
    // render from the previous one.
    o.delay_line = false;
    const CrtSignal alternating = render(VicChip::mos6569, o, red);
    const std::size_t i = 900;
    auto at = [&](const CrtSignal& s, std::size_t r) { return rgb_at(s.samples, 1845, r, i); };
    // With the delay line neighbouring rows agree and red is paler (less red over green).
    const testing::Rgb3 a = at(off, 100), b = at(off, 101), base = at(right, 100);
    EXPECT_NEAR(a.r, b.r, 2e-3f);
    EXPECT_NEAR(a.g, b.g, 2e-3f);
    EXPECT_NEAR(a.b, b.b, 2e-3f);
    EXPECT_LT(a.r - a.g, base.r - base.g - 0.01f);
    // Without it the error shows as hue shifts the other way on every other line.
    const testing::Rgb3 c = at(alternating, 100), d = at(alternating, 101);
    EXPECT_GT(std::fabs(c.b - d.b), 0.02f);
}

TEST(Decoder, CombKeepsTheFirstRowsSignalAsLuminance) {
    CrtFrame frame(VicChip::mos6567r8, 0);
    // Rows 0 and 1 are normally blanked. Without colour on them there would be no chrominance to
    // separate, and row 1 could not show a difference between luminance and signal.
    frame.place_picture(IndexImage(320, 300, 2), {1, 1}, std::nullopt);  // covers row 0 as well
    const FrameDecoder decoder(frame, colodore(), with(SignalConnection::composite, SignalDecoder::comb), 0);
    // A comb request can fall back to the notch on some chips, which would make the comparisons
    // below meaningless.
    ASSERT_TRUE(decoder.comb);
    const std::size_t n = decoder.samples_per_line();
    LineScratch scratch(n);
    std::vector<float> y(n), u(n), v(n), sy(n), su(n), sv(n), signal(n);
    decoder.decode_crt_line(0, scratch, y, u, v);
    decoder.model.sample_crt_line(0, SignalMode::composite, sy, su, sv, signal);
    // Row 0 has no row before it to comb against, so its luminance must be the composite signal
    // unchanged, bit for bit.
    EXPECT_EQ(y, signal);
    decoder.decode_crt_line(1, scratch, y, u, v);
    // Samples row 1 afresh, because signal still holds row 0.
    decoder.model.sample_crt_line(1, SignalMode::composite, sy, su, sv, signal);
    EXPECT_NE(y, signal);
}

TEST(Decoder, TheSameBytesOnOneWorkerAndMany) {
    const SignalOptions cases[] = {with(SignalConnection::composite),
                                   with(SignalConnection::composite, SignalDecoder::comb),
                                   with(SignalConnection::yc, SignalDecoder::notch, ChromaBandwidth::iq)};
    for (const VicChip chip : chips)
        for (const SignalOptions& o : cases) {
            const CrtSignal many = render(chip, o);
            // The cap lives to the end of the loop body, so the uncapped render has to come before
            // it.
            ThreadCap one(1);
            EXPECT_EQ(render(chip, o).samples, many.samples) << chip.name();
        }
}

TEST(Decoder, ScreensOfAnotherSizeAreRefused) {
    CrtFrame frame(VicChip::mos6569, 0);
    // One column short of the 410 this chip needs.
    frame.pixels = IndexImage(409, 288);
    // The exact size for a frame: 288 rows of 1845 samples, each three channels of two bytes. Only
    // the screen can then be the cause of the refusal.
    std::vector<std::uint8_t> out(288 * 1845 * 6);
    EXPECT_THROW(decode_crt_frame(frame, colodore(), {}, 0, out), Panic);
    CrtFrame right(VicChip::mos6569, 0);
    std::vector<std::uint8_t> short_out(10);
    EXPECT_THROW(decode_crt_frame(right, colodore(), {}, 0, short_out), Panic);
    // Set after the short buffer has been tried, so each call has one defect. Palette indices end
    // at 15.
    right.pixels.at(100, 100) = 17;
    EXPECT_THROW(decode_crt_frame(right, colodore(), {}, 0, out), Panic);
}

TEST(Biquad, NotchAndBandPassAreComplements) {
    const Biquad notch = Biquad::notch(4.43361875, 35.46895, 1.3), band = Biquad::bandpass(4.43361875, 35.46895, 1.3);
    // Their numerators add up to the shared denominator: the two responses sum to 1.
    EXPECT_EQ(notch.a1, band.a1);
    // Compared exactly, unlike the sums below, which allow for a few units of rounding in the last
    // place.
    EXPECT_EQ(notch.a2, band.a2);
    EXPECT_DOUBLE_EQ(notch.b0 + band.b0, 1.0);
    EXPECT_DOUBLE_EQ(notch.b1 + band.b1, notch.a1);
    EXPECT_DOUBLE_EQ(notch.b2 + band.b2, notch.a2);
    // A constant line starts in its steady state: the notch passes it, the band-pass gives 0.
    const std::vector<float> flat(50, 0.4f);
    std::vector<float> out(50);
    // Checked from the first value on: starting from a zero state, the first output would be b0 *
    // 0.4 instead of 0.4.
    notch.run(flat, out);
    for (const float v : out) ASSERT_NEAR(v, 0.4f, 1e-6f);
    band.run(flat, out);
    for (const float v : out) ASSERT_NEAR(v, 0.0f, 1e-6f);
}

}  // namespace
}  // namespace kelvorin::core
