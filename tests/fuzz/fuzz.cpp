/*
 * Hands the fuzz input to readers that need a path or a socket. The private folder and the
 * listening peer are function-local statics, so each is made on first use and shared by later
 * inputs. A client must connect to the peer's port before answer is called, since answer blocks
 * until there is a connection to take.
 */
#include "tests/fuzz/fuzz.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

namespace kelvorin::fuzz {

namespace {

struct PrivateFolder {
    std::string path;
    PrivateFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelvorin-fuzz-XXXXXX";
        // mkdtemp replaces the X's in pattern itself, so the path is copied only after it.
        check(::mkdtemp(pattern.data()) != nullptr, "a private folder is made");
        path = pattern;
    }
    ~PrivateFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

const std::string& private_folder() {
    static const PrivateFolder folder;
    return folder.path;
}

std::string input_file(std::span<const std::uint8_t> bytes, std::string_view name) {
    const std::string path = private_folder() + "/" + std::string(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    check(fd >= 0, "the input file opens");
    // write may take fewer bytes than asked, so the loop goes on from done; empty input leaves an
    // empty file.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        check(n > 0, "the input file is written");
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return path;
}

LoopbackPeer& LoopbackPeer::get() {
    static LoopbackPeer peer;
    return peer;
}

LoopbackPeer::LoopbackPeer() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed port lets the system choose a free one, which getsockname reads back below.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    check(listen_fd_ >= 0 && ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              ::listen(listen_fd_, 4) == 0,
          "the peer listens");
    socklen_t size = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &size);
    port_ = ntohs(addr.sin_port);
}

void LoopbackPeer::answer(std::span<const std::uint8_t> bytes) {
    if (open_fd_ >= 0) ::close(open_fd_);
    open_fd_ = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    check(open_fd_ >= 0, "the client's connection is taken");
    // The inputs are far smaller than the socket's buffer, so this never waits for the client.
    for (std::size_t done = 0; done < bytes.size();) {
        // A client that has already closed ends the sending without a SIGPIPE or a failed check.
        const ssize_t n = ::send(open_fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::shutdown(open_fd_, SHUT_WR);
}

}  // namespace kelvorin::fuzz
