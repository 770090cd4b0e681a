// kelvorin-serve: a test tool, not part of the program. It serves a folder of interface files and
// answers POST /call with the real command layer, framed as the shell frames it, so the interface
// runs in a browser against the real engine (index.html?api=PORT).
//
// It listens on 127.0.0.1 only and refuses requests whose Host is not its own address or whose
// Origin is another origin, so a page of another site can't drive it.
//
// The HTTP side is a small HTTP/1.1 reader of its own: Debian's cpp-httplib is a compiled library
// whose header line limit (8 KiB) is fixed at its build, and the interface sends settings records
// far longer than that in x-args. Each connection answers one request and closes; one that sends
// nothing for a few seconds is dropped, and a head whose lines end in a bare line feed is refused
// at once.

#include "api/app.hpp"
#include "api/channel.hpp"
#include "app/asset_path.hpp"
#include "platform/file_size_limit.hpp"
#include "platform/whole_file.hpp"
#include "tests/api/failing_pipeline.hpp"
#include "tools/serve/request.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr const char* HELP = R"(kelvorin-serve: a test tool that serves the interface to a browser and answers
its commands with the real engine, over HTTP on 127.0.0.1 only. Not for everyday use.

usage: kelvorin-serve [--ui DIR] [--port N] [--data DIR] [--vice-monitor-port N] [--ultimate-ftp-port N]
                      [--max-connections N] [--request-seconds N] [--fail-format NAME]

  --ui DIR    the folder of interface files to serve (for instance ui/dist)
  --port N    the port to listen on; 0 (the default) takes any free port
  --data DIR  the data folder to use; by default a fresh temporary folder, removed at the end
  --vice-monitor-port N
              runs in VICE look for and start its binary monitor on this port (1-65535), in
              place of VICE's own 6564 and 6565, so tests never meet a VICE of the user's
  --ultimate-ftp-port N
              runs on a C64 Ultimate upload the program to this FTP port (1-65535) in place
              of 21, so tests can answer with a fake device on 127.0.0.1
  --max-connections N
              at most N connections at once (default 32); more are answered 503
  --request-seconds N
              a request must be read and answered within N seconds (default 60); a
              connection that sends nothing for 5 s is dropped before that
  --fail-format NAME
              conversions to the format NAME fail with "a conversion this test fails", for
              tests of what a failed conversion leaves
  --help      this text

It prints "port N" once it listens. Open http://127.0.0.1:N/index.html?api=N, or send
POST /call with the headers x-cmd and x-args and the raw body, as the shell does.
)";

// At most this many connections at once; one more is answered 503 and closed at once.
constexpr int DEFAULT_MAX_CONNECTIONS = 32;
// Everything a request's connection takes, from the accept to the answer's last byte.
constexpr int DEFAULT_REQUEST_SECONDS = 60;
// A connection that sends nothing for this long is dropped, however much of its request time is left.
constexpr std::chrono::seconds IDLE_TIME{5};
// Bodies of all connections together, so a few large ones can't take all the memory.
constexpr std::uint64_t MAX_BODIES_IN_FLIGHT = 512u << 20;

// The policy the program's window serves the page with.
constexpr const char* POLICY =
    "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; script-src 'self'; "
    "connect-src 'self' ipc: http://ipc.localhost; object-src 'none'; base-uri 'self'";

std::atomic<bool> stopping{false};
int listen_fd = -1;

void stop_on_signal(int) {
    stopping = true;
    if (listen_fd >= 0) ::shutdown(listen_fd, SHUT_RDWR);
}

using Clock = std::chrono::steady_clock;

struct Request {
    kelvorin::serve::RequestHead head;
    std::string body;
    std::optional<std::string_view> header(const std::string& name) const { return head.header(name); }
};

// Why a request got no answer of the command layer: the status and its reason phrase.
struct Refusal {
    int status;
    std::string_view reason;
};

// Reads more bytes into `buffer`; false at the end, on an error, at the deadline or once the peer
// has been idle too long.
bool read_more(int fd, std::string& buffer, Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(deadline, Clock::now() + IDLE_TIME) -
                                                                            Clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1'000'000))) <= 0) return false;
    char chunk[65536];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

