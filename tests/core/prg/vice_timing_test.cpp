// The timing model against a cycle-exact C64 (VICE's x64sc through its binary monitor). VICE stops
// after each marked store and reports the raster line and the cycle about to run; the model, started
// in step with VICE (leaving the same raster wait at the same cycle, or starting the program at the
// same line and cycle), must end each of those stores at the same line and cycle.
//   - A program waits for a raster line, then stores in a loop across badlines and sprite fetches.
//   - The plain bitmap viewer, every I/O write of its set-up from its first instruction on.
#include "core/prg/bitmap/plain.hpp"
#include "core/prg/emu.hpp"

#include "tests/core/prg/test_programs.hpp"
#include "tests/core/prg/vice_monitor.hpp"
#include "tests/core/temp_folder.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace kelvorin::core {
namespace {

using testing::Code;

struct Spot {
    std::uint64_t line = 0;
    std::uint64_t cycle = 0;
    friend bool operator==(const Spot&, const Spot&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Spot& s) {
        return out << "line " << s.line << " cycle " << s.cycle;
    }
};

Spot spot_of(std::uint64_t t, Standard standard) {
    return {(t / cycles_per_line(standard)) % lines_per_frame(standard), t % cycles_per_line(standard)};
}

struct Marked {
    std::vector<std::uint8_t> prg;
    std::uint16_t probe = 0;  // the first instruction after the wait
};

// Sprites (`mask`, Y-expanded by `expand`) at Y = 100, the display on; waits for line 89 and then
// for line 90, then 256 times `body`, dex, bne. The wait for line 90 so always starts before that
// line does and is left early in it, as from every start the model tries; a single wait, reached
// within line 90 by a program VICE started late, was left late in the line.
Marked marked_stores(std::uint8_t mask, std::uint8_t expand, std::initializer_list<std::uint8_t> body) {
    Code code;
    code({0x78, 0xA9, 0x7F, 0x8D, 0x0D, 0xDC});
    code({0xA9, mask, 0x8D, 0x15, 0xD0, 0xA9, expand, 0x8D, 0x17, 0xD0, 0xA9, 100});
    for (std::uint8_t i = 0; i < 8; ++i) code({0x8D, static_cast<std::uint8_t>(1 + 2 * i), 0xD0});
    code({0xA9, 0x1B, 0x8D, 0x11, 0xD0});
    code({0xAD, 0x12, 0xD0, 0xC9, 89, 0xD0, 0xF9});
    code({0xAD, 0x12, 0xD0, 0xC9, 90, 0xD0, 0xF9});
    const std::uint16_t probe = code.here();
    code({0xEA, 0xA2, 0x00});
    const std::uint16_t loop = code.here();
    code(body);
    code({0xCA, 0xD0, static_cast<std::uint8_t>(loop - (code.here() + 3))}).idle();
    return {testing::prg_of(code), probe};
}

// The model's ends of the instructions that write to `from`-`to`, from a start that reaches `probe`
// at `at`; nothing when no start does.
std::optional<std::vector<Spot>> model_stores(const Marked& program, Standard standard, Spot at,
                                              std::uint16_t from, std::uint16_t to, std::size_t count) {
    for (std::uint64_t delay = 2; delay < 40; ++delay) {
        Machine m(standard, false);
        m.load_prg(program.prg);
        if (!testing::burn_to(m, delay, m.pc)) continue;
        testing::run_to(m, program.probe);
        if (spot_of(m.phi2(), standard) != at) continue;
        std::vector<Spot> ends;
        while (ends.size() < count) {
            testing::step_ok(m);
            if (const auto& w = m.last_io_write(); w && w->address >= from && w->address <= to)
                ends.push_back(spot_of(m.phi2(), standard));
        }
        return ends;
    }
    return std::nullopt;
}

TEST(ModelAgainstVice, MarkedStoresAcrossBadlinesAndSprites) {
    const std::optional<std::string> x64sc = testing::ViceMonitor::emulator();
    if (!x64sc) GTEST_SKIP() << "KELVORIN_TEST_VICE is not set to VICE's vice-shot";
    const std::vector<std::pair<const char*, Marked>> programs{
        {"eight sprites, sta", marked_stores(0xFF, 0x00, {0x8D, 0x20, 0xD0})},
        {"sprites 0, 3 and 6 Y-expanded, inc and nop", marked_stores(0x49, 0x49, {0xEE, 0x20, 0xD0, 0xEA})},
    };
    for (const auto& [name, program] : programs)
        for (const Standard standard : {Standard::pal, Standard::ntsc}) {
            SCOPED_TRACE(std::string(name) + (standard == Standard::pal ? ", PAL" : ", NTSC"));
            testing::TempFolder folder;
            const std::string file = folder / "marked.prg";
            testing::put_file(file, std::string(program.prg.begin(), program.prg.end()));
            testing::ViceMonitor vice(*x64sc, file, standard == Standard::ntsc, folder.path());
            const std::uint32_t probe = vice.checkpoint(program.probe, program.probe, 4);
            const testing::ViceStop left_wait = vice.run();
            ASSERT_EQ(left_wait.pc, program.probe);
            vice.enable(probe, false);
            vice.checkpoint(0xD020, 0xD020, 2);
            std::vector<Spot> seen;
            for (int i = 0; i < 256; ++i) {
                const testing::ViceStop stop = vice.run();
                seen.push_back({stop.line, stop.cycle});
            }
            const auto model = model_stores(program, standard, {left_wait.line, left_wait.cycle}, 0xD020, 0xD020, 256);
            ASSERT_TRUE(model) << "no start leaves the wait at " << Spot{left_wait.line, left_wait.cycle};
            EXPECT_EQ(*model, seen);
        }
}

// The model's ends of the program's I/O writes up to `until`, started at $0830 at line and cycle
// `at` of its second frame (where the display is as a running C64's is).
std::vector<Spot> model_io_writes(std::span<const std::uint8_t> prg, Standard standard, Spot at, std::uint16_t until) {
    Machine m(standard, false);
    m.load_prg(prg);
    std::uint64_t start = cycles_per_frame(standard) + at.line * cycles_per_line(standard) + at.cycle;
    // Where the processor would wait, it waits from the window's first cycle on.
    Machine video = m;
    video.advance_video(start);
    for (const StallWindow& w : video.stall_windows())
        if (w.read_from <= start && start < w.until) start = w.read_from;
    EXPECT_TRUE(testing::burn_to(m, start, m.pc));
    std::vector<Spot> ends;
    while (m.pc != until) {
        testing::step_ok(m);
        if (m.last_io_write()) ends.push_back(spot_of(m.phi2(), standard));
    }
    return ends;
}

TEST(ModelAgainstVice, ThePlainViewersIoWrites) {
    const std::optional<std::string> x64sc = testing::ViceMonitor::emulator();
    if (!x64sc) GTEST_SKIP() << "KELVORIN_TEST_VICE is not set to VICE's vice-shot";
    const std::vector<std::uint8_t> bitmap(8000, 0), cells(1000, 0);
    for (const bool multicolor : {false, true})
        for (const Standard standard : {Standard::pal, Standard::ntsc}) {
            SCOPED_TRACE(std::string(multicolor ? "multicolour" : "hires") +
                         (standard == Standard::pal ? ", PAL" : ", NTSC"));
            const auto viewer =
                build_bitmap_viewer(bitmap, cells, multicolor ? std::optional(std::span(cells)) : std::nullopt, 0, 0);
            ASSERT_TRUE(viewer);
            const auto& code = std::get<Block::Code>(viewer->blocks.at(1).kind);
            testing::TempFolder folder;
            const std::string file = folder / "viewer.prg";
            testing::put_file(file, std::string(viewer->prg.begin(), viewer->prg.end()));
            testing::ViceMonitor vice(*x64sc, file, standard == Standard::ntsc, folder.path());
            const std::uint32_t start = vice.checkpoint(0x0830, 0x0830, 4);
            const testing::ViceStop started = vice.run();
            ASSERT_EQ(started.pc, 0x0830);
            vice.enable(start, false);
            vice.checkpoint(0xD000, 0xDFFF, 2);

            const std::vector<Spot> model = model_io_writes(viewer->prg, standard, {started.line, started.cycle},
                                                            code.assembler.labels().at("main"));
            ASSERT_EQ(model.size(), multicolor ? 1015u : 15u);
            std::vector<Spot> seen;
            while (seen.size() < model.size()) {
                const testing::ViceStop stop = vice.run();
                seen.push_back({stop.line, stop.cycle});
            }
            EXPECT_EQ(model, seen) << "the program started at " << Spot{started.line, started.cycle};
            EXPECT_GE(seen.back().line, 256u);  // $D011 = $3B below the picture
        }
}

}  // namespace
}  // namespace kelvorin::core
