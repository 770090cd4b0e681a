// A fake web server for the run library's tests: reads one request, head and body, and answers.
#pragma once

#include "tests/run/fake_peer.hpp"

#include <fmt/format.h>

#include <string>

namespace kelvorin::run::testing {

// Reads a request (its head, then as many body bytes as its Content-Length says) and sends `response`.
inline FakePeer::Script answer(std::string response) {
    return [response = std::move(response)](FakeConnection& c) {
        const std::string head = c.read_until("\r\n\r\n");
        if (const auto at = head.find("Content-Length: "); at != std::string::npos)
            c.read(std::stoul(head.substr(at + 16)));
        c.send(response);
    };
}

// A whole reply with its Content-Length.
inline std::string http_reply(std::string_view status, std::string_view body) {
    return fmt::format("HTTP/1.1 {}\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}", status, body.size(), body);
}

}  // namespace kelvorin::run::testing
