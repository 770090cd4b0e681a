/*
 * Drives one anonymous passive-mode upload over a control connection and a second connection for
 * the bytes. upload_prg_by_ftp wraps upload_steps, which runs the exchange in a fixed order and
 * keeps `step` current, so that a failure can name its place. The commands up to STOR go through
 * send_ftp_command, which writes a line and has read_ftp_reply take lines until the reply is
 * whole. One FtpReplyReader has to serve the whole control connection, since it may hold bytes
 * received past the line last returned.
 */
#include "run/ftp.hpp"

#include "core/json/reader.hpp"
#include "run/number.hpp"
#include "core/text/unicode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <ranges>

namespace kelvorin::run {
namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// "USER anonymous" gives "USER"; a command without a space, such as "PASV", comes back whole.
std::string_view verb(std::string_view command) { return command.substr(0, command.find(' ')); }

// The FTP host of the user's address: "host:digits" loses the port, and so does "[IPv6]:digits"
// its brackets; anything else is used whole.
std::string ftp_host(std::string_view address) {
    // "[fe80::1]:80" and "[fe80::1]" both give "fe80::1". Other text after the bracket falls
    // through to the colon test below.
    if (const std::size_t close = address.find(']'); address.starts_with('[') && close != std::string_view::npos) {
        const std::string_view rest = address.substr(close + 1);
        if (rest.empty() || (rest.starts_with(':') && std::ranges::all_of(rest.substr(1), is_ascii_digit)))
            return std::string(address.substr(1, close - 1));
    }
    const std::size_t colon = address.find(':');
    // "ultimate:8080" gives "ultimate". A second colon means an IPv6 address without brackets,
    // whose last group must not be taken for a port. No digits at all pass the test too, so
    // "ultimate:" also loses its colon.
    if (colon != std::string_view::npos && address.find(':', colon + 1) == std::string_view::npos &&
        std::ranges::all_of(address.substr(colon + 1), is_ascii_digit))
        return std::string(address.substr(0, colon));
    return std::string(address);
}

RunResult<void> expect_code(const FtpReply& reply, std::string_view step, std::initializer_list<unsigned> accepted) {
    if (std::ranges::find(accepted, reply.code) != accepted.end()) return {};
    return run_failure(fmt::format("the FTP server answered {} with: {}", step, reply.text));
}

std::unexpected<RunError> io_failure(core::IoError error) { return std::unexpected(RunError(std::move(error))); }

}  // namespace

std::string PassiveAddress::text() const {
    return fmt::format("{}.{}.{}.{}:{}", host[0], host[1], host[2], host[3], port);
}

RunResult<std::string> FtpReplyReader::read_line(Clock::time_point deadline) {
    std::string line;
    while (true) {
        // The unread bytes are those from start_ to end_. When one receive brings "220-a\r\n220
        // b\r\n", the first call returns the first 7 bytes and leaves start_ at 7, so the next
        // call finds its line without touching the socket.
        const auto from = buffer_.begin() + static_cast<std::ptrdiff_t>(start_);
        const auto to = buffer_.begin() + static_cast<std::ptrdiff_t>(end_);
        const auto feed = std::find(from, to, std::uint8_t{'\n'});
        const auto taken = feed == to ? to : feed + 1;
        line.append(from, taken);
        start_ += static_cast<std::size_t>(taken - from);
        // Checked before the line is returned, so a line completed by a later receive is held to
        // the limit as well; 8192 bytes with the line feed still pass.
        if (line.size() > buffer_.size()) return run_failure("the FTP server sent a line of more than 8 KiB");
        if (feed != to) return line;
        auto n = socket_.receive(buffer_, deadline);
        if (!n) return io_failure(n.error());
        // The buffer is used up at this point, so the new bytes may overwrite it from the front.
        start_ = 0;
        end_ = *n;
        // The peer has closed: a line begun but not ended is returned as it stands, and an empty
        // one tells read_ftp_reply of the close.
        if (*n == 0) return line;
    }
}

