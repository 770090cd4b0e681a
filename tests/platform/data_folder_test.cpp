#include "platform/data_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin::platform {
namespace {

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
