// kelvorin-serve attacked as a page of another site or a hostile local client would: files outside
// its folder, doubled headers, and connections that are many, idle, slow or large.
#include "tests/core/temp_folder.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The tool running on a free port of 127.0.0.1 with the given arguments, stopped at the end.
class Serve {
public:
    // With `file_size_limit`, the tool runs under that RLIMIT_FSIZE, as under `ulimit -f`.
    explicit Serve(std::vector<std::string> extra, std::optional<rlim_t> file_size_limit = std::nullopt) {
        std::vector<std::string> argv{KELVORIN_SERVE, "--port", "0", "--data", data_.path()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            // Only calls a forked child of a threaded process may make.
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            if (file_size_limit) {
                const rlimit limit{*file_size_limit, *file_size_limit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            ::execve(args[0], args.data(), environ);
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        if (std::sscanf(line.c_str(), "port %d", &port_) != 1) throw std::runtime_error("no port: " + line);
    }
    Serve(const Serve&) = delete;
    Serve& operator=(const Serve&) = delete;
    ~Serve() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

    // Whether the process still runs.
    bool running() const {
        int status = 0;
        return ::waitpid(pid_, &status, WNOHANG) == 0;
    }

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

    // The threads the process runs now.
    std::size_t threads() const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task")) ++n;
        return n;
    }

private:
    kelvorin::core::testing::TempFolder data_;
    pid_t pid_ = -1;
    int port_ = 0;
};

int connect_to(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void send_text(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// What the server sends until it closes, or until `wait` has passed.
std::string answer_of(int fd, std::chrono::milliseconds wait = 5s) {
    std::string got;
    const auto deadline = Clock::now() + wait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
}

// The status line's code of one request sent whole on a connection of its own.
std::string status_of(const Serve& serve, std::string_view request) {
    const int fd = connect_to(serve.port());
    send_text(fd, request);
    const std::string got = answer_of(fd);
    ::close(fd);
    return got.substr(0, got.find("\r\n"));
}

// The JSON text of a command's reply, the command sent as the interface sends it; empty when no
// reply came.
std::string command(const Serve& serve, std::string_view name, std::string_view args) {
    const int fd = connect_to(serve.port());
    send_text(fd, "POST /call HTTP/1.1\r\nHost: " + serve.host() + "\r\nx-cmd: " + std::string(name) +
                      "\r\nx-args: " + std::string(args) + "\r\nContent-Length: 0\r\n\r\n");
    const std::string got = answer_of(fd, 30s);
    ::close(fd);
    const std::size_t body = got.find("\r\n\r\n") + 4;
    if (body < 4 || got.size() < body + 4) return {};
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<unsigned char>(got[body + static_cast<std::size_t>(i)]);
    return got.substr(body + 4, length);
}

std::string get(const Serve& serve, std::string_view target) {
    return status_of(serve, "GET " + std::string(target) + " HTTP/1.1\r\nHost: " + serve.host() + "\r\n\r\n");
}

std::string call(const Serve& serve, std::string_view extra_headers, std::string_view body = {}) {
    return status_of(serve, "POST /call HTTP/1.1\r\nHost: " + serve.host() + "\r\nx-cmd: state\r\n" +
                                std::string(extra_headers) + "Content-Length: " + std::to_string(body.size()) +
                                "\r\n\r\n" + std::string(body));
}

// A link inside the folder to a file outside it was once followed.
TEST(ServeFiles, OnlyFilesInsideTheFolderAreServed) {
    kelvorin::core::testing::TempFolder ui, outside_ui;
    kelvorin::core::testing::put_file(ui / "index.html", "<p>hi</p>");
    kelvorin::core::testing::put_file(ui / ".hidden", "secret");
    kelvorin::core::testing::put_file(outside_ui / "secret.js", "secret");
    ASSERT_EQ(::mkfifo((ui / "pipe.js").c_str(), 0600), 0);
    std::filesystem::create_symlink(outside_ui / "secret.js", ui / "secret.js");
    std::filesystem::create_symlink("/etc", ui / "etc");
    std::filesystem::create_symlink("index.html", ui / "alias.html");
    Serve serve({"--ui", ui.path()});
    EXPECT_EQ(get(serve, "/"), "HTTP/1.1 200 OK");
    EXPECT_EQ(get(serve, "/index.html?x=1"), "HTTP/1.1 200 OK");
    EXPECT_EQ(get(serve, "/alias.html"), "HTTP/1.1 200 OK");  // a link that stays inside
    for (const char* outside : {"//etc/passwd", "/../etc/passwd", "/a/../../etc/passwd", "/.hidden", "/pipe.js",
                                "etc/passwd", "/missing.js", "/secret.js", "/etc/passwd", "/etc"})
        EXPECT_EQ(get(serve, outside), "HTTP/1.1 404 Not Found") << outside;
}

// A head whose lines end in a bare line feed once waited for the request time (60 s) to run out.
TEST(ServeHeaders, ABareLineFeedIsRefusedAtOnce) {
    Serve serve({});
    const auto start = Clock::now();
    EXPECT_EQ(status_of(serve, "GET /index.html HTTP/1.1\nHost: " + serve.host() + "\n\n"), "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(status_of(serve, "POST /call HTTP/1.1\r\nHost: " + serve.host() + "\r\nx-cmd: state\n\r\n\r\n"),
              "HTTP/1.1 400 Bad Request");
    EXPECT_LT(Clock::now() - start, 1s);
    // A body may hold any bytes.
    EXPECT_EQ(call(serve, "", "a\nb\n"), "HTTP/1.1 200 OK");
}

TEST(ServeHeaders, ARepeatedOrMalformedHostOriginOrLengthIsRefused) {
    Serve serve({});
    const std::string own = "Host: " + serve.host() + "\r\n";
    EXPECT_EQ(call(serve, ""), "HTTP/1.1 200 OK");
    EXPECT_EQ(call(serve, "Origin: http://" + serve.host() + "\r\n"), "HTTP/1.1 200 OK");
    // A foreign value followed by our own once passed, the last one counting.
    EXPECT_EQ(status_of(serve, "POST /call HTTP/1.1\r\nHost: evil.example\r\n" + own +
                                   "x-cmd: state\r\nContent-Length: 0\r\n\r\n"),
              "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(call(serve, "Origin: http://evil.example\r\nOrigin: http://" + serve.host() + "\r\n"),
              "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(call(serve, "Content-Length: 0\r\n"), "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(call(serve, "hOsT: " + serve.host() + "\r\n"), "HTTP/1.1 400 Bad Request");
    for (const char* length : {"+0", "-0", "0x0", " 0 ", "", "1 2", "99999999999999999999"})
        EXPECT_EQ(status_of(serve, "POST /call HTTP/1.1\r\n" + own + "x-cmd: state\r\nContent-Length: " + length +
                                       "\r\n\r\n"),
                  "HTTP/1.1 400 Bad Request")
            << length;
    EXPECT_EQ(call(serve, "Bad Name: x\r\n"), "HTTP/1.1 400 Bad Request");
}

// Idle connections once made a thread each without end; now there are at most --max-connections
// of them, each dropped when its request time runs out, and the server answers again after.
TEST(ServeBounds, ManyIdleConnectionsHoldABoundedNumberOfThreadsAndEndInTime) {
    Serve serve({"--max-connections", "8", "--request-seconds", "2"});
    ASSERT_EQ(call(serve, ""), "HTTP/1.1 200 OK");
    std::this_thread::sleep_for(100ms);
    const std::size_t before = serve.threads();
    std::vector<int> idle;
    for (int i = 0; i < 60; ++i) idle.push_back(connect_to(serve.port()));
    std::this_thread::sleep_for(300ms);
    EXPECT_LE(serve.threads(), before + 8);
    int refused = 0;
    for (std::size_t i = 8; i < idle.size(); ++i)
        refused += answer_of(idle[i], 1s).starts_with("HTTP/1.1 503 Service Unavailable");
    EXPECT_GE(refused, 50);
    const auto start = Clock::now();
    for (std::size_t i = 0; i < 8; ++i) EXPECT_TRUE(answer_of(idle[i], 4s).starts_with("HTTP/1.1 408")) << i;
    EXPECT_LT(Clock::now() - start, 3s);
    for (const int fd : idle) ::close(fd);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(call(serve, ""), "HTTP/1.1 200 OK");
}

// With the default bounds, 32 connections that sent nothing once shut every client out for 60 s.
TEST(ServeBounds, IdleConnectionsAreDroppedInAFewSeconds) {
    Serve serve({});
    std::vector<int> idle;
    for (int i = 0; i < 32; ++i) idle.push_back(connect_to(serve.port()));
    const auto start = Clock::now();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(call(serve, ""), "HTTP/1.1 503 Service Unavailable");
    for (const int fd : idle) EXPECT_TRUE(answer_of(fd, 8s).starts_with("HTTP/1.1 408"));
    const auto dropped = Clock::now() - start;
    EXPECT_GE(dropped, 4500ms);
    EXPECT_LT(dropped, 6500ms);
    for (const int fd : idle) ::close(fd);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(call(serve, ""), "HTTP/1.1 200 OK");
}

// The read time-out once restarted on every byte: a client sending one byte now and then was kept.
TEST(ServeBounds, ADribblingClientIsDroppedWhenTheRequestTimeRunsOut) {
    Serve serve({"--request-seconds", "1"});
    const int fd = connect_to(serve.port());
    const std::string request = "POST /call HTTP/1.1\r\nHost: " + serve.host() + "\r\nx-cmd: state\r\n";
    const auto start = Clock::now();
    std::string got;
    for (const char c : request) {
        send_text(fd, std::string_view(&c, 1));
        got = answer_of(fd, 200ms);
        if (!got.empty()) break;
    }
    EXPECT_TRUE(got.starts_with("HTTP/1.1 408")) << got;
    EXPECT_LT(Clock::now() - start, 2s);
    ::close(fd);
}

TEST(ServeBounds, TooLargeHeadsAndBodiesAreRefusedUnread) {
    Serve serve({});
    EXPECT_EQ(call(serve, "x-args: " + std::string(3u << 20, 'a') + "\r\n"),
              "HTTP/1.1 431 Request Header Fields Too Large");
    // A body over what the command takes is refused from its length, before any byte of it comes.
    EXPECT_EQ(status_of(serve, "POST /call HTTP/1.1\r\nHost: " + serve.host() +
                                   "\r\nx-cmd: paint\r\nContent-Length: 16777217\r\n\r\n"),
              "HTTP/1.1 413 Content Too Large");
    // Two pictures of 256 MiB on their way take all the room for bodies; a third must wait.
    const std::string big = "POST /call HTTP/1.1\r\nHost: " + serve.host() +
                            "\r\nx-cmd: open_file_bytes\r\nContent-Length: 268435456\r\n\r\n";
    const int first = connect_to(serve.port()), second = connect_to(serve.port());
    send_text(first, big);
    send_text(second, big);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(status_of(serve, big), "HTTP/1.1 503 Service Unavailable");
    ::close(first);
    ::close(second);
}

// Past the file size limit the system once ended the whole server with SIGXFSZ in the middle of
// the write, its temporary file left behind.
TEST(ServeLimits, AWritePastTheFileSizeLimitFailsAndTheServerGoesOn) {
    kelvorin::core::testing::TempFolder out;
    const std::string picture = out / "pic.prg", project = out / "pic.kelvorin";
    kelvorin::core::testing::put_file(picture, "old");
    kelvorin::core::testing::put_file(project, "old");
    Serve serve({}, 1024);
    ASSERT_EQ(command(serve, "new", R"({"format":"koala"})").find("error"), std::string::npos);
    EXPECT_EQ(command(serve, "export", R"({"target":"prg","path":")" + picture + R"("})"),
              R"({"error":"Couldn't write )" + picture + R"(: it is larger than this system lets a file grow."})");
    EXPECT_EQ(command(serve, "save_project", R"({"path":")" + project + R"("})"),
              R"({"error":"Couldn't save pic.kelvorin: it is larger than this system lets a file grow."})");
    EXPECT_TRUE(serve.running());
    EXPECT_EQ(kelvorin::core::testing::file_text(picture), "old");
    EXPECT_EQ(kelvorin::core::testing::file_text(project), "old");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(out.path())) ++files;
    EXPECT_EQ(files, 2u) << "a temporary file was left";
}

}  // namespace
