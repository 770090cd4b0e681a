// Runs an outside program for a test (an assembler, a disassembler, the emulator) with an argument
// vector, never through a shell, and hands back its exit status and what it printed.
#pragma once

#include "tests/core/temp_folder.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>

#include <string>
#include <vector>

extern char** environ;

namespace kelvorin::core::testing {

struct ToolRun {
    bool started = false;  // false when the program was not found or could not start
    int status = -1;       // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;

    bool ok() const { return started && status == 0; }
};

// Runs argv[0] (looked up on PATH unless it holds a "/") and waits for it; stdout and stderr go
// through files in `scratch`.
inline ToolRun run_tool(const std::vector<std::string>& argv, const TempFolder& scratch) {
    ToolRun run;
    const std::string out_path = scratch / ".tool-out", err_path = scratch / ".tool-err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int failed = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return run;
    int wstatus = 0;
    pid_t waited = 0;
    do waited = ::waitpid(pid, &wstatus, 0);
    while (waited < 0 && errno == EINTR);
    run.started = waited == pid;
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    run.out = file_text(out_path);
    run.err = file_text(err_path);
    return run;
}

// Whether `program` starts at all (it is asked for its version).
inline bool tool_runs(const std::string& program, const std::string& version_flag, const TempFolder& scratch) {
    return run_tool({program, version_flag}, scratch).started;
}

}  // namespace kelvorin::core::testing