RunResult<FtpReply> read_ftp_reply(FtpReplyReader& reader, Clock::time_point end) {
    // One deadline for the whole reply, so a server that keeps sending continuation lines can't
    // extend the wait with each of them.
    const Clock::time_point deadline = step_deadline(2 * reader.read_timeout(), end);
    while (true) {
        auto line = reader.read_line(deadline);
        if (!line) return std::unexpected(std::move(line.error()));
        if (line->empty()) return run_failure("the FTP server closed the connection");
        if (!core::json::valid_utf8(*line)) return run_failure("the FTP server sent a line that isn't UTF-8 text");
        const std::string_view text = *line;
        // "220-Welcome" has a hyphen in fourth place and is passed over; "220 Ready" ends the
        // reply with code 220. The size test comes first because text[3] needs a fourth character.
        if (text.size() > 3 && text[3] == ' ' && std::all_of(text.begin(), text.begin() + 3, is_ascii_digit)) {
            const auto code = static_cast<unsigned>(*parse_unsigned(text.substr(0, 3), 999));
            return FtpReply{code, core::text::trim_white_space_utf8(text)};
        }
    }
}

RunResult<FtpReply> send_ftp_command(Socket& control, FtpReplyReader& reader, std::string_view command,
                                     std::initializer_list<unsigned> accepted, Clock::time_point end) {
    const std::string line = std::string(command) + "\r\n";
    if (auto sent = control.send_all(line, step_deadline(2 * control.write_timeout(), end)); !sent)
        return io_failure(sent.error());
    auto reply = read_ftp_reply(reader, end);
    if (!reply) return reply;
    // The failure gets the verb, not the command, which keeps the argument of PASS out of the
    // step's name.
    if (auto accepted_code = expect_code(*reply, verb(command), accepted); !accepted_code)
        return std::unexpected(std::move(accepted_code.error()));
    return reply;
}

// An empty text has no pieces and gives an empty list, not a failure; parse_pasv_reply turns that
// away by its count of six.
std::optional<std::vector<std::uint16_t>> parse_comma_numbers(std::string_view text) {
    std::vector<std::uint16_t> numbers;
    for (const auto piece : std::views::split(text, ',')) {
        const std::string_view number(piece.begin(), piece.end());
        const auto n = parse_unsigned(core::text::trim_white_space_utf8(number), 65535);
        if (!n) return std::nullopt;
        numbers.push_back(static_cast<std::uint16_t>(*n));
    }
    return numbers;
}

std::optional<PassiveAddress> parse_pasv_reply(std::string_view text) {
    const std::size_t open = text.find('(');
    if (open == std::string_view::npos) return std::nullopt;
    std::string_view inside = text.substr(open + 1);
    // Cuts at the next parenthesis of either kind, or takes the rest when there is none: "227
    // Passive (10,0,0,5,4,1)" leaves "10,0,0,5,4,1".
    inside = inside.substr(0, inside.find('('));
    inside = inside.substr(0, inside.find(')'));
    const auto numbers = parse_comma_numbers(inside);
    if (!numbers || numbers->size() != 6) return std::nullopt;
    const auto& n = *numbers;
    // The port comes high byte first: 4 and 1 make 4 * 256 + 1 = 1025.
    return PassiveAddress{{n[0], n[1], n[2], n[3]}, static_cast<std::uint16_t>(n[4] * 256u + n[5])};
}

RunError describe_ftp_stor_failure(const core::IoError& error) {
    return RunError::msg(fmt::format("the program couldn't be sent to the FTP server: {}", error.text));
}

RunResult<Socket> connect_with_timeouts(std::string_view address, const FtpSettings& settings, Clock::time_point end) {
    // The last colon is the port's, which lets an IPv6 host stand without brackets: "fe80::1:21"
    // splits into "fe80::1" and 21. upload_steps builds its address in this form.
    const std::size_t colon = address.rfind(':');
    const auto port = colon == std::string_view::npos ? std::nullopt : parse_unsigned(address.substr(colon + 1), 65535);
    if (!port) return run_failure(fmt::format("{} names no port", address));
    const std::string host(address.substr(0, colon));
    const auto endpoint = resolve_first(host, static_cast<std::uint16_t>(*port));
    if (!endpoint) return run_failure(fmt::format("{}: not a known host or address ({})", host, endpoint.error().reason));
    auto socket = Socket::connect(*endpoint, within(settings.connect, end));
    if (!socket) return io_failure(socket.error());
    (void)socket->set_timeouts(settings.read, settings.write);
    return std::move(*socket);
}

