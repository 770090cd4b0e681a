/*
 * Exercises the HTTP client over real loopback connections and its parser on raw bytes. A
 * networked test scripts a fake peer, points a request at that peer's port and then checks the
 * parsed reply, the wording of the error, the bytes the peer received or the time that passed. The
 * peer runs alongside the client, so the scripts' pauses and the time-outs in the requests have to
 * fit together: the margins in the assertions depend on both. The table of hostile replies skips
 * the network and hands its bytes straight to the parser.
 */
#include "run/http.hpp"

#include "tests/run/http_fake.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

namespace kelvorin::run {
namespace {

using namespace std::chrono_literals;
using testing::FakeConnection;
using testing::FakePeer;
using testing::answer;
using testing::http_reply;

// The span borrows the text's memory, so the string behind it must outlive every use of the
// result. A temporary lasts only to the end of the full expression it appears in.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::string local(std::uint16_t port) { return fmt::format("127.0.0.1:{}", port); }

// Sends a GET without a body. The timeout bounds the wait for the reply; the time allowed for
// connecting is a separate argument of send_http_request and keeps its default here.
RunResult<HttpResponse> get(std::string_view address, std::string_view path = "/v1/info", Milliseconds timeout = 2s) {
    return send_http_request({address, "GET", path, {}, timeout});
}

TEST(HttpClient, AddressesGiveHostAndPort) {
    struct Case {
        std::string_view address;
        HttpAddress parsed;
    };
    for (const Case& c : {Case{"192.168.1.64:8080", {"192.168.1.64", 8080}}, Case{"  http://c64u/ ", {"c64u", 80}},
                          Case{"http://http://c64u//", {"c64u", 80}}, Case{"HTTP://c64u", {"HTTP://c64u", 80}},
                          Case{"c64u:", {"c64u:", 80}}, Case{"c64u:web", {"c64u:web", 80}},
                          Case{"c64u:+81", {"c64u", 81}}, Case{"c64u:65535", {"c64u", 65535}}, Case{"c64u:0", {"c64u", 0}},
                          Case{"\u00a0c64u\u3000", {"c64u", 80}}, Case{"", {"", 80}},
                          // IPv6 addresses: in brackets before a port, or standing alone.
                          Case{"[::1]:8080", {"::1", 8080}}, Case{"http://[fe80::1]/", {"fe80::1", 80}},
                          Case{"[::1]", {"::1", 80}}, Case{"::1", {"::1", 80}}, Case{"[::1]x", {"[::1]x", 80}},
                          Case{"[::1]:web", {"[::1]:web", 80}}})
        EXPECT_EQ(parse_http_address(c.address), c.parsed) << c.address;
    // A number too large for a port was once looked up as a host name.
    for (const auto& [address, failure] :
         {std::pair{"127.0.0.1:99999", "127.0.0.1:99999: 99999 isn't a port (at most 65535)"},
          std::pair{"c64u:65536", "c64u:65536: 65536 isn't a port (at most 65535)"},
          std::pair{"[::1]:+70000", "[::1]:+70000: +70000 isn't a port (at most 65535)"}})
        EXPECT_EQ(parse_http_address(address).error(), failure) << address;
}

TEST(HttpClient, RequestsAreWrittenExactly) {
    // One script for each request below, used in order, so received()[i] holds what the i-th
    // request sent.
    FakePeer fake({answer(http_reply("200 OK", "{}")), answer(http_reply("200 OK", "")),
                   answer(http_reply("200 OK", ""))});
    const std::string address = local(fake.port());
    const auto got = get(address);
    ASSERT_TRUE(got) << got.error().display();
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(text_of(got->body), "{}");
    // A PUT without a body still states its type and a Content-Length of 0, whereas the GET above
    // carries neither header.
    ASSERT_TRUE(send_http_request({address, "PUT", "/v1/runners:run_prg?file=/Temp/kelvorin.prg", {}, 2s}));
    const std::string program(1000, '\x42');
    ASSERT_TRUE(send_http_request({address, "POST", "/v1/runners:run_prg", bytes_of(program), 2s}));
    const auto& received = fake.received();
    // The Host header names the host alone, although the request went to a port other than 80.
    EXPECT_EQ(received[0], "GET /v1/info HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(received[1], "PUT /v1/runners:run_prg?file=/Temp/kelvorin.prg HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "Connection: close\r\nContent-Type: application/octet-stream\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(received[2], "POST /v1/runners:run_prg HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                           "Content-Type: application/octet-stream\r\nContent-Length: 1000\r\n\r\n" + program);
}

// "[::1]:port" was once looked up as the host name "[::1]".
TEST(HttpClient, AnIpv6AddressInBracketsReachesTheDevice) {
    // The port in the address stays 0, so bind picks a free one and getsockname writes it back
    // into the same structure for the client to use.
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) ::close(fd);
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    std::string request;
    // The wait is limited to 5 s because accept4 alone would block for good if the client failed
    // before connecting, and the join below would then hang the test.
    std::thread device([&] {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return;
        FakeConnection c(::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC));
        request = c.read_until("\r\n\r\n");
        c.send(http_reply("200 OK", "{}"));
    });
    const auto got = get(fmt::format("[::1]:{}", ntohs(address.sin6_port)));
    // Joining comes before the assertions for two reasons: the thread writes the request string
    // that is read below, and a failed ASSERT returns from the test, where destroying a thread not
    // yet joined would end the whole program.
    device.join();
    ::close(fd);
    ASSERT_TRUE(got) << got.error().display();
    EXPECT_EQ(text_of(got->body), "{}");
    // The brackets are back in the Host header, though the parsed host is the bare "::1".
    EXPECT_EQ(request, "GET /v1/info HTTP/1.1\r\nHost: [::1]\r\nConnection: close\r\n\r\n");
}

