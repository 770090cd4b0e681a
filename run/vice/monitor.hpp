// The client of VICE's binary monitor: the five commands a run needs (resource get, ping, exit,
// quit, autostart) over a connection to 127.0.0.1.
//
// A request is 02 02, the body length and the request id (32-bit little-endian), the command byte
// and the body. A reply is 02, the protocol version, the body length, the response type, the error
// code and the request id, then the body. Replies of other ids (VICE's own event messages) are
// skipped. Every exchange ends by twice its read time-out, skipped replies included, and never past
// the end of the run it is part of; a reply announcing more than 16 MiB is refused unread: anything
// may answer on that port.
#pragma once

#include "run/error.hpp"
#include "run/socket.hpp"
#include "run/vice/find.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kelvorin::run {

// How long the client waits; tests shorten them.
struct MonitorSettings {
    Milliseconds probe_connect{100};
    Milliseconds probe_read{3000};
    Milliseconds read{5000};
    Milliseconds write{5000};
};

inline constexpr std::uint32_t MONITOR_ID_START = 0x4D4F0000;

// The command bytes.
enum class MonitorCommand : std::uint8_t { resource_get = 0x51, ping = 0x81, exit = 0xAA, quit = 0xBB, autostart = 0xDD };

// A connection and its request-id counter; the first request carries the start value plus one.
struct MonitorConnection {
    Socket socket;
    std::uint32_t counter = MONITOR_ID_START;
    Clock::time_point end = NO_END;  // of the run the connection serves
};

struct MonitorReply {
    std::vector<std::uint8_t> body;
    std::uint8_t type = 0;
    std::uint8_t error = 0;
};

// Connects within `connect_timeout`, then waits up to the settings' read and write time-outs, none
// of them past `end`.
RunResult<MonitorConnection> connect_monitor(std::uint16_t port, Milliseconds connect_timeout,
                                             const MonitorSettings& settings = {}, Clock::time_point end = NO_END);
// A connection to a VICE that answered a ping on the launch's port, or none.
std::optional<MonitorConnection> probe_running_vice(const ViceLaunch& launch, const MonitorSettings& settings = {},
                                                    Clock::time_point end = NO_END);

RunResult<MonitorReply> exchange_monitor_packet(MonitorConnection& connection, MonitorCommand command,
                                                std::span<const std::uint8_t> body);
// The reply's body; a non-zero error code is "VICE's monitor refused {name} (error 0x{code})".
RunResult<std::vector<std::uint8_t>> send_monitor_command(MonitorConnection& connection, MonitorCommand command,
                                                          std::span<const std::uint8_t> body, std::string_view name);
RunResult<std::uint64_t> monitor_resource_get_int(MonitorConnection& connection, std::string_view name);
RunResult<void> send_monitor_ping(MonitorConnection& connection);
RunResult<void> send_monitor_exit(MonitorConnection& connection);
RunResult<void> send_monitor_quit(MonitorConnection& connection);
// Loads the program and, with `run`, starts it. The path goes as the file system names it, at most
// 255 bytes.
RunResult<void> send_monitor_autostart(MonitorConnection& connection, const std::filesystem::path& program, bool run);

}  // namespace kelvorin::run
