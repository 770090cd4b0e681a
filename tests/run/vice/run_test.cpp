/*
 * Drives run_in_vice() from end to end against a scripted monitor on a loopback port and a fake
 * emulator that records its arguments. What answers at the launch's port decides the path. Nothing
 * there means a new emulator at once, a machine of the wanted standard takes the program through
 * its monitor, and one of the other standard is told to quit before a new one starts. The tests
 * compare the outcome with the requests the monitor saw, the arguments the emulator got and the
 * program file on disk. Several also bound the time taken, since the wrong path often shows only
 * as a longer wait.
 */
#include "run/vice/run.hpp"

#include "run/vice/launch.hpp"
#include "run/vice/programs.hpp"
#include "tests/core/scoped_env.hpp"
#include "tests/run/vice/fake_emulator.hpp"
#include "tests/run/vice/monitor_fake.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <set>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvorin::run {
namespace {

namespace fs = std::filesystem;
using core::testing::ScopedEnv;
using core::testing::TempFolder;
using testing::FakeConnection;
using testing::FakeEmulator;
using testing::FakePeer;
using testing::FakeVice;
using testing::MonitorRequest;
using namespace std::chrono_literals;

const MonitorSettings FAST{100ms, 400ms, 400ms, 400ms};
const std::vector<std::uint8_t> PRG{0x01, 0x08, 0x0b, 0x08, 0x0a, 0x00, 0x9e, 0x32, 0x30, 0x36, 0x31, 0x00};

// Runs with the programs in a runtime folder of the test's own.
struct ViceRuns : ::testing::Test {
    // The order of these members matters: xdg is initialised from runtime.path(), and members are
    // built in order of declaration and destroyed in reverse.
    TempFolder runtime;
    ScopedEnv xdg{"XDG_RUNTIME_DIR", runtime.path()};
    FakeEmulator emulator;

    ViceLaunch launch(std::uint16_t port, bool ntsc = false) const { return {emulator.path(), port, ntsc, false}; }

