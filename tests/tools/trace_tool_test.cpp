// kelvorin-dev trace, run on a program file as a developer runs it.
#include "tests/core/prg/test_programs.hpp"
#include "tests/core/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kelvorin::core {
namespace {

struct ToolRun {
    int status = 0;
    std::string out;
};

ToolRun run_tool(const std::string& arguments) {
    ToolRun run;
    FILE* pipe = ::popen((std::string(KELVORIN_DEV) + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return {-1, ""};
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
    run.status = ::pclose(pipe);
    return run;
}

std::string prg_file(const testing::TempFolder& folder, const std::vector<std::uint8_t>& prg) {
    const std::string path = folder / "viewer.prg";
    testing::put_file(path, std::string(prg.begin(), prg.end()));
    return path;
}

TEST(TraceTool, PrintsTheChosenWritesWithTheirLines) {
    testing::TempFolder folder;
    // Blanks the display, then shows it again below the picture, once.
    testing::Code code;
    code({0x78, 0xA9, 0x0B, 0x8D, 0x11, 0xD0, 0xA9, 0x00, 0x8D, 0x20, 0xD0});
    code({0xAD, 0x11, 0xD0, 0x10, 0xFB, 0xA9, 0x3B, 0x8D, 0x11, 0xD0}).idle();
    const std::string path = prg_file(folder, testing::prg_of(code));

    const ToolRun d011 = run_tool("trace '" + path + "' --frames 2 --addr d011");
    EXPECT_EQ(d011.status, 0);
    EXPECT_EQ(d011.out, "frame 0 line 0 cycle 7 $D011 = $0B\nframe 0 line 256 cycle 11 $D011 = $3B\n");

    const ToolRun all = run_tool("trace '" + path + "' --ntsc --addr '$d011,D020'");
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.out,
              "frame 0 line 0 cycle 7 $D011 = $0B\nframe 0 line 0 cycle 13 $D020 = $00\n"
              "frame 0 line 256 cycle 10 $D011 = $3B\n");  // NTSC: the wait ends a cycle earlier
}

TEST(TraceTool, RefusesWhatItCannotRead) {
    testing::TempFolder folder;
    const std::string stops = prg_file(folder, testing::prg_of(testing::Code()({0x8D, 0x20, 0xD0, 0x02})));
    const ToolRun error = run_tool("trace '" + stops + "'");
    EXPECT_NE(error.status, 0);
    EXPECT_EQ(error.out, "frame 0 line 0 cycle 3 $D020 = $00\nno opcode $02 at $0833\n");

    for (const std::string& arguments : {std::string("trace"), std::string("trace a.prg --frames 0"),
                                         std::string("trace a.prg --addr d0x1"), std::string("trace a.prg --pal")}) {
        const ToolRun refused = run_tool(arguments);
        EXPECT_NE(refused.status, 0) << arguments;
        EXPECT_EQ(refused.out.find("frame 0"), std::string::npos) << arguments;
    }
    EXPECT_NE(run_tool("trace").out.find("kelvorin-dev convert SOURCE"), std::string::npos);
    EXPECT_NE(run_tool("trace '" + folder / "none.prg" + "'").status, 0);
    EXPECT_NE(run_tool("").out.find("kelvorin-dev trace PRG"), std::string::npos);
}

}  // namespace
}  // namespace kelvorin::core