// Keeps the bodies of all connections together within MAX_BODIES_IN_FLIGHT.
class BodyBudget {
public:
    bool take(std::uint64_t bytes) {
        std::uint64_t now = used_.load();
        do {
            if (bytes > MAX_BODIES_IN_FLIGHT - now) return false;
        } while (!used_.compare_exchange_weak(now, now + bytes));
        return true;
    }
    void give_back(std::uint64_t bytes) { used_ -= bytes; }

private:
    std::atomic<std::uint64_t> used_{0};
};

// One request, or the answer that refuses it: malformed, too large, over the budget or too slow.
// `taken` is what it holds of the budget until it has been answered.
std::expected<Request, Refusal> read_request(int fd, Clock::time_point deadline, BodyBudget& budget,
                                             std::uint64_t& taken) {
    std::string buffer;
    std::size_t head_end, checked = 0;
    for (;;) {
        head_end = buffer.find("\r\n\r\n");
        // A line ended by a line feed alone would leave the head without its end until the time ran out.
        for (const std::size_t end = std::min(head_end, buffer.size()); checked < end; ++checked)
            if (buffer[checked] == '\n' && (checked == 0 || buffer[checked - 1] != '\r'))
                return std::unexpected(Refusal{400, "Bad Request"});
        if (head_end != std::string::npos) break;
        if (buffer.size() > kelvorin::serve::MAX_HEAD) return std::unexpected(Refusal{431, "Request Header Fields Too Large"});
        if (!read_more(fd, buffer, deadline)) return std::unexpected(Refusal{408, "Request Timeout"});
    }
    if (head_end > kelvorin::serve::MAX_HEAD) return std::unexpected(Refusal{431, "Request Header Fields Too Large"});
    auto head = kelvorin::serve::parse_request_head(std::string_view(buffer.data(), head_end));
    if (!head) return std::unexpected(Refusal{400, "Bad Request"});
    Request req{std::move(*head), {}};
    const std::uint64_t length = req.head.content_length;
    if (length > kelvorin::serve::max_body_for(req.header("x-cmd").value_or("")))
        return std::unexpected(Refusal{413, "Content Too Large"});
    if (!budget.take(length)) return std::unexpected(Refusal{503, "Service Unavailable"});
    taken = length;
    req.body = buffer.substr(head_end + 4);
    while (req.body.size() < length)
        if (!read_more(fd, req.body, deadline)) return std::unexpected(Refusal{408, "Request Timeout"});
    req.body.resize(length);
    return req;
}

// Gives up at the deadline: a client that takes no answer holds no thread for ever.
void send_all(int fd, std::string_view data, Clock::time_point deadline) {
    while (!data.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, POLLOUT, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1'000'000))) <= 0) return;
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

void respond(int fd, int status, std::string_view reason, std::string_view type, std::string_view body,
             Clock::time_point deadline) {
    std::ostringstream head;
    head << "HTTP/1.1 " << status << ' ' << reason << "\r\nContent-Type: " << type
         << "\r\nContent-Length: " << body.size() << "\r\nContent-Security-Policy: " << POLICY
         << "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    send_all(fd, head.str(), deadline);
    send_all(fd, body, deadline);
}

struct Server {
    kelvorin::api::App& app;
    std::optional<std::filesystem::path> ui;
    int port = 0;
    int request_seconds = DEFAULT_REQUEST_SECONDS;
    // The shell runs `call` commands one at a time on the window's thread; the two off-thread
    // commands run beside them on a thread of their own.
    std::mutex window_thread;
    BodyBudget bodies;

    bool own_request(const Request& req) const {
        const std::string p = std::to_string(port);
        const auto host = req.header("host");
        const bool own_host = host && (*host == "127.0.0.1:" + p || *host == "localhost:" + p);
        const auto origin = req.header("origin");
        const bool own_origin = !origin || *origin == "http://127.0.0.1:" + p || *origin == "http://localhost:" + p;
        return own_host && own_origin;
    }

    // The file a request names, links resolved, when it lies inside the folder (itself resolved).
    std::optional<std::filesystem::path> file_inside(const std::string& path) const {
        if (!ui || path.empty()) return std::nullopt;
        std::error_code ec;
        const std::filesystem::path resolved = std::filesystem::canonical(*ui / path, ec);
        if (ec) return std::nullopt;
        const auto [in_root, in_file] = std::ranges::mismatch(*ui, resolved);
        if (in_root != ui->end() || in_file == resolved.end()) return std::nullopt;
        return resolved;
    }

