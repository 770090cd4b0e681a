// Starting VICE: its command line (the machine, the video standard, the ROM files, the binary
// monitor on the launch's port, and the program to load and run at once) and the new process,
// which runs in the emulator's own folder and lives on by itself.
#pragma once

#include "run/error.hpp"
#include "run/socket.hpp"
#include "run/vice/find.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvorin::run {

// A new VICE that ends within this time never ran the program.
inline constexpr Milliseconds VICE_START_WATCH{1000};

// The arguments after the emulator's own path: 18 for x64sc, 16 for xscpu64.
std::vector<std::string> build_vice_command_line(const ViceLaunch& launch, const std::filesystem::path& program);
// The machine's ROM options.
std::vector<std::string> push_vice_rom_args(bool scpu);

// Starts the launch's emulator on `program` and gives its process id. It fails with "VICE couldn't
// be started: {reason}", or, when it ends within `watch`, with "VICE stopped as soon as it started
// (exit status {n}), saying "{its last error line}"", or, when it printed no error, with "… (exit
// status {n}): are its ROM files installed?".
RunResult<std::uint32_t> launch_vice(const ViceLaunch& launch, const std::filesystem::path& program,
                                     Milliseconds watch = VICE_START_WATCH);

}  // namespace kelvorin::run
