// The timing model against a cycle-exact C64 (VICE's x64sc through its binary monitor): a program
// waits for a raster line, then stores in a loop across badlines and sprite fetches. VICE stops after
// each store and reports the line and the cycle about to run; the model, started so that it leaves
// the wait at the same line and cycle as VICE did, must end each store at the same line and cycle.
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

// Sprites (`mask`, Y-expanded by `expand`) at Y = 100, the display on; waits for line 90, then 256
// times `body`, dex, bne.
Marked marked_stores(std::uint8_t mask, std::uint8_t expand, std::initializer_list<std::uint8_t> body) {
    Code code;
    code({0x78, 0xA9, 0x7F, 0x8D, 0x0D, 0xDC});
    code({0xA9, mask, 0x8D, 0x15, 0xD0, 0xA9, expand, 0x8D, 0x17, 0xD0, 0xA9, 100});
    for (std::uint8_t i = 0; i < 8; ++i) code({0x8D, static_cast<std::uint8_t>(1 + 2 * i), 0xD0});
    code({0xA9, 0x1B, 0x8D, 0x11, 0xD0});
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

}  // namespace
}  // namespace kelvorin::core
