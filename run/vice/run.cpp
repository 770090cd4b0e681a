#include "run/vice/run.hpp"

#include "run/vice/launch.hpp"
#include "run/vice/programs.hpp"

#include <fmt/format.h>

#include <thread>
#include <unistd.h>

namespace kelvorin::run {
namespace fs = std::filesystem;
namespace {

// A VICE whose standard isn't the wanted one gives way; one that can't say takes the program.
bool takes_program(MonitorConnection& connection, bool ntsc) {
    const auto standard = monitor_resource_get_int(connection, "MachineVideoStandard");
    return !standard || *standard == monitor_video_standard(ntsc);
}

RunResult<void> hand_over(MonitorConnection& connection, const fs::path& program) {
    if (auto started = send_monitor_autostart(connection, program, true); !started) return started;
    return send_monitor_exit(connection);
}

// Until nothing takes a connection on the port, or for the quit wait at most.
void wait_for_port_to_close(std::uint16_t port, Milliseconds connect_timeout) {
    const Clock::time_point t1 = Clock::now();
    while (true) {
        if (!Socket::connect(Endpoint::loopback(port), connect_timeout)) return;
        if (Clock::now() - t1 >= VICE_QUIT_WAIT) return;
        std::this_thread::sleep_for(VICE_QUIT_POLL);
    }
}

}  // namespace

std::string describe_launch_outcome(const LaunchOutcome& outcome) {
    if (const auto* launched = std::get_if<LaunchOutcome::Launched>(&outcome.how))
        return fmt::format("Launched {{ pid: {} }}", launched->pid);
    return "Monitor";
}

RunResult<ViceRunResult> run_in_vice(const ViceLaunch& launch, std::span<const std::uint8_t> prg,
                                     const ViceRunSettings& settings) {
    const Clock::time_point start = Clock::now();
    auto folder = program_folder();
    if (!folder) return std::unexpected(std::move(folder.error()));
    const std::uint32_t sequence = next_program_sequence();
    const auto pid = static_cast<std::uint32_t>(::getpid());
    clean_up_programs(*folder, pid, sequence);
    auto program = write_program(*folder, pid, sequence, prg);
    if (!program) return std::unexpected(std::move(program.error()));

    if (auto connection = probe_running_vice(launch, settings.monitor)) {
        if (takes_program(*connection, launch.ntsc)) {
            auto handed = hand_over(*connection, *program);
            connection->socket.close();
            if (!handed) return std::unexpected(std::move(handed.error()));
            return ViceRunResult{{LaunchOutcome::Monitor{}}, Clock::now() - start};
        }
        (void)send_monitor_quit(*connection);
        connection->socket.close();
        wait_for_port_to_close(launch.port, settings.monitor.probe_connect);
    }
    auto started = launch_vice(launch, *program);
    if (!started) return std::unexpected(std::move(started.error()));
    return ViceRunResult{{LaunchOutcome::Launched{*started}}, Clock::now() - start};
}

}  // namespace kelvorin::run
