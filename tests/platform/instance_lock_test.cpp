/*
 * Tests a lock on a file that is held as long as the returned object lives. A plain attempt fails
 * with EWOULDBLOCK while there is another holder; the waiting form gives up with the same code
 * after the time it was given.
 */
#include "platform/instance_lock.hpp"
#include "tests/core/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace kelvorin::platform {
namespace {

using namespace std::chrono_literals;

TEST(InstanceLock, OneHolderAtATimeUntilItLetsGo) {
    const core::testing::TempFolder dir;
    const std::string path = dir / "instance.lock";
    EXPECT_FALSE(is_file_lock_held(path));  // not there yet
    {
        auto first = lock_file_exclusively(path);
        ASSERT_TRUE(first);
        EXPECT_TRUE(is_file_lock_held(path));
        const auto second = lock_file_exclusively(path);
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error().code, EWOULDBLOCK);
    }
    EXPECT_FALSE(is_file_lock_held(path));
    // This lock is a temporary and ends with the statement. The file itself stays after its
    // release, so stat finds it below.
    EXPECT_TRUE(lock_file_exclusively(path));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(InstanceLock, AWaitingLockTakesOverWhenTheHolderLetsGoAndGivesUpAfterItsPatience) {
    const core::testing::TempFolder dir;
    const std::string path = dir / "presets.json.lock";
    auto first = lock_file_exclusively(path);
    ASSERT_TRUE(first);
    const auto start = std::chrono::steady_clock::now();
    const auto refused = lock_file_waiting(path, 100ms);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, EWOULDBLOCK);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);

    std::thread letting_go([&] {
        std::this_thread::sleep_for(50ms);
        // Assigning over first releases path after about 50 ms, well within the 5 s that the main
        // thread waits. The main thread leaves first alone until the join.
        first = lock_file_waiting(dir / "other.lock", 0ms);  // drops the held lock
    });
    EXPECT_TRUE(lock_file_waiting(path, 5s));
    letting_go.join();
}

}  // namespace
}  // namespace kelvorin::platform
