// A fake emulator: a shell script named like VICE's program in a folder of its own, which records
// its arguments (one a line) and its working folder and then sleeps, as a VICE would run on. Every
// process a test starts is ended by its pid.
#pragma once

#include "tests/core/temp_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kelvorin::run::testing {

// Ends a process by its pid and waits until it has gone (its reaper is the launcher's thread).
inline void end_process(std::uint32_t pid) {
    const auto id = static_cast<pid_t>(pid);
    if (id <= 0 || ::kill(id, SIGKILL) != 0) return;
    for (int i = 0; i < 200 && ::kill(id, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

inline bool process_gone(std::uint32_t pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

class FakeEmulator {
public:
    // `tail` runs after the recording, with the folder as $here; `exec sleep 5` keeps the script's
    // pid for the sleeping process.
    explicit FakeEmulator(std::string name = "x64sc", std::string tail = "exec sleep 5") {
        add(name, tail);
    }
    FakeEmulator(const FakeEmulator&) = delete;
    FakeEmulator& operator=(const FakeEmulator&) = delete;
    ~FakeEmulator() {
        for (const std::uint32_t pid : started_) end_process(pid);
    }

    // Another program in the same folder.
    void add(const std::string& name, const std::string& tail = "exec sleep 5") {
        const std::string record = "\"$here/" + name + ".run";
        const std::string script = "#!/bin/sh\nhere='" + folder_.path() + "'\n{ printf '%s\\n' \"$@\"; echo \"cwd $(pwd -P)\"; } > " +
                                   record + ".part\"\nmv " + record + ".part\" " + record + "\"\n" + tail + "\n";
        core::testing::put_file(folder_ / name, script);
        ::chmod((folder_ / name).c_str(), 0755);
    }

    std::string path(const std::string& name = "x64sc") const { return folder_ / name; }
    const std::string& folder() const { return folder_.path(); }
    // The test ends it when it ends.
    void started(std::uint32_t pid) { started_.push_back(pid); }

    // The arguments a run of `name` was given, once it has recorded them (within 5 s), and its
    // working folder last; none when it never ran.
    std::optional<std::vector<std::string>> run_of(const std::string& name = "x64sc",
                                                   std::chrono::milliseconds patience = std::chrono::seconds(5)) const {
        const std::string record = folder_ / (name + ".run");
        const auto until = std::chrono::steady_clock::now() + patience;
        while (!core::testing::exists(record)) {
            if (std::chrono::steady_clock::now() >= until) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::vector<std::string> lines;
        std::istringstream in(core::testing::file_text(record));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    core::testing::TempFolder folder_;
    std::vector<std::uint32_t> started_;
};

}  // namespace kelvorin::run::testing
