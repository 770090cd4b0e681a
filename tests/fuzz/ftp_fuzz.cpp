// What the Ultimate's FTP server answers: replies read line by line from a peer on 127.0.0.1 that
// sends the input and closes, and each reply's text read as a passive-mode address.
#include "run/ftp.hpp"
#include "tests/fuzz/fuzz.hpp"

using namespace kelvorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& peer = fuzz::LoopbackPeer::get();
    run::FtpSettings settings;
    settings.control_port = peer.port();
    settings.read = settings.write = run::Milliseconds{200};
    auto control = run::connect_with_timeouts("127.0.0.1:" + std::to_string(peer.port()), settings);
    fuzz::check(control.has_value(), "the client connects to the peer");
    peer.answer(fuzz::bytes_of(data, size));
    run::FtpReplyReader reader(*control);
    for (int i = 0; i < 16; ++i) {
        const auto reply = run::read_ftp_reply(reader);
        if (!reply) break;
        // Any three digits read ("030" too); the commands accept only the codes they expect.
        fuzz::check(reply->code <= 999, "a reply code has three digits");
        (void)run::parse_pasv_reply(reply->text);
    }
    (void)run::parse_comma_numbers(fuzz::text_of(data, size));
    return 0;
}