TEST(HttpClient, ATypedAddressWithBlanksAndSchemeReachesTheDevice) {
    FakePeer fake(answer(http_reply("200 OK", "[]")));
    // The last blank stands after the slash, so it has to be trimmed before the slash can be
    // recognised as trailing.
    const auto got = get(fmt::format("  http://127.0.0.1:{}/ ", fake.port()));
    ASSERT_TRUE(got) << got.error().display();
    EXPECT_EQ(text_of(got->body), "[]");
}

TEST(HttpClient, RepliesAreReadToTheirLengthOrTheClose) {
    struct Case {
        std::string_view name;
        std::string reply;
        std::string body;
        bool curl_reads_it = true;
    };
    // In the chunked case 4 + 5 bytes make the 9 of the body, the ";x=1" after a size is ignored,
    // and header names and values match in any case. A stated length of 10 with 4 bytes sent ends
    // at the close without an error, and a length of 2 cuts "abcde" to "ab". A length that can't
    // be read counts as none.
    const std::vector<Case> cases{
        {"chunks of 4 and 5", "HTTP/1.1 200 OK\r\ntransfer-ENCODING: Chunked\r\n\r\n4\r\nabcd\r\n5;x=1\r\nefghi\r\n0\r\n\r\n",
         "abcdefghi"},
        {"a length longer than the body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd", "abcd"},
        {"a length shorter than the body", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nabcde", "ab"},
        {"no length", "HTTP/1.1 200 OK\r\n\r\nto the close", "to the close"},
        // curl refuses this one.
        {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: ten\r\n\r\nabcd", "abcd", false},
    };
    for (const Case& c : cases) {
        FakePeer fake(answer(c.reply));
        const auto got = get(local(fake.port()));
        ASSERT_TRUE(got) << c.name << ": " << got.error().display();
        EXPECT_EQ(text_of(got->body), c.body) << c.name;
        if (!c.curl_reads_it) continue;
        // curl, the reference client, reads the same bytes.
        FakePeer again(answer(c.reply));
        // The first peer's one script was spent on the client's request, so curl gets its own. The
        // pipe opens even where curl isn't installed; that shows up below as empty output, not as
        // a null pointer.
        std::FILE* curl = ::popen(fmt::format("curl -s --max-time 5 http://127.0.0.1:{}/v1/info", again.port()).c_str(), "r");
        ASSERT_NE(curl, nullptr);
        std::string out;
        // The character is kept as an int so that a byte of 0xff can't be mistaken for EOF.
        for (int ch; (ch = std::fgetc(curl)) != EOF;) out += static_cast<char>(ch);
        ::pclose(curl);
        EXPECT_EQ(out, c.body) << c.name << " (curl)";
    }
}

TEST(HttpClient, AHeadWhoseBlankLineIsSplitBetweenReadsEndsThere) {
    // The device keeps the connection open: only the stated length ends the reply in time.
    FakePeer split([](FakeConnection& c) {
        c.read_until("\r\n\r\n");
        // The head's closing "\r\n\r\n" lacks its last byte here. It arrives with the body after
        // the pause, so a search of each read on its own would miss it.
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r");
        std::this_thread::sleep_for(50ms);
        c.send("\nab");
        // Waiting up to 3 s for a byte keeps the connection open past the client's 1 s time-out,
        // so the close can't be what ends the reply.
        c.read(1, 3s);
    });
    const auto start = Clock::now();
    const auto got = get(local(split.port()), "/v1/info", 1s);
    ASSERT_TRUE(got) << got.error().display();
    EXPECT_EQ(text_of(got->body), "ab");
    // Half the read time-out: a client that ignored the length and waited for more would overrun
    // this limit.
    EXPECT_LT(Clock::now() - start, 500ms);
}

TEST(HttpClient, StatusesOtherThan200AreSentencesAboutTheUltimate) {
    struct Case {
        std::string reply;
        std::string failure;  // {} is the address
    };
    // A 403 gets its own sentence, whatever its body says. Otherwise the trimmed body is quoted,
    // or failing that the status line's words, whose inner double blanks survive. A status that is
    // missing or too large, like 9999999, becomes 0, and a byte that isn't UTF-8 becomes U+FFFD.
    // The last reply has no blank line to end its head, so it counts as no response at all.
    const std::vector<Case> cases{
        {http_reply("403 Forbidden", "no"),
         "the Ultimate at {} asks for a password: clear Network Password in its Network Settings"},
        {http_reply("404 Not Found", " \r\n not here \n"), "the Ultimate at {} answered GET /v1/info with HTTP 404: not here"},
        // With nothing in the body the status line's words say it, and no colon dangles.
        {http_reply("404 Not Found", ""), "the Ultimate at {} answered GET /v1/info with HTTP 404 (Not Found)"},
        {http_reply("404 Not Found", " \r\n "), "the Ultimate at {} answered GET /v1/info with HTTP 404 (Not Found)"},
        {"HTTP/1.1 503  Service  Unavailable \r\n\r\n", "the Ultimate at {} answered GET /v1/info with HTTP 503 (Service  Unavailable)"},
        {"HTTP/1.1 404\r\n\r\n", "the Ultimate at {} answered GET /v1/info with HTTP 404"},
        {"HTTP/1.1\r\n\r\n", "the Ultimate at {} answered GET /v1/info with HTTP 0"},
        {"HTTP/1.1 9999999 Big\r\n\r\nx", "the Ultimate at {} answered GET /v1/info with HTTP 0: x"},
        {"HTTP/1.1 500 Oops\r\n\r\n\xff oops", "the Ultimate at {} answered GET /v1/info with HTTP 500: \xef\xbf\xbd oops"},
        {"HTTP/1.1 200 OK\r\n", "127.0.0.1 sent no HTTP response"},
    };
    for (const Case& c : cases) {
        FakePeer fake(answer(c.reply));
        // The leading blank shows which name a message uses: the status sentences quote the
        // address as it was typed, blank included, while "sent no HTTP response" names the parsed
        // host.
        const std::string address = " " + local(fake.port());
        const auto got = get(address);
        ASSERT_FALSE(got) << c.reply;
        // The pattern comes from the table at run time, so fmt can't check it while compiling and
        // needs fmt::runtime. The last pattern has no placeholder, and fmt ignores the spare
        // argument.
        EXPECT_EQ(got.error().display(), fmt::format(fmt::runtime(c.failure), address)) << c.reply;
    }
}

TEST(HttpClient, ConnectionFailuresAreWordedByTheirKind) {
    const std::uint16_t closed = testing::closed_port();
    EXPECT_EQ(get(local(closed)).error().display(),
              fmt::format("127.0.0.1 refused the connection: is that the Ultimate (its web server on, port {})?", closed));
    EXPECT_EQ(get("127.0.0.1:70000").error().display(), "127.0.0.1:70000: 70000 isn't a port (at most 65535)");
    // Only the start is compared, because the reason in the parentheses comes from the system's
    // resolver and differs between machines.
    EXPECT_TRUE(get("c64u:web").error().display().starts_with("c64u:web: not a known host or address ("));
    // A listener whose queue is full takes no more connections: the connect runs out of time.
    std::uint16_t port = 0;
    const int full = testing::loopback_listener(port, 0);
    std::vector<IoResult<Socket>> queued;
    // Three attempts are more than a backlog of 0 has room for. Those that don't fit fail after
    // 200 ms, so the results are kept but not checked.
    for (int i = 0; i < 3; ++i) queued.push_back(Socket::connect(Endpoint::loopback(port), 200ms));
    const auto start = Clock::now();
    // The second argument limits the connect and is the 0.3 s in the message; the 2 s inside the
    // request would only count once connected.
    EXPECT_EQ(send_http_request({local(port), "GET", "/v1/info", {}, 2s}, 300ms).error().display(),
              "no answer from 127.0.0.1 within 0.3 s: is the Ultimate switched on, on the network, and is that its "
              "address?");
    EXPECT_LT(Clock::now() - start, 1s);
    ::close(full);
}

TEST(HttpClient, ASilentDeviceFailsAfterTheReadTimeOut) {
    FakePeer silent([](FakeConnection& c) { c.read_to_end(5s); });
    const auto start = Clock::now();
    EXPECT_EQ(get(local(silent.port()), "/v1/info", 300ms).error().display(),
              "127.0.0.1 didn't answer the request (timed out)");
    const auto waited = Clock::now() - start;
    // The lower bound shows that the client really waited for its 300 ms, with 10 ms of slack, and
    // didn't fail early for another reason.
    EXPECT_GE(waited, 290ms);
    EXPECT_LT(waited, 800ms);
}

// Whatever the network sends, the reader ends with a response or a message, within its bounds.
TEST(HostileHttpResponses, ParseToAResponseOrAMessage) {
    struct Case {
        std::string_view name;
        std::string bytes;
        std::optional<std::uint16_t> status;  // none: no HTTP response
        std::string body;
    };
    // Damage in the head's numbers or in the chunks doesn't cost the whole response: the body
    // keeps what was complete before it. A chunk of 9 with only 7 bytes after it is dropped, while
    // "ab" survives both a missing line end and an oversized next chunk. The garbage case gives
    // its length of 15 because its first byte is zero, which would otherwise end the string at
    // once.
    const std::vector<Case> cases{
        {"nothing", "", std::nullopt, ""},
        {"three bytes", "\r\n\r", std::nullopt, ""},
        {"a blank line alone", "\r\n\r\n", 0, ""},
        {"a status line alone", "HTTP/1.1 200 OK\r\n", std::nullopt, ""},
        {"garbage", std::string("\x00\xff\x02garbage\r\n\r\n\x01", 15), 0, "\x01"},
        {"a chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc", 200, ""},
        {"a chunk larger than what follows", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nab\r\n0\r\n", 200, ""},
        {"a chunk size beyond 64 bits",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\nfffffffffffffffffff\r\nabc", 200, "ab"},
        {"a chunk without its line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab", 200, "ab"},
        {"a chunk size line without an end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2", 200, ""},
        {"a huge length", "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551615\r\n\r\nabc", 200, "abc"},
        {"a length beyond 64 bits", "HTTP/1.1 200 OK\r\nContent-Length: 98446744073709551615\r\n\r\nabc", 200, "abc"},
        {"an empty length", "HTTP/1.1 200 OK\r\nContent-Length:\r\n\r\nabc", 200, "abc"},
        {"a padded length", "HTTP/1.1 200 OK\r\ncontent-length:  1 \r\n\r\nabc", 200, "a"},
        {"a signed status", "HTTP/1.1 +204\r\n\r\n", 204, ""},
        {"a negative status", "HTTP/1.1 -1\r\n\r\n", 0, ""},
    };
    for (const Case& c : cases) {
        // The name passed in serves only for the wording of the failure checked below.
        const auto got = parse_http_response(bytes_of(c.bytes), "c64u");
        if (!c.status) {
            EXPECT_EQ(got.error().display(), "c64u sent no HTTP response") << c.name;
            continue;
        }
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->status, *c.status) << c.name;
        EXPECT_EQ(text_of(got->body), c.body) << c.name;
    }
    // The first of two equal headers wins, and its value comes back untrimmed, with the blank
    // after the colon. The name must start a line, so "x-content-length" is no match, and a line
    // without a colon is passed over.
    EXPECT_EQ(find_header_value("http/1.1 200 ok\r\ncontent-length: 7\r\ncontent-length: 8"), " 7");
    EXPECT_EQ(find_header_value("content-length:"), "");
    EXPECT_EQ(find_header_value("x-content-length: 7\nfoo"), std::nullopt);
}

TEST(HostileHttpResponses, AReplyOver16MiBIsRefused) {
    // The body alone is one byte over 16 MiB (16,777,217 bytes), and no length is stated, so the
    // client can only find out by counting what it reads.
    const std::string huge = "HTTP/1.1 200 OK\r\n\r\n" + std::string((16u << 20) + 1, 'x');
    FakePeer fake(answer(huge));
    EXPECT_EQ(get(local(fake.port())).error().display(),
              "127.0.0.1 sent more than 16 MiB: that isn't an Ultimate's answer");
}

TEST(HostileHttpResponses, ADribblingDeviceStopsAtTwiceTheReadTimeOut) {
    FakePeer dribbling([](FakeConnection& c) {
        c.read_until("\r\n\r\n");
        c.send("HTTP/1.1 200 OK\r\n");
        // A header that never ends, a byte every 50 ms, until the client hangs up.
        for (int i = 0; i < 50; ++i) {
            // Each byte arrives well inside the 300 ms read time-out, so no single wait expires
            // and only a limit on the whole reply can stop this. While the client stays connected,
            // 50 rounds of 50 ms last about 2.5 s, far beyond that limit.
            c.send("x");
            if (!c.read(1, 50ms).empty()) break;
        }
    });
    const auto start = Clock::now();
    // A reply still coming when the time ran out once read as "sent no HTTP response".
    const std::string failure = get(local(dribbling.port()), "/v1/info", 300ms).error().display();
    // The digits after "0." depend on scheduling, so only the text around them is compared.
    EXPECT_TRUE(failure.starts_with("127.0.0.1 answered too slowly: its reply wasn't complete after 0.")) << failure;
    EXPECT_TRUE(failure.ends_with(" s")) << failure;
    const auto waited = Clock::now() - start;
    // Twice 300 ms is 600 ms; the bounds leave 50 ms below it and 400 ms above.
    EXPECT_GE(waited, 550ms);
    EXPECT_LT(waited, 1000ms);
}

}  // namespace
}  // namespace kelvorin::run
