/*
 * Prepares source pictures under changing settings and checks which intermediate pictures are
 * made, kept or dropped. A prepared source carries two caches: the source shrunk by a whole
 * factor, and that shrunk picture after rotation and mirroring. The cache tests hand the last
 * result back into the next call, so their order matters: a step can reuse what the steps before
 * it left behind. Equal shared pointers show reuse, while pixel comparisons show that a new
 * picture is right. Other tests call the shrink functions directly, compare one worker with eight,
 * and run a child process out of memory.
 */
#include "core/convert/prepare.hpp"

#include "core/frame/resample.hpp"
#include "core/parallel.hpp"

#include "tests/core/convert/source_pictures.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kelvorin::core {
namespace {

using namespace testing_pictures;

// Zero for both sides leaves the canvas size to effective(). For hires that gives 320 x 200, the
// base of the scales noted in the tests: 4000 / 320 = 12.5.
Settings settings_for(Format format) {
    Settings s;
    s.format = format;
    s.w = 0;
    s.h = 0;
    return s;
}

// The previous result is taken by value, so a test can pass a copy and go on comparing with its
// own, or move it in to continue a chain.
PreparedSource prepare(const SourcePicture& source, const Settings& settings, std::optional<PreparedSource> previous = {}) {
    Result<PreparedSource> prepared = prepare_source(source, settings.effective(), std::move(previous));
    EXPECT_TRUE(prepared.has_value());
    return std::move(*prepared);
}

// Keeps the cache's own order, so comparing with {2, 4, 8} checks where the entries sit as well as
// which ones exist.
std::vector<std::size_t> shrunk_factors(const PreparedSource& p) {
    std::vector<std::size_t> out;
    for (const auto& s : p.shrunk_cache) out.push_back(s->factor);
    return out;
}

// The factor is read from the turn's own key, because a turn can stay cached after the shrink it
// was made from has gone.
std::vector<std::size_t> turned_factors(const PreparedSource& p) {
    std::vector<std::size_t> out;
    for (const auto& t : p.turned_cache) out.push_back(t.key.factor);
    return out;
}

// Channels run from 0 to 255, so a limit of 0.05 is a twentieth of one byte step. A size mismatch
// is reported without stopping the test, hence the loop bound by the shorter of the two.
float largest_difference(const RgbImage& a, const RgbImage& b) {
    EXPECT_EQ(a.w, b.w);
    EXPECT_EQ(a.h, b.h);
    float most = 0;
    for (std::size_t i = 0; i < std::min(a.data.size(), b.data.size()); ++i)
        most = std::max({most, std::fabs(a.data[i].r - b.data[i].r), std::fabs(a.data[i].g - b.data[i].g),
                         std::fabs(a.data[i].b - b.data[i].b)});
    return most;
}

// Shares one picture of ten million pixels among the tests of the suite, which saves generating it
// for each. They must leave it unchanged, since a later test reads the same object.
class LargePhoto : public ::testing::Test {
protected:
    static void SetUpTestSuite() { large = new SourcePicture(photo(4000, 2500)); }
    static void TearDownTestSuite() { delete large; }
    static SourcePicture* large;
};
SourcePicture* LargePhoto::large = nullptr;

TEST_F(LargePhoto, PreShrinksByTheLargestPowerOfTwoTheScreenAllows) {
    // Here s is the number of source pixels per canvas pixel. Factor 2 leaves 12.5 / 2 = 6.25 of
    // them for the final resample, whereas factor 4 would leave 3.125.
    const Settings hires = settings_for(Format::hires);
    EXPECT_EQ(preshrink_factor(hires.effective(), 4000, 2500), 2u);  // s = 12.5
    EXPECT_EQ(preshrink_factor(settings_for(Format::koala).effective(), 4000, 2500), 2u);
    EXPECT_EQ(preshrink_factor(settings_for(Format::chunky80).effective(), 4000, 2500), 2u);
    EXPECT_EQ(preshrink_factor(settings_for(Format::ecm).effective(), 4000, 2500), 1u);
    EXPECT_EQ(preshrink_factor(settings_for(Format::sprites).effective(), 4000, 2500), 1u);
    // Nearest picks single pixels and majority counts them, so both need the source's real
    // colours. Averaging beforehand would hand them mixtures.
    for (ResampleFilter filter : {ResampleFilter::nearest, ResampleFilter::majority}) {
        Settings s = hires;
        s.frame.filter = filter;
        EXPECT_EQ(preshrink_factor(s.effective(), 4000, 2500), 1u) << filter.name();
    }
    // The factor never exceeds the shorter side.
    EXPECT_EQ(preshrink_factor(hires.effective(), 4000, 1), 1u);
    EXPECT_EQ(preshrink_factor(hires.effective(), 1, 4000), 1u);

    const PreparedSource p = prepare(*large, hires);
    EXPECT_EQ(p.key.factor, 2u);
    EXPECT_EQ(p.picture->w, 2000u);
    EXPECT_EQ(p.picture->h, 1250u);
    EXPECT_EQ(p.shrunk_w, 2000u);
    EXPECT_EQ(p.shrunk_h, 1250u);
    // The turned size is counted in source pixels, unlike shrunk_w and the picture itself, so it
    // stays 4000 x 2500 whatever the factor.
    EXPECT_EQ(p.rotated_w, 4000u);
    EXPECT_EQ(p.rotated_h, 2500u);
    EXPECT_EQ(p.alpha, nullptr);
    // Untouched: the prepared picture is the shrunk picture itself.
    ASSERT_EQ(p.shrunk_cache.size(), 1u);
    EXPECT_EQ(p.picture, p.shrunk_cache[0]->picture);
}

TEST_F(LargePhoto, ZoomWithinTheFactorReusesThePreparedPicture) {
    Settings s = settings_for(Format::hires);
    const PreparedSource first = prepare(*large, s);
    const SharedRgbImage picture = first.picture;

    s.frame.zoom = 1.2;  // s = 10.4: still factor 2
    // Pan, tone, dither method and palette play no part in the key, so changing them leaves the
    // prepared picture current.
    s.frame.pan = {0.3, 0.7};
    s.tone.brightness = 0.3f;
    s.dither.method = DitherMethod::floyd;
    s.palette = "pepto";
    EXPECT_TRUE(first.is_current(s));
    // Passing `first` copies it, but the copy points to the same pictures, so the pointer
    // comparison below still holds.
    const PreparedSource second = prepare(*large, s, first);
    EXPECT_EQ(second.picture, picture);  // the same picture, not a copy of it
    EXPECT_EQ(second.shrunk_cache.size(), 1u);
    EXPECT_EQ(second.turned_cache.size(), 1u);
}

TEST_F(LargePhoto, ALargerFactorIsDerivedFromTheLargestCachedDivisor) {
    Settings s = settings_for(Format::hires);
    PreparedSource p = prepare(*large, s);  // factor 2
    // 12.5 / 0.7 = 17.9, and a quarter of that is still about 4.5 shrunk pixels per canvas pixel.
    s.frame.zoom = 0.7;                     // s = 17.9: factor 4
    EXPECT_FALSE(p.is_current(s));
    p = prepare(*large, s, std::move(p));
    EXPECT_EQ(p.key.factor, 4u);
    EXPECT_EQ(shrunk_factors(p), (std::vector<std::size_t>{2, 4}));
    EXPECT_EQ(turned_factors(p), (std::vector<std::size_t>{2, 4}));
    // This shared pointer keeps the factor-4 entry usable after p has been moved into the next
    // call.
    const auto four = p.shrunk_cache[1];
    // Derived from factor 2, it matches a direct shrink by 4 up to rounding.
    EXPECT_LT(largest_difference(*four->picture, shrink_source(*large, 4, 0)), 0.05f);

    s.frame.zoom = 0.35;  // s = 35.7: factor 8, from the factor-4 entry
    p = prepare(*large, s, std::move(p));
    EXPECT_EQ(p.key.factor, 8u);
    EXPECT_EQ(shrunk_factors(p), (std::vector<std::size_t>{2, 4, 8}));
    // Both routes average the same source pixels but round at different points. Exact equality
    // with one and inequality with the other therefore shows which cached entry was used.
    EXPECT_EQ(*p.picture, shrink_further(*four, 2, 4000, 2500).picture);
    EXPECT_NE(*p.picture, shrink_further(*p.shrunk_cache[0], 4, 4000, 2500).picture);
    EXPECT_EQ(p.picture->w, 500u);
    // 2500 / 8 = 312.5, and the half block left over gets a row of its own, so heights round up.
    EXPECT_EQ(p.picture->h, 313u);

    // Back to zoom 1: the factor-2 turn is still cached and nothing is made.
    const SharedRgbImage two = p.turned_cache[0].picture;
    s.frame.zoom = 1;
    p = prepare(*large, s, std::move(p));
    EXPECT_EQ(p.picture, two);
    EXPECT_EQ(shrunk_factors(p), (std::vector<std::size_t>{2, 4, 8}));
}

TEST(PrepareSource, TurningAgainReusesTheShrunkPicture) {
    const SourcePicture source = photo(64, 40);
    Settings s = settings_for(Format::hires);
    PreparedSource p = prepare(source, s);
    ASSERT_EQ(p.key.factor, 1u);
    const auto shrunk = p.shrunk_cache.at(0);

    // Rotation belongs to the second stage, so the new angle makes the result out of date without
    // touching the shrink.
    s.frame.rotate = 30;
    EXPECT_FALSE(p.is_current(s));
    p = prepare(source, s, std::move(p));
    ASSERT_EQ(p.shrunk_cache.size(), 1u);
    EXPECT_EQ(p.shrunk_cache[0], shrunk);
    // The upright turn is gone: a new angle replaces the cached turns, while turns that differ
    // just in factor are kept side by side.
    EXPECT_EQ(p.turned_cache.size(), 1u);
    // 64 x 0.866 + 40 x 0.5 = 75.4 and 64 x 0.5 + 40 x 0.866 = 66.6. Both round up so that the
    // whole turned picture fits.
    EXPECT_EQ(p.picture->w, 76u);  // ceil(64 cos 30 + 40 sin 30)
    EXPECT_EQ(p.picture->h, 67u);  // ceil(64 sin 30 + 40 cos 30)
    EXPECT_EQ(p.rotated_w, 76u);
    EXPECT_EQ(p.rotated_h, 67u);
    EXPECT_EQ(p.shrunk_w, 64u);
    // Opaque: no alpha plane after the turn either, the corners are matte.
    EXPECT_EQ(p.alpha, nullptr);
    EXPECT_EQ(p.picture->at(0, 0), (Rgb{0, 0, 0}));

    s.frame.rotate = 0;
    p = prepare(source, s, std::move(p));
    EXPECT_EQ(p.shrunk_cache[0], shrunk);
    EXPECT_EQ(p.turned_cache.size(), 1u);
    // With nothing to turn, the result points at the shrunk picture instead of holding a copy.
    EXPECT_EQ(p.picture, shrunk->picture);

    // 360 degrees is another key, but turns nothing.
    s.frame.rotate = 360;
    // The key compares the angle as given, without reducing it to one full circle, so the
    // preparation runs again and then finds no work to do.
    EXPECT_FALSE(p.is_current(s));
    p = prepare(source, s, std::move(p));
    EXPECT_EQ(p.picture, shrunk->picture);

    // Mirroring makes a new picture from the same shrink.
    s.frame.flip_h = true;
    p = prepare(source, s, std::move(p));
    EXPECT_EQ(p.shrunk_cache[0], shrunk);
    EXPECT_NE(p.picture, shrunk->picture);
    // The picture is 64 wide, so mirroring brings column 63 to column 0.
    EXPECT_EQ(p.picture->at(0, 0), shrunk->picture->at(63, 0));
}

TEST(PrepareSource, TheFullSizePictureIsLetGoOnceAShrunkOneIsWanted) {
    const SourcePicture source = photo(1000, 700);
    Settings s = settings_for(Format::hires);
    PreparedSource p = prepare(source, s);
    EXPECT_EQ(shrunk_factors(p), std::vector<std::size_t>{1});
    // At zoom 1 the scale is 1000 / 320 = 3.125, which calls for factor 1. A quarter of the zoom
    // makes it four times as large.
    s.frame.zoom = 0.25;  // s = 12.5: factor 2, made from the source again
    p = prepare(source, s, std::move(p));
    EXPECT_EQ(shrunk_factors(p), std::vector<std::size_t>{2});
    EXPECT_EQ(*p.picture, shrink_source(source, 2, 0));
    EXPECT_EQ(turned_factors(p), (std::vector<std::size_t>{1, 2}));
    // Back at factor 1 the turn is still cached, though its shrink is gone.
    s.frame.zoom = 1;
    const SharedRgbImage full = p.turned_cache[0].picture;
    p = prepare(source, s, std::move(p));
    EXPECT_EQ(p.picture, full);
    // Taking the turn from the cache must not bring the factor-1 shrink back.
    EXPECT_EQ(shrunk_factors(p), std::vector<std::size_t>{2});
}

// The matte is mixed into partly transparent pixels during the shrink, so a new colour makes the
// shrunk pictures as stale as the turned ones.
TEST(PrepareSource, AnotherMatteEmptiesBothCaches) {
    const SourcePicture source = photo(64, 40, true);
    Settings s = settings_for(Format::hires);
    s.frame.rotate = 10;
    PreparedSource p = prepare(source, s);
    s.frame.rotate = 20;
    p = prepare(source, s, std::move(p));
    // Holding the old entry keeps its memory in use. A new entry can't then land on the same
    // address and pass for the old one.
    const auto old_shrunk = p.shrunk_cache.at(0);
    s.frame.matte = "#FF0000";
    EXPECT_FALSE(p.is_current(s));
    p = prepare(source, s, std::move(p));
    ASSERT_EQ(p.shrunk_cache.size(), 1u);
    EXPECT_NE(p.shrunk_cache[0], old_shrunk);
    // Red sits in the lowest byte of the number, so "#FF0000" becomes 0x0000ff rather than
    // 0xff0000.
    EXPECT_EQ(p.shrunk_cache[0]->matte, 0x0000ffu);
    EXPECT_EQ(p.turned_cache.size(), 1u);
    EXPECT_EQ(p.key.matte, 0x0000ffu);
}

// The source is opaque, so the matte shows just in the corners that the rotation opens up. Those
// are green for koala and black for ecm, whatever matte is set, which is why the turn alone has to
// be redone.
TEST(PrepareSource, EcmTurnsAgainOnBlackButKeepsTheShrink) {
    const SourcePicture source = photo(64, 40);
    Settings s = settings_for(Format::koala);
    s.frame.matte = "#00ff00";
    s.frame.rotate = 30;
    PreparedSource p = prepare(source, s);
    ASSERT_EQ(p.key.factor, 1u);
    const auto shrunk = p.shrunk_cache.at(0);
    EXPECT_EQ(p.picture->at(0, 0), (Rgb{0, 255, 0}));

    s.format = Format::ecm;
    EXPECT_FALSE(p.is_current(s));
    p = prepare(source, s, std::move(p));
    EXPECT_TRUE(p.key.ecm);
    ASSERT_EQ(p.shrunk_cache.size(), 1u);
    EXPECT_EQ(p.shrunk_cache[0], shrunk);
    ASSERT_EQ(p.turned_cache.size(), 1u);
    EXPECT_EQ(p.picture->at(0, 0), (Rgb{0, 0, 0}));
}

TEST(PrepareSource, TransparencyTravelsAsAnAlphaPlaneAndTurnedCornersAreTransparent) {
    const SourcePicture source = photo(64, 40, true);
    Settings s = settings_for(Format::hires);
    s.frame.rotate = 30;
    const PreparedSource p = prepare(source, s);
    ASSERT_NE(p.alpha, nullptr);
    // The alpha plane goes through the same turn as the colours, so a position means the same
    // pixel in both.
    EXPECT_EQ(p.alpha->w, p.picture->w);
    EXPECT_EQ(p.alpha->h, p.picture->h);
    EXPECT_EQ(p.alpha->at(0, 0), (Rgb{0, 0, 0}));
    // Alpha is stored as an ordinary RGB picture with the same value in its channels, so reading r
    // is enough.
    EXPECT_EQ(p.alpha->at(p.alpha->w / 2, p.alpha->h / 2).r, p.alpha->at(p.alpha->w / 2, p.alpha->h / 2).g);
}

TEST(ShrinkSource, AveragesInLinearLightAndLaysPartlyTransparentPixelsOnTheMatte) {
    SourcePicture p;
    p.w = 3;
    p.h = 2;
    // Black and white alternate; the last column is a narrower block of its own.
    p.rgba = {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0};
    p.has_alpha = true;
    // Three columns in blocks of two give two blocks. The first holds two black and two white
    // pixels; the second is one column wide and holds two fully transparent ones.
    const RgbImage shrunk = shrink_source(p, 2, 0xffffff);
    ASSERT_EQ(shrunk.w, 2u);
    ASSERT_EQ(shrunk.h, 1u);
    EXPECT_NEAR(shrunk.data[0].r, 187.5f, 0.5f);  // linear mean 0.5, not 127.5
    EXPECT_NEAR(shrunk.data[1].g, 255.0f, 1e-3f);  // fully transparent pixels show the white matte
    const RgbImage alpha = shrink_source_alpha(p, 2);
    EXPECT_EQ(alpha.data[0], (Rgb{255, 255, 255}));
    EXPECT_EQ(alpha.data[1], (Rgb{0, 0, 0}));
}

// At factor 4 the last row of 203 x 101 holds one source line, as 101 - 100 = 1. At factor 16 the
// last block is five lines high, made of cached rows worth 4 and 1. Weighing them equally would
// count that single line four times too heavily.
TEST(ShrinkFurther, WeighsNarrowEdgeBlocksByTheSourcePixelsTheyHold) {
    const SourcePicture source = photo(203, 101, true);
    const auto cached = std::make_shared<ShrunkSource>();
    cached->factor = 4;
    cached->picture = std::make_shared<const RgbImage>(shrink_source(source, 4, 0x808080));
    cached->alpha = std::make_shared<const RgbImage>(shrink_source_alpha(source, 4));
    cached->matte = 0x808080;
    // The second argument multiplies the cached factor, 4 x 4 = 16. The source size is needed to
    // work out how many source pixels the edge blocks hold.
    const ShrunkPictures derived = shrink_further(*cached, 4, 203, 101);
    EXPECT_LT(largest_difference(derived.picture, shrink_source(source, 16, 0x808080)), 0.05f);
    ASSERT_TRUE(derived.alpha.has_value());
    EXPECT_LT(largest_difference(*derived.alpha, shrink_source_alpha(source, 16)), 1e-3f);
}

TEST(PrepareSource, SameResultWithOneWorkerAndEight) {
    const SourcePicture source = photo(900, 700, true);
    Settings s = settings_for(Format::hires);
    s.frame.rotate = 17;
    s.frame.flip_v = true;
    s.frame.zoom = 0.2;
    // The cap lasts until the lambda returns, so it covers the whole preparation and is lifted
    // before the next run.
    const auto run = [&](std::size_t workers) {
        ThreadCap cap(workers);
        return prepare(source, s);
    };
    const PreparedSource one = run(1), eight = run(8);
    // Makes sure a shrink really took place; otherwise the comparison would say nothing about how
    // that stage splits its work.
    EXPECT_GE(one.key.factor, 2u);
    EXPECT_EQ(*one.picture, *eight.picture);
    EXPECT_EQ(*one.alpha, *eight.alpha);
}

// Memory use in pages of the running process.
std::size_t mapped_bytes() {
    // The first number in statm is the total virtual size, the same quantity that RLIMIT_AS
    // limits. If it can't be read, the result is 0.
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm) {
        if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return pages * 4096;
}

// Prepares a picture larger than the memory left to the process, and exits 0 when that is a message.
void prepare_beyond_memory() {
    ThreadCap one(1);
    // The source is built before the limit is set, so the allocation that fails is one made by
    // prepare_source.
    const SourcePicture big = photo(6000, 4000);
    Settings s = settings_for(Format::hires);
    s.frame.filter = ResampleFilter::nearest;  // factor 1: the whole picture as floats
    const Settings eff = s.effective();
    rlimit limit{};
    // Leaves 64 MiB to grow. The float picture needs 6000 x 4000 x 12 bytes, about 288 million, so
    // it can't fit.
    limit.rlim_cur = mapped_bytes() + (64u << 20);
    limit.rlim_max = RLIM_INFINITY;
    setrlimit(RLIMIT_AS, &limit);
    const Result<PreparedSource> prepared = prepare_source(big, eff, std::nullopt);
    // The death test matches its pattern against stderr, so the message has to go there.
    std::fputs(prepared ? "prepared" : prepared.error().display().c_str(), stderr);
    std::exit(prepared ? 1 : 0);
}

TEST(PrepareSourceDeathTest, RunningOutOfMemoryIsAMessage) {
    // The threadsafe style starts the test program afresh for the child. The memory limit applies
    // to that child and ends with it, leaving the other tests unaffected.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(prepare_beyond_memory(), ::testing::ExitedWithCode(0),
                "There isn't enough memory to prepare the 6,000 × 4,000 picture");
}

}  // namespace
}  // namespace kelvorin::core
