#include "run/socket.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace kelvorin::run {
namespace {

core::IoError system_failure(int code) { return core::IoError::from_errno(code); }

std::unexpected<core::IoError> failed(core::IoError error) { return std::unexpected(std::move(error)); }
std::unexpected<core::IoError> failed_errno() { return failed(system_failure(errno)); }

timeval as_timeval(Milliseconds ms) {
    const auto count = std::max<std::int64_t>(ms.count(), 1);
    return timeval{static_cast<time_t>(count / 1000), static_cast<suseconds_t>(count % 1000 * 1000)};
}

}  // namespace

Endpoint Endpoint::loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    Endpoint endpoint;
    std::memcpy(endpoint.storage_.data(), &address, sizeof address);
    endpoint.size_ = sizeof address;
    return endpoint;
}

Endpoint Endpoint::with_port(std::uint16_t port) const {
    Endpoint copy = *this;
    sockaddr_storage address{};
    std::memcpy(&address, storage_.data(), std::min<std::size_t>(size_, sizeof address));
    if (address.ss_family == AF_INET6) reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = htons(port);
    else reinterpret_cast<sockaddr_in*>(&address)->sin_port = htons(port);
    std::memcpy(copy.storage_.data(), &address, copy.size_);
    return copy;
}

std::expected<Endpoint, ResolveFailure> resolve_first(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int code = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (code != 0) {
        const std::string reason = code == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(code);
        return std::unexpected(ResolveFailure{false, reason});
    }
    if (found == nullptr) return std::unexpected(ResolveFailure{true, {}});
    Endpoint endpoint;
    endpoint.size_ = static_cast<std::uint32_t>(std::min<std::size_t>(found->ai_addrlen, endpoint.storage_.size()));
    std::memcpy(endpoint.storage_.data(), found->ai_addr, endpoint.size_);
    ::freeaddrinfo(found);
    return endpoint;
}

core::IoError timed_out() { return core::IoError{core::IoErrorKind::other, "timed out", ETIMEDOUT, nullptr}; }
bool is_timed_out(const core::IoError& error) { return error.os_code == ETIMEDOUT; }
bool is_refused(const core::IoError& error) { return error.os_code == ECONNREFUSED; }

IoResult<Socket> Socket::connect(const Endpoint& endpoint, Milliseconds timeout) {
    const auto* address = reinterpret_cast<const sockaddr*>(endpoint.storage_.data());
    const int fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return failed_errno();
    Socket socket(fd);
    if (::connect(fd, address, endpoint.size_) != 0) {
        if (errno != EINPROGRESS) return failed_errno();
        if (auto ready = socket.wait_for(POLLOUT, timeout, Clock::now() + timeout); !ready) return failed(ready.error());
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return failed_errno();
        if (error != 0) return failed(system_failure(error));
    }
    // Blocking from here on: the waits are poll's, and the system's time-outs stand behind them.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return failed_errno();
    if (auto set = socket.set_timeouts(socket.read_, socket.write_); !set) return failed(set.error());
    return socket;
}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        read_ = other.read_;
        write_ = other.write_;
    }
    return *this;
}

void Socket::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

IoResult<void> Socket::set_timeouts(Milliseconds read, Milliseconds write) {
    const timeval r = as_timeval(read), w = as_timeval(write);
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &r, sizeof r) != 0) return failed_errno();
    if (::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &w, sizeof w) != 0) return failed_errno();
    read_ = read;
    write_ = write;
    return {};
}

IoResult<void> Socket::set_no_delay() {
    const int on = 1;
    if (::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) return failed_errno();
    return {};
}

IoResult<void> Socket::wait_for(short events, Milliseconds timeout, Clock::time_point deadline) const {
    const Clock::time_point until = std::min(deadline, Clock::now() + timeout);
    for (;;) {
        const auto left = std::chrono::ceil<Milliseconds>(until - Clock::now());
        if (left.count() <= 0) return failed(timed_out());
        pollfd p{fd_, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30)));
        if (n > 0) return {};
        if (n == 0) return failed(timed_out());
        if (errno != EINTR) return failed_errno();
    }
}

IoResult<void> Socket::send_all(std::span<const std::uint8_t> bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        if (auto ready = wait_for(POLLOUT, write_, deadline); !ready) return ready;
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return failed_errno();
        }
        if (n == 0) return failed(core::IoError{core::IoErrorKind::other, "failed to write whole buffer", 0, nullptr});
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

IoResult<void> Socket::send_all(std::string_view text, Clock::time_point deadline) {
    return send_all(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), deadline);
}

IoResult<std::size_t> Socket::receive(std::span<std::uint8_t> buffer, Clock::time_point deadline) {
    for (;;) {
        if (auto ready = wait_for(POLLIN, read_, deadline); !ready) return failed(ready.error());
        const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        return failed_errno();
    }
}

IoResult<void> Socket::receive_exact(std::span<std::uint8_t> buffer, Clock::time_point deadline) {
    while (!buffer.empty()) {
        auto n = receive(buffer, deadline);
        if (!n) return failed(n.error());
        if (*n == 0)
            return failed(core::IoError{core::IoErrorKind::unexpected_eof, "failed to fill whole buffer", 0, nullptr});
        buffer = buffer.subspan(*n);
    }
    return {};
}

IoResult<Endpoint> Socket::peer() const {
    Endpoint endpoint;
    socklen_t length = static_cast<socklen_t>(endpoint.storage_.size());
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(endpoint.storage_.data()), &length) != 0) return failed_errno();
    endpoint.size_ = static_cast<std::uint32_t>(length);
    return endpoint;
}

}  // namespace kelvorin::run
