/*
 * Checks how a program is started on the device and how its replies are judged, with fakes for its
 * FTP and web servers. A run first uploads the program by FTP and then asks for it by path with a
 * PUT; if the upload fails, a POST carries the program itself. Tests tell the two ways apart by
 * the request the web fake received, where an empty entry means that none came. The later tests
 * shorten the time-outs to show which limit ends a command, so their pauses and limits must be
 * changed together.
 */
#include "run/ultimate.hpp"

#include "core/json/reader.hpp"
#include "tests/run/ftp_fake.hpp"
#include "tests/run/http_fake.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace kelvorin::run {
namespace {

using namespace std::chrono_literals;
using testing::FakeConnection;
using testing::FakePeer;
using testing::FtpRecord;
using testing::FtpScript;
using testing::answer;
using testing::ftp_fake;
using testing::http_reply;
namespace json = core::json;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The length is given because the bytes include zeros, which would cut a string built from the
// bare literal. The same 17 appears as the Content-Length of the POST expected below.
const std::string PROGRAM("\x01\x08\x0b\x08\x0a\x00\x9e\x32\x30\x36\x31\x00\x00\x00\xa9\x00\x60", 17);
const std::string OK = http_reply("200 OK", "");

// Sets the FTP side only, with 1 s for each of its time-outs. The web server's port travels in the
// address instead, so a test can make either server fail alone.
UltimateSettings with_ftp_on(std::uint16_t port) {
    UltimateSettings settings;
    settings.ftp = {port, 1s, 1s, 1s, "tarnwick@"};
    return settings;
}

TEST(UltimateReplies, AreJsonWithoutErrors) {
    const std::string at = "c64u";
    EXPECT_EQ(check_ultimate_reply(bytes_of(R"({"errors": []})"), at), json::parse(R"({"errors": []})").value());
    // An "errors" member that isn't an array doesn't make the reply a failure, nor does a reply
    // that isn't an object, as in the next line.
    EXPECT_EQ(check_ultimate_reply(bytes_of(" \n{\"errors\": \"x\"}\t"), at), json::parse(R"({"errors": "x"})").value());
    EXPECT_EQ(check_ultimate_reply(bytes_of("[1]"), at), json::parse("[1]").value());
    EXPECT_EQ(check_ultimate_reply(bytes_of(R"({"errors": ["x"]})"), at).error().display(), "the Ultimate at c64u: \"x\"");
    // Entries are written as compact JSON and joined with "; ", so strings keep their quotes and
    // escapes, and objects and numbers are shown as well.
    EXPECT_EQ(check_ultimate_reply(bytes_of(R"({"errors": ["a\"b", {"n": 1}, 2]})"), at).error().display(),
              R"(the Ultimate at c64u: "a\"b"; {"n":1}; 2)");
    EXPECT_EQ(check_ultimate_reply(bytes_of("<html>"), at).error().display(),
              "c64u didn't answer as an Ultimate does (not JSON: expected value at line 1 column 1)");
    // The whole reply has to be one JSON value: after "{}" and a blank, the x at column 4 is
    // already too much.
    EXPECT_EQ(check_ultimate_reply(bytes_of("{} x"), at).error().display(),
              "c64u didn't answer as an Ultimate does (not JSON: trailing characters at line 1 column 4)");
    // 200 open brackets must hit the reader's depth limit and come back as a message, not exhaust
    // the stack.
    EXPECT_TRUE(check_ultimate_reply(bytes_of(std::string(200, '[')), at).error().display().find("nested too deeply") !=
                std::string::npos);
    // Blanks become %20, while "+", "/" and "%" pass through unchanged.
    EXPECT_EQ(escape_config_segment("U64 Specific Settings"), "U64%20Specific%20Settings");
    EXPECT_EQ(escape_config_segment("a+b/c%"), "a+b/c%");
}

TEST(UltimateOperations, InfoAndConfigurationAreAskedForByTheirPaths) {
    FakePeer fake({answer(http_reply("200 OK", R"({"product": "Ultimate 64"})")), answer(http_reply("200 OK", "{}"))});
    const std::string address = fmt::format("127.0.0.1:{}", fake.port());
    EXPECT_EQ(fetch_ultimate_info(address), json::parse(R"({"product": "Ultimate 64"})").value());
    EXPECT_TRUE(fetch_ultimate_config(address, "U64 Specific Settings", "Turbo Control"));
    const auto& received = fake.received();
    EXPECT_TRUE(received[0].starts_with("GET /v1/info HTTP/1.1\r\n"));
    EXPECT_TRUE(received[1].starts_with("GET /v1/configs/U64%20Specific%20Settings/Turbo%20Control HTTP/1.1\r\n"));
}