namespace {

// The upload's steps; `step` names the one under way, for the failure.
RunResult<void> upload_steps(std::string_view address, std::span<const std::uint8_t> prg, const FtpSettings& settings,
                             Clock::time_point end, std::string& step) {
    // `step` is set before the work it names, because the caller reads it after a failure has
    // already returned.
    step = "the connection";
    auto control = connect_with_timeouts(fmt::format("{}:{}", ftp_host(address), settings.control_port), settings, end);
    if (!control) return std::unexpected(std::move(control.error()));
    FtpReplyReader reader(*control);
    const auto command = [&](std::string_view line, std::initializer_list<unsigned> accepted) {
        step = verb(line);
        return send_ftp_command(*control, reader, line, accepted, end);
    };

    step = "the greeting";
    auto greeting = read_ftp_reply(reader, end);
    if (!greeting) return std::unexpected(std::move(greeting.error()));
    if (auto ok = expect_code(*greeting, "the connection", {220}); !ok) return ok;
    auto user = command("USER anonymous", {230, 331});
    if (!user) return std::unexpected(std::move(user.error()));
    // 230 means the login is complete without a password; 331 asks for one. A server may also call
    // the password superfluous with 202.
    if (user->code == 331)
        if (auto pass = command("PASS " + settings.password, {230, 202}); !pass) return std::unexpected(std::move(pass.error()));
    // Image type has the bytes stored as sent; the default text type allows line ends to be
    // converted, which would damage a program.
    if (auto type = command("TYPE I", {200}); !type) return std::unexpected(std::move(type.error()));
    auto passive = command("PASV", {227});
    if (!passive) return std::unexpected(std::move(passive.error()));
    const auto data_address = parse_pasv_reply(passive->text);
    if (!data_address) return run_failure(fmt::format("the FTP server's passive reply names no address: {}", passive->text));

    step = "the data connection";
    const auto peer = control->peer();
    if (!peer) return io_failure(peer.error());
    auto data = Socket::connect(peer->with_port(data_address->port), within(settings.connect, end));
    if (!data) return io_failure(data.error());
    (void)data->set_timeouts(settings.read, settings.write);
    // The data connection already stands when STOR goes out, and the bytes wait for the server's
    // 125 or 150. A refused STOR thus ends the upload before any of the program is sent.
    if (auto store = command(fmt::format("STOR {}", ULTIMATE_PROGRAM_PATH), {125, 150}); !store)
        return std::unexpected(std::move(store.error()));
    step = "the program's bytes";
    if (auto sent = data->send_all(prg, step_deadline(2 * settings.write, end)); !sent)
        return std::unexpected(describe_ftp_stor_failure(sent.error()));
    // In passive stream mode the close marks the end of the file. Without it the server would go
    // on waiting for bytes, and the reply read next would not come.
    data->close();
    step = "the stored file";
    auto stored = read_ftp_reply(reader, end);
    if (!stored) return std::unexpected(std::move(stored.error()));
    // Once this reply is accepted the file is stored, so the results of QUIT and its answer are
    // dropped: a failure there doesn't undo the upload.
    if (auto ok = expect_code(*stored, "the stored file", {226, 250}); !ok) return ok;

    (void)control->send_all("QUIT\r\n", step_deadline(control->write_timeout(), end));
    (void)read_ftp_reply(reader, end);
    return {};
}

}  // namespace

// A refused STOR reads "the upload by FTP stopped at STOR: the FTP server answered STOR with: 550
// ...".
RunResult<void> upload_prg_by_ftp(std::string_view address, std::span<const std::uint8_t> prg,
                                  const FtpSettings& settings, Clock::time_point end) {
    std::string step;
    auto uploaded = upload_steps(address, prg, settings, end, step);
    if (!uploaded)
        return run_failure(fmt::format("the upload by FTP stopped at {}: {}", step, uploaded.error().display()));
    return {};
}

}  // namespace kelvorin::run
