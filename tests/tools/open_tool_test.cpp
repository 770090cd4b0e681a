// kelvorin-dev open, run on an exported data file as a developer runs it.
#include "tests/core/run_tool.hpp"
#include "tests/core/temp_folder.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvorin::core {
namespace {

using testing::run_tool;

TEST(OpenTool, PrintsWhatTheFileWasReadAsAndWritesThePicture) {
    testing::TempFolder folder;
    const std::string path = folder / "pic.bin";
    // Koala data without its two-byte load address: 8000 bitmap bytes, 1000 of screen, 1000 of
    // colour RAM and one background colour, 10,001 in all. The last byte makes that background
    // colour 5.
    std::string koala(10'001, '\0');
    koala.back() = '\x05';
    testing::put_file(path, koala);
    const std::string png = folder / "pic.png";
    const auto opened = run_tool({KELVORIN_DEV, "open", path, "-o", png}, folder);
    EXPECT_TRUE(opened.ok()) << opened.err;
    EXPECT_EQ(opened.out, "{\"format\":\"koala\",\"w\":160,\"h\":200,\"read_as\":\"Koala data (.bin)\",\"note\":null}\n");
    const std::string written = testing::file_text(png);
    ASSERT_GE(written.size(), 8u);
    // Byte 0 of a PNG is $89, so the letters start at 1; the size assertion before keeps substr in
    // range.
    EXPECT_EQ(written.substr(1, 3), "PNG");

    // Load address $0801, low byte first, then one byte of program.
    testing::put_file(folder / "game.prg", "\x01\x08\x09");
    const auto refused = run_tool({KELVORIN_DEV, "open", folder / "game.prg"}, folder);
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.err.starts_with("This is a C64 program: ")) << refused.err;
}

}  // namespace
}  // namespace kelvorin::core
