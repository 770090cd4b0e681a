/*
 * Checks the report on whether a full-screen picture, once packed, fits the room it has. Pictures
 * are made in code, flat, photo-like or noisy, and go to compute_fit_report directly or through a
 * cache whose computing is counted. The hash is held to fixed values, and the last test ties the
 * report to the real packing: what is said to fit must pack.
 */
#include "core/prg/fullraced/fit_report.hpp"

#include "core/json/value.hpp"
#include "core/pack16/fullscreen.hpp"
#include "tests/core/pack16/pictures.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace kelvorin::core {
namespace {

using pack16_test::noise_picture;
using pack16_test::photo_picture;

TEST(FitReportHash, IsSipHashOneThreeWithKeysZero) {
    // The values of CPython's own SipHash-1-3 (hash() of bytes under PYTHONHASHSEED=0, whose keys
    // are 0 then).
    std::vector<std::uint8_t> fifteen(15);
    // Fifteen bytes make one 8-byte word and a tail of seven, while the eight zeros hashed next
    // are a whole word without a tail.
    for (std::size_t i = 0; i < fifteen.size(); ++i) fifteen[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(siphash13(fifteen), 0xf30eb725bb91c9eaULL);
    EXPECT_EQ(siphash13(std::vector<std::uint8_t>(8, 0)), 0xbd60acb658c79e45ULL);
    // The length 16 as eight bytes, low byte first, then the bytes 0 to 15: the form a picture is
    // hashed in, on a small scale.
    std::vector<std::uint8_t> counted{16, 0, 0, 0, 0, 0, 0, 0};
    for (std::uint8_t i = 0; i < 16; ++i) counted.push_back(i);
    EXPECT_EQ(siphash13(counted), 0x5026d4b5372d6206ULL);
    // A picture: its byte count, then its bytes.
    IndexImage picture(384, 240);
    for (std::size_t y = 0; y < 240; ++y)
        for (std::size_t x = 0; x < 384; ++x) picture.at(x, y) = static_cast<std::uint8_t>((x * 7 + y * 3) % 16);
    EXPECT_EQ(picture_hash(picture), 0x622dbdf4632326f8ULL);
}

// A cache whose computing is counted.
struct Counted {
    FitReportCache cache;
    // Atomic because the count goes up on whichever thread is asking, and in the thread test six
    // ask at once.
    std::atomic<int> computed{0};
    std::optional<FitReport> ask(Format format, const IndexImage& picture) {
        // The cache calls this back when it has to compute, so a question it answers from its
        // store leaves the count as it was.
        return cache.report(format, picture, [&](const IndexImage& p, const FullScreenLayout& layout) {
            ++computed;
            return compute_fit_report(p, layout);
        });
    }
};

TEST(FitReportCache, ComputesOncePerPictureAndFormat) {
    Counted c;
    // Flat pictures in the sizes of the two full-screen formats, 384 x 240 for hires16full and 384
    // x 272 for hires16pal.
    const IndexImage full(384, 240, 3), pal(384, 272, 3);
    // Not a full-screen format, or not its screen's size: no report, nothing computed.
    EXPECT_FALSE(c.ask(Format::hires16, full));
    EXPECT_FALSE(c.ask(Format::koala, full));
    EXPECT_FALSE(c.ask(Format::hires16full, pal));
    EXPECT_FALSE(c.ask(Format::hires16pal, full));
    EXPECT_FALSE(c.ask(Format::hires16full, IndexImage(320, 240, 3)));
    EXPECT_EQ(c.computed, 0);

    const std::optional<FitReport> first = c.ask(Format::hires16full, full);
    ASSERT_TRUE(first);
    EXPECT_EQ(c.ask(Format::hires16full, full), first);
    EXPECT_EQ(c.computed, 1);
    IndexImage changed = full;
    // A single changed pixel makes it another picture, with a report of its own.
    changed.at(200, 100) = 4;
    EXPECT_TRUE(c.ask(Format::hires16full, changed));
    EXPECT_EQ(c.computed, 2);
    // The cache keeps the last report only; the other format's picture pushes it out.
    EXPECT_TRUE(c.ask(Format::hires16pal, pal));
    // The count goes full 1, changed 2, pal 3, and changed again 4, because pal had taken its
    // place. Asking once more stays at 4.
    EXPECT_TRUE(c.ask(Format::hires16full, changed));
    EXPECT_EQ(c.computed, 4);
    EXPECT_TRUE(c.ask(Format::hires16full, changed));
    EXPECT_EQ(c.computed, 4);
}

TEST(FitReportCache, CallersOnSeveralThreadsGetOneAnswer) {
    Counted c;
    const IndexImage picture = photo_picture(384, 240, 7);
    // One slot for each thread, sized beforehand, so the threads can write without a lock.
    std::vector<std::optional<FitReport>> got(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] { got[i] = c.ask(Format::hires16full, picture); });
    for (std::thread& t : threads) t.join();
    for (const auto& report : got) EXPECT_EQ(report, got.front());
    // Several threads may compute before a report is stored, so just the lower bound is fixed;
    // their answers must be equal all the same.
    EXPECT_GE(c.computed, 1);
    const int after = c.computed;
    EXPECT_EQ(c.ask(Format::hires16full, picture), got.front());
    EXPECT_EQ(c.computed, after);
}

TEST(FitReport, FitsWithItsBytesOrSaysWhy) {
    const IndexImage flat(384, 240, 6);
    const FitReport fits = compute_fit_report(flat, HIRES16FULL_LAYOUT);
    // The whole JSON is compared, so a picture that fits must have no "why" in it.
    EXPECT_EQ(
        fits.to_json(),
        (json::Value{{"bytes", pack16_encode(flat, PACK_FIXED_NEAR).bytes.size()}, {"fits", true}, {"room", 45808}}));
    const IndexImage noise = noise_picture(384, 272, 3, 16);
    const FitReport busy = compute_fit_report(noise, HIRES16PAL_LAYOUT);
    EXPECT_FALSE(busy.fits);
    EXPECT_EQ(busy.room, 45808u);
    // When nothing fits, the smaller of the near and far packings is the size reported.
    EXPECT_EQ(busy.bytes, std::min(pack16_encode(noise, PACK_FIXED_NEAR).bytes.size(),
                                   pack16_encode(noise, PACK_FIXED_FAR).bytes.size()));
    ASSERT_TRUE(busy.why);
    EXPECT_TRUE(busy.why->starts_with("the picture packs to ")) << *busy.why;
    EXPECT_EQ(busy.to_json()["why"], *busy.why);
    // Asking by format gives the same report, and none for hires16, which is not a full-screen
    // format.
    EXPECT_EQ(hires16_fit_report(Format::hires16pal, noise), busy);
    EXPECT_FALSE(hires16_fit_report(Format::hires16, noise));
}

// A photo-like picture with more and more of its pixels noise, past the room: wherever the report
// says it fits, the export's packing succeeds.
TEST(FitReport, WhatFitsAlwaysExports) {
    const IndexImage photo = photo_picture(384, 240, 2);
    // Each pixel turns to its own noise colour once the share of noise passes its threshold.
    pack16_test::Seeded random(17);
    // Drawn once for all shares: a pixel that is noise at 600 has the same colour at 640, so each
    // picture adds noise to the one before.
    std::vector<std::uint32_t> threshold(photo.data.size()), noise(photo.data.size());
    for (std::size_t i = 0; i < photo.data.size(); ++i) {
        threshold[i] = random.below(1000);
        noise[i] = random.below(16);
    }
    bool fitted = false, failed = false;
    // Shares are in thousandths, so 600 turns about 60% of the pixels. The loop ends at the first
    // picture that does not fit.
    for (std::uint32_t share = 600; share <= 800 && !failed; share += 40) {
        IndexImage picture = photo;
        for (std::size_t i = 0; i < picture.data.size(); ++i)
            if (threshold[i] < share) picture.data[i] = static_cast<std::uint8_t>(noise[i]);
        const FitReport report = compute_fit_report(picture, HIRES16FULL_LAYOUT);
        SCOPED_TRACE(::testing::Message() << share / 10.0 << "% noise: " << report.bytes << " bytes");
        EXPECT_EQ(report.why.has_value(), !report.fits);
        if (report.fits) {
            fitted = true;
            const Result<FittedPacking> packed = pack_fullraced_picture(picture, HIRES16FULL_LAYOUT);
            EXPECT_TRUE(packed) << packed.error().display();
        } else {
            failed = true;
        }
    }
    // Both sides of the limit must have been met. If no picture fitted, the packing above would
    // never have been tried.
    EXPECT_TRUE(fitted);
    EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace kelvorin::core
