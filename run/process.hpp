// Starting a program that lives on by itself: the one place the run library meets the system's
// process creation.
//
// The program gets an argument vector, never a shell line, and its own working folder; it runs in
// a session of its own (no terminal of ours), with standard input on /dev/null, output and error
// into a pipe of ours, and no other descriptor of ours open. A thread of ours reaps it whenever it
// ends, so it never lingers as a zombie, and tells the caller when that happens within the first
// moments, with the last of what it printed; another drains the pipe for as long as it runs.
#pragma once

#include "core/error.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace kelvorin::run {

// How a process ended: its exit status, or the signal that ended it.
struct ProcessEnd {
    bool signalled = false;
    int code = 0;
};

// How much of the end of a program's output is kept.
inline constexpr std::size_t KEPT_OUTPUT = 4096;

struct StartedProcess {
    std::uint32_t pid = 0;
    std::optional<ProcessEnd> ended;  // when it ended within the watch
    std::string output;               // then: the last KEPT_OUTPUT bytes of its output and error
};

// Starts `program` (an absolute path, or one taken from the current folder before the child moves
// to `folder`) with `args` after its own name, and watches it for `watch`. The failure is the
// system's reason the process couldn't be made or the program couldn't be run.
std::expected<StartedProcess, core::IoError> start_detached(const std::filesystem::path& program,
                                                            std::span<const std::string> args,
                                                            const std::filesystem::path& folder,
                                                            std::chrono::milliseconds watch);

}  // namespace kelvorin::run
