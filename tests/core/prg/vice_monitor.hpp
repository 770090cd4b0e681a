// The VICE emulator (the x64sc beside KELVORIN_TEST_VICE's vice-shot) run headless with its binary
// monitor on 127.0.0.1, for tests that compare the timing model with a cycle-exact C64: they stop it
// at checkpoints and read the raster line and cycle of each stop.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Starts one emulator process per object, talks to it over a loopback socket and ends it with the
// object. Commands go out as numbered requests, and `call` reads until the reply with the same
// number comes, queueing whatever else arrives meanwhile. Received bytes collect in one buffer,
// from which whole messages are cut in order. A run drops the queued messages, then reads on until
// a stop is reported and joins its PC to the raster position from the register message before it.
// Calls block and share the socket, buffer and queue without a lock, so one thread must use an
// object.
extern char** environ;

namespace kelvorin::core::testing {

// Where a stop happened: PC and the VIC's raster line and cycle (the cycle about to run).
struct ViceStop {
    // The 6502's program counter as the stop message itself carries it; line and cycle come from
    // the separate register message.
    std::uint16_t pc = 0;
    std::uint16_t line = 0;
    std::uint16_t cycle = 0;
};

class ViceMonitor {
public:
    // The x64sc of the vice-shot named by KELVORIN_TEST_VICE, or nothing when it is unset.
    static std::optional<std::string> emulator() {
        const char* shot = std::getenv("KELVORIN_TEST_VICE");
        if (!shot || !*shot) return std::nullopt;
        // For example /t/vice-shot leads to /t/vice/bin/x64sc.
        const auto x64sc = std::filesystem::path(shot).parent_path() / "vice" / "bin" / "x64sc";
        if (!std::filesystem::exists(x64sc)) return std::nullopt;
        return x64sc.string();
    }

