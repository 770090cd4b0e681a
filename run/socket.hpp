// TCP connections with bounded waits: the one place the run library meets the system's sockets.
//
// Every socket is close-on-exec, so an emulator started later never inherits it; its connect is
// polled for a time-out; reads and writes wait at most their time-outs (also set as SO_RCVTIMEO and
// SO_SNDTIMEO) and never past the deadline the caller gives the whole exchange; a send to a peer
// that went away fails instead of raising SIGPIPE.
#pragma once

#include "core/error.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace kelvorin::run {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

// The end of a whole operation, every exchange of a command together; NO_END where only the steps'
// own time-outs bound it.
inline constexpr Clock::time_point NO_END = Clock::time_point::max();

// What is left of `wait` before `end`: `wait` itself when the end is further, none once it has passed.
inline Milliseconds within(Milliseconds wait, Clock::time_point end) {
    const Clock::time_point now = Clock::now();
    if (end <= now) return Milliseconds{0};
    return std::min(wait, std::chrono::ceil<Milliseconds>(end - now));
}

// A step's own deadline `wait` from now, never past the operation's end.
inline Clock::time_point step_deadline(Milliseconds wait, Clock::time_point end) {
    return std::min(Clock::now() + wait, end);
}

// A wait as messages give it, in seconds: "20", "0.5".
inline std::string seconds_text(Milliseconds wait) {
    return fmt::format("{:g}", static_cast<double>(wait.count()) / 1000.0);
}

// No answer this program asks a device or an emulator for comes near this size.
inline constexpr std::size_t MAX_PEER_REPLY = std::size_t{16} << 20;

template <class T>
using IoResult = std::expected<T, core::IoError>;

// How a look-up failed: nothing found, or the resolver's reason.
struct ResolveFailure {
    bool no_address = false;
    std::string reason;
};

// A resolved TCP address (IPv4 or IPv6).
class Endpoint {
public:
    // 127.0.0.1 at `port`.
    static Endpoint loopback(std::uint16_t port);
    // The same host at another port.
    Endpoint with_port(std::uint16_t port) const;

private:
    friend class Socket;
    friend std::expected<Endpoint, ResolveFailure> resolve_first(const std::string&, std::uint16_t);
    alignas(8) std::array<unsigned char, 128> storage_{};
    std::uint32_t size_ = 0;
};

// The first address `host` and `port` resolve to.
std::expected<Endpoint, ResolveFailure> resolve_first(const std::string& host, std::uint16_t port);

// A wait that ran out: its text is "timed out".
core::IoError timed_out();
bool is_timed_out(const core::IoError& error);
bool is_refused(const core::IoError& error);

// A connected TCP socket, closed when its owner goes.
class Socket {
public:
    // Connects within `timeout` (a time-out fails as `timed_out`). Reads and writes wait up to 5 s
    // until `set_timeouts` says otherwise.
    static IoResult<Socket> connect(const Endpoint& endpoint, Milliseconds timeout);

    Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)), read_(other.read_), write_(other.write_) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() { close(); }

    IoResult<void> set_timeouts(Milliseconds read, Milliseconds write);
    // Small packets go out at once.
    IoResult<void> set_no_delay();
    Milliseconds read_timeout() const { return read_; }
    Milliseconds write_timeout() const { return write_; }

    // Every byte, by the deadline; a peer that takes nothing fails with "failed to write whole buffer".
    IoResult<void> send_all(std::span<const std::uint8_t> bytes, Clock::time_point deadline);
    IoResult<void> send_all(std::string_view text, Clock::time_point deadline);
    // Up to `buffer.size()` bytes, 0 once the peer has closed.
    IoResult<std::size_t> receive(std::span<std::uint8_t> buffer, Clock::time_point deadline);
    // Exactly `buffer.size()` bytes; "failed to fill whole buffer" when the stream ends first.
    IoResult<void> receive_exact(std::span<std::uint8_t> buffer, Clock::time_point deadline);
    // The address of the other end.
    IoResult<Endpoint> peer() const;

    void close();
    bool is_open() const { return fd_ >= 0; }

private:
    explicit Socket(int fd) : fd_(fd) {}
    // Waits for `events` at most the time-out and never past the deadline.
    IoResult<void> wait_for(short events, Milliseconds timeout, Clock::time_point deadline) const;

    int fd_ = -1;
    Milliseconds read_{5000};
    Milliseconds write_{5000};
};

}  // namespace kelvorin::run
