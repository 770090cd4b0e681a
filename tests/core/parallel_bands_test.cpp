#include "core/parallel_bands.hpp"

#include "core/error.hpp"
#include "core/parallel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kelvorin::core {
namespace {

// Runs `body` under a cap of `workers` (none: as many as the pool has).
template <class Body>
void with_workers(std::optional<std::size_t> workers, Body&& body) {
    std::optional<ThreadCap> cap;
    if (workers) cap.emplace(*workers);
    body();
}

const std::optional<std::size_t> worker_caps[] = {1, 2, std::nullopt};

// Every band is made once, and the reader finds each band's work done once it has waited for it,
// however few workers make them and however slowly: the odd bands dawdle, so that the reader
// catches up with them.
TEST(MakeBandsWhile, TheReaderFindsEveryBandMadeOnceAfterWaitingForIt) {
    for (const auto workers : worker_caps)
        for (const std::size_t count : {0u, 1u, 2u, 9u}) {
            with_workers(workers, [&] {
                std::vector<std::atomic<int>> made(count);
                std::vector<std::size_t> values(count, 0);
                std::vector<std::size_t> read;
                make_bands_while(
                    count,
                    [&](std::size_t band) {
                        if (band % 2 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                        values[band] = band * 10 + 1;
                        ++made[band];
                    },
                    [&](const BandsMade& bands) {
                        for (std::size_t band = 0; band < count; ++band) {
                            bands.wait_for(band + 1);
                            read.push_back(values[band]);
                        }
                    });
                for (std::size_t band = 0; band < count; ++band) {
                    EXPECT_EQ(made[band].load(), 1) << count << " bands, band " << band;
                    EXPECT_EQ(read[band], band * 10 + 1) << count << " bands, band " << band;
                }
            });
        }
}

// The leading bands, those the reader starts on, are made one at a time and in order before the
// reader begins and before any other band begins; as many leading bands as there are bands or more
// make them all so. With none the reader may begin at once.
TEST(MakeBandsWhile, TheLeadingBandsAreMadeBeforeTheReaderAndTheOtherBandsBegin) {
    for (const auto workers : worker_caps)
        for (const std::size_t leading : {0u, 1u, 2u, 7u, 8u, 10u})
            with_workers(workers, [&] {
                constexpr std::size_t count = 8;
                const std::size_t led = std::min(leading, count);
                std::atomic<std::size_t> leading_made{0};
                std::atomic<int> busy{0};
                make_bands_while(
                    count,
                    [&](std::size_t band) {
                        if (band < led) {
                            EXPECT_EQ(busy.fetch_add(1), 0) << "leading band " << band << " began beside another";
                            EXPECT_EQ(leading_made.load(), band) << "leading band " << band << " out of order";
                            std::this_thread::sleep_for(std::chrono::microseconds(300));
                            ++leading_made;
                            busy.fetch_sub(1);
                        } else {
                            EXPECT_EQ(leading_made.load(), led) << "band " << band << " began before the leading ones";
                        }
                    },
                    [&](const BandsMade& bands) {
                        EXPECT_EQ(leading_made.load(), led) << leading << " leading bands";
                        bands.wait_for(count);
                    },
                    leading);
                EXPECT_EQ(leading_made.load(), led);
            });
}

// With one worker the calling thread makes every band itself, as the reader reaches it: nothing
// waits for a worker that never comes. A reader that reads nothing still finds every band made.
TEST(MakeBandsWhile, WithOneWorkerTheReaderMakesTheBandsItReaches) {
    const ThreadCap cap(1);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::size_t> order;
    make_bands_while(
        4,
        [&](std::size_t band) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            order.push_back(band);
        },
        [&](const BandsMade& bands) {
            bands.wait_for(2);
            EXPECT_EQ(order, (std::vector<std::size_t>{0, 1}));
        });
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3}));
}

// A band's parallel loops end whether the pool has one worker or many, each band's own results in
// their places.
TEST(MakeBandsWhile, ABandsOwnParallelLoopsEnd) {
    for (const auto workers : worker_caps)
        with_workers(workers, [&] {
            constexpr std::size_t bands = 12, per_band = 500;
            std::vector<std::size_t> values(bands * per_band, 0);
            make_bands_while(
                bands,
                [&](std::size_t band) {
                    parallel_for(per_band, [&](std::size_t i) { values[band * per_band + i] = band * per_band + i; });
                },
                [&](const BandsMade& bands_made) {
                    for (std::size_t band = 0; band < bands; ++band) {
                        bands_made.wait_for(band + 1);
                        for (std::size_t i = 0; i < per_band; ++i)
                            ASSERT_EQ(values[band * per_band + i], band * per_band + i);
                    }
                });
        });
}

// The reader may wait for every band and no more.
TEST(MakeBandsWhile, WaitingPastTheLastBandIsABrokenInvariant) {
    for (const auto workers : worker_caps)
        with_workers(workers, [&] {
            make_bands_while(3, [](std::size_t) {}, [](const BandsMade& bands) { EXPECT_NO_THROW(bands.wait_for(3)); });
            EXPECT_THROW(make_bands_while(3, [](std::size_t) {}, [](const BandsMade& bands) { bands.wait_for(4); }),
                         Panic);
        });
}

// A band that fails fails the reader's wait for it, and the whole call once every band begun has
// ended, whether the reader waits for it or not; the reader's own failure comes back as well. The
// pool runs on afterwards.
TEST(MakeBandsWhile, FailuresComeBackToTheCaller) {
    for (const auto workers : worker_caps)
        with_workers(workers, [&] {
            const auto failing = [](std::size_t band) {
                if (band == 2) throw Panic("band 2");
            };
            bool before_failure = false;
            EXPECT_THROW(make_bands_while(5, failing,
                                          [&](const BandsMade& bands) {
                                              bands.wait_for(2);
                                              before_failure = true;
                                              bands.wait_for(3);
                                              ADD_FAILURE() << "the wait for the failed band returned";
                                          }),
                         Panic);
            EXPECT_TRUE(before_failure);
            EXPECT_THROW(make_bands_while(5, failing, [](const BandsMade&) {}), Panic);
            std::atomic<int> made{0};
            EXPECT_THROW(make_bands_while(
                             6, [&](std::size_t) { ++made; },
                             [](const BandsMade& bands) {
                                 bands.wait_for(1);
                                 throw std::runtime_error("reader");
                             }),
                         std::runtime_error);
            EXPECT_GE(made.load(), 1);
            std::atomic<int> after{0};
            make_bands_while(4, [&](std::size_t) { ++after; }, [](const BandsMade&) {});
            EXPECT_EQ(after.load(), 4);
        });
}

}  // namespace
}  // namespace kelvorin::core
