/*
 * Plays VICE's side of the binary monitor protocol on a local port and checks the client against
 * it. Each test gives a FakePeer one handler per connection, which reads requests and sends
 * replies made byte by byte; the test then looks at the client's result, its error text, or the
 * bytes the peer received. Good replies come first, then ones that are malformed, cut short,
 * oversized or slow, where the time taken counts as much as the message. Most tests use the short
 * limits in FAST, and their bounds are worked out from those.
 */
#include "run/vice/monitor.hpp"

#include "tests/run/fake_peer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvorin::run {
namespace {

using testing::FakeConnection;
using testing::FakePeer;
using namespace std::chrono_literals;

// Lowest byte first: 0x1234 becomes 34 12 00 00.
std::string u32le(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
std::uint32_t u32_at(std::string_view s, std::size_t at) {
    std::uint32_t v = 0;
    // Starts at the highest byte and shifts down to the lowest. The cast to unsigned char keeps a
    // byte of 0x80 or more from being sign-extended over the bytes already read. The four bytes
    // must lie within `s`, as nothing here checks it.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

// A default Request, with id 0, stands for a client that has gone. That works because the client's
// numbering starts well above 0.
struct Request {
    std::uint32_t id = 0;
    std::uint8_t command = 0;
    std::string body;
};
Request read_request(FakeConnection& c) {
    // A request's head is 11 bytes: two fixed ones, the body's length at 2, the id at 6 and the
    // command at 10. Fewer bytes mean that the connection ended.
    const std::string head = c.read(11);
    if (head.size() < 11) return {};
    return {u32_at(head, 6), static_cast<std::uint8_t>(head[10]), c.read(u32_at(head, 2))};
}
std::string reply(std::uint32_t id, std::string_view body = {}, std::uint8_t error = 0, std::uint8_t type = 0x81) {
    // A reply's head is 12 bytes, one more than a request's, because an error byte follows the
    // type. The length is taken from `body`, so tests that want a wrong one overwrite the four
    // bytes at offset 2 afterwards.
    return std::string("\x02\x02") + u32le(static_cast<std::uint32_t>(body.size())) + static_cast<char>(type) +
           static_cast<char>(error) + u32le(id) + std::string(body);
}
// Answers every request with success and an empty body, until the client closes.
void answer_all(FakeConnection& c) {
    // The type stays 0x81 whatever the command was, so a client that gets on with this peer
    // matches replies by id.
    for (Request r = read_request(c); r.id != 0; r = read_request(c)) c.send(reply(r.id));
}

// Kept short so that a test waiting for a time-out ends quickly. The bounds of 300 ms and 750 to
// 1200 ms further down follow from the 400 ms here and must change with it.
const MonitorSettings FAST{100ms, 400ms, 400ms, 400ms};
const std::string NOT_THE_MONITOR = "that port doesn't speak VICE's binary monitor protocol";

MonitorConnection connect(std::uint16_t port, const MonitorSettings& settings = FAST) {
    auto connection = connect_monitor(port, 1000ms, settings);
    // The throw fails the test with the connection's own message and lets the callers use a plain
    // MonitorConnection.
    if (!connection) throw std::runtime_error(connection.error().display());
    return std::move(*connection);
}

TEST(MonitorClient, RequestsAreLaidOutExactlyAndNumberedAfreshOnEachConnection) {
    // One handler for each of the two connections, in order. The inner blocks close each
    // connection, which ends its answer_all.
    FakePeer fake({answer_all, answer_all});
    {
        MonitorConnection c = connect(fake.port());
        ASSERT_TRUE(send_monitor_autostart(c, "/tmp/a.prg", true));
        ASSERT_TRUE(send_monitor_exit(c));
    }
    {
        MonitorConnection c = connect(fake.port());
        ASSERT_TRUE(send_monitor_ping(c));
    }
    const auto& received = fake.received();
    // The autostart body is 0x0e = 14 bytes: the flag 1, two zero bytes, the path's length 0x0a
    // and its 10 characters; with the head that makes 25. The sizes are spelled out because the
    // literals contain zero bytes, where a C string would stop.
    EXPECT_EQ(received[0], std::string("\x02\x02\x0e\x00\x00\x00\x01\x00\x4f\x4d\xdd\x01\x00\x00\x0a/tmp/a.prg", 25) +
                               std::string("\x02\x02\x00\x00\x00\x00\x02\x00\x4f\x4d\xaa", 11));
    // The id's low byte is 1 again: the count belongs to the connection, not to the process.
    EXPECT_EQ(received[1], std::string("\x02\x02\x00\x00\x00\x00\x01\x00\x4f\x4d\x81", 11));
}

TEST(MonitorClient, RepliesOfOtherIdsAreSkipped) {
    FakePeer fake([](FakeConnection& c) {
        const Request r = read_request(c);
        // Three replies arrive in one go, and only the last has the right id. The client must read
        // past the bodies of the others too, or it would take the next head from the middle of
        // one. The value's two bytes 34 12 give 0x1234.
        c.send(reply(0xFFFFFFFF, "\x01\x04\x02\x00\x00\x00", 0, 0x31) + reply(r.id - 1, "\x01\x01\x07") +
               reply(r.id, std::string("\x01\x02\x34\x12", 4), 0, 0x51));
        c.read_to_end(2s);
    });
    MonitorConnection c = connect(fake.port());
    EXPECT_EQ(monitor_resource_get_int(c, "MachineVideoStandard"), 0x1234u);
    // Closing lets the peer's read_to_end return at once and not after its 2 s.
    c.socket.close();
    // After the 11 bytes of the head comes the name with its length in front: 0x14 = 20
    // characters.
    EXPECT_EQ(fake.received()[0].substr(11), "\x14MachineVideoStandard");
}

TEST(MonitorClient, ErrorCodesAreRefusalsInTwoHexDigits) {
    // Both requests go over one connection, so a refusal must leave it usable. The code 0x01 shows
    // that the leading zero is kept.
    FakePeer fake([](FakeConnection& c) {
        c.send(reply(read_request(c).id, {}, 0x8f));
        c.send(reply(read_request(c).id, {}, 0x01));
        c.read_to_end(2s);
    });
    MonitorConnection c = connect(fake.port());
    EXPECT_EQ(send_monitor_autostart(c, "/tmp/a.prg", true).error().display(),
              "VICE's monitor refused autostart (error 0x8f)");
    EXPECT_EQ(send_monitor_ping(c).error().display(), "VICE's monitor refused ping (error 0x01)");
}

TEST(MonitorClient, ResourceValuesAreReadWithinTheirBody) {
    struct Case {
        std::string body;
        std::optional<std::uint64_t> value;
        std::string failure;
    };
    // A body is a type byte, 1 for an integer, then a length and that many bytes, lowest first. A
    // length of 0 reads as the value 0. Another type or an empty body means that the resource
    // isn't an integer, which is a different failure from a body that contradicts its own length.
    const std::vector<Case> cases{
        {std::string("\x01\x04\x01\x00\x00\x00", 6), 1, ""},
        {std::string("\x01\x08\x01\x02\x03\x04\x05\x06\x07\x08", 10), 0x0807060504030201u, ""},
        {std::string("\x01\x00", 2), 0, ""},
        {std::string("\x00\x04PAL!", 6), std::nullopt, "MachineVideoStandard isn't an integer resource"},
        {"", std::nullopt, "MachineVideoStandard isn't an integer resource"},
        // A value longer than the body, or than 64 bits, or no length at all.
        {std::string("\x01\x04\x01\x00", 4), std::nullopt, NOT_THE_MONITOR},
        {std::string("\x01\xff", 2), std::nullopt, NOT_THE_MONITOR},
        {std::string("\x01\x09\x01\x02\x03\x04\x05\x06\x07\x08\x09", 11), std::nullopt, NOT_THE_MONITOR},
        {std::string("\x01", 1), std::nullopt, NOT_THE_MONITOR},
    };
    // `failure` is compared only where no value is expected.
    for (const Case& k : cases) {
        FakePeer fake([&](FakeConnection& c) {
            c.send(reply(read_request(c).id, k.body, 0, 0x51));
            c.read_to_end(2s);
        });
        MonitorConnection c = connect(fake.port());
        const auto got = monitor_resource_get_int(c, "MachineVideoStandard");
        if (k.value) EXPECT_EQ(got, *k.value);
        else EXPECT_EQ(got.error().display(), k.failure);
    }
}

TEST(MonitorClient, TheAutostartPathIsAtMost255Bytes) {
    // "é" is two bytes: 5 + 125 × 2 = 255.
    std::string path = "/tmp/";
    for (int i = 0; i < 125; ++i) path += "\xc3\xa9";
    ASSERT_EQ(path.size(), 255u);
    FakePeer fake({answer_all, answer_all});
    {
        MonitorConnection c = connect(fake.port());
        ASSERT_TRUE(send_monitor_autostart(c, path, true));
    }
    {
        MonitorConnection c = connect(fake.port());
        // One byte more, 256, no longer fits the single length byte. The refusal must come before
        // anything is sent, as the empty second recording shows at the end.
        EXPECT_EQ(send_monitor_autostart(c, path + "x", true).error().display(),
                  "the program's path is longer than VICE's monitor takes (255)");
    }
    const auto& received = fake.received();
    EXPECT_EQ(received[0].size(), 11u + 4 + 255);
    // Offset 14 is the head's 11 bytes plus the flag and the two zeros. Without the cast, 255
    // would read as -1 where char is signed.
    EXPECT_EQ(static_cast<unsigned char>(received[0][14]), 255);
    EXPECT_EQ(received[0].substr(15), path);
    EXPECT_EQ(received[1], "");
}

TEST(MonitorClient, TheProbeFindsOnlyAVICEThatAnswersAPing) {
    // Nothing listens on this port, so the probe fails while connecting.
    ViceLaunch launch{"x64sc", testing::closed_port(), false, false};
    EXPECT_FALSE(probe_running_vice(launch, FAST));
    FakePeer answering(answer_all);
    launch.port = answering.port();
    auto found = probe_running_vice(launch, FAST);
    ASSERT_TRUE(found);
    // The one ping took one id, and the count stays with the connection that is handed on. Its
    // read time-out is still the probe's, which a caller has to reckon with.
    EXPECT_EQ(found->counter, MONITOR_ID_START + 1);
    EXPECT_EQ(found->socket.read_timeout(), FAST.probe_read);
    found->socket.close();
    FakePeer web([](FakeConnection& c) {
        // A ping is a bare head of 11 bytes, so this takes the whole request before answering with
        // a wrong first byte.
        c.read(11);
        c.send("\x03" "HTTP/1.1 400 Bad Request\r\n\r\n");
        c.read_to_end(2s);
    });
    launch.port = web.port();
    EXPECT_FALSE(probe_running_vice(launch, FAST));
}

TEST(MonitorClient, ASilentServerEndsTheProbeAfterThreeSeconds) {
    // The connection is accepted and held open for up to 10 s, so neither a refusal nor an early
    // close can end the probe; only its own time-out does.
    FakePeer silent([](FakeConnection& c) { c.read_to_end(10s); });
    const ViceLaunch launch{"x64sc", silent.port(), false, false};
    const auto start = Clock::now();
    // No settings are passed, so this measures the default limits.
    EXPECT_FALSE(probe_running_vice(launch));
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 2900ms);
    EXPECT_LT(waited, 4000ms);
}

// Whatever answers on the port, the reply reader stops with a message, reads no further than
// the reply it announced and never allocates more than 16 MiB.
TEST(HostileMonitorReplies, EndInAMessage) {
    const std::string didnt = "VICE's monitor didn't answer (failed to fill whole buffer)";
    struct Case {
        std::string name;
        std::function<std::string(std::uint32_t id)> bytes;
        std::string failure;
    };
    // The handler gets the request's id so that a reply can match it or miss it on purpose. The
    // body cut short keeps 14 bytes: the head's 12 and two of the four announced. Replies with
    // other ids are skipped, so the stream's end then counts as no answer, as do five stray bytes
    // that don't fill a head. The smallest refused length is 16 MiB + 1.
    const std::vector<Case> cases{
        {"nothing", [](std::uint32_t) { return std::string(); }, didnt},
        {"another protocol", [](std::uint32_t) { return std::string("\x03\x02\x00\x00\x00\x00\x81\x00\x01\x00\x4f\x4d", 12); },
         NOT_THE_MONITOR},
        {"a web server", [](std::uint32_t) { return std::string("HTTP/1.1 400 Bad Request\r\n\r\n"); }, NOT_THE_MONITOR},
        {"half a header", [](std::uint32_t) { return std::string("\x02\x02\x05\x00", 4); }, didnt},
        {"4 GiB announced", [](std::uint32_t id) { return reply(id).replace(2, 4, u32le(0xFFFFFFFF)); }, NOT_THE_MONITOR},
        {"16 MiB and a byte", [](std::uint32_t id) { return reply(id).replace(2, 4, u32le((16u << 20) + 1)); },
         NOT_THE_MONITOR},
        {"a body cut short", [](std::uint32_t id) { return reply(id, "abcd").substr(0, 14); }, "failed to fill whole buffer"},
        {"only other ids", [](std::uint32_t id) { return reply(id + 1) + reply(id - 1, "xyz"); }, didnt},
        {"garbage after a good reply of another id",
         [](std::uint32_t id) { return reply(id + 7) + std::string("\x02\xff\xff\xff\x00", 5); }, didnt},
    };
    for (const Case& k : cases) {
        // The handler returns right after sending, which ends the stream. The client then fails on
        // that end and not on its 400 ms time-out, which the 300 ms bound below tells apart.
        FakePeer fake([&](FakeConnection& c) { c.send(k.bytes(read_request(c).id)); });
        MonitorConnection c = connect(fake.port());
        const auto start = Clock::now();
        EXPECT_EQ(send_monitor_ping(c).error().display(), k.failure) << k.name;
        EXPECT_LT(Clock::now() - start, 300ms) << k.name;
    }
}

TEST(HostileMonitorReplies, AnAnnounced4GiBIsRefusedWithoutWaiting) {
    FakePeer fake([](FakeConnection& c) {
        c.send(reply(read_request(c).id).replace(2, 4, u32le(0xFFFFFFFF)));
        // The connection stays open and the client's limits are 3 s, so an answer within 500 ms
        // can only come from the announced length itself.
        c.read_to_end(5s);
    });
    MonitorConnection c = connect(fake.port(), {100ms, 3000ms, 3000ms, 3000ms});
    const auto start = Clock::now();
    EXPECT_EQ(send_monitor_ping(c).error().display(), NOT_THE_MONITOR);
    EXPECT_LT(Clock::now() - start, 500ms);
}

TEST(HostileMonitorReplies, ADribblingServerStopsAtTwiceTheReadTimeOut) {
    // Replies of other ids, one every 100 ms: each read is quick, the exchange is not.
    FakePeer fake([](FakeConnection& c) {
        const Request r = read_request(c);
        // The one-byte read paces the loop at 100 ms and also notices when the client sends
        // something; 40 rounds make 4 s at most.
        for (int i = 0; i < 40 && c.fd() >= 0; ++i) {
            c.send(reply(r.id + 1));
            if (!c.read(1, 100ms).empty()) break;
        }
    });
    MonitorConnection c = connect(fake.port());
    const auto start = Clock::now();
    EXPECT_EQ(send_monitor_ping(c).error().display(), "VICE's monitor didn't answer (timed out)");
    const auto waited = Clock::now() - start;
    // Each reply comes well within the 400 ms for one read, so a limit per read would never
    // strike. The exchange as a whole stops at 2 × 400 = 800 ms, with some slack on both sides.
    EXPECT_GE(waited, 750ms);
    EXPECT_LT(waited, 1200ms);
}

}  // namespace
}  // namespace kelvorin::run
