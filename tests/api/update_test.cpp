/*
 * Covers the update check in two layers: manifest bytes go through parse_update_manifest and
 * build_update_reply with no network, then fetch_update_manifest runs the whole request against
 * servers started on loopback. A failed fetch comes back as an ordinary reply with status, reached
 * and why, so those tests compare replies instead of catching errors. The expected replies give
 * 1.5.7 as the current version, so they hold only while PROGRAM_VERSION is that. The certificate
 * test also needs the openssl program on the PATH.
 */
#include "api/update.hpp"

#include "core/json/reader.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kelvorin::api {
namespace {

// Takes value() without looking first, so the text must be valid JSON; it is meant for the
// literals written in these tests.
json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

// The span views the caller's characters and copies nothing. A temporary string passed inside a
// call lives until the end of that full expression, which is long enough for the parse itself.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

const std::string BASE = "https://kelvorin.invalid/kelvorin/";

// With 1.5.7 running, 1.5.10 is newer because 10 is above 7, although as text it would sort first;
// 1.10.0 against 1.5.7 is the same trap in the second part. An older manifest version counts as
// latest.
TEST(UpdateCheck, VersionsCompareAsNumbers) {
    struct Case {
        std::string_view manifest_version;
        std::string_view status;
    };
    for (const Case& c : {Case{"1.5.7", "latest"}, Case{"1.5.10", "newer"}, Case{"1.10.0", "newer"},
                          Case{"1.5.6", "latest"}, Case{"0.9.99", "latest"}, Case{"2.0.0", "newer"}}) {
        // The doubled braces are fmt's escape for single ones, so the first case reads {"version":
        // "1.5.7"}.
        const auto manifest = parse_update_manifest(bytes_of(fmt::format(R"({{"version": "{}"}})", c.manifest_version)));
        ASSERT_TRUE(manifest) << c.manifest_version;
        EXPECT_EQ(build_update_reply(*manifest, PROGRAM_VERSION)["status"], c.status) << c.manifest_version;
    }
    // A version is exactly three runs of digits. 1234567890 would still fit a signed 32-bit int,
    // so its refusal shows a tighter limit on a part than overflow.
    for (std::string_view bad : {"1.5", "1.5.7.1", "1.5.x", "+1.5.7", "1..5", "1234567890.0.0", ""})
        EXPECT_FALSE(parse_version(bad)) << bad;
    EXPECT_EQ(parse_version(" 1.5.10 "), (Version{1, 5, 10}));
}

TEST(UpdateCheck, TheManifestIsReadTolerantly) {
    // Two byte order marks stand before the object and both have to be skipped. The version loses
    // its blanks, and an empty date ends up as null just like the links that are absent.
    const auto spaced = parse_update_manifest(bytes_of("\xEF\xBB\xBF\xEF\xBB\xBF{\"version\": \"  2.0.0 \", \"date\": \"\"}"));
    ASSERT_TRUE(spaced);
    EXPECT_EQ(build_update_reply(*spaced, PROGRAM_VERSION),
              parse(R"({"current": "1.5.7", "date": null, "download": null, "status": "newer",
                        "version": "2.0.0", "whats_new": null})"));
    // Readable JSON without a usable version gives one message, whether the version has two parts,
    // four parts, is a number, or the top level isn't an object.
    for (std::string_view text : {R"({"version": "1.5"})", R"({"version": "1.5.7.0"})", R"({"version": 157})", "[]"})
        EXPECT_EQ(parse_update_manifest(bytes_of(text)).error(),
                  "the site's update file has no version this one can compare")
            << text;
    EXPECT_EQ(parse_update_manifest(bytes_of("not json")).error(), "the site's update file couldn't be read");
}

TEST(UpdateCheck, OnlyLinksBelowTheDownloadBaseSurvive) {
    const std::string good = BASE + "downloads/kelvorin-2.0.0.deb";
    EXPECT_EQ(check_download_link(good), good);
    // Two dots matter only as a whole path segment: "..x" is an ordinary name, and the dots after
    // the question mark belong to the query and fragment.
    EXPECT_EQ(check_download_link(BASE + "a/..x/b?q=../#.."), BASE + "a/..x/b?q=../#..");
    // Percent-encoded dots count as dots, in either letter case and mixed with plain ones, so
    // "%2E%2e" and ".%2E" are both parent segments. C2 A0 is a no-break space; its literal is
    // split because the b after it would otherwise be read as another hex digit of the escape.
    for (const std::string& bad :
         {std::string("https://elsewhere.invalid/kelvorin/x"), std::string("HTTPS://kelvorin.invalid/kelvorin/x"),
          BASE + "a b", BASE + "a\\b", BASE + "../etc", BASE + "a/%2E%2e/b", BASE + "a/.%2E", BASE + "a\tb",
          BASE + "a\xC2\xA0" "b"})
        EXPECT_FALSE(check_download_link(bad)) << bad;
    EXPECT_FALSE(check_download_link(std::nullopt));

    // A refused link is dropped alone: the download has a blank in it and becomes null, while the
    // version, the date and the other link still reach the reply.
    const auto manifest = parse_update_manifest(bytes_of(
        R"({"version": "9.0.0", "date": "2027-01-01", "download": "https://kelvorin.invalid/kelvorin/a b",
            "whats_new": "https://kelvorin.invalid/kelvorin/notes"})"));
    ASSERT_TRUE(manifest);
    EXPECT_EQ(build_update_reply(*manifest, PROGRAM_VERSION),
              parse(R"({"current": "1.5.7", "date": "2027-01-01", "download": null, "status": "newer",
                        "version": "9.0.0", "whats_new": "https://kelvorin.invalid/kelvorin/notes"})"));
}

// Address and port go in network byte order. Port 0 makes bind choose a free port, which
// loopback_socket relies on.
sockaddr_in loopback_address(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    return addr;
}

// A socket bound to a free loopback port, which `port` receives.
int loopback_socket(int& port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = loopback_address(0);
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // len is read as well as written, so it must hold the buffer's size before the call.
    // Afterwards addr carries the port the kernel chose in place of 0.
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    // Bound but not yet listening, and owned by the caller: OneShotServer listens on it, free_port
    // closes it at once.
    return s;
}

// A loopback server that answers one request with a fixed response.
struct OneShotServer {
    int listener = -1;
    int port = 0;
    std::thread thread;