    // Goes through the real run and, if a process was launched, tells the fake emulator its pid.
    // After a run through the monitor get_if gives null and there is nothing to pass on.
    RunResult<ViceRunResult> run(const ViceLaunch& launch) {
        auto result = run_in_vice(launch, PRG, {FAST, std::nullopt});
        if (result)
            if (const auto* launched = std::get_if<LaunchOutcome::Launched>(&result->outcome.how))
                emulator.started(launched->pid);
        return result;
    }
    // The program file the last run wrote.
    fs::path newest_program() const {
        // Every file in every folder below runtime counts, the marker too, so this relies on the
        // program being the last one written. With no file at all the result is an empty path.
        std::vector<fs::path> files;
        for (const auto& folder : fs::directory_iterator(runtime.path()))
            for (const auto& file : fs::directory_iterator(folder)) files.push_back(file.path());
        std::ranges::sort(files, {}, [](const fs::path& p) { return fs::last_write_time(p); });
        return files.empty() ? fs::path() : files.back();
    }
};

std::string autostart_body(const fs::path& program) {
    // After three fixed bytes comes the path's length in a single byte, then the path: 40
    // characters give the byte 40. One byte can't count past 255, hence the limit on paths tested
    // further down.
    return std::string("\x01\x00\x00", 3) + static_cast<char>(program.native().size()) + program.native();
}
std::vector<std::uint8_t> commands_of(const std::vector<MonitorRequest>& seen) {
    std::vector<std::uint8_t> out;
    for (const MonitorRequest& r : seen) out.push_back(r.command);
    return out;
}

TEST(LaunchOutcomeText, IsMonitorOrLaunchedWithThePid) {
    EXPECT_EQ(describe_launch_outcome({LaunchOutcome::Monitor{}}), "Monitor");
    EXPECT_EQ(describe_launch_outcome({LaunchOutcome::Launched{4711}}), "Launched { pid: 4711 }");
}

TEST_F(ViceRuns, WithNothingListeningANewViceStartsAtOnce) {
    const auto start = Clock::now();
    const auto result = run(launch(testing::closed_port(), true));
    const auto took = Clock::now() - start;
    ASSERT_TRUE(result) << result.error().display();
    ASSERT_TRUE(std::holds_alternative<LaunchOutcome::Launched>(result->outcome.how));
    // The watch over the new process is the only long wait allowed here; a wait for an old
    // emulator to quit would exceed the 300 ms of slack.
    EXPECT_LT(took, VICE_START_WATCH + 300ms);
    EXPECT_LE(result->elapsed, took);
    const fs::path program = newest_program();
    EXPECT_EQ(core::testing::file_text(program), std::string(PRG.begin(), PRG.end()));
    EXPECT_TRUE(program.filename().string().starts_with(program_prefix(static_cast<std::uint32_t>(::getpid()))));
    EXPECT_EQ(program.extension(), ".prg");
    const auto args = emulator.run_of();
    ASSERT_TRUE(args);
    // The size is asserted before the fixed positions are read, so a shorter list stops the test
    // instead of being indexed past its end.
    ASSERT_EQ(args->size(), 19u);
    EXPECT_EQ((*args)[3], "ntsc");
    EXPECT_EQ((*args)[17], program.string());
}

TEST_F(ViceRuns, AViceOfTheWantedStandardTakesTheProgramThroughItsMonitor) {
    // Declared before the peer that fills it, so it outlives that peer. The test reads it only
    // after vice.wait().
    std::vector<MonitorRequest> seen;
    FakePeer vice(FakeVice{1, 0x8f, 0, &seen});
    const auto result = run(launch(vice.port()));
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_EQ(describe_launch_outcome(result->outcome), "Monitor");
    vice.wait();
    // In order: ping, the query for the video standard, autostart and exit.
    EXPECT_EQ(commands_of(seen), (std::vector<std::uint8_t>{0x81, 0x51, 0xDD, 0xAA}));
    ASSERT_EQ(seen.size(), 4u);
    // The name is preceded by its length, 0x14 or 20, the number of letters in
    // MachineVideoStandard.
    EXPECT_EQ(seen[1].body, "\x14MachineVideoStandard");
    EXPECT_EQ(seen[2].body, autostart_body(newest_program()));
    EXPECT_EQ(core::testing::file_text(newest_program()), std::string(PRG.begin(), PRG.end()));
    // Gives a wrongly started emulator 300 ms to show itself before its absence counts.
    EXPECT_FALSE(emulator.run_of("x64sc", 300ms)) << "no VICE was started";
}

TEST_F(ViceRuns, AViceThatWontSayItsStandardStillTakesTheProgram) {
    // The query refused, and answered with a value that isn't an integer.
    const auto not_an_integer = [](FakeConnection& c) {
        // A request with id 0 ends the loop. The answer to the query is well formed but holds the
        // three-letter text PAL, where the slow fake below sends type 1 and a four-byte number.
        for (MonitorRequest r = testing::read_request(c); r.id != 0; r = testing::read_request(c))
            c.send(r.command == 0x51 ? testing::reply(r.id, std::string("\x00\x03PAL", 5), 0, 0x51)
                                     : testing::reply(r.id, {}, 0, r.command));
    };
    std::vector<MonitorRequest> refused_seen, odd_seen;
    FakePeer refused(FakeVice{std::nullopt, 0x8f, 0, &refused_seen});
    FakePeer odd(not_an_integer);
    for (FakePeer* vice : {&refused, &odd}) {
        const auto result = run(launch(vice->port()));
        ASSERT_TRUE(result) << result.error().display();
        EXPECT_EQ(describe_launch_outcome(result->outcome), "Monitor");
        // This script keeps no list of requests, so the autostart body is looked for in the raw
        // bytes received.
        const std::string& received = vice->received()[0];
        EXPECT_NE(received.find(autostart_body(newest_program())), std::string::npos);
    }
    EXPECT_EQ(commands_of(refused_seen), (std::vector<std::uint8_t>{0x81, 0x51, 0xDD, 0xAA}));
}

// A VICE that answered every request just inside the read time-out once held a run for all of
// them together (17.6 s with the real time-outs); now the run's total ends it, saying what it was
// waiting for.
TEST_F(ViceRuns, AViceAnsweringEachRequestSlowlyIsLeftAtTheTotal) {
    const auto slow = [](FakeConnection& c) {
        for (MonitorRequest r = testing::read_request(c); r.id != 0; r = testing::read_request(c)) {
            std::this_thread::sleep_for(280ms);
            c.send(r.command == 0x51 ? testing::reply(r.id, std::string("\x01\x04", 2) + testing::u32le(1), 0, 0x51)
                                     : testing::reply(r.id, {}, 0, r.command));
        }
    };
    FakePeer vice(slow);
    // Each answer comes well inside its read time-out, however loaded the machine: only the total ends the run.
    const MonitorSettings monitor{100ms, 500ms, 500ms, 500ms};
    // Unlike run(), this call sets a total of 1 s. Four answers at 280 ms each would need 1.12 s,
    // so the total falls due during the fourth although each single answer is in time.
    const auto start = Clock::now();
    const auto result = run_in_vice(launch(vice.port()), PRG, {monitor, std::nullopt, 1s});
    const auto waited = Clock::now() - start;
    ASSERT_FALSE(result);
    // The ping answered at 0.28 s, the standard at 0.56 s and the autostart at 0.84 s: exit's answer comes too late.
    EXPECT_EQ(result.error().display(), "VICE didn't take the program within 1 s: it was still waiting for its answer "
                                        "to exit (VICE's monitor didn't answer (timed out))");
    EXPECT_GE(waited, 950ms);
    // Exit is sent at about 0.84 s, so its own 500 ms would run out only at about 1.34 s. Ending
    // before 1.3 s shows that the total stopped the run, not the read time-out.
    EXPECT_LT(waited, 1300ms);
    EXPECT_FALSE(emulator.run_of("x64sc", 100ms)) << "no VICE was started";
}

TEST_F(ViceRuns, AViceOfTheOtherStandardQuitsAndANewOneStarts) {
    std::vector<MonitorRequest> seen;
    FakePeer vice(FakeVice{1, 0x8f, 0, &seen});  // closes its port after quit
    const auto start = Clock::now();
    // The fake reports standard 1, PAL, while the launch asks for NTSC.
    const auto result = run(launch(vice.port(), true));
    const auto took = Clock::now() - start;
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_TRUE(describe_launch_outcome(result->outcome).starts_with("Launched { pid: "));
    // The wait for the old emulator ends as soon as its port is closed; 600 ms of slack is far
    // below the full three seconds.
    EXPECT_LT(took, VICE_START_WATCH + 600ms) << "the port closed at once";
    vice.wait();
    // After the query comes quit, 0xBB, and no autostart: the new emulator gets the program on its
    // command line.
    EXPECT_EQ(commands_of(seen), (std::vector<std::uint8_t>{0x81, 0x51, 0xBB}));
    const auto args = emulator.run_of();
    ASSERT_TRUE(args);
    EXPECT_EQ((*args)[2], "-model");
    EXPECT_EQ((*args)[3], "ntsc");
}

TEST_F(ViceRuns, AQuittingViceIsWaitedForThreeSecondsAtMost) {
    // It answers, then keeps its port open whatever it is told.
    std::uint16_t port = 0;
    // The test owns this listener, so the port stays open after the one accepted connection ends.
    // The kernel completes later connects into the queue of 512 although nobody accepts them, and
    // the old emulator seems to be still there.
    const int listener = testing::loopback_listener(port, 512);
    std::thread answering([listener] {
        // The poll gives up after five seconds, so the join below returns even if the run never
        // connects.
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return;
        FakeConnection c(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        FakeVice{1, 0x8f, 0, nullptr}(c);
    });
    const auto start = Clock::now();
    const auto result = run(launch(port, true));
    const auto took = Clock::now() - start;
    // The thread uses the listener, so it has to finish before the descriptor is closed.
    answering.join();
    ::close(listener);
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_TRUE(std::holds_alternative<LaunchOutcome::Launched>(result->outcome.how));
    // The lower bound shows that the wait was used in full before a new emulator was started over
    // the open port.
    EXPECT_GE(took, VICE_QUIT_WAIT);
    EXPECT_LT(took, VICE_QUIT_WAIT + VICE_START_WATCH + 500ms);
}

TEST_F(ViceRuns, ARefusedAutostartFailsTheRunAndStartsNoVice) {
    // The third value is autostart's error code, 0 elsewhere; here it refuses, and the same code
    // must appear in the error text.
    FakePeer vice(FakeVice{1, 0x8f, 0x8f, nullptr});
    const auto result = run(launch(vice.port()));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), "VICE's monitor refused autostart (error 0x8f)");
    EXPECT_FALSE(emulator.run_of("x64sc", 300ms));
    EXPECT_TRUE(fs::exists(newest_program())) << "the program stays after a failure";
}