    // Only regular files inside the folder, by the rule the program's own page origin serves by.
    void serve_file(int fd, const Request& req, Clock::time_point deadline) {
        const std::string path = kelvorin::app::asset_path(req.head.target);
        const auto file = file_inside(path);
        const auto content = file ? kelvorin::platform::read_whole_file(file->string(), MAX_BODIES_IN_FLIGHT)
                                  : std::unexpected(kelvorin::platform::SystemError{ENOENT, {}});
        if (!content) {
            respond(fd, 404, "Not Found", "text/plain", "not found", deadline);
            return;
        }
        respond(fd, 200, "OK", kelvorin::app::content_type_of(path), req.head.method == "HEAD" ? std::string() : *content,
                deadline);
    }

    void serve_call(int fd, const Request& req, Clock::time_point deadline) {
        const kelvorin::api::RequestHeaders headers{req.header("x-cmd"), req.header("x-args")};
        const std::span<const std::uint8_t> body(reinterpret_cast<const std::uint8_t*>(req.body.data()),
                                                 req.body.size());
        std::vector<std::uint8_t> reply;
        if (kelvorin::api::runs_off_thread(headers.cmd.value_or(""))) {
            reply = std::async(std::launch::async, [&] {
                        return kelvorin::api::handle_off_thread(app, headers, body);
                    }).get();
        } else {
            std::lock_guard lock(window_thread);
            reply = kelvorin::api::handle_call(app, headers, body);
        }
        respond(fd, 200, "OK", "application/octet-stream",
                std::string_view(reinterpret_cast<const char*>(reply.data()), reply.size()), deadline);
    }

    // Answers one request; the caller closes the connection.
    void connection(int fd) {
        const auto deadline = Clock::now() + std::chrono::seconds(request_seconds);
        std::uint64_t taken = 0;
        const auto req = read_request(fd, deadline, bodies, taken);
        if (!req) {
            // The request's own time may be up; its short refusal gets a moment of its own.
            respond(fd, req.error().status, req.error().reason, "text/plain", req.error().reason,
                    Clock::now() + std::chrono::seconds(1));
        } else if (!own_request(*req)) {
            respond(fd, 403, "Forbidden", "text/plain", "refused: not this server's own address or origin", deadline);
        } else if (req->head.method == "POST" && req->head.target == "/call") {
            serve_call(fd, *req, deadline);
        } else if (req->head.method == "GET" || req->head.method == "HEAD") {
            serve_file(fd, *req, deadline);
        } else {
            respond(fd, 405, "Method Not Allowed", "text/plain", "method not allowed", deadline);
        }
        bodies.give_back(taken);
    }
};

}  // namespace