    explicit OneShotServer(std::string response) {
        // Listening begins before the constructor returns, so a client may connect before the
        // thread reaches accept; the kernel queues the connection.
        listener = loopback_socket(port);
        ::listen(listener, 1);
        // Started last, when listener and port are set. The thread reads listener through this,
        // which stays valid because the object can't be copied or moved: std::thread has no copy,
        // and the declared destructor suppresses the implicit move.
        thread = std::thread([this, response = std::move(response)] {
            const int client = ::accept(listener, nullptr, nullptr);
            if (client < 0) return;
            // The request is read but not looked at, so the same response goes out whatever was
            // asked. The ! lets the (void) cast silence gcc's unused-result warning, which a plain
            // cast doesn't.
            char buffer[4096];
            (void)!::read(client, buffer, sizeof buffer);
            (void)!::write(client, response.data(), response.size());
            ::close(client);
        });
    }
    ~OneShotServer() {
        // Waits until accept has returned, so a test must connect to each server it makes or it
        // hangs here. Closing the listener comes after the join, so the thread never uses a closed
        // descriptor.
        thread.join();
        ::close(listener);
    }
    std::string url() const { return fmt::format("http://127.0.0.1:{}/kelvorin/downloads/latest.json", port); }
};

// Content-Length counts the body's bytes, 4 for "busy", and Connection: close matches a server
// that hangs up after one response.
std::string http_response(std::string_view status, std::string_view body) {
    return fmt::format("HTTP/1.1 {}\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}", status, body.size(), body);
}

TEST(UpdateCheck, TheRequestsFailuresAreToldInTheReply) {
    {
        // A 404 still means the site was reached, so reached is true although the status is
        // failed.
        OneShotServer server(http_response("404 Not Found", ""));
        EXPECT_EQ(fetch_update_manifest(server.url(), PROGRAM_VERSION),
                  parse(R"({"current": "1.5.7", "reached": true, "status": "failed",
                            "why": "the site has no update file yet"})"));
    }
    {
        OneShotServer server(http_response("503 Service Unavailable", "busy"));
        EXPECT_EQ(fetch_update_manifest(server.url(), PROGRAM_VERSION)["why"],
                  "the site answered with an error (HTTP 503)");
    }
    {
        // An oversized blank body is reported as an unreadable file, not as a failed connection:
        // the site did answer, so reached stays true.
        OneShotServer server(http_response("200 OK", std::string(70000, ' ')));
        const auto reply = fetch_update_manifest(server.url(), PROGRAM_VERSION);
        EXPECT_EQ(reply["why"], "the site's update file couldn't be read");
        EXPECT_EQ(reply["reached"], true);
    }
    {
        OneShotServer server(http_response("200 OK", R"({"version": "1.5.10"})"));
        EXPECT_EQ(fetch_update_manifest(server.url(), PROGRAM_VERSION)["status"], "newer");
    }
    // A port nobody listens on.
    int port = 0;
    {
        // Leaving this block joins the thread and closes the listener, so the port is known to be
        // free of a listener afterwards. Its number is copied out because the server is gone by
        // then.
        OneShotServer closed(http_response("200 OK", ""));
        port = closed.port;
        // Let the server finish its one request.
        fetch_update_manifest(closed.url(), PROGRAM_VERSION);
    }
    // The same reply is expected for three causes: a refused connection, plain HTTP to another
    // host, and a scheme that isn't HTTP.
    const json::Value unreached = parse(R"({"current": "1.5.7", "reached": false, "status": "failed",
                                           "why": "the site couldn't be reached"})");
    EXPECT_EQ(fetch_update_manifest(fmt::format("http://127.0.0.1:{}/latest.json", port), PROGRAM_VERSION), unreached);
    // Plain HTTP goes nowhere but this machine.
    EXPECT_EQ(fetch_update_manifest("http://192.0.2.1/latest.json", PROGRAM_VERSION), unreached);
    EXPECT_EQ(fetch_update_manifest("ftp://127.0.0.1/latest.json", PROGRAM_VERSION), unreached);
}

