/*
 * Checks how a ViceLaunch becomes an argument list and then a running process. The first test
 * compares the list with one written out by hand; the others start FakeEmulator scripts and read
 * back what those recorded about their arguments, folder, session and descriptors. launch_vice
 * gives a pid when the program runs on, and an error when it can't be executed or ends at once. A
 * test that gets a pid hands it to `started`, so that the fake's destructor ends the process.
 */
#include "run/vice/launch.hpp"

#include "tests/run/vice/fake_emulator.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace kelvorin::run {
namespace {

namespace fs = std::filesystem;
using testing::FakeEmulator;
using namespace std::chrono_literals;
using Args = std::vector<std::string>;

TEST(ViceCommandLine, NamesTheMachineTheStandardTheRomsTheMonitorAndTheProgram) {
    const std::string prg = "/run/user/1000/kelvorin-run-ab12CD/show-5120-3.prg";
    const Args x64sc_roms{"-kernal", "kernal-901227-03.bin", "-basic", "basic-901226-01.bin", "-chargen",
                          "chargen-901225-01.bin"};
    const Args scpu_roms{"-scpu64", "scpu64", "-chargen", "chargen-901225-01.bin"};
    // The parts shared by all four machines; only the model, the ROM arguments and the port
    // differ. The lists are compared whole, so the order counts too, and the program's path must
    // stay last as the value of -autostart.
    const auto line = [&](std::string model, const Args& roms, std::string port) {
        Args args{"+saveres", "+confirmonexit", "-model", model};
        args.insert(args.end(), roms.begin(), roms.end());
        args.insert(args.end(), {"-binarymonitor", "-binarymonitoraddress", "ip4://127.0.0.1:" + port,
                                 "-autostartprgmode", "1", "-autostart-warp", "-autostart", prg});
        return args;
    };
    struct Case {
        ViceLaunch launch;
        Args want;
    };
    // The two flags are `ntsc`, then `scpu`. PAL is called "pal" for x64sc but "c64" for xscpu64,
    // while NTSC is "ntsc" for both.
    const std::vector<Case> cases{
        {{"/usr/bin/x64sc", 6564, false, false}, line("pal", x64sc_roms, "6564")},
        {{"/usr/bin/x64sc", 6564, true, false}, line("ntsc", x64sc_roms, "6564")},
        {{"/usr/bin/xscpu64", 6565, false, true}, line("c64", scpu_roms, "6565")},
        {{"/usr/bin/xscpu64", 6565, true, true}, line("ntsc", scpu_roms, "6565")},
    };
    for (const Case& c : cases) {
        const Args got = build_vice_command_line(c.launch, prg);
        EXPECT_EQ(got, c.want);
        // Four arguments in front and eight behind, with six for the ROMs of x64sc (18) or four
        // for those of xscpu64 (16).
        EXPECT_EQ(got.size(), c.launch.scpu ? 16u : 18u);
    }
    EXPECT_EQ(push_vice_rom_args(false), x64sc_roms);
    EXPECT_EQ(push_vice_rom_args(true), scpu_roms);
}

TEST(LaunchVice, StartsTheEmulatorInItsOwnFolderOnTheProgram) {
    FakeEmulator fake;
    // The constructor has already made x64sc; both scripts share one folder.
    fake.add("xscpu64");
    for (const bool scpu : {false, true}) {
        const std::string name = scpu ? "xscpu64" : "x64sc";
        // `scpu` also fills the `ntsc` field, so the second round covers NTSC as well.
        const ViceLaunch launch{fake.path(name), static_cast<std::uint16_t>(scpu ? 6565 : 6564), scpu, scpu};
        const auto pid = launch_vice(launch, "/tmp/show-1-0.prg");
        ASSERT_TRUE(pid) << pid.error().display();
        // Registered before any further check, so that a failing ASSERT below can't leave the
        // process running.
        fake.started(*pid);
        // Signal 0 sends nothing and only asks whether the process exists.
        EXPECT_EQ(::kill(static_cast<pid_t>(*pid), 0), 0) << "it runs on";
        const auto run = fake.run_of(name);
        ASSERT_TRUE(run);
        Args want = build_vice_command_line(launch, "/tmp/show-1-0.prg");
        // The script records its folder with `pwd -P`, which resolves links, so the expected path
        // has to be made canonical too.
        want.push_back("cwd " + fs::canonical(fake.folder()).string());
        EXPECT_EQ(*run, want);
    }
}

// The script looks itself up under /proc and writes down its session and its descriptors, which
// are then matched against one pattern.
TEST(LaunchVice, TheChildRunsAloneInASessionOfItsOwn) {
    // A descriptor of ours that isn't close-on-exec must not reach the child either.
    FakeEmulator fake("x64sc", "");
    const std::string marker = fake.folder() + "/marker";
    // Far above the descriptors the shell uses for itself.
    const int opened = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // The copy made by dup2 doesn't inherit O_CLOEXEC, so 77 would pass through an exec unless the
    // launcher sees to it. The script is written again after this, because its text contains the
    // number.
    const int fd = ::dup2(opened, 77);
    ::close(opened);
    ASSERT_EQ(fd, 77);
    // $$ is the script's own process, in command substitutions too.
    fake.add("x64sc", "a=\"$$ $(cut -d' ' -f6 /proc/$$/stat)\"; b=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                      "c=$(readlink /proc/$$/fd/" + std::to_string(fd) + " || echo closed)\n"
                      "printf '%s\\n' \"$a\" \"$b\" \"$c\" > \"$here/seen\"\nexec sleep 5");
    // The descriptor must still be open during the launch, or the check for "closed" would prove
    // nothing; it's closed right after.
    const auto pid = launch_vice({fake.path(), 6564, false, false}, "/tmp/a.prg");
    ::close(fd);
    ASSERT_TRUE(pid) << pid.error().display();
    fake.started(*pid);
    ASSERT_TRUE(fake.run_of());
    std::string seen;
    // Unlike the record of the arguments, this file isn't renamed into place, so it may be read
    // half written. Its last word is awaited, for up to 500 × 10 ms = 5 s; if the descriptor did
    // get through, the word never comes and the match below fails.
    for (int i = 0; i < 500 && (seen = core::testing::file_text(fake.folder() + "/seen")).find("closed") == std::string::npos; ++i)
        std::this_thread::sleep_for(10ms);
    // Its output and error go into one pipe of ours, which it reads nothing from.
    const std::regex want(fmt::format("{0} {0}\n/dev/null\n(pipe:\\[\\d+\\])\n\\1\nclosed\n", *pid));
    // The pid twice means that field 6 of the stat file, the session id, equals the pid: the child
    // leads its own session. The back-reference \1 demands the same pipe for output and error.
    EXPECT_TRUE(std::regex_match(seen, want)) << seen;
}

TEST(LaunchVice, AnEmulatorThatEndsAtOnceFailsTheRun) {
    struct Case {
        std::string tail;
        std::string failure;
    };
    // The quoted cause is the last line that has "error" in it, in any case, trimmed: "  Error:
    // two  \r" beats the earlier "ERROR one" and is shown as "Error: two". Without such a line an
    // exit status brings the question about ROM files, and a signal doesn't. The 400 lines come to
    // about 14 kB, and the line after them must still be found.
    const std::vector<Case> cases{
        {"exit 3", "VICE stopped as soon as it started (exit status 3): are its ROM files installed?"},
        {"echo 'starting up'; exit 3", "VICE stopped as soon as it started (exit status 3): are its ROM files installed?"},
        {"kill -9 $$", "VICE stopped as soon as it started (signal 9)"},
        // The cause it printed, its last error line, from its error or its output.
        {"echo 'Error parsing command-line options' >&2; echo 'Usage: x64sc [-<option> [<value>]]...'; exit 255",
         "VICE stopped as soon as it started (exit status 255), saying \"Error parsing command-line options\""},
        {"echo 'Option -x: ERROR one'; printf '  Error: two  \\r\\n\\n'; kill -9 $$",
         "VICE stopped as soon as it started (signal 9), saying \"Error: two\""},
        // A long output keeps its end.
        {"i=0; while [ $i -lt 400 ]; do echo \"line $i of a long start-up report\"; i=$((i+1)); done; echo 'last error here'; exit 1",
         "VICE stopped as soon as it started (exit status 1), saying \"last error here\""},
    };
    for (const Case& c : cases) {
        FakeEmulator fake("x64sc", c.tail);
        const auto start = Clock::now();
        const auto pid = launch_vice({fake.path(), 6564, false, false}, "/tmp/a.prg");
        // The time covers the whole call, so launch_vice has to notice the end of the process and
        // not sit out a fixed wait.
        EXPECT_LT(Clock::now() - start, 900ms) << "the end is seen as it happens";
        ASSERT_FALSE(pid);
        EXPECT_EQ(pid.error().display(), c.failure);
    }
}

TEST(LaunchVice, AProgramThatCantRunIsTheSystemsReason) {
    FakeEmulator fake;
    ::chmod(fake.path().c_str(), 0644);
    struct Case {
        std::string exe;
        std::string failure;
    };
    // These are the errno values of the failed exec, ENOENT and EACCES. They have to reach the
    // caller as such and not be taken for an emulator that stopped early.
    for (const Case& c : {Case{fake.folder() + "/missing", "VICE couldn't be started: No such file or directory (os error 2)"},
                          Case{fake.path(), "VICE couldn't be started: Permission denied (os error 13)"}}) {
        const auto pid = launch_vice({c.exe, 6564, false, false}, "/tmp/a.prg");
        ASSERT_FALSE(pid);
        EXPECT_EQ(pid.error().display(), c.failure);
    }
}

TEST(LaunchVice, ARelativeEmulatorPathIsTakenFromOurFolder) {
    FakeEmulator fake;
    const fs::path before = fs::current_path();
    // From here "<folder>/x64sc" is a valid relative path. The child starts in the emulator's
    // folder, so a path resolved only after that change would be looked for in a folder of the
    // same name inside it.
    fs::current_path(fs::path(fake.folder()).parent_path());
    const auto pid = launch_vice({fs::path(fake.folder()).filename() / "x64sc", 6564, false, false}, "/tmp/a.prg");
    // Put back before the ASSERT, which would leave the test early on a failure.
    fs::current_path(before);
    ASSERT_TRUE(pid) << pid.error().display();
    fake.started(*pid);
    const auto run = fake.run_of();
    ASSERT_TRUE(run);
    // run_of puts the working folder after the arguments, hence back().
    EXPECT_EQ(run->back(), "cwd " + fs::canonical(fake.folder()).string());
}

}  // namespace
}  // namespace kelvorin::run