int main(int argc, char** argv) {
    kelvorin::platform::fail_writes_past_file_size_limit();
    std::optional<std::filesystem::path> ui;
    int port = 0;
    std::optional<std::filesystem::path> data;
    std::optional<std::uint16_t> vice_monitor_port;
    std::optional<std::uint16_t> ultimate_ftp_port;
    int max_connections = DEFAULT_MAX_CONNECTIONS, request_seconds = DEFAULT_REQUEST_SECONDS;
    std::optional<kelvorin::core::Format> fail_format;
    // A port number in [least, 65535], or none.
    const auto read_port = [](const std::string& text, long least) -> std::optional<std::uint16_t> {
        char* end = nullptr;
        const long p = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end || p < least || p > 65535) return std::nullopt;
        return static_cast<std::uint16_t>(p);
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(HELP, stdout);
            return 0;
        }
        if ((a == "--ui" || a == "--port" || a == "--data" || a == "--vice-monitor-port" ||
             a == "--ultimate-ftp-port" || a == "--max-connections" || a == "--request-seconds" ||
             a == "--fail-format") &&
            i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--ui") ui = v;
            else if (a == "--data") data = v;
            else if (a == "--fail-format") {
                const auto named = kelvorin::core::Format::from_name(v);
                if (named) fail_format = *named;
                else {
                    std::fprintf(stderr, "kelvorin-serve: no such format: %s\n", v.c_str());
                    return 2;
                }
            }
            else if (a == "--max-connections" || a == "--request-seconds") {
                const auto n = read_port(v, 1);
                if (!n) {
                    std::fprintf(stderr, "kelvorin-serve: not a count: %s\n", v.c_str());
                    return 2;
                }
                (a == "--max-connections" ? max_connections : request_seconds) = *n;
            } else {
                const auto p = read_port(v, a == "--port" ? 0 : 1);
                if (!p) {
                    std::fprintf(stderr, "kelvorin-serve: not a port: %s\n", v.c_str());
                    return 2;
                }
                if (a == "--port") port = *p;
                else if (a == "--vice-monitor-port") vice_monitor_port = *p;
                else ultimate_ftp_port = *p;
            }
            continue;
        }
        std::fprintf(stderr, "kelvorin-serve: unknown argument %s (see --help)\n", a.c_str());
        return 2;
    }
    std::error_code ec;
    if (ui && !std::filesystem::is_directory(*ui, ec)) {
        std::fprintf(stderr, "kelvorin-serve: no such folder: %s\n", ui->c_str());
        return 1;
    }
    // Resolved once, so that the files' resolved paths can be held to it.
    if (ui) {
        const std::filesystem::path resolved = std::filesystem::canonical(*ui, ec);
        if (ec) {
            std::fprintf(stderr, "kelvorin-serve: no such folder: %s\n", ui->c_str());
            return 1;
        }
        ui = resolved;
    }

    listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd < 0) {
        std::perror("kelvorin-serve: socket");
        return 1;
    }
    const int yes = 1;
    ::setsockopt(listen_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd, 64) != 0 ||
        ::getsockname(listen_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        std::fprintf(stderr, "kelvorin-serve: can't listen on 127.0.0.1:%d: %s\n", port, std::strerror(errno));
        return 1;
    }

    bool own_data = false;
    if (!data) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kelvorin-serve-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) {
            std::perror("kelvorin-serve: temporary data folder");
            return 1;
        }
        data = tmpl;
        own_data = true;
    }
    {
        kelvorin::api::App app(fail_format ? kelvorin::api::testing::failing_pipeline(*fail_format,
                                                                                      "a conversion this test fails")
                                           : kelvorin::api::default_pipeline(),
                               *data);
        if (vice_monitor_port) {
            kelvorin::run::ViceRunSettings vice = app.vice_settings();
            vice.monitor_port = vice_monitor_port;
            app.set_vice_settings(vice);
        }
        if (ultimate_ftp_port) {
            kelvorin::run::UltimateSettings ultimate = app.ultimate_settings();
            ultimate.ftp.control_port = *ultimate_ftp_port;
            app.set_ultimate_settings(ultimate);
        }
        Server server{app, ui, ntohs(addr.sin_port), request_seconds, {}, {}};
        std::signal(SIGINT, stop_on_signal);
        std::signal(SIGTERM, stop_on_signal);
        std::printf("port %d\n", server.port);
        std::fflush(stdout);

        // One thread a connection, at most `max_connections` of them; the state outlives them all.
        std::mutex open_mutex;
        std::set<int> open;
        while (!stopping) {
            const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                break;
            }
            std::lock_guard guard(open_mutex);
            if (static_cast<int>(open.size()) >= max_connections) {
                respond(fd, 503, "Service Unavailable", "text/plain", "too many connections",
                        Clock::now() + std::chrono::milliseconds(100));
                ::close(fd);
                continue;
            }
            open.insert(fd);
            std::thread([&server, &open_mutex, &open, fd] {
                server.connection(fd);
                // Closed under the lock, so its number is never reused while still listed.
                std::lock_guard done(open_mutex);
                open.erase(fd);
                ::close(fd);
            }).detach();
        }
        // Connections still waiting for their clients end now rather than at their deadlines.
        for (;;) {
            {
                std::lock_guard guard(open_mutex);
                if (open.empty()) break;
                for (const int fd : open) ::shutdown(fd, SHUT_RDWR);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ::close(listen_fd);
    if (own_data) std::filesystem::remove_all(*data, ec);
    return 0;
}
