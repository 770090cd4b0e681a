// kelvorin-serve: a test tool, not part of the program. It serves a folder of interface files and
// answers POST /call with the real command layer, framed as the shell frames it, so the interface
// runs in a browser against the real engine (index.html?api=PORT).
//
// It listens on 127.0.0.1 only and refuses requests whose Host is not its own address or whose
// Origin is another origin, so a page of another site can't drive it.

// The interface sends long settings records in the x-args header.
#define CPPHTTPLIB_HEADER_MAX_LENGTH (4 * 1024 * 1024)
#include <httplib.h>

#include "api/app.hpp"
#include "api/channel.hpp"

#include <fmt/format.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>

namespace {

constexpr const char* HELP = R"(kelvorin-serve: a test tool that serves the interface to a browser and answers
its commands with the real engine, over HTTP on 127.0.0.1 only. Not for everyday use.

usage: kelvorin-serve [--ui DIR] [--port N] [--data DIR]

  --ui DIR    the folder of interface files to serve (for instance ui/dist)
  --port N    the port to listen on; 0 (the default) takes any free port
  --data DIR  the data folder to use; by default a fresh temporary folder, removed at the end
  --help      this text

It prints "port N" once it listens. Open http://127.0.0.1:N/index.html?api=N, or send
POST /call with the headers x-cmd and x-args and the raw body, as the shell does.
)";

httplib::Server* running = nullptr;

void stop_on_signal(int) {
    if (running) running->stop();
}

std::optional<std::string_view> header(const httplib::Request& req, const char* name) {
    const auto it = req.headers.find(name);
    if (it == req.headers.end()) return std::nullopt;
    return std::string_view(it->second);
}

}  // namespace

int main(int argc, char** argv) {
    std::string ui_dir;
    int port = 0;
    std::optional<std::filesystem::path> data;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(HELP, stdout);
            return 0;
        }
        if ((a == "--ui" || a == "--port" || a == "--data") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--ui") ui_dir = v;
            else if (a == "--data") data = v;
            else {
                char* end = nullptr;
                const long p = std::strtol(v.c_str(), &end, 10);
                if (!end || *end || p < 0 || p > 65535) {
                    std::fprintf(stderr, "kelvorin-serve: not a port: %s\n", v.c_str());
                    return 2;
                }
                port = static_cast<int>(p);
            }
            continue;
        }
        std::fprintf(stderr, "kelvorin-serve: unknown argument %s (see --help)\n", a.c_str());
        return 2;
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

    kelvorin::api::App app(kelvorin::api::default_pipeline(), *data);
    // The shell runs `call` commands one at a time on the window's thread; the two off-thread
    // commands run beside them.
    std::mutex window_thread;

    httplib::Server server;
    if (!ui_dir.empty() && !server.set_mount_point("/", ui_dir)) {
        std::fprintf(stderr, "kelvorin-serve: no such folder: %s\n", ui_dir.c_str());
        return 1;
    }
    std::atomic<int> bound_port{0};
    server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        const std::string p = std::to_string(bound_port.load());
        const auto host = header(req, "Host");
        const bool own_host = host && (*host == "127.0.0.1:" + p || *host == "localhost:" + p);
        const auto origin = header(req, "Origin");
        const bool own_origin =
            !origin || *origin == "http://127.0.0.1:" + p || *origin == "http://localhost:" + p;
        if (own_host && own_origin) return httplib::Server::HandlerResponse::Unhandled;
        res.status = 403;
        res.set_content("refused: not this server's own address or origin", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });
    server.Post("/call", [&](const httplib::Request& req, httplib::Response& res) {
        const kelvorin::api::RequestHeaders headers{header(req, "x-cmd"), header(req, "x-args")};
        const std::span<const std::uint8_t> body(reinterpret_cast<const std::uint8_t*>(req.body.data()),
                                                 req.body.size());
        const auto cmd = headers.cmd.value_or("");
        std::vector<std::uint8_t> reply;
        if (kelvorin::api::runs_off_thread(cmd)) {
            reply = std::async(std::launch::async, [&] { return kelvorin::api::handle_off_thread(app, headers, body); })
                        .get();
        } else {
            std::lock_guard lock(window_thread);
            reply = kelvorin::api::handle_call(app, headers, body);
        }
        res.set_content(std::string(reply.begin(), reply.end()), "application/octet-stream");
    });

    const int got = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (got <= 0) {
        std::fprintf(stderr, "kelvorin-serve: can't listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    bound_port = got;
    running = &server;
    std::signal(SIGINT, stop_on_signal);
    std::signal(SIGTERM, stop_on_signal);
    std::printf("port %d\n", got);
    std::fflush(stdout);
    server.listen_after_bind();
    running = nullptr;
    if (own_data) {
        std::error_code ec;
        std::filesystem::remove_all(*data, ec);
    }
    return 0;
}