    // Starts the emulator on `prg` (put into memory and RUN) and connects to its monitor. The machine
    // waits in the monitor from its reset on until the first run: in warp it would otherwise be past
    // the program's first checkpoint before a test slowed by a loaded machine had connected.
    ViceMonitor(const std::string& x64sc, const std::string& prg, bool ntsc, const std::string& home) {
        const int port = free_port();
        // Two levels up from the binary: /t/vice/bin/x64sc gives /t/vice/data.
        const std::filesystem::path data = std::filesystem::path(x64sc).parent_path().parent_path() / "data";
        std::vector<std::string> args{x64sc,        "-default",         "-directory", data.string(), "-sounddev",
                                      "dummy",      "-drive8type",      "0",          "-autostartprgmode", "1",
                                      "-binarymonitor", "-binarymonitoraddress", "ip4://127.0.0.1:" + std::to_string(port),
                                      "-warp", "-initbreak", "reset"};
        if (ntsc) args.insert(args.end(), {"-model", "ntsc"});
        args.insert(args.end(), {"-autostart", prg});
        // argv holds pointers into the strings of `args`, so every option must be added before
        // this point: a later insertion could move the strings. posix_spawn needs the closing
        // null.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Its settings and caches stay in the test's own folder.
        std::vector<std::string> env{"HOME=" + home, "XDG_CONFIG_HOME=" + home, "XDG_STATE_HOME=" + home,
                                     "XDG_CACHE_HOME=" + home};
        // Inherited HOME and XDG_ entries are left out, so the four set above stand alone instead
        // of competing with duplicates.
        for (char** e = environ; *e; ++e)
            if (!std::string_view(*e).starts_with("HOME=") && !std::string_view(*e).starts_with("XDG_")) env.push_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        // File actions run in the order they were added: stdout is opened on the log first, and
        // stderr then becomes a copy of it.
        posix_spawn_file_actions_addopen(&files, 1, (home + "/vice.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        // posix_spawn returns the error number itself, hence the test against 0, and takes the
        // path as given without searching PATH.
        const int spawned = posix_spawn(&pid_, x64sc.c_str(), &files, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&files);
        if (spawned != 0) throw std::runtime_error("cannot start " + x64sc);

        // Connecting fails until the emulator listens, so it is retried 500 times at 20 ms, about
        // 10 seconds in all. Each attempt takes a new socket, since one whose connect failed can't
        // be relied on for another.
        for (int attempt = 0; attempt < 500 && fd_ < 0; ++attempt) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in at = loopback(port);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
                fd_ = fd;
            } else {
                ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        if (fd_ < 0) throw std::runtime_error("the emulator's monitor never answered");
        // From here on a read that gets nothing for 30 seconds fails, so a silent emulator ends in
        // an exception rather than a hung test.
        timeval limit{30, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        // Needs the connected socket, and must come before the first run, which looks up LIN and
        // CYC here.
        registers_ = register_ids();
    }

    // A copy would close the same descriptor and wait for the same process a second time.
    ViceMonitor(const ViceMonitor&) = delete;
    ViceMonitor& operator=(const ViceMonitor&) = delete;

    ~ViceMonitor() {
        if (fd_ >= 0) {
            // The emulator may be gone already, and an exception leaving a destructor would end
            // the test program. The reply isn't waited for.
            try {
                send(0xBB, {});  // quit
            } catch (...) {
            }
            ::close(fd_);
        }
        // Gives the process about 2 seconds (100 times 20 ms) to exit by itself before it is
        // killed. Either way waitpid collects it, so no zombie remains.
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

    // A checkpoint that stops the machine on executing (op 4) or storing to (op 2) an address range;
    // returns its number.
    std::uint32_t checkpoint(std::uint16_t from, std::uint16_t to, std::uint8_t op) {
        // Addresses go low byte first: $D020 is sent as $20, $D0.
        std::vector<std::uint8_t> body{lo(from), hi(from), lo(to), hi(to), 1, 1, op, 0};
        const Message reply = call(0x12, body);
        return u32(reply.body, 0);
    }

    void enable(std::uint32_t checkpoint, bool on) {
        call(0x15, {static_cast<std::uint8_t>(checkpoint), static_cast<std::uint8_t>(checkpoint >> 8),
                    static_cast<std::uint8_t>(checkpoint >> 16), static_cast<std::uint8_t>(checkpoint >> 24),
                    static_cast<std::uint8_t>(on)});
    }

    // Lets the machine run to its next stop.
    ViceStop run() { return *run_until(std::nullopt); }

    // The same, or nothing when no stop comes within `patience` of the host's time (a program that
    // stopped stopping: the machine runs on).
    std::optional<ViceStop> run(std::chrono::milliseconds patience) {
        return run_until(std::chrono::steady_clock::now() + patience);
    }

private:
    // Resumes the machine and reads messages up to the next stop. Without a deadline it returns a
    // stop or throws, which is why `run()` may dereference the result unchecked.
    std::optional<ViceStop> run_until(std::optional<std::chrono::steady_clock::time_point> deadline) {
        call(0xAA, {});
        // Messages queued during earlier calls belong to the time before this run; a stop among
        // them would otherwise be taken for the new one.
        events_.clear();
        std::map<std::uint8_t, std::uint16_t> values;
        for (;;) {
            // poll sees just what is still in the socket, so it is skipped while bytes of a
            // further message lie in the buffer. The deadline is checked between messages: once
            // one has begun, reading its rest is bound by the socket's own timeout.
            if (deadline && buffer_.empty()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
                pollfd p{fd_, POLLIN, 0};
                if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            }
            const Message m = next();
            if (m.type == 0x31) values = register_values(m.body);
            // The last register message before the stop supplies line and cycle. A register
            // missing from it reads as 0, while a name the emulator never listed throws.
            if (m.type == 0x62)
                return ViceStop{u16(m.body, 0), values[registers_.at("LIN")], values[registers_.at("CYC")]};
        }
    }

    struct Message {
        std::uint8_t type = 0;
        std::uint8_t error = 0;
        std::uint32_t id = 0;
        std::vector<std::uint8_t> body;
    };

    static std::uint8_t lo(std::uint16_t v) { return static_cast<std::uint8_t>(v); }
    static std::uint8_t hi(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }
    // Little-endian, and `at` throws on a body that is too short: bytes $20, $D0 give $D020.
    static std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
        return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
    }
    static std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
        return u16(b, at) | (std::uint32_t{u16(b, at + 2)} << 16);
    }
    static sockaddr_in loopback(int port) {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<std::uint16_t>(port));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return at;
    }
    // Binding to port 0 makes the kernel pick an unused port, which getsockname reads back;
    // closing the socket frees it for the emulator.
    static int free_port() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at = loopback(0);
        ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
        socklen_t size = sizeof at;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
        ::close(fd);
        return ntohs(at.sin_port);
    }

