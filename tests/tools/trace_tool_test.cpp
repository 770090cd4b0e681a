// kelvorin-dev trace, run on a program file as a developer runs it.
#include "core/prg/bitmap/plain.hpp"
#include "tests/core/prg/test_programs.hpp"
#include "tests/core/run_tool.hpp"
#include "tests/core/temp_folder.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvorin::core {
namespace {

using testing::run_tool;

// The file name is fixed, so a second call with the same folder replaces the first program.
std::string prg_file(const testing::TempFolder& folder, const std::vector<std::uint8_t>& prg) {
    const std::string path = folder / "viewer.prg";
    testing::put_file(path, std::string(prg.begin(), prg.end()));
    return path;
}

TEST(TraceTool, ThePlainViewersVicWrites) {
    testing::TempFolder folder;
    const std::vector<std::uint8_t> bitmap(8000, 0), screen(1000, 0);
    const auto viewer = build_bitmap_viewer(bitmap, screen, std::nullopt, 0, 0);
    ASSERT_TRUE(viewer) << viewer.error().display();
    const std::string path = prg_file(folder, viewer->prg);

    // Blanked at once, shown again from line 256 on, below the picture.
    const auto pal = run_tool({KELVORIN_DEV, "trace", path, "--frames", "2", "--addr", "d011"}, folder);
    // $0B has the display-enable bit (bit 4) clear; $3B sets it together with bitmap mode (bit 5).
    // Two frames are traced but both writes fall in frame 0, so the test also fails if the viewer
    // writes $D011 again in the next frame.
    EXPECT_TRUE(pal.ok()) << pal.err;
    EXPECT_EQ(pal.out, "frame 0 line 0 cycle 7 $D011 = $0B\nframe 0 line 256 cycle 10 $D011 = $3B\n");

    // Addresses are hexadecimal in either case, with or without the dollar sign. Without --frames
    // one frame is run.
    const auto ntsc = run_tool({KELVORIN_DEV, "trace", path, "--ntsc", "--addr", "$d011,D016"}, folder);
    EXPECT_TRUE(ntsc.ok()) << ntsc.err;
    EXPECT_EQ(ntsc.out,
              "frame 0 line 0 cycle 7 $D011 = $0B\nframe 0 line 1 cycle 47 $D016 = $08\n"
              "frame 0 line 256 cycle 9 $D011 = $3B\n");
}

TEST(TraceTool, RefusesWhatItCannotRead) {
    testing::TempFolder folder;
    // STA $D020, then $02, an opcode that halts the processor. The store takes four cycles and
    // writes in its last, hence cycle 3 counted from 0; the code starts at $0830, so the $02 lies
    // at $0833.
    const std::string stops = prg_file(folder, testing::prg_of(testing::Code()({0x8D, 0x20, 0xD0, 0x02})));
    const auto error = run_tool({KELVORIN_DEV, "trace", stops}, folder);
    EXPECT_EQ(error.status, 1);
    EXPECT_EQ(error.out, "frame 0 line 0 cycle 3 $D020 = $00\n");  // the writes before the stop
    EXPECT_EQ(error.err, "no opcode $02 at $0833\n");

    // In turn: no program, a frame count below 1, an address whose parsing stops at the x, an
    // unknown flag and a file that doesn't exist. The program in `stops` prints a write once it
    // runs, so empty output shows that the arguments were refused before any tracing.
    const std::vector<std::vector<std::string>> refused{
        {"trace"}, {"trace", stops, "--frames", "0"}, {"trace", stops, "--addr", "d0x1"}, {"trace", stops, "--pal"},
        {"trace", folder / "none.prg"}};
    for (const auto& arguments : refused) {
        std::vector<std::string> argv{KELVORIN_DEV};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const auto run = run_tool(argv, folder);
        EXPECT_EQ(run.status, 1) << arguments.back();
        EXPECT_EQ(run.out, "") << arguments.back();
    }
    // With no subcommand the tool prints its whole usage text on standard error.
    const auto usage = run_tool({KELVORIN_DEV}, folder);
    EXPECT_NE(usage.err.find("kelvorin-dev convert SOURCE"), std::string::npos);
    EXPECT_NE(usage.err.find("kelvorin-dev trace PRG"), std::string::npos);
    EXPECT_NE(usage.err.find("kelvorin-dev blue-noise"), std::string::npos);
}

}  // namespace
}  // namespace kelvorin::core