// openssl's own test server on a loopback port, with a certificate nobody signed.
struct SelfSignedServer {
    std::filesystem::path folder;
    pid_t pid = -1;
    int port = 0;

    SelfSignedServer() {
        // The process id keeps test programs that run at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / fmt::format("kelvorin-tls-{}", ::getpid());
        std::filesystem::create_directories(folder);
        const std::string key = (folder / "key.pem").string(), cert = (folder / "cert.pem").string();
        // -nodes leaves the key without a passphrase, so s_server can load it without asking for
        // one.
        const std::string make = fmt::format(
            "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout '{}' -out '{}' "
            ">/dev/null 2>&1",
            key, cert);
        // pid stays -1 here, so listening() answers false at once and the destructor has only the
        // folder to remove.
        if (std::system(make.c_str()) != 0) return;
        port = free_port();
        pid = ::fork();
        // In the child, execlp returns only if it failed; _exit then ends the child before it can
        // run on into the test or the parent's exit handlers. The cast on the last argument gives
        // the variadic call a real pointer as its terminator.
        if (pid == 0) {
            const std::string accept = std::to_string(port);
            ::execlp("openssl", "openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(), "-cert",
                     cert.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~SelfSignedServer() {
        // The check matters because kill with -1 would signal every process this user may signal.
        // waitpid then reaps the child, so no zombie is left.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(folder);
    }
    static int free_port() {
        int port = 0;
        ::close(loopback_socket(port));
        return port;
    }
    // The server takes a moment to listen; give it up to five seconds.
    bool listening() const {
        if (pid <= 0) return false;
        // 100 tries with 50 ms between them make up the five seconds. Each try takes a new socket,
        // since one whose connect failed can't portably be used again.
        for (int tries = 0; tries < 100; ++tries) {
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr = loopback_address(port);
            const bool up = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            ::close(s);
            if (up) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
};

TEST(UpdateCheck, AnUnsignedCertificateIsNotTrusted) {
    SelfSignedServer server;
    ASSERT_TRUE(server.listening()) << "openssl s_server didn't start";
    // The certificate names the right address but is signed by its own key. The failed check has
    // its own message, yet counts as not reached.
    EXPECT_EQ(fetch_update_manifest(fmt::format("https://127.0.0.1:{}/latest.json", server.port), PROGRAM_VERSION),
              parse(R"({"current": "1.5.7", "reached": false, "status": "failed",
                        "why": "the site's secure connection couldn't be checked"})"));
}

TEST(UpdateCheck, TheAddressComesFromTheEnvironmentUnlessBlank) {
    ::setenv("KELVORIN_UPDATE_URL", "   ", 1);
    // Blanks alone count as no address, so the built-in one is used.
    EXPECT_EQ(update_manifest_address(), "https://kelvorin.invalid/kelvorin/downloads/latest.json");
    ::setenv("KELVORIN_UPDATE_URL", " http://127.0.0.1:9/x.json ", 1);
    EXPECT_EQ(update_manifest_address(), "http://127.0.0.1:9/x.json");
    ::unsetenv("KELVORIN_UPDATE_URL");
    EXPECT_EQ(update_manifest_address(), "https://kelvorin.invalid/kelvorin/downloads/latest.json");
}

}  // namespace
}  // namespace kelvorin::api
