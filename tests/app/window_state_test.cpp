/*
 * Checks that window sizes and positions survive being written and read back, one entry per label
 * in a shared JSON file, and how config_folder chooses a folder from the environment. The fixture
 * gives each test its own temporary folder; its write() puts raw text in the file to play a
 * damaged one.
 */
#include "app/window_state.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kelvorin::app {
namespace {

class WindowStateFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("kelvorin-window-state-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run may have left, or the missing-file check could find old
        // state. Nothing is created here, so write_window_state has to make the folders itself.
        std::filesystem::remove_all(folder_);
        path_ = (folder_ / "Kelvorin" / window_state_file_name).string();
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    void write(const std::string& text) {
        std::filesystem::create_directories(folder_ / "Kelvorin");
        std::ofstream(path_) << text;
    }
    std::filesystem::path folder_;
    std::string path_;
};

TEST_F(WindowStateFile, KeptAndReadBackPerLabel) {
    ASSERT_TRUE(write_window_state(path_, "main", {1500, 950, 10, -20, true}));
    // The second write must keep the first label's entry, since main is read back only afterwards.
    ASSERT_TRUE(write_window_state(path_, "other", {400, 300, std::nullopt, std::nullopt, false}));
    const auto main = read_window_state(path_, "main");
    ASSERT_TRUE(main);
    EXPECT_EQ(main->width, 1500);
    EXPECT_EQ(main->height, 950);
    EXPECT_EQ(main->x, 10);
    EXPECT_EQ(main->y, -20);
    EXPECT_TRUE(main->maximized);
    const auto other = read_window_state(path_, "other");
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->x);
    EXPECT_FALSE(other->maximized);
    // No temporary file may remain beside the real one after a write.
    EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
}

TEST_F(WindowStateFile, UnusableFilesAreIgnored) {
    EXPECT_FALSE(read_window_state(path_, "main"));
    // Width and height must both be there, whole, above zero and within a limit; otherwise the
    // entry is ignored.
    for (const auto text : {"", "not json", "[]", "{\"main\": 3}", "{\"main\": {\"width\": 0, \"height\": 900}}",
                            "{\"main\": {\"width\": 1440}}", "{\"main\": {\"width\": 1.5, \"height\": 900}}",
                            "{\"main\": {\"width\": 99999999, \"height\": 900}}"}) {
        write(text);
        EXPECT_FALSE(read_window_state(path_, "main")) << text;
    }
    // Bad extras cost only themselves: the lone x is dropped and the text "yes" counts as not
    // maximized, but the size is kept.
    write("{\"main\": {\"width\": 1000, \"height\": 700, \"x\": 5, \"maximized\": \"yes\"}}");
    const auto partial = read_window_state(path_, "main");
    ASSERT_TRUE(partial);
    EXPECT_FALSE(partial->x) << "a position needs both coordinates";
    EXPECT_FALSE(partial->maximized);
}

TEST_F(WindowStateFile, ABrokenFileIsReplaced) {
    // Old text that can't be parsed must not make the write fail.
    write("{broken");
    ASSERT_TRUE(write_window_state(path_, "main", {1440, 900, 0, 0, false}));
    EXPECT_TRUE(read_window_state(path_, "main"));
}

TEST(ConfigFolder, FromTheEnvironment) {
    const char* old_config = std::getenv("XDG_CONFIG_HOME");
    const char* old_home = std::getenv("HOME");
    // Copied because later setenv calls may invalidate what getenv returned. The pointers are
    // afterwards tested only for null, which tells an unset variable from an empty one.
    const std::string saved_config = old_config ? old_config : "";
    const std::string saved_home = old_home ? old_home : "";
    setenv("HOME", "/home/u", 1);
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(config_folder(), "/cfg/Kelvorin");
    // A relative path counts like an empty one: both fall back to .config below HOME.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(config_folder(), "/home/u/.config/Kelvorin");
    setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(config_folder(), "/home/u/.config/Kelvorin");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    EXPECT_FALSE(config_folder());
    // Both variables are unset at this point, so one that wasn't set before simply stays that way.
    if (old_config) setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
    if (old_home) setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace kelvorin::app
