// Running a program in VICE: into a running VICE of the wanted video standard through its
// monitor, or into a new one, replacing a running VICE of the other standard.
//
// The steps: the program is written to this process's folder (run/vice/programs.hpp); a VICE that
// answers a ping on the launch's port and runs the wanted standard (or won't say which) autostarts
// it and goes on; one of the other standard is told to quit, and its port is tried every 50 ms for
// up to 3 seconds; otherwise a new VICE is started on the program. Every wait is bounded, and the
// whole run ends within its total time, failing with "VICE didn't take the program within {total}
// s: it was still waiting for {step}" when a VICE answers each step slowly.
#pragma once

#include "run/error.hpp"
#include "run/vice/find.hpp"
#include "run/vice/monitor.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace kelvorin::run {

// How the program reached VICE.
struct LaunchOutcome {
    // A running VICE took it through its monitor.
    struct Monitor {
        friend bool operator==(const Monitor&, const Monitor&) = default;
    };
    // A new VICE was started on it.
    struct Launched {
        std::uint32_t pid = 0;
        friend bool operator==(const Launched&, const Launched&) = default;
    };
    std::variant<Monitor, Launched> how;
};

// "Monitor", or "Launched { pid: 4711 }".
std::string describe_launch_outcome(const LaunchOutcome& outcome);

struct ViceRunResult {
    LaunchOutcome outcome;
    std::chrono::nanoseconds elapsed{0};  // from the run's start until the program was handed over
};

// What tests change about runs in VICE; the program itself keeps the defaults.
struct ViceRunSettings {
    MonitorSettings monitor;
    // Both machines' monitors on this port, in place of VICE's own, which the run command puts in
    // the launch record: tests stay off 6564 and 6565.
    std::optional<std::uint16_t> monitor_port;
    Milliseconds total{10000};  // the whole run's
};

// How long a quitting VICE is given to close its port, and how often it is tried.
inline constexpr Milliseconds VICE_QUIT_WAIT{3000};
inline constexpr Milliseconds VICE_QUIT_POLL{50};

// The monitor's video standard for `ntsc`: 1 PAL, 2 NTSC.
inline constexpr std::uint64_t monitor_video_standard(bool ntsc) { return ntsc ? 2 : 1; }

RunResult<ViceRunResult> run_in_vice(const ViceLaunch& launch, std::span<const std::uint8_t> prg,
                                     const ViceRunSettings& settings = {});

}  // namespace kelvorin::run
