#include "platform/instance_lock.hpp"
#include "platform/whole_file.hpp"
#include "tests/core/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace kelvorin::platform {
namespace {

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
    EXPECT_TRUE(lock_file_exclusively(path));
}

TEST(WholeFile, AMissingFileIsTheSystemsNotFound) {
    const core::testing::TempFolder dir;
    const auto read = read_whole_file(dir / "missing.json");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, ENOENT);
}

}  // namespace
}  // namespace kelvorin::platform
