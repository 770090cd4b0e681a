// Fake peers on 127.0.0.1 for the run library's tests: a thread at a free port that serves its
// connections in turn, each by a script of its own, records what it read, and ends by itself.
// Every wait of the fake is bounded, so a client that misbehaves fails its test instead of hanging it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kelvorin::run::testing {

using namespace std::chrono_literals;

// A listening socket on 127.0.0.1 at a free port.
inline int loopback_listener(std::uint16_t& port, int backlog = 8) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0)
        throw std::runtime_error("no loopback listener");
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// A port that nobody listens on (it was free a moment ago).
inline std::uint16_t closed_port() {
    std::uint16_t port = 0;
    ::close(loopback_listener(port));
    return port;
}

// One accepted connection, as a script sees it.
class FakeConnection {
public:
    explicit FakeConnection(int fd) : fd_(fd) {}
    FakeConnection(const FakeConnection&) = delete;
    FakeConnection& operator=(const FakeConnection&) = delete;
    ~FakeConnection() { close(); }

    // Up to `n` bytes: fewer when the peer closes or stays silent for `patience`.
    std::string read(std::size_t n, std::chrono::milliseconds patience = 10s) {
        std::string out;
        while (out.size() < n && more(out, n - out.size(), patience)) {}
        return out;
    }
    // Up to and including `end`, or what came before the peer closed or fell silent.
    std::string read_until(std::string_view end, std::chrono::milliseconds patience = 10s) {
        std::string out;
        while (out.find(end) == std::string::npos && more(out, 1, patience)) {}
        return out;
    }
    // Everything until the peer closes (or falls silent).
    std::string read_to_end(std::chrono::milliseconds patience = 10s) {
        std::string out;
        while (more(out, 65536, patience)) {}
        return out;
    }
    void send(std::string_view bytes) {
        while (!bytes.empty() && fd_ >= 0) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    const std::string& received() const { return received_; }
    int fd() const { return fd_; }

private:
    bool more(std::string& out, std::size_t most, std::chrono::milliseconds patience) {
        if (fd_ < 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(patience.count())) <= 0) return false;
        char buffer[65536];
        const ssize_t n = ::recv(fd_, buffer, std::min(most, sizeof buffer), 0);
        if (n <= 0) return false;
        out.append(buffer, static_cast<std::size_t>(n));
        received_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int fd_;
    std::string received_;
};

class FakePeer {
public:
    using Script = std::function<void(FakeConnection&)>;

    // Serves one connection per script, in order; gives up waiting for the next after `patience`.
    explicit FakePeer(std::vector<Script> scripts, std::chrono::milliseconds patience = 10s)
        : listener_(loopback_listener(port_)), received_(scripts.size()) {
        thread_ = std::thread([this, scripts = std::move(scripts), patience] {
            for (std::size_t i = 0; i < scripts.size(); ++i) {
                pollfd p{listener_, POLLIN, 0};
                if (::poll(&p, 1, static_cast<int>(patience.count())) <= 0) break;
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) break;
                FakeConnection connection(fd);
                scripts[i](connection);
                received_[i] = connection.received();
            }
            ::close(listener_);
        });
    }
    explicit FakePeer(Script script, std::chrono::milliseconds patience = 10s)
        : FakePeer(std::vector<Script>{std::move(script)}, patience) {}
    FakePeer(const FakePeer&) = delete;
    FakePeer& operator=(const FakePeer&) = delete;
    ~FakePeer() { wait(); }

    std::uint16_t port() const { return port_; }
    // Waits for the fake to end; then what each connection read, in order.
    const std::vector<std::string>& received() {
        wait();
        return received_;
    }
    void wait() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::uint16_t port_ = 0;
    int listener_;
    std::vector<std::string> received_;
    std::thread thread_;
};

}  // namespace kelvorin::run::testing
