// A fake FTP server for the run library's tests: answers the upload's commands from a script,
// takes the stored file on a passive data connection of its own and records both.
#pragma once

#include "tests/run/fake_peer.hpp"

#include <fmt/format.h>

#include <memory>
#include <string>

namespace kelvorin::run::testing {

struct FtpScript {
    std::string greeting = "220-Welcome\r\n220-to a fake\r\n220 Ready\r\n";
    std::string user = "331 Password, please\r\n";
    std::string pass = "230 Logged in\r\n";
    std::string type = "200 Binary\r\n";
    // The host numbers the PASV reply names: the client must not use them.
    std::string passive_host = "192,168,1,64";
    std::string store = "150 Send it\r\n";
    std::string stored = "226 Done\r\n";
};

// What the fake saw: the control lines and the stored bytes.
struct FtpRecord {
    std::string data;
    bool data_connected = false;
};

inline FakePeer::Script ftp_fake(FtpScript script, std::shared_ptr<FtpRecord> record) {
    return [script = std::move(script), record](FakeConnection& c) {
        c.send(script.greeting);
        int data_listener = -1;
        while (true) {
            const std::string line = c.read_until("\r\n", 5s);
            if (line.empty()) break;
            if (line.starts_with("USER")) c.send(script.user);
            else if (line.starts_with("PASS")) c.send(script.pass);
            else if (line.starts_with("TYPE")) c.send(script.type);
            else if (line.starts_with("PASV")) {
                std::uint16_t port = 0;
                data_listener = loopback_listener(port);
                c.send(fmt::format("227 Entering Passive Mode ({},{},{}).\r\n", script.passive_host, port >> 8, port & 255));
            } else if (line.starts_with("STOR")) {
                c.send(script.store);
                pollfd p{data_listener, POLLIN, 0};
                if (data_listener >= 0 && ::poll(&p, 1, 5000) > 0) {
                    FakeConnection data(::accept(data_listener, nullptr, nullptr));
                    record->data_connected = true;
                    record->data = data.read_to_end(5s);
                }
                c.send(script.stored);
            } else if (line.starts_with("QUIT")) {
                c.send("221 Bye\r\n");
                break;
            } else {
                c.send("500 What?\r\n");
            }
        }
        if (data_listener >= 0) ::close(data_listener);
    };
}

}  // namespace kelvorin::run::testing
