// kelvorin-serve: a test tool, not part of the program. It serves a folder of interface files and
// answers POST /call with the real command layer, framed as the shell frames it, so the interface
// runs in a browser against the real engine (index.html?api=PORT).
//
// It listens on 127.0.0.1 only and refuses requests whose Host is not its own address or whose
// Origin is another origin, so a page of another site can't drive it.
//
// The HTTP side is a small HTTP/1.1 reader of its own: Debian's cpp-httplib is a compiled library
// whose header line limit (8 KiB) is fixed at its build, and the interface sends settings records
// far longer than that in x-args. Each connection answers one request and closes.

#include "api/app.hpp"
#include "api/channel.hpp"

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
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr const char* HELP = R"(kelvorin-serve: a test tool that serves the interface to a browser and answers
its commands with the real engine, over HTTP on 127.0.0.1 only. Not for everyday use.

usage: kelvorin-serve [--ui DIR] [--port N] [--data DIR] [--vice-monitor-port N] [--ultimate-ftp-port N]

  --ui DIR    the folder of interface files to serve (for instance ui/dist)
  --port N    the port to listen on; 0 (the default) takes any free port
  --data DIR  the data folder to use; by default a fresh temporary folder, removed at the end
  --vice-monitor-port N
              runs in VICE look for and start its binary monitor on this port (1-65535), in
              place of VICE's own 6564 and 6565, so tests never meet a VICE of the user's
  --ultimate-ftp-port N
              runs on a C64 Ultimate upload the program to this FTP port (1-65535) in place
              of 21, so tests can answer with a fake device on 127.0.0.1
  --help      this text

It prints "port N" once it listens. Open http://127.0.0.1:N/index.html?api=N, or send
POST /call with the headers x-cmd and x-args and the raw body, as the shell does.
)";

constexpr std::size_t MAX_HEAD = 8u << 20;   // request line and headers
constexpr std::size_t MAX_BODY = 512u << 20;  // pictures and files travel in the body
constexpr int READ_TIMEOUT_MS = 30'000;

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

struct Request {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;

    std::optional<std::string_view> header(const std::string& name) const {
        const auto it = headers.find(name);
        if (it == headers.end()) return std::nullopt;
        return std::string_view(it->second);
    }
};

// Reads more bytes into `buffer`; false at the end, on an error or after the time limit.
bool read_more(int fd, std::string& buffer) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, READ_TIMEOUT_MS) <= 0) return false;
    char chunk[65536];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Only the white space after the colon goes: a trailing blank stays part of the value, since the
// shell hands header values over exactly as sent ("undo " is not "undo").
std::string_view trim_front(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// One request, or none when it is malformed, too large or cut short.
std::optional<Request> read_request(int fd) {
    std::string buffer;
    std::size_t head_end;
    while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (buffer.size() > MAX_HEAD || !read_more(fd, buffer)) return std::nullopt;
    }
    Request req;
    std::string_view head(buffer.data(), head_end);
    const auto first = head.find("\r\n");
    const std::string_view line = head.substr(0, first);
    const auto sp1 = line.find(' '), sp2 = line.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 == sp1) return std::nullopt;
    req.method = std::string(line.substr(0, sp1));
    req.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
    std::size_t pos = first == std::string_view::npos ? head.size() : first + 2;
    while (pos < head.size()) {
        auto end = head.find("\r\n", pos);
        if (end == std::string_view::npos) end = head.size();
        const std::string_view h = head.substr(pos, end - pos);
        const auto colon = h.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        req.headers[lower(std::string(h.substr(0, colon)))] = std::string(trim_front(h.substr(colon + 1)));
        pos = end + 2;
    }
    std::size_t length = 0;
    if (const auto cl = req.header("content-length")) {
        const std::string text(*cl);
        char* stop = nullptr;
        const unsigned long long n = std::strtoull(text.c_str(), &stop, 10);
        if (text.empty() || *stop || n > MAX_BODY) return std::nullopt;
        length = static_cast<std::size_t>(n);
    } else if (req.header("transfer-encoding")) {
        return std::nullopt;  // the interface and curl send a length
    }
    req.body = buffer.substr(head_end + 4);
    while (req.body.size() < length)
        if (!read_more(fd, req.body)) return std::nullopt;
    req.body.resize(length);
    return req;
}

