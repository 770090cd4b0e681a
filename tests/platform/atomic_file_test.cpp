#include "platform/atomic_file.hpp"
#include "tests/core/temp_folder.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvorin::platform {
namespace {

using core::testing::TempFolder;
using core::testing::exists;
using core::testing::file_text;
using core::testing::put_file;

TEST(AtomicFile, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    TempFolder dir;
    const std::string target = dir / "work.kelvorin";
    put_file(target, "old");
    ASSERT_TRUE(write_file_atomically(target, std::string_view("new content")));
    EXPECT_EQ(file_text(target), "new content");
    EXPECT_EQ(atomic_temporary_path(target), dir / "work.kelvorin.tmp");
    EXPECT_FALSE(exists(dir / "work.kelvorin.tmp"));
}

TEST(AtomicFile, AFailedRenameKeepsTheOldTargetAndRemovesTheTemporaryFile) {
    TempFolder dir;
    // A non-empty folder can't be replaced by a file, whoever runs the test.
    const std::string target = dir / "busy";
    std::filesystem::create_directory(target);
    put_file(target + "/inside", "kept");
    auto written = write_file_atomically(target, std::string_view("new"));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, EISDIR);
    EXPECT_EQ(file_text(target + "/inside"), "kept");
    EXPECT_FALSE(exists(target + ".tmp"));
}

TEST(AtomicFile, AnUncreatableTemporaryFileFailsBeforeAnythingHappens) {
    TempFolder dir;
    const std::string target = dir / "presets.json";
    put_file(target, "old");
    std::filesystem::create_directory(target + ".tmp");
    EXPECT_FALSE(write_file_atomically(target, std::string_view("new")));
    EXPECT_EQ(file_text(target), "old");
}

TEST(AtomicFile, AFailureBeforeTheRenameLeavesTheOldFileWhole) {
    TempFolder dir;
    const std::string target = dir / "work.kelvorin";
    put_file(target, "the old project");
    EXPECT_THROW(write_file_atomically(target, std::string_view("half"), [] { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    EXPECT_EQ(file_text(target), "the old project");
    EXPECT_FALSE(exists(dir / "work.kelvorin.tmp"));
}

TEST(AtomicFile, AProcessKilledBeforeTheRenameLeavesTheOldFileWhole) {
    TempFolder dir;
    const std::string target = dir / "work.kelvorin";
    put_file(target, "the old project");
    const std::string big(1 << 20, 'x');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        (void)write_file_atomically(target, std::string_view(big), [] { ::raise(SIGKILL); });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(file_text(target), "the old project");
    // The complete new bytes wait in the temporary file; the next write truncates it.
    EXPECT_EQ(file_text(dir / "work.kelvorin.tmp").size(), big.size());
    ASSERT_TRUE(write_file_atomically(target, std::string_view("next")));
    EXPECT_EQ(file_text(target), "next");
}

}  // namespace
}  // namespace kelvorin::platform
