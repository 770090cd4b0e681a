// Uploading a program to the Ultimate's FTP server: anonymous login, image type, passive mode,
// one STOR of "/Temp/kelvorin.prg". The upload succeeds or fails as a whole; its caller sends the
// program another way when it fails, so a failure is shown only when the run's time ran out in it.
//
// The data connection goes to the control connection's peer at the port the PASV reply names:
// the reply's four host numbers are not used, so a server can't send the program elsewhere. Each
// reply is read by twice the read time-out, a reply line of more than 8 KiB fails the upload, and
// the password never appears in a failure. No wait goes past the end of the operation the upload is
// part of, and a failure names the step it came at: "the upload by FTP stopped at {step}: {reason}".
#pragma once

#include "run/error.hpp"
#include "run/socket.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::run {

inline constexpr std::string_view ULTIMATE_PROGRAM_PATH = "/Temp/kelvorin.prg";

// Ports, time-outs and the login; tests move the port.
struct FtpSettings {
    std::uint16_t control_port = 21;
    Milliseconds connect{4000};  // control and data
    Milliseconds read{4000};
    Milliseconds write{4000};
    std::string password = "tarnwick@";
};

// A reply's code and its last line, white space at the end removed.
struct FtpReply {
    unsigned code = 0;
    std::string text;
};

// Reads the control connection's replies line by line through a buffer of 8 KiB.
class FtpReplyReader {
public:
    explicit FtpReplyReader(Socket& socket) : socket_(socket) {}
    // One line with its line feed (or what came before the close); empty once the peer has closed.
    RunResult<std::string> read_line(Clock::time_point deadline);
    Milliseconds read_timeout() const { return socket_.read_timeout(); }

private:
    Socket& socket_;
    std::array<std::uint8_t, 8192> buffer_{};
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

// The data address of a PASV reply: h1.h2.h3.h4 and the port.
struct PassiveAddress {
    std::array<std::uint16_t, 4> host{};
    std::uint16_t port = 0;
    std::string text() const;
    friend bool operator==(const PassiveAddress&, const PassiveAddress&) = default;
};

RunResult<void> upload_prg_by_ftp(std::string_view address, std::span<const std::uint8_t> prg,
                                  const FtpSettings& settings = {}, Clock::time_point end = NO_END);
// "host:port" resolved, connected within the connect time-out, then the read and write time-outs set.
RunResult<Socket> connect_with_timeouts(std::string_view address, const FtpSettings& settings,
                                        Clock::time_point end = NO_END);
// Writes the command and its CRLF, reads a reply, fails unless its code is accepted.
RunResult<FtpReply> send_ftp_command(Socket& control, FtpReplyReader& reader, std::string_view command,
                                     std::initializer_list<unsigned> accepted, Clock::time_point end = NO_END);
// Lines until one is "ddd text"; the lines of a multi-line reply before its last are skipped.
RunResult<FtpReply> read_ftp_reply(FtpReplyReader& reader, Clock::time_point end = NO_END);
std::optional<PassiveAddress> parse_pasv_reply(std::string_view text);
// Comma-separated whole numbers 0-65535, each trimmed; none when any piece isn't one.
std::optional<std::vector<std::uint16_t>> parse_comma_numbers(std::string_view text);
RunError describe_ftp_stor_failure(const core::IoError& error);

}  // namespace kelvorin::run
