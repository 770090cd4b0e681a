/*
 * Checks where the data folder lies and that private folders are open to the user alone. The first
 * test sets XDG_DATA_HOME and HOME and compares the path that results; the second makes folders in
 * a temporary folder and reads their modes back. Both work on state of the whole process, the
 * environment and the umask, so no other thread may depend on it meanwhile.
 */
#include "platform/data_folder.hpp"
#include "tests/core/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin::platform {
namespace {

// Copies the old value before setting the new one, since setenv may invalidate getenv's pointer.
// The optional keeps unset apart from empty; a null value unsets the variable.
struct ScopedEnv {
    std::string name;
    std::optional<std::string> old;
    ScopedEnv(std::string n, const char* value) : name(std::move(n)) {
        if (const char* o = std::getenv(name.c_str())) old = o;
        if (value) ::setenv(name.c_str(), value, 1);
        else ::unsetenv(name.c_str());
    }
    ~ScopedEnv() {
        if (old) ::setenv(name.c_str(), old->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
};

TEST(DataFolder, FollowsTheEnvironment) {
    const auto temp = std::filesystem::temp_directory_path() / "Kelvorin";
    struct Case {
        const char* xdg;
        const char* home;
        std::filesystem::path expected;
    };
    // An empty or relative XDG_DATA_HOME counts as unset and HOME decides. With neither, the
    // system's temporary folder is the last resort.
    const std::vector<Case> cases{
        {"/x/data", "/home/u", "/x/data/Kelvorin"},
        {"relative/data", "/home/u", "/home/u/.local/share/Kelvorin"},
        {"", "/home/u", "/home/u/.local/share/Kelvorin"},
        {nullptr, "/home/u", "/home/u/.local/share/Kelvorin"},
        {"/x/data", nullptr, "/x/data/Kelvorin"},
        {nullptr, nullptr, temp},
    };
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(data_folder(), c.expected) << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
    }
}

}  // namespace
}  // namespace kelvorin::platform

namespace kelvorin::platform {
namespace {

mode_t folder_mode(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(PrivateFolder, MadeWithItsParentsForTheUserAloneAndAnOpenOneIsClosed) {
    const core::testing::TempFolder dir;
    // Under 022 a plain mkdir would give 0755 at most strict, so 0700 on all three levels must
    // come from make_private_folder.
    const mode_t old = ::umask(022);
    ASSERT_TRUE(make_private_folder(dir / "share/Kelvorin/recovery"));
    EXPECT_EQ(folder_mode(dir / "share"), 0700u);
    EXPECT_EQ(folder_mode(dir / "share/Kelvorin"), 0700u);
    EXPECT_EQ(folder_mode(dir / "share/Kelvorin/recovery"), 0700u);
    // A folder an earlier version made readable to everyone.
    std::filesystem::create_directory(dir / "old");
    ::chmod((dir / "old").c_str(), 0755);
    ASSERT_TRUE(make_private_folder(dir / "old"));
    EXPECT_EQ(folder_mode(dir / "old"), 0700u);
    ::umask(old);
    core::testing::put_file(dir / "file", "");
    EXPECT_EQ(make_private_folder(dir / "file").error().code, ENOTDIR);
}

}  // namespace
}  // namespace kelvorin::platform
