/*
 * Tests the upload of a program by FTP, from the reply parsers up to whole sessions. The sessions
 * run against a scripted fake on a thread of its own, and one against a real server process whose
 * stored file is compared byte for byte. An upload logs in, sets binary mode, asks for a passive
 * port, stores the file and quits; a refusal on the way fails it. Other tests feed malformed,
 * endless or silent replies to the reader and bound the time it takes.
 */
#include "run/ftp.hpp"

#include "tests/core/temp_folder.hpp"
#include "tests/run/ftp_fake.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

namespace kelvorin::run {
namespace {

using namespace std::chrono_literals;
using testing::FakeConnection;
using testing::FakePeer;
using testing::FtpRecord;
using testing::FtpScript;
using testing::ftp_fake;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The length is given because the program holds zero bytes: without it the string would end at the
// first, after five of its 17 bytes.
const std::string PROGRAM("\x01\x08\x0b\x08\x0a\x00\x9e\x32\x30\x36\x31\x00\x00\x00\xa9\x00\x60", 17);

FtpSettings on_port(std::uint16_t port, Milliseconds wait = 2s) { return {port, wait, wait, wait, "tarnwick@"}; }

// A fake server with the upload to it. record is declared before fake because fake's initialiser
// hands it to the script, which fills it on the fake's thread.
struct Upload {
    std::shared_ptr<FtpRecord> record = std::make_shared<FtpRecord>();
    FakePeer fake;
    explicit Upload(FtpScript script = {}) : fake(ftp_fake(std::move(script), record)) {}
    RunResult<void> run(std::string_view address = "127.0.0.1") {
        return upload_prg_by_ftp(address, bytes_of(PROGRAM), on_port(fake.port()));
    }
    // received() joins the fake's thread, so this waits for the session to end and the text is
    // complete.
    const std::string& commands() { return fake.received()[0]; }
};

TEST(FtpUpload, LogsInStoresAndQuits) {
    Upload upload;
    ASSERT_TRUE(upload.run()) << upload.run().error().display();
    EXPECT_EQ(upload.commands(), "USER anonymous\r\nPASS tarnwick@\r\nTYPE I\r\nPASV\r\nSTOR /Temp/kelvorin.prg\r\nQUIT\r\n");
    // The PASV reply named 192.168.1.64: the data went to the control connection's peer all the same.
    EXPECT_EQ(upload.record->data, PROGRAM);
}

// A 230 in answer to USER means already logged in, so PASS is left out; the default 331 asks for
// it.
TEST(FtpUpload, APasswordOnlyWhenAskedFor) {
    FtpScript script;
    script.user = "230 Come in\r\n";
    Upload upload(script);
    ASSERT_TRUE(upload.run());
    EXPECT_EQ(upload.commands(), "USER anonymous\r\nTYPE I\r\nPASV\r\nSTOR /Temp/kelvorin.prg\r\nQUIT\r\n");
}

TEST(FtpUpload, TheAddressLosesOnlyADigitPort) {
    for (std::string_view address : {"127.0.0.1:80", "127.0.0.1:"}) {
        Upload upload;
        EXPECT_TRUE(upload.run(address)) << address;
        // The fake records the data before it sends the final reply, so it is there once run has
        // succeeded, even without a join.
        EXPECT_EQ(upload.record->data, PROGRAM) << address;
    }
    for (std::string_view address : {"127.0.0.1:web", "http://127.0.0.1", " 127.0.0.1"}) {
        const auto failed = upload_prg_by_ftp(address, bytes_of(PROGRAM), on_port(testing::closed_port()));
        EXPECT_FALSE(failed) << address;
    }
}

TEST(FtpUpload, AnyRefusalFailsTheWholeUpload) {
    struct Case {
        std::string_view name;
        FtpScript script;
        bool data_sent;
    };
    // Each script departs from a good session in one field. The fake appends two port numbers to
    // passive_host, so "192,168,1" makes five numbers where six are needed.
    FtpScript no_greeting, refused_user, refused_type, refused_pass, refused_store, not_stored, five_numbers, no_number;
    no_greeting.greeting = "421 Too many users\r\n";
    refused_user.user = "530 No anonymous\r\n";
    refused_pass.pass = "530 Wrong\r\n";
    refused_type.type = "504 No\r\n";
    refused_store.store = "553 Not allowed\r\n";
    not_stored.stored = "451 Disk full\r\n";
    five_numbers.passive_host = "192,168,1";
    no_number.passive_host = "192,168,one,64";
    const std::vector<Case> cases{{"greeting", no_greeting, false},   {"user", refused_user, false},
                                  {"password", refused_pass, false},  {"type", refused_type, false},
                                  {"store", refused_store, false},    {"final 451", not_stored, true},
                                  {"five numbers", five_numbers, false}, {"no number", no_number, false}};
    for (const Case& c : cases) {
        Upload upload(c.script);
        const auto done = upload.run();
        ASSERT_FALSE(done) << c.name;
        EXPECT_EQ(done.error().display().find("tarnwick"), std::string::npos) << c.name;
        // The 451 comes after the whole file has arrived: complete data alone doesn't make the
        // upload a success.
        if (c.data_sent) {
            EXPECT_EQ(upload.record->data, PROGRAM) << c.name;
        }
    }
}

TEST(FtpUpload, PassiveRepliesNameAnAddress) {
    // The last two numbers are the port's high and low byte: 19 * 256 + 137 = 5001.
    EXPECT_EQ(parse_pasv_reply("227 Entering Passive Mode (192,168,1,64,19,137)."),
              (PassiveAddress{{192, 168, 1, 64}, 5001}));
    EXPECT_EQ(parse_pasv_reply("227 Entering Passive Mode (192,168,1,64,19,137).")->text(), "192.168.1.64:5001");
    EXPECT_EQ(parse_pasv_reply("227 (192, 168, 1, 64,  19, 137 )"), (PassiveAddress{{192, 168, 1, 64}, 5001}));
    // Only the numbers between the first opening parenthesis and the next one count here, and 5 *
    // 256 + 6 = 1286.
    EXPECT_EQ(parse_pasv_reply("227 =1,2,3,4,5,6 (1,2,3,4,5,6(7,8)"), (PassiveAddress{{1, 2, 3, 4}, 1286}));
    // The port wraps at 16 bits, and host numbers above 255 aren't judged here.
    EXPECT_EQ(parse_pasv_reply("227 (300,2,3,4,256,1)")->text(), "300.2.3.4:1");
    // Exactly six numbers are needed, in parentheses and each within 16 bits: 256 passes above,
    // 65536 doesn't, and an empty place isn't a zero.
    for (std::string_view bad : {"227 Entering Passive Mode (192,168,1,19,137).", "227 (192,168,1,64,19,x)",
                                 "227 192,168,1,64,19,137", "227 (1,2,3,4,5,6,7)", "227 (1,2,3,4,5,65536)", "227 ()",
                                 "227 (1,2,3,4,5,)"})
        EXPECT_EQ(parse_pasv_reply(bad), std::nullopt) << bad;
    EXPECT_EQ(parse_comma_numbers(" 7 , +8"), (std::vector<std::uint16_t>{7, 8}));
}

// Reply lines from whatever answers on the port: each case ends in a reply or a failure, in time.
TEST(HostileFtpReplies, EndInAReplyOrAFailure) {
    struct Case {
        std::string_view name;
        std::string bytes;
        std::optional<unsigned> code;
        std::string text;
    };
    // A reply ends at a line of three digits and a space, judged before trailing blanks are cut:
    // "230 " gives "230", but a bare "220" is no reply. The length limit counts the line end: 4 +
    // 8186 + 2 = 8192 bytes still pass.
    const std::vector<Case> cases{
        {"a multi-line reply", "220-one\r\n220-two\r\n 220 three\r\n220 four  \r\n", 220, "220 four"},
        {"a bare line end", "230 \n", 230, "230"},
        {"a last line without its end", "226 done", 226, "226 done"},
        {"only digits, then the close", "220\r\n", std::nullopt, ""},
        {"digits and a hyphen, then the close", "220-\r\n", std::nullopt, ""},
        {"letters for digits", "2x0 no\r\n", std::nullopt, ""},
        {"nothing", "", std::nullopt, ""},
        {"no UTF-8", "220 caf\xe9\r\n", std::nullopt, ""},
        {"a line of 9 KiB", "220 " + std::string(9 * 1024, 'x') + "\r\n", std::nullopt, ""},
        {"a line of 8 KiB", "220 " + std::string(8 * 1024 - 6, 'x') + "\r\n", 220, "220 " + std::string(8 * 1024 - 6, 'x')},
        {"NUL bytes", std::string("220 a\0b\r\n", 9), 220, std::string("220 a\0b", 7)},
    };
    for (const Case& c : cases) {
        // The script returns right after sending, which closes the connection, so the reader meets
        // the end of the stream instead of a silence.
        FakePeer fake([&](FakeConnection& peer) { peer.send(c.bytes); });
        auto socket = Socket::connect(Endpoint::loopback(fake.port()), 1s);
        ASSERT_TRUE(socket);
        ASSERT_TRUE(socket->set_timeouts(500ms, 500ms));
        FtpReplyReader reader(*socket);
        const auto start = Clock::now();
        const auto reply = read_ftp_reply(reader);
        EXPECT_LT(Clock::now() - start, 1100ms) << c.name;
        if (!c.code) {
            EXPECT_FALSE(reply) << c.name;
            continue;
        }
        ASSERT_TRUE(reply) << c.name << ": " << reply.error().display();
        EXPECT_EQ(reply->code, *c.code) << c.name;
        EXPECT_EQ(reply->text, c.text) << c.name;
    }
}

TEST(HostileFtpReplies, ALineOfDigitsAloneIsNoReplyAndTheReadRunsOut) {
    FakePeer fake([](FakeConnection& peer) {
        peer.send("220\r\n");
        // Keeps the connection open, so the reader can't fail on a close as in the table above:
        // the 300 ms time-out has to end the read.
        peer.read_to_end(3s);
    });
    auto socket = Socket::connect(Endpoint::loopback(fake.port()), 1s);
    ASSERT_TRUE(socket);
    ASSERT_TRUE(socket->set_timeouts(300ms, 300ms));
    FtpReplyReader reader(*socket);
    EXPECT_EQ(read_ftp_reply(reader).error().display(), "timed out");
}

TEST(HostileFtpReplies, AServerThatNeverEndsItsGreetingHoldsTheUploadTwiceTheReadTimeOut) {
    FakePeer fake([](FakeConnection& peer) {
        // A line about every 50 ms, for up to 3 s, keeps each single read under its 300 ms
        // time-out. Only a limit on the whole reply can end this: twice 300 ms is 600, and 900
        // leaves slack.
        for (int i = 0; i < 60; ++i) {
            peer.send("220-more\r\n");
            if (!peer.read(1, 50ms).empty()) break;
        }
    });
    const auto start = Clock::now();
    EXPECT_FALSE(upload_prg_by_ftp("127.0.0.1", bytes_of(PROGRAM), on_port(fake.port(), 300ms)));
    EXPECT_LT(Clock::now() - start, 900ms);
}

// Debian's pyftpdlib, a real FTP server, with an anonymous writable folder.
TEST(FtpUpload, ARealServerStoresTheProgramByteForByte) {
    const std::string python = KELVORIN_FTP_PYTHON;
    if (python.empty() || std::system((python + " -c 'import pyftpdlib' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "pyftpdlib isn't installed (Debian's python3-pyftpdlib, see scripts/setup)";
    core::testing::TempFolder root;
    std::filesystem::create_directories(root / "share/Temp");
    const std::uint16_t port = testing::closed_port();
    const std::string log = root / "ftp.log", share = root / "share", port_text = std::to_string(port);
    // argv points into the strings above, which must live until posix_spawn returns; the null
    // pointer ends the list.
    std::vector<const char*> argv{python.c_str(), "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", port_text.c_str(), "-w",
                                  "-d", share.c_str(), "-D", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The order matters: standard output is opened on the log first, then standard error becomes a
    // copy of it.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, python.c_str(), &actions, nullptr, const_cast<char* const*>(argv.data()), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    bool listening = false;
    for (int i = 0; i < 100 && !listening; ++i) {
        listening = Socket::connect(Endpoint::loopback(port), 100ms).has_value();
        if (!listening) std::this_thread::sleep_for(50ms);
    }
    std::string program;
    // The factor 7 runs through all 256 byte values, line ends included, which a text-mode
    // transfer could change. Adding i / 256 shifts each block of 256 by one, so a lost or repeated
    // block shows.
    for (int i = 0; i < 5000; ++i) program += static_cast<char>(i * 7 + i / 256);
    // The result is asserted only after the server was stopped and reaped, so a failed upload
    // doesn't leave it running.
    const auto uploaded = upload_prg_by_ftp("127.0.0.1:80", bytes_of(program), on_port(port));
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(listening) << "pyftpdlib didn't start";
    ASSERT_TRUE(uploaded) << uploaded.error().display();
    const std::string copy = root / "program.prg";
    core::testing::put_file(copy, program);
    EXPECT_EQ(std::system(("cmp -s " + copy + " " + share + "/Temp/kelvorin.prg").c_str()), 0);
    // The server's log shows the commands in order.
    const std::string text = core::testing::file_text(log);
    // Each search starts at the previous match, so a command logged only before it isn't found and
    // the test fails.
    std::size_t at = 0;
    for (std::string_view command : {"<- USER anonymous", "<- TYPE I", "<- PASV", "<- STOR /Temp/kelvorin.prg", "<- QUIT"}) {
        at = text.find(command, at);
        ASSERT_NE(at, std::string::npos) << command << " missing or out of order in:\n" << text;
    }
}

}  // namespace
}  // namespace kelvorin::run