TEST(UltimateOperations, AnUploadedProgramRunsByItsPath) {
    // The FTP fake fills this record while it serves the upload; sharing it lets the test read the
    // stored bytes afterwards.
    auto record = std::make_shared<FtpRecord>();
    FakePeer ftp(ftp_fake({}, record));
    // The second script stands ready for a request that must not come: after a good upload and a
    // good PUT, its entry stays empty.
    FakePeer web({answer(OK), answer(OK)}, 500ms);
    const auto ran = run_prg_on_ultimate(fmt::format("127.0.0.1:{}", web.port()), bytes_of(PROGRAM), with_ftp_on(ftp.port()));
    ASSERT_TRUE(ran) << ran.error().display();
    EXPECT_EQ(record->data, PROGRAM);
    const auto& received = web.received();
    EXPECT_EQ(received[0], "PUT /v1/runners:run_prg?file=/Temp/kelvorin.prg HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "Connection: close\r\nContent-Type: application/octet-stream\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(received[1], "");
}

TEST(UltimateOperations, AFailedUploadSendsTheProgramAlong) {
    FtpScript full;
    // The fake refuses at the storing step. Replies starting with 4 are failures in FTP, so the
    // run has to fall back to the POST.
    full.stored = "451 Disk full\r\n";
    auto record = std::make_shared<FtpRecord>();
    FakePeer ftp(ftp_fake(full, record));
    FakePeer web(answer(http_reply("200 OK", R"({"errors": []})")));
    const std::string address = fmt::format("127.0.0.1:{}", web.port());
    ASSERT_TRUE(run_prg_on_ultimate(address, bytes_of(PROGRAM), with_ftp_on(ftp.port())));
    EXPECT_EQ(web.received()[0], "POST /v1/runners:run_prg HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                 "Content-Type: application/octet-stream\r\nContent-Length: 17\r\n\r\n" + PROGRAM);
    // No FTP server at all, or an address the upload can't use: the same.
    for (const std::string& typed : {address, "http://" + address, " " + address}) {
        FakePeer again(answer(OK));
        const std::string other = typed.substr(0, typed.rfind(':') + 1) + std::to_string(again.port());
        ASSERT_TRUE(run_prg_on_ultimate(other, bytes_of(PROGRAM), with_ftp_on(testing::closed_port()))) << other;
        EXPECT_TRUE(again.received()[0].starts_with("POST /v1/runners:run_prg HTTP/1.1\r\n")) << other;
    }
}

TEST(UltimateOperations, TheRunRequestsAnswerIsTheResult) {
    auto record = std::make_shared<FtpRecord>();
    FakePeer ftp(ftp_fake({}, record));
    FakePeer web({answer(http_reply("404 Not Found", "no runner")), answer(OK)}, 500ms);
    const std::string address = fmt::format("127.0.0.1:{}", web.port());
    // The upload worked here, so the 404 to the PUT is the final result. Only a failed upload
    // leads to the POST.
    EXPECT_EQ(run_prg_on_ultimate(address, bytes_of(PROGRAM), with_ftp_on(ftp.port())).error().display(),
              fmt::format("the Ultimate at {} answered PUT /v1/runners:run_prg?file=/Temp/kelvorin.prg with HTTP 404: "
                          "no runner",
                          address));
    EXPECT_EQ(web.received()[1], "");  // no POST after a failed PUT

    // With the FTP port closed the run goes by POST, and status 200 isn't enough for success: the
    // errors in the body still fail it.
    FakePeer refusing(answer(http_reply("200 OK", R"({"errors": ["x"]})")));
    const std::string other = fmt::format("127.0.0.1:{}", refusing.port());
    EXPECT_EQ(run_prg_on_ultimate(other, bytes_of(PROGRAM), with_ftp_on(testing::closed_port())).error().display(),
              fmt::format("the Ultimate at {}: \"x\"", other));
}

TEST(UltimateOperations, AProgramOfTwoBytesIsNoProgram) {
    FakePeer web(answer(OK), 300ms);
    const std::string address = fmt::format("127.0.0.1:{}", web.port());
    // The FTP port and the address both lead to the same peer, and it receives nothing: the size
    // is checked before any request is sent.
    EXPECT_EQ(run_prg_on_ultimate(address, bytes_of("\x01\x08"), with_ftp_on(web.port())).error().display(),
              "a .prg is its load address and at least a byte");
    EXPECT_EQ(web.received()[0], "");
}

// A device that accepts and never answers, on FTP and HTTP alike, holds a run no longer than the
// upload's reads and the run request's receive allow.
TEST(UltimateOperations, AHalfAnsweringDeviceIsLeftInTime) {
    const auto silent = [](FakeConnection& c) { c.read_to_end(5s); };
    FakePeer ftp(silent);
    FakePeer web(silent);
    UltimateSettings settings = with_ftp_on(ftp.port());
    settings.ftp.read = settings.ftp.write = 200ms;
    settings.run = 200ms;
    const auto start = Clock::now();
    // The upload's time-out isn't reported, since it only leads to the POST; the message comes
    // from that request's own time-out. The two waits of 200 ms add up to about 400 ms, hence the
    // lower bound of 390 ms.
    EXPECT_EQ(run_prg_on_ultimate(fmt::format("127.0.0.1:{}", web.port()), bytes_of(PROGRAM), settings).error().display(),
              "127.0.0.1 didn't answer the request (timed out)");
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 390ms);
    EXPECT_LT(waited, 1000ms);
}

// A device that answered every step just inside its own time-out once held a run for the sum of
// them all (56.7 s with the real time-outs); now the command's total ends it, naming the step.
TEST(UltimateOperations, ADeviceAnsweringEachStepSlowlyIsLeftAtTheTotal) {
    const auto slow_ftp = [](FakeConnection& c) {
        std::this_thread::sleep_for(280ms);
        c.send("220 Ready\r\n");
        // Answers one command after another until a read brings no line, either because the client
        // has left or because 3 s passed in silence.
        for (std::string line = c.read_until("\r\n", 3s); !line.empty(); line = c.read_until("\r\n", 3s)) {
            std::this_thread::sleep_for(280ms);
            c.send(line.starts_with("USER") ? "230 In\r\n" : line.starts_with("TYPE") ? "200 Binary\r\n" : "502 No\r\n");
        }
    };
    FakePeer ftp(slow_ftp);
    FakePeer web(answer(OK), 1500ms);
    UltimateSettings settings = with_ftp_on(ftp.port());
    // Each pause of 280 ms fits into these 300 ms, so no step times out by itself and only the
    // total of 1 s can end the run.
    settings.ftp.read = settings.ftp.write = settings.run = 300ms;
    settings.total = 1s;
    const std::string address = fmt::format("127.0.0.1:{}", web.port());
    const auto start = Clock::now();
    const std::string failure = run_prg_on_ultimate(address, bytes_of(PROGRAM), settings).error().display();
    const auto waited = Clock::now() - start;
    // Greeted at 0.28 s, USER answered at 0.56 s and TYPE at 0.84 s: the answer to PASV would come too late.
    EXPECT_EQ(failure, fmt::format("the Ultimate at {} didn't finish within 1 s: the upload by FTP stopped at PASV: "
                                   "timed out",
                                   address));
    EXPECT_GE(waited, 950ms);
    EXPECT_LT(waited, 1300ms);
    EXPECT_EQ(web.received()[0], "") << "no run request after the time was up";
}

// The information and its turbo setting share the command's time: the second request gets what is left.
TEST(UltimateOperations, TheInformationsTwoRequestsShareTheTotal) {
    const auto slow = [](FakeConnection& c) {
        c.read_until("\r\n\r\n");
        std::this_thread::sleep_for(300ms);
        c.send(http_reply("200 OK", "{}"));
    };
    FakePeer fake({slow, slow});
    const std::string address = fmt::format("127.0.0.1:{}", fake.port());
    UltimateSettings settings;
    // The first answer uses about 300 ms of the 500 ms total, leaving some 200 ms for the second
    // request. That one needs 300 ms as well, so it fails although its own limit of 400 ms would
    // have been enough.
    settings.ask = 400ms;
    settings.total = 500ms;
    // The end is worked out once and handed to both calls. Working it out again for the second
    // would give that request a fresh 500 ms, and it would succeed.
    const auto end = ultimate_command_end(settings);
    EXPECT_TRUE(fetch_ultimate_info(address, settings, end));
    const auto config = fetch_ultimate_config(address, "U64 Specific Settings", "Turbo Control", settings, end);
    EXPECT_LT(Clock::now(), end + 150ms);
    ASSERT_FALSE(config);
    // The message names both the command's limit and the request that was cut off, with the path
    // in its escaped form.
    EXPECT_EQ(config.error().display(),
              fmt::format("the Ultimate at {} didn't finish within 0.5 s: GET "
                          "/v1/configs/U64%20Specific%20Settings/Turbo%20Control ran out of time: 127.0.0.1 didn't "
                          "answer the request (timed out)",
                          address));
}

}  // namespace
}  // namespace kelvorin::run
