/*
 * Tests read_whole_file, which returns a regular file's bytes up to the caller's limit and
 * otherwise an error. System failures are told by their errno code, such as ENOENT or EISDIR, the
 * other refusals by their text.
 */
#include "platform/whole_file.hpp"
#include "tests/core/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <sys/stat.h>

namespace kelvorin::platform {
namespace {

using core::testing::TempFolder;
using core::testing::put_file;

TEST(WholeFile, AMissingFileIsTheSystemsNotFound) {
    const TempFolder dir;
    const auto read = read_whole_file(dir / "missing.json", 100);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, ENOENT);
}

TEST(WholeFile, ReadsARegularFileUpToItsLimitAndNoFurther) {
    const TempFolder dir;
    put_file(dir / "ten", "0123456789");
    EXPECT_EQ(read_whole_file(dir / "ten", 10).value(), "0123456789");
    // The limit is inclusive: ten bytes pass at 10 and fail at 9. The message names it in whole
    // MiB, so 9 bytes show as 1 MiB and 3 << 20 as 3 MiB.
    const auto over = read_whole_file(dir / "ten", 9);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text, "it is larger than 1 MiB, more than is read from such a file");
    put_file(dir / "big", std::string((3u << 20) + 1, 'x'));
    EXPECT_EQ(read_whole_file(dir / "big", 3u << 20).error().text,
              "it is larger than 3 MiB, more than is read from such a file");
}

// A pipe with no writer and an endless device fail at once instead of waiting or filling memory.
TEST(WholeFile, APipeADeviceAndAFolderAreRefusedAtOnce) {
    const TempFolder dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        // A limit of 1 GiB keeps size out of the refusal. Opening a pipe for reading normally
        // blocks until a writer comes, so the type must be found without that wait.
        const auto read = read_whole_file(path, 1u << 30);
        ASSERT_FALSE(read) << path;
        EXPECT_EQ(read.error().text, "it isn't a regular file") << path;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(read_whole_file(dir.path(), 100).error().code, EISDIR);
}

TEST(WholeFile, APathWithANulByteIsRefused) {
    const TempFolder dir;
    // With this file in place, a path cut at its zero byte would be read successfully and fail the
    // test.
    put_file(dir / "x", "the file the cut path would name");
    const auto read = read_whole_file(dir / std::string("x\0.kelvorin", 11), 100);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text, "the path holds a NUL character");
}

}  // namespace
}  // namespace kelvorin::platform
