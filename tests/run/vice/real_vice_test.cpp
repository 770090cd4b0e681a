// The monitor client and the search against the real emulator beside KELVORIN_TEST_VICE.
#include "run/vice/find.hpp"
#include "run/vice/monitor.hpp"

#include "tests/core/temp_folder.hpp"
#include "tests/run/fake_peer.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// POSIX leaves it to the program to declare this variable; start() copies the inherited
// environment from it.
extern char** environ;

namespace kelvorin::run {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Starts at most one emulator for a test. SetUp() finds the installation, start() launches it and
// returns an open monitor connection, and TearDown() ends the process. A pid of -1 means that
// nothing was started, which is also the state after a skip.
struct RealVice : ::testing::Test {
    fs::path vice;  // the folder holding bin/ and data/
    core::testing::TempFolder home;
    pid_t pid = -1;
    std::uint16_t port = 0;

    void SetUp() override {
        const char* shot = std::getenv("KELVORIN_TEST_VICE");
        if (shot == nullptr || *shot == '\0')
            GTEST_SKIP() << "KELVORIN_TEST_VICE is not set (the path of vice-shot, with the emulator beside it)";
        // The emulator's folder is a sibling of the named program: /opt/vice-shot leads to
        // /opt/vice.
        vice = fs::path(shot).parent_path() / "vice";
    }
    // Asks through the monitor first, then looks 100 times at 50 ms intervals, so the process gets
    // about five seconds before SIGKILL. Each way out after a start reaps the child with waitpid,
    // so no zombie stays behind.
    void TearDown() override {
        if (pid < 0) return;
        if (auto c = connect_monitor(port, 1000ms)) (void)send_monitor_quit(*c);
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
            std::this_thread::sleep_for(50ms);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    // x64sc with its monitor on a free port, its settings kept in the test's own folder.
    MonitorConnection start(bool ntsc) {
        port = testing::closed_port();
        const std::string exe = (vice / "bin" / "x64sc").string(), data = (vice / "data").string();
        const std::string address = "127.0.0.1:" + std::to_string(port);
        std::vector<std::string> args{exe, "-default", "-directory", data, "-sounddev", "dummy", "-binarymonitor",
                                      "-binarymonitoraddress", address};
        if (ntsc) args.insert(args.end(), {"-model", "ntsc"});
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            env.push_back(std::string(name) + "=" + home.path());
        // The pointers lead into the strings themselves, so args and env must stay alive and
        // unchanged until posix_spawn has returned. Both arrays have to end with a null pointer.
        const auto pointers = [](std::vector<std::string>& texts) {
            std::vector<char*> out;
            for (std::string& t : texts) out.push_back(t.data());
            out.push_back(nullptr);
            return out;
        };
        std::vector<char*> argv = pointers(args), envp = pointers(env);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // posix_spawn returns the error number itself, with 0 for success, instead of setting
        // errno.
        const int spawned = ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) throw std::runtime_error("x64sc didn't start");
        const ViceLaunch launch{exe, port, ntsc, false};
        // Tries for about ten seconds, 200 times 50 ms, plus the time the probes take. The
        // connection that first succeeds is the one handed to the test. If none does, pid is
        // already set and TearDown() still ends the process.
        for (int i = 0; i < 200; ++i) {
            if (auto found = probe_running_vice(launch)) return std::move(*found);
            std::this_thread::sleep_for(50ms);
        }
        throw std::runtime_error("x64sc's monitor didn't come up");
    }
};

TEST_F(RealVice, APalMachineSaysSoAndRunsAProgram) {
    MonitorConnection c = start(false);
    EXPECT_EQ(monitor_resource_get_int(c, "MachineVideoStandard"), 1u);
    const std::string program = home / "show.prg";
    // The explicit length keeps the two zero bytes; without it the string would end after \x08.
    core::testing::put_file(program, std::string("\x01\x08\x00\x00", 4));
    ASSERT_TRUE(send_monitor_autostart(c, program, true));
    ASSERT_TRUE(send_monitor_exit(c));
    // The first connection is given up before the probe below opens one of its own.
    c.socket.close();
    // It runs on and still answers.
    EXPECT_TRUE(probe_running_vice({"x64sc", port, false, false}));
}

TEST_F(RealVice, AnNtscMachineSaysSo) {
    MonitorConnection c = start(true);
    EXPECT_EQ(monitor_resource_get_int(c, "MachineVideoStandard"), 2u);
    // rfind with position 0 tests for a beginning, so the error number after 0x is left open. The
    // file missing.prg is never made.
    EXPECT_EQ(send_monitor_autostart(c, home / "missing.prg", true).error().display().rfind("VICE's monitor refused autostart (error 0x", 0), 0u);
}

TEST_F(RealVice, TheSearchFindsItWhereTheSettingPoints) {
    EXPECT_EQ(find_vice(false, vice.string(), {}), vice / "bin" / "x64sc");
    EXPECT_EQ(find_vice(true, vice.string(), {}), vice / "bin" / "xscpu64");
    // The setting may name an emulator itself. With true, the search still picks xscpu64 from the
    // same bin folder.
    EXPECT_EQ(find_vice(true, (vice / "bin" / "x64sc").string(), {}), vice / "bin" / "xscpu64");
}

}  // namespace
}  // namespace kelvorin::run
