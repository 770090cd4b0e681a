// run_vice against the real emulator beside KELVORIN_TEST_VICE: a new VICE started on a picture,
// replaced by one of the other standard, then handed a program through its monitor; each time the
// screen, read over the monitor, shows the picture pixel for pixel.
#include "api/commands/run.hpp"

#include "core/prg/bitmap/plain.hpp"
#include "run/vice/monitor.hpp"
#include "tests/core/scoped_env.hpp"
#include "tests/core/temp_folder.hpp"
#include "tests/run/fake_peer.hpp"
#include "tests/run/vice/fake_emulator.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <expected>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace kelvorin::api {
namespace {

namespace fs = std::filesystem;
using core::testing::ScopedEnv;
using core::testing::TempFolder;
using namespace std::chrono_literals;

// A hires picture made from a formula, so that every pixel's colour is known.
struct HiresPicture {
    std::vector<std::uint8_t> bitmap = std::vector<std::uint8_t>(8000), screen = std::vector<std::uint8_t>(1000);
    std::uint8_t border = 0;

    explicit HiresPicture(unsigned seed) : border(static_cast<std::uint8_t>(seed % 16)) {
        for (std::size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = static_cast<std::uint8_t>((i * 131 + seed * 17) ^ (i >> 5));
        for (std::size_t c = 0; c < screen.size(); ++c)
            screen[c] = static_cast<std::uint8_t>((c + seed) % 16 << 4 | (c / 40 + 3 * seed + 7) % 16);
    }
    std::uint8_t pixel(std::size_t x, std::size_t y) const {
        const std::size_t cell = y / 8 * 40 + x / 8;
        const bool set = bitmap[cell * 8 + y % 8] >> (7 - x % 8) & 1;
        return static_cast<std::uint8_t>(set ? screen[cell] >> 4 : screen[cell] & 0x0F);
    }
    RunProgram program() const {
        auto viewer = core::build_bitmap_viewer(bitmap, screen, std::nullopt, 0, border);
        if (!viewer) throw std::runtime_error(viewer.error().display());
        return {viewer->prg, false};
    }
};

// The machine's screen as the monitor hands it over: one colour number a pixel, and where the
// 320 x 200 window lies in it.
struct Screen {
    std::size_t w = 0, h = 0, left = 0, top = 0;
    std::vector<std::uint8_t> pixels;
};

std::uint16_t u16_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

std::expected<Screen, std::string> read_screen(std::uint16_t port) {
    auto connection = run::connect_monitor(port, 1000ms);
    if (!connection) return std::unexpected(connection.error().display());
    // "display get" of the VIC-II, 8 bits a pixel; the machine goes on after exit.
    const std::vector<std::uint8_t> request{0, 0};
    auto shot = run::send_monitor_command(*connection, static_cast<run::MonitorCommand>(0x84), request, "display get");
    (void)run::send_monitor_exit(*connection);
    if (!shot) return std::unexpected(shot.error().display());
    const std::vector<std::uint8_t>& body = *shot;
    if (body.size() < 21) return std::unexpected("a short display reply");
    Screen screen{u16_at(body, 4), u16_at(body, 6), u16_at(body, 8), u16_at(body, 10), {}};
    const std::size_t start = 4 + (body[0] | body[1] << 8 | body[2] << 16) + 4;
    if (body.size() < start + screen.w * screen.h) return std::unexpected("a display reply cut short");
    screen.pixels.assign(body.begin() + static_cast<std::ptrdiff_t>(start), body.end());
    return screen;
}

// How many pixels of the window and of a band of border around it differ from the picture, with
// the window's top-left pixel at (left, top) of the screen, and the first few.
std::pair<std::size_t, std::string> differences(const Screen& screen, const HiresPicture& picture, std::ptrdiff_t left,
                                                std::ptrdiff_t top) {
    std::size_t wrong = 0;
    std::string first;
    for (std::ptrdiff_t y = -16; y < 216; ++y)
        for (std::ptrdiff_t x = -24; x < 344; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < 320 && y < 200;
            const std::uint8_t want = inside ? picture.pixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y))
                                             : picture.border;
            const std::ptrdiff_t sx = left + x, sy = top + y;
            std::uint8_t got = 0xFF;
            if (sx >= 0 && sy >= 0 && static_cast<std::size_t>(sx) < screen.w && static_cast<std::size_t>(sy) < screen.h)
                got = screen.pixels[static_cast<std::size_t>(sy) * screen.w + static_cast<std::size_t>(sx)] & 0x0F;
            if (got != want && ++wrong <= 4) first += fmt::format(" ({}, {}) want {} got {};", x, y, want, got);
        }
    return {wrong, first};
}

// Empty when the screen shows the picture. The window is looked for a few pixels around where the
// monitor says it is: its offsets are those of the chip's display window, which the emulator's
// buffer may hold a line off.
std::string screen_diff(const Screen& screen, const HiresPicture& picture) {
    std::pair<std::size_t, std::string> best{SIZE_MAX, ""};
    for (std::ptrdiff_t dy = -4; dy <= 4; ++dy)
        for (std::ptrdiff_t dx = -8; dx <= 8; ++dx) {
            auto found = differences(screen, picture, static_cast<std::ptrdiff_t>(screen.left) + dx,
                                     static_cast<std::ptrdiff_t>(screen.top) + dy);
            if (found.first < best.first) best = std::move(found);
        }
    return best.first == 0 ? "" : fmt::format("{} pixels differ:{}", best.first, best.second);
}

