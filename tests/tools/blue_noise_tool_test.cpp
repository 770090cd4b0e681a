// kelvorin-dev blue-noise: the interface's committed rankings are the engine's own.
#include "tests/core/run_tool.hpp"
#include "tests/core/temp_folder.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvorin::core {
namespace {

using testing::run_tool;

TEST(BlueNoiseTool, TheInterfacesCopyIsTheEnginesText) {
    testing::TempFolder folder;
    const auto run = run_tool({KELVORIN_DEV, "blue-noise"}, folder);
    ASSERT_TRUE(run.ok()) << run.err;
    // When the engine's tables change, write the copy again: kelvorin-dev blue-noise > that file.
    EXPECT_EQ(run.out, testing::file_text(KELVORIN_UI_DIR "/src/patterns/blue_noise.json"));
    EXPECT_TRUE(run.out.starts_with(R"({"square":{"h":64,"r":[)"));
}

TEST(BlueNoiseTool, TakesNoArguments) {
    testing::TempFolder folder;
    const auto run = run_tool({KELVORIN_DEV, "blue-noise", "extra"}, folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("kelvorin-dev blue-noise"), std::string::npos);
}

}  // namespace
}  // namespace kelvorin::core