void send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

void respond(int fd, int status, std::string_view reason, std::string_view type, std::string_view body) {
    std::ostringstream head;
    head << "HTTP/1.1 " << status << ' ' << reason << "\r\nContent-Type: " << type
         << "\r\nContent-Length: " << body.size() << "\r\nContent-Security-Policy: " << POLICY
         << "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    send_all(fd, head.str());
    send_all(fd, body);
}

std::string_view mime_type(const std::filesystem::path& path) {
    static const std::map<std::string, std::string_view> types{
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},   {".svg", "image/svg+xml"},
        {".png", "image/png"},                 {".json", "application/json"},
        {".woff2", "font/woff2"},              {".ico", "image/x-icon"},
    };
    const auto it = types.find(path.extension().string());
    return it == types.end() ? std::string_view("application/octet-stream") : it->second;
}

struct Server {
    kelvorin::api::App& app;
    std::optional<std::filesystem::path> ui;
    int port = 0;
    // The shell runs `call` commands one at a time on the window's thread; the two off-thread
    // commands run beside them on a thread of their own.
    std::mutex window_thread;

    bool own_request(const Request& req) const {
        const std::string p = std::to_string(port);
        const auto host = req.header("host");
        const bool own_host = host && (*host == "127.0.0.1:" + p || *host == "localhost:" + p);
        const auto origin = req.header("origin");
        const bool own_origin = !origin || *origin == "http://127.0.0.1:" + p || *origin == "http://localhost:" + p;
        return own_host && own_origin;
    }

    void serve_file(int fd, const Request& req) {
        std::string path = req.target.substr(0, req.target.find_first_of("?#"));
        if (!ui || path.empty() || path[0] != '/' || path.find("..") != std::string::npos) {
            respond(fd, 404, "Not Found", "text/plain", "not found");
            return;
        }
        if (path == "/") path = "/index.html";
        const std::filesystem::path file = *ui / path.substr(1);
        std::ifstream in(file, std::ios::binary);
        std::error_code ec;
        if (!in || !std::filesystem::is_regular_file(file, ec)) {
            respond(fd, 404, "Not Found", "text/plain", "not found");
            return;
        }
        std::ostringstream content;
        content << in.rdbuf();
        respond(fd, 200, "OK", mime_type(file), req.method == "HEAD" ? std::string() : content.str());
    }

    void serve_call(int fd, const Request& req) {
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
                std::string_view(reinterpret_cast<const char*>(reply.data()), reply.size()));
    }

    void connection(int fd) {
        if (const auto req = read_request(fd)) {
            if (!own_request(*req))
                respond(fd, 403, "Forbidden", "text/plain", "refused: not this server's own address or origin");
            else if (req->method == "POST" && req->target == "/call")
                serve_call(fd, *req);
            else if (req->method == "GET" || req->method == "HEAD")
                serve_file(fd, *req);
            else
                respond(fd, 405, "Method Not Allowed", "text/plain", "method not allowed");
        } else {
            respond(fd, 400, "Bad Request", "text/plain", "bad request");
        }
        ::close(fd);
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::filesystem::path> ui;
    int port = 0;
    std::optional<std::filesystem::path> data;
    std::optional<std::uint16_t> vice_monitor_port;
    std::optional<std::uint16_t> ultimate_ftp_port;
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
             a == "--ultimate-ftp-port") &&
            i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--ui") ui = v;
            else if (a == "--data") data = v;
            else {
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
        kelvorin::api::App app(kelvorin::api::default_pipeline(), *data);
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
        Server server{app, ui, ntohs(addr.sin_port), {}};
        std::signal(SIGINT, stop_on_signal);
        std::signal(SIGTERM, stop_on_signal);
        std::printf("port %d\n", server.port);
        std::fflush(stdout);

        // One thread a connection; the state outlives them all.
        std::atomic<int> active{0};
        while (!stopping) {
            const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                break;
            }
            ++active;
            std::thread([&server, &active, fd] {
                server.connection(fd);
                --active;
            }).detach();
        }
        while (active > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(listen_fd);
    if (own_data) std::filesystem::remove_all(*data, ec);
    return 0;
}