TEST_F(ViceRuns, APathTooLongForTheMonitorStillReachesANewVice) {
    std::string deep = runtime.path();
    while (deep.size() < 260) deep += "/" + std::string(40, 'd');
    // The parents are made here, so the length of the path is the only obstacle left for the run.
    fs::create_directories(deep);
    // Overrides the fixture's setting until the end of the test body; the fixture's own xdg is
    // destroyed later.
    const ScopedEnv deeper("XDG_RUNTIME_DIR", deep);
    FakePeer vice(FakeVice{1, 0x8f, 0, nullptr});
    const auto refused = run(launch(vice.port()));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "the program's path is longer than VICE's monitor takes (255)");
    // The command line has no such limit, so the same long folder works once nothing listens on
    // the port.
    const auto launched = run(launch(testing::closed_port()));
    ASSERT_TRUE(launched) << launched.error().display();
    const auto args = emulator.run_of();
    ASSERT_TRUE(args);
    EXPECT_TRUE((*args)[17].starts_with(deep + "/kelvorin-run-"));
    EXPECT_GT((*args)[17].size(), 255u);
}

TEST_F(ViceRuns, SixRunsLeaveTheLastThreeProgramsAndNothingOfOthers) {
    const auto pid = static_cast<std::uint32_t>(::getpid());
    // This is the folder the runs will use too, since they take place in this same process.
    const auto folder = program_folder();
    ASSERT_TRUE(folder);
    const std::string prefix = program_prefix(pid);
    // Names that resemble this process's programs but must survive: one without a number, one with
    // a number far above any reached here, and one of another process. For pid 12 the last is
    // show-123-0.prg, which a comparison without the closing dash would take for ours.
    const std::vector<std::string> others{prefix + "mine.prg", prefix + "4294967295.prg",
                                          program_prefix(pid * 10 + 3) + "0.prg"};
    for (const std::string& name : others) core::testing::put_file(*folder / name, "x");
    // One script for the connection of each of the six runs.
    std::vector<FakePeer::Script> scripts(6, FakeVice{1, 0x8f, 0, nullptr});
    FakePeer vice(scripts);
    std::optional<std::uint64_t> first;
    for (std::uint64_t run_number = 0; run_number < 6; ++run_number) {
        const auto result = run(launch(vice.port()));
        ASSERT_TRUE(result) << result.error().display();
        std::set<std::string> named;
        std::set<std::uint64_t> own;
        for (const auto& entry : fs::directory_iterator(*folder)) {
            const std::string name = entry.path().filename().string();
            // The 4 is the length of .prg: with the prefix show-12-, show-12-7.prg leaves 7 and
            // show-12-mine.prg leaves mine.
            const std::string number = name.substr(prefix.size(), name.size() - prefix.size() - 4);
            if (name.starts_with(prefix) && !number.empty() && number.find_first_not_of("0123456789") == std::string::npos &&
                number != "4294967295")
                own.insert(std::stoull(number));
            else if (name != ".kelvorin-run")
                named.insert(name);
        }
        EXPECT_EQ(named, std::set<std::string>(others.begin(), others.end()));
        ASSERT_FALSE(own.empty());
        const std::uint64_t newest = *own.rbegin();
        if (!first) first = newest;
        // Earlier tests in this process may have used numbers, so the sequence is measured from
        // the first run's.
        EXPECT_EQ(newest, *first + run_number) << "one sequence a run";
        std::set<std::uint64_t> want;
        // If the first run had 10, the second leaves 10 and 11 and the sixth, with 15, leaves 13
        // to 15. The test for 2 keeps the unsigned subtraction from wrapping, and the maximum
        // leaves out numbers from before this test.
        for (std::uint64_t s = std::max(*first, newest >= 2 ? newest - 2 : 0); s <= newest; ++s) want.insert(s);
        EXPECT_EQ(own, want) << "after run " << run_number + 1;
    }
}

}  // namespace
}  // namespace kelvorin::run
