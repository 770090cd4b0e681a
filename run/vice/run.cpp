/*
 * Hands a program to VICE within one deadline. The program is first written to this process's
 * folder, then a running VICE is probed: one that fits takes the file through its monitor, one of
 * the other standard is told to quit, and without a usable one a new VICE is launched. Each later
 * step gets its time from the same `end`, so a slow step leaves less for those after it.
 */
#include "run/vice/run.hpp"

#include "run/vice/launch.hpp"
#include "run/vice/programs.hpp"

#include <fmt/format.h>

#include <thread>
#include <unistd.h>

namespace kelvorin::run {
namespace fs = std::filesystem;
namespace {

// Until nothing takes a connection on the port, or for the quit wait at most, never past `end`.
void wait_for_port_to_close(std::uint16_t port, Milliseconds connect_timeout, Clock::time_point end) {
    const Clock::time_point t1 = Clock::now();
    while (true) {
        if (!Socket::connect(Endpoint::loopback(port), within(connect_timeout, end))) return;
        // Checked after a connection attempt, so the port is tried at least once. The caller isn't
        // told whether the port closed or the wait ran out.
        if (Clock::now() - t1 >= VICE_QUIT_WAIT || Clock::now() >= end) return;
        std::this_thread::sleep_for(within(VICE_QUIT_POLL, end));
    }
}

}  // namespace

std::string describe_launch_outcome(const LaunchOutcome& outcome) {
    // Doubled braces print as single ones in fmt, so pid 7 gives "Launched { pid: 7 }".
    if (const auto* launched = std::get_if<LaunchOutcome::Launched>(&outcome.how))
        return fmt::format("Launched {{ pid: {} }}", launched->pid);
    return "Monitor";
}

RunResult<ViceRunResult> run_in_vice(const ViceLaunch& launch, std::span<const std::uint8_t> prg,
                                     const ViceRunSettings& settings) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + settings.total;
    // Whether the run's time is up; then the failure says what it was waiting for.
    const auto late = [&](std::string_view waiting, const std::optional<RunError>& error = std::nullopt) {
        std::string text = fmt::format("VICE didn't take the program within {} s: it was still waiting for {}",
                                       seconds_text(settings.total), waiting);
        if (error) text += fmt::format(" ({})", error->display());
        return run_failure(std::move(text));
    };
    auto folder = program_folder();
    if (!folder) return std::unexpected(std::move(folder.error()));
    const std::uint32_t sequence = next_program_sequence();
    const auto pid = static_cast<std::uint32_t>(::getpid());
    // Comes before the write: it leaves at most the two programs before `sequence`, and the new
    // one makes three.
    clean_up_programs(*folder, pid, sequence);
    auto program = write_program(*folder, pid, sequence, prg);
    if (!program) return std::unexpected(std::move(program.error()));

    auto connection = probe_running_vice(launch, settings.monitor, end);
    // A failed probe with time to spare isn't an error: it means no VICE to reuse, and control
    // falls through to the launch.
    if (!connection && Clock::now() >= end) return late(fmt::format("an answer on port {}", launch.port));
    if (connection) {
        // A VICE whose standard isn't the wanted one gives way; one that can't say takes the program.
        const auto standard = monitor_resource_get_int(*connection, "MachineVideoStandard");
        if (!standard && Clock::now() >= end) return late("its answer to resource get", standard.error());
        // With launch.ntsc false the wanted value is 1, so a VICE answering 2 is told to quit.
        if (!standard || *standard == monitor_video_standard(launch.ntsc)) {
            // After the deadline a failure is reported as the timeout with the step's error in
            // brackets; before it, the step's own error is returned.
            if (auto started = send_monitor_autostart(*connection, *program, true); !started)
                return Clock::now() >= end ? late("its answer to autostart", started.error())
                                           : std::unexpected(started.error());
            if (auto left = send_monitor_exit(*connection); !left)
                return Clock::now() >= end ? late("its answer to exit", left.error()) : std::unexpected(left.error());
            connection->socket.close();
            return ViceRunResult{{LaunchOutcome::Monitor{}}, Clock::now() - start};
        }
        (void)send_monitor_quit(*connection);
        // The result of quit is dropped above because the port shows whether VICE has gone. This
        // side's connection is closed before that port is polled.
        connection->socket.close();
        wait_for_port_to_close(launch.port, settings.monitor.probe_connect, end);
        if (Clock::now() >= end) return late("the VICE of the other standard to close its port");
    }
    auto started = launch_vice(launch, *program, within(VICE_START_WATCH, end));
    if (!started) return std::unexpected(std::move(started.error()));
    return ViceRunResult{{LaunchOutcome::Launched{*started}}, Clock::now() - start};
}

}  // namespace kelvorin::run