    std::uint32_t send(std::uint8_t command, const std::vector<std::uint8_t>& body) {
        // Counted up before use, so the first request is number 1 and no two in a session share
        // one.
        const std::uint32_t id = ++request_;
        std::vector<std::uint8_t> out{0x02, 0x02};
        for (std::uint32_t v : {static_cast<std::uint32_t>(body.size()), id})
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        out.push_back(command);
        out.insert(out.end(), body.begin(), body.end());
        // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE that
        // would kill the test. A partial send counts as failure too.
        if (::send(fd_, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size()))
            throw std::runtime_error("the emulator's monitor went away");
        return id;
    }

    // Makes at least `n` bytes available. TCP keeps no message borders, so one read may bring part
    // of a message or several, and the surplus stays for the next. Both a closed connection and
    // the timeout end here.
    void fill(std::size_t n) {
        while (buffer_.size() < n) {
            std::uint8_t chunk[4096];
            const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
            if (got <= 0) throw std::runtime_error("the emulator's monitor stopped answering");
            buffer_.insert(buffer_.end(), chunk, chunk + got);
        }
    }

    Message receive() {
        fill(12);
        // The length counts the body without the 12-byte header. The top byte is widened before
        // its shift, as 24 places could overflow an int.
        const std::uint32_t length = buffer_[2] | (buffer_[3] << 8) | (buffer_[4] << 16) | (std::uint32_t{buffer_[5]} << 24);
        fill(12 + length);
        Message m{buffer_[6], buffer_[7],
                  buffer_[8] | (buffer_[9] << 8) | (buffer_[10] << 16) | (std::uint32_t{buffer_[11]} << 24),
                  std::vector<std::uint8_t>(buffer_.begin() + 12, buffer_.begin() + 12 + length)};
        buffer_.erase(buffer_.begin(), buffer_.begin() + 12 + length);
        return m;
    }

    Message next() {
        if (!events_.empty()) {
            Message m = std::move(events_.front());
            events_.pop_front();
            return m;
        }
        return receive();
    }

    Message call(std::uint8_t command, const std::vector<std::uint8_t>& body) {
        const std::uint32_t id = send(command, body);
        for (;;) {
            Message m = receive();
            if (m.id == id) {
                // Error replies are thrown here, so callers can read the body without checking.
                if (m.error != 0) throw std::runtime_error("the emulator's monitor refused a command");
                return m;
            }
            events_.push_back(std::move(m));
        }
    }

    std::map<std::string, std::uint8_t> register_ids() {
        const Message m = call(0x83, {0});
        std::map<std::string, std::uint8_t> ids;
        // The body starts with a two-byte count. Each entry's first byte is its size without that
        // byte itself: for LIN, 4 bytes precede the 3 of the name, so the size is 6 and the next
        // entry lies 7 on.
        std::size_t at = 2;
        for (std::uint16_t n = u16(m.body, 0); n > 0; --n) {
            const std::uint8_t size = m.body.at(at);
            const std::uint8_t name_length = m.body.at(at + 3);
            ids[std::string(m.body.begin() + static_cast<std::ptrdiff_t>(at + 4),
                            m.body.begin() + static_cast<std::ptrdiff_t>(at + 4 + name_length))] = m.body.at(at + 1);
            at += size + 1u;
        }
        return ids;
    }

    static std::map<std::uint8_t, std::uint16_t> register_values(const std::vector<std::uint8_t>& body) {
        std::map<std::uint8_t, std::uint16_t> values;
        std::size_t at = 2;
        for (std::uint16_t n = u16(body, 0); n > 0; --n) {
            // Here an entry is its size, the register's number and a two-byte value, so a size of
            // 3 moves 4 bytes on.
            values[body.at(at + 1)] = u16(body, at + 2);
            at += body.at(at) + 1u;
        }
        return values;
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    std::uint32_t request_ = 0;
    std::vector<std::uint8_t> buffer_;
    // Messages that arrived while `call` waited for its reply, oldest first.
    std::deque<Message> events_;
    std::map<std::string, std::uint8_t> registers_;
};

}  // namespace kelvorin::core::testing