struct RealViceRun : ::testing::Test {
    fs::path vice;  // the emulator's folder, with bin/ and data/
    TempFolder home, runtime;
    std::optional<ScopedEnv> xdg;
    std::string wrapper;
    std::uint16_t port = 0;
    std::vector<std::uint32_t> started;

    void SetUp() override {
        const char* shot = std::getenv("KELVORIN_TEST_VICE");
        if (shot == nullptr || *shot == '\0')
            GTEST_SKIP() << "KELVORIN_TEST_VICE is not set (the path of vice-shot, with the emulator beside it)";
        vice = fs::path(shot).parent_path() / "vice";
        xdg.emplace("XDG_RUNTIME_DIR", runtime.path());
        port = run::testing::closed_port();
        // The emulator beside the checkout is built without a window: it knows neither +saveres nor
        // +confirmonexit, finds its ROM files through -directory, and keeps its state in the test's
        // folder. Everything else of the command line goes through unchanged.
        fs::create_directory(home / "bin");
        wrapper = home / "bin/x64sc";
        core::testing::put_file(
            wrapper, fmt::format("#!/bin/sh\nfor a do shift; case $a in +saveres|+confirmonexit) ;; *) set -- \"$@\" \"$a\" ;; esac; done\n"
                                 "HOME='{0}' XDG_CONFIG_HOME='{0}' XDG_STATE_HOME='{0}' XDG_CACHE_HOME='{0}'\n"
                                 "export HOME XDG_CONFIG_HOME XDG_STATE_HOME XDG_CACHE_HOME\n"
                                 "exec '{1}/bin/x64sc' -directory '{1}/data' -sounddev dummy \"$@\"\n",
                                 home.path(), vice.string()));
        ::chmod(wrapper.c_str(), 0755);
    }
    void TearDown() override {
        for (const std::uint32_t pid : started) run::testing::end_process(pid);
    }

    CommandReply run_vice(const HiresPicture& picture, bool ntsc) {
        const run::ViceRunSettings settings{{}, port};
        CommandReply reply = run_program_in_vice(picture.program(), core::Format::hires, ntsc, wrapper, settings);
        if (reply.ok())
            if (const std::string how = reply.json["how"]; how.starts_with("Launched { pid: "))
                started.push_back(static_cast<std::uint32_t>(std::stoul(how.substr(16))));
        return reply;
    }

    // Waits up to 30 s for the screen to show the picture; empty once it does.
    std::string shows(const HiresPicture& picture) const {
        std::string last = "the monitor never answered";
        for (auto until = run::Clock::now() + 30s; run::Clock::now() < until; std::this_thread::sleep_for(250ms)) {
            const auto screen = read_screen(port);
            if (!screen) {
                last = screen.error();
                continue;
            }
            last = screen_diff(*screen, picture);
            if (last.empty()) return last;
        }
        return last;
    }

    std::optional<std::uint64_t> video_standard() const {
        auto connection = run::connect_monitor(port, 1000ms);
        if (!connection) return std::nullopt;
        auto standard = run::monitor_resource_get_int(*connection, "MachineVideoStandard");
        (void)run::send_monitor_exit(*connection);
        return standard ? std::optional(*standard) : std::nullopt;
    }
};

TEST_F(RealViceRun, StartsReplacesAndFeedsTheEmulatorAndItShowsThePicture) {
    const HiresPicture first(1), second(2), third(3);

    const CommandReply started_pal = run_vice(first, false);
    ASSERT_TRUE(started_pal.ok()) << *started_pal.failure;
    EXPECT_TRUE(std::string(started_pal.json["how"]).starts_with("Launched { pid: ")) << started_pal.json;
    EXPECT_EQ(started_pal.json["machine"], "x64sc");
    EXPECT_EQ(started_pal.json["vice"], wrapper);
    EXPECT_EQ(shows(first), "");
    EXPECT_EQ(video_standard(), 1u);

    // An NTSC run replaces the PAL machine.
    const CommandReply started_ntsc = run_vice(second, true);
    ASSERT_TRUE(started_ntsc.ok()) << *started_ntsc.failure;
    ASSERT_EQ(started.size(), 2u) << started_ntsc.json;
    EXPECT_NE(started[0], started[1]);
    for (int i = 0; i < 100 && !run::testing::process_gone(started[0]); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(run::testing::process_gone(started[0])) << "the PAL machine quit";
    EXPECT_EQ(shows(second), "");
    EXPECT_EQ(video_standard(), 2u);

    // Another NTSC run goes through the running machine's monitor.
    const CommandReply through_monitor = run_vice(third, true);
    ASSERT_TRUE(through_monitor.ok()) << *through_monitor.failure;
    EXPECT_EQ(through_monitor.json["how"], "Monitor");
    EXPECT_EQ(started.size(), 2u);
    EXPECT_EQ(shows(third), "");
}

}  // namespace
}  // namespace kelvorin::api
