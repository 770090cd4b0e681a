// VICE's binary monitor as the fake peers of the run tests speak it: requests read, replies built,
// and a fake VICE that answers a run's requests with a video standard of its choosing.
#pragma once

#include "tests/run/fake_peer.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::run::testing {

inline std::string u32le(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
inline std::uint32_t u32_at(std::string_view s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

struct MonitorRequest {
    std::uint32_t id = 0;  // 0 once the client has gone
    std::uint8_t command = 0;
    std::string body;
};
inline MonitorRequest read_request(FakeConnection& c) {
    const std::string head = c.read(11);
    if (head.size() < 11) return {};
    return {u32_at(head, 6), static_cast<std::uint8_t>(head[10]), c.read(u32_at(head, 2))};
}
inline std::string reply(std::uint32_t id, std::string_view body = {}, std::uint8_t error = 0, std::uint8_t type = 0x81) {
    return std::string("\x02\x02") + u32le(static_cast<std::uint32_t>(body.size())) + static_cast<char>(type) +
           static_cast<char>(error) + u32le(id) + std::string(body);
}
// Answers every request with success and an empty body, until the client closes.
inline void answer_all(FakeConnection& c) {
    for (MonitorRequest r = read_request(c); r.id != 0; r = read_request(c)) c.send(reply(r.id));
}

// A running VICE as a run meets it: "MachineVideoStandard" answered with `standard` (or refused
// with `refusal`), autostart refused with `autostart_error` when it isn't 0, everything else
// answered; it ends its connection after quit or when the client goes. Records the commands.
struct FakeVice {
    std::optional<std::uint64_t> standard = 1;
    std::uint8_t refusal = 0x8f;
    std::uint8_t autostart_error = 0;
    std::vector<MonitorRequest>* seen = nullptr;

    void operator()(FakeConnection& c) const {
        for (MonitorRequest r = read_request(c); r.id != 0; r = read_request(c)) {
            if (seen) seen->push_back(r);
            if (r.command == 0x51 && standard)
                c.send(reply(r.id, std::string("\x01\x04", 2) + u32le(static_cast<std::uint32_t>(*standard)), 0, 0x51));
            else if (r.command == 0x51)
                c.send(reply(r.id, {}, refusal, 0x51));
            else if (r.command == 0xDD && autostart_error != 0)
                c.send(reply(r.id, {}, autostart_error, 0xDD));
            else
                c.send(reply(r.id, {}, 0, r.command));
            if (r.command == 0xBB) return;
        }
    }
};

}  // namespace kelvorin::run::testing
