// What VICE's binary monitor port answers: the replies to a resource get, a ping and an exit, read
// by the client from a peer on 127.0.0.1 that sends the input and closes.
#include "run/vice/monitor.hpp"
#include "tests/fuzz/fuzz.hpp"

using namespace kelvorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& peer = fuzz::LoopbackPeer::get();
    const run::MonitorSettings settings{.probe_connect = run::Milliseconds{1000},
                                        .probe_read = run::Milliseconds{200},
                                        .read = run::Milliseconds{200},
                                        .write = run::Milliseconds{200}};
    auto connection = run::connect_monitor(peer.port(), run::Milliseconds{1000}, settings);
    fuzz::check(connection.has_value(), "the client connects to the peer");
    peer.answer(fuzz::bytes_of(data, size));
    if (run::monitor_resource_get_int(*connection, "VICIIBorderMode") && run::send_monitor_ping(*connection))
        (void)run::send_monitor_exit(*connection);
    return 0;
}
