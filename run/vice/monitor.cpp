/*
 * Speaks the binary monitor's protocol over one loopback socket: a request is built in memory and
 * sent, then replies are read until one carries the request's id. The named commands build their
 * bodies and go through send_monitor_command, which turns a non-zero error code into a failure and
 * relies on exchange_monitor_packet for the traffic. They share the MonitorConnection, which holds
 * the socket with its time-outs, the id counter and the end of the run. Exchanges on one
 * connection must not overlap, as each drops the replies meant for other ids.
 */
#include "run/vice/monitor.hpp"

#include <fmt/format.h>

#include <array>

namespace kelvorin::run {
namespace {

constexpr std::uint8_t START = 0x02;
constexpr std::uint8_t VERSION = 0x02;
// One start byte, one version byte, four of length, one of type, one of error code and four of
// request id make 12.
constexpr std::size_t REPLY_HEADER = 12;
// The path's length travels in a single byte.
constexpr std::size_t MAX_PATH_BYTES = 255;

const std::string NOT_THE_MONITOR = "that port doesn't speak VICE's binary monitor protocol";

// Lowest byte first: the id 0x4D4F0001 goes out as 01 00 4F 4D.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Needs at least four bytes. Each is widened before its shift, as a plain byte would become a
// signed int and a high top byte would reach its sign bit.
std::uint32_t get_u32(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::unexpected<RunError> no_answer(const core::IoError& error) {
    return run_failure(fmt::format("VICE's monitor didn't answer ({})", error.text));
}

// One reply, whatever its id. The first byte is judged as soon as it is in.
RunResult<MonitorReply> read_reply(Socket& socket, std::uint32_t& id, Clock::time_point deadline) {
    std::array<std::uint8_t, REPLY_HEADER> header{};
    // A different service may send fewer than 12 bytes and then wait; reading one byte first lets
    // it be named as not the monitor without waiting out the deadline.
    if (auto got = socket.receive_exact(std::span(header).first(1), deadline); !got) return no_answer(got.error());
    if (header[0] != START) return run_failure(NOT_THE_MONITOR);
    if (auto got = socket.receive_exact(std::span(header).subspan(1), deadline); !got) return no_answer(got.error());
    const std::uint32_t length = get_u32(std::span(header).subspan(2, 4));
    // Has to come before the body is allocated, because the length is whatever the peer claims.
    if (length > MAX_PEER_REPLY) return run_failure(NOT_THE_MONITOR);
    MonitorReply reply{std::vector<std::uint8_t>(length), header[6], header[7]};
    id = get_u32(std::span(header).subspan(8, 4));
    if (auto got = socket.receive_exact(reply.body, deadline); !got) return std::unexpected(RunError(got.error()));
    return reply;
}

RunResult<void> send_empty(MonitorConnection& connection, MonitorCommand command, std::string_view name) {
    auto body = send_monitor_command(connection, command, {}, name);
    if (!body) return std::unexpected(std::move(body.error()));
    return {};
}

}  // namespace

RunResult<MonitorConnection> connect_monitor(std::uint16_t port, Milliseconds connect_timeout,
                                             const MonitorSettings& settings, Clock::time_point end) {
    auto socket = Socket::connect(Endpoint::loopback(port), within(connect_timeout, end));
    if (!socket) return std::unexpected(RunError(socket.error()));
    if (auto set = socket->set_timeouts(settings.read, settings.write); !set) return std::unexpected(RunError(set.error()));
    if (auto set = socket->set_no_delay(); !set) return std::unexpected(RunError(set.error()));
    return MonitorConnection{std::move(*socket), MONITOR_ID_START, end};
}

// An open port alone proves nothing, so a ping must be answered as well. A refused connection, a
// foreign service and a time-out all come back as none, without a reason.
std::optional<MonitorConnection> probe_running_vice(const ViceLaunch& launch, const MonitorSettings& settings,
                                                    Clock::time_point end) {
    auto connection = connect_monitor(launch.port, settings.probe_connect, settings, end);
    if (!connection) return std::nullopt;
    if (!connection->socket.set_timeouts(settings.probe_read, settings.write)) return std::nullopt;
    if (!send_monitor_ping(*connection)) return std::nullopt;
    return std::move(*connection);
}

RunResult<MonitorReply> exchange_monitor_packet(MonitorConnection& connection, MonitorCommand command,
                                                std::span<const std::uint8_t> body) {
    const std::uint32_t id = ++connection.counter;
    ensure(body.size() <= MAX_PEER_REPLY, "a monitor request's body is small");
    std::vector<std::uint8_t> request{START, VERSION};
    put_u32(request, static_cast<std::uint32_t>(body.size()));
    put_u32(request, id);
    request.push_back(static_cast<std::uint8_t>(command));
    request.insert(request.end(), body.begin(), body.end());
    // Fixed once for the sending and all the reading, so a stream of event messages can't prolong
    // the exchange. With the default read time-out of 5000 ms that is 10 s, or less when the run
    // ends sooner.
    const Clock::time_point deadline = step_deadline(2 * connection.socket.read_timeout(), connection.end);
    if (auto sent = connection.socket.send_all(request, deadline); !sent) return std::unexpected(RunError(sent.error()));
    while (true) {
        std::uint32_t reply_id = 0;
        auto reply = read_reply(connection.socket, reply_id, deadline);
        // A failed read ends the loop too. A skipped reply has been read with its body, so the
        // next read starts at a header.
        if (!reply || reply_id == id) return reply;
    }
}

RunResult<std::vector<std::uint8_t>> send_monitor_command(MonitorConnection& connection, MonitorCommand command,
                                                          std::span<const std::uint8_t> body, std::string_view name) {
    auto reply = exchange_monitor_packet(connection, command, body);
    if (!reply) return std::unexpected(std::move(reply.error()));
    if (reply->error != 0) return run_failure(fmt::format("VICE's monitor refused {} (error 0x{:02x})", name, reply->error));
    return std::move(reply->body);
}

RunResult<std::uint64_t> monitor_resource_get_int(MonitorConnection& connection, std::string_view name) {
    // A longer name would have its length cut to the low eight bits.
    ensure(name.size() <= 255, "a resource name fits its length byte");
    std::vector<std::uint8_t> request{static_cast<std::uint8_t>(name.size())};
    request.insert(request.end(), name.begin(), name.end());
    auto body = send_monitor_command(connection, MonitorCommand::resource_get, request, "resource get");
    if (!body) return std::unexpected(std::move(body.error()));
    // The answer's body is a type byte, where 1 means an integer, then a length byte and the
    // value.
    if (body->empty() || (*body)[0] != 1) return run_failure(fmt::format("{} isn't an integer resource", name));
    // A value that isn't all inside the body, or doesn't fit 64 bits, isn't VICE's.
    if (body->size() < 2) return run_failure(NOT_THE_MONITOR);
    const std::size_t length = (*body)[1];
    // The limit of 8 keeps the shifts below 64 bits, and the size check above keeps the
    // subtraction from wrapping round.
    if (length > 8 || body->size() - 2 < length) return run_failure(NOT_THE_MONITOR);
    std::uint64_t value = 0;
    // Lowest byte first: the body 01 02 64 19 has length 2 and gives 0x1964, which is 6500. A
    // length of 0 gives 0.
    for (std::size_t i = 0; i < length; ++i) value |= static_cast<std::uint64_t>((*body)[2 + i]) << (8 * i);
    return value;
}

RunResult<void> send_monitor_ping(MonitorConnection& connection) {
    return send_empty(connection, MonitorCommand::ping, "ping");
}
RunResult<void> send_monitor_exit(MonitorConnection& connection) {
    return send_empty(connection, MonitorCommand::exit, "exit");
}
RunResult<void> send_monitor_quit(MonitorConnection& connection) {
    return send_empty(connection, MonitorCommand::quit, "quit");
}

RunResult<void> send_monitor_autostart(MonitorConnection& connection, const std::filesystem::path& program, bool run) {
    const std::string& path = program.native();
    // Without this check a path of 256 bytes would announce a length of 0.
    if (path.size() > MAX_PATH_BYTES) return run_failure("the program's path is longer than VICE's monitor takes (255)");
    // The run flag, two zero bytes and the path's length come before the path: "/tmp/a.prg" to be
    // run starts with 01 00 00 0A.
    std::vector<std::uint8_t> request{static_cast<std::uint8_t>(run ? 1 : 0), 0, 0, static_cast<std::uint8_t>(path.size())};
    request.insert(request.end(), path.begin(), path.end());
    auto body = send_monitor_command(connection, MonitorCommand::autostart, request, "autostart");
    if (!body) return std::unexpected(std::move(body.error()));
    return {};
}

}  // namespace kelvorin::run
