/*
 * Sends one HTTP request over a connection of its own and turns the answer into a response or a
 * finished sentence for the user. send_http_request parses and resolves the address, connects,
 * sends head and body, then has receive_reply gather the raw bytes and parse_http_response split
 * them. Both of those take the body's length from stated_length, so they agree on where a reply
 * ends. Status 200 alone comes back as a response; other statuses become failures that quote the
 * server's own words where it sent some.
 */
#include "run/http.hpp"

#include "run/number.hpp"
#include "core/text/unicode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace kelvorin::run {
namespace {

constexpr std::string_view HEAD_END = "\r\n\r\n";
// In lower case, as is the text it is compared with: stated_length lowers the head before the
// search.
constexpr std::string_view CONTENT_LENGTH = "content-length:";
constexpr std::size_t RECEIVE_PIECE = 8192;

std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A "+" or none, then one decimal digit or more.
bool is_decimal(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint64_t> whole_number(std::string_view text) {
    return parse_unsigned(core::text::trim_white_space_utf8(text), UINT64_MAX);
}

// The body's length as the head states it, when it does.
std::optional<std::uint64_t> stated_length(std::string_view head) {
    // The value found is a view into this string, so it has to be turned into a number before the
    // function returns.
    const std::string lowered = core::text::to_lower_utf8(head);
    const auto value = find_header_value(lowered);
    if (!value) return std::nullopt;
    return whole_number(*value);
}

// For "4\r\nabcd\r\n0\r\n\r\n" the first pass takes size 4, copies "abcd" and skips 4 + 2 bytes;
// the second reads size 0 and stops. Malformed or cut input ends the loop as well, and the chunks
// taken until then are the result.
std::vector<std::uint8_t> dechunk(std::string_view rest) {
    std::vector<std::uint8_t> out;
    while (rest.size() > 1) {
        const std::size_t line_end = rest.find("\r\n");
        if (line_end == std::string_view::npos) break;
        std::string_view size_line = rest.substr(0, line_end);
        // A chunk extension follows a semicolon and isn't part of the size: "1a;x=y" is 26 bytes.
        size_line = size_line.substr(0, size_line.find(';'));
        const auto size = parse_unsigned(core::text::trim_white_space_utf8(size_line), UINT64_MAX, 16);
        if (!size || *size == 0) break;
        const std::string_view after = rest.substr(line_end + 2);
        // A chunk that didn't arrive whole is left out. The test also bounds the size by the text
        // at hand, which keeps the copy inside it and `*size + 2` from wrapping around.
        if (after.size() < *size) break;
        out.insert(out.end(), after.begin(), after.begin() + static_cast<std::ptrdiff_t>(*size));
        rest = after.substr(std::min<std::size_t>(*size + 2, after.size()));
    }
    return out;
}

// `timeout` is the wait really allowed, perhaps shortened by the end of the operation, so the
// sentence gives the true time: 2500 ms shows as "2.5 s".
std::string connect_failure(const core::IoError& error, const HttpAddress& to, Milliseconds timeout) {
    if (is_refused(error))
        return fmt::format("{} refused the connection: is that the Ultimate (its web server on, port {})?", to.host, to.port);
    if (is_timed_out(error))
        return fmt::format("no answer from {} within {:.1f} s: is the Ultimate switched on, on the network, and is "
                           "that its address?",
                           to.host, static_cast<double>(timeout.count()) / 1000.0);
    return fmt::format("couldn't reach {}:{}: {}", to.host, to.port, error.text);
}

// Everything the peer sends until it closes, its stated length is in, or the receive runs out.
RunResult<std::vector<std::uint8_t>> receive_reply(Socket& socket, const std::string& host, Clock::time_point end) {
    std::vector<std::uint8_t> received;
    std::optional<std::uint64_t> wanted;
    bool head_seen = false;
    const Clock::time_point start = Clock::now();
    // Set once for the whole reply, so a peer that sends a few bytes at a time can't push it back.
    const Clock::time_point deadline = step_deadline(2 * socket.read_timeout(), end);
    std::array<std::uint8_t, RECEIVE_PIECE> piece{};
    while (!wanted || received.size() < *wanted) {
        const auto n = socket.receive(piece, deadline);
        // Two cases get past the returns below: a time-out after a head that stated no length, and
        // another failure once some bytes have come. What was received is then handed on as the
        // reply, for parse_http_response to judge.
        if (!n) {
            if (received.empty()) return run_failure(fmt::format("{} didn't answer the request ({})", host, n.error().text));
            // A reply still coming when the time ran out was too slow, not malformed.
            if (is_timed_out(n.error()) && (!head_seen || wanted))
                return run_failure(fmt::format("{} answered too slowly: its reply wasn't complete after {:.1f} s", host,
                                               std::chrono::duration<double>(Clock::now() - start).count()));
            break;
        }
        if (*n == 0) break;
        const std::size_t searched_to = received.size();
        received.insert(received.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(*n));
        // Tested after each piece, so the buffer passes the limit by one piece of 8 KiB at most.
        if (received.size() > MAX_PEER_REPLY)
            return run_failure(fmt::format("{} sent more than 16 MiB: that isn't an Ultimate's answer", host));
        if (head_seen) continue;
        const std::string_view text = as_text(received);
        // The blank line may be split between two pieces, so the search steps back three bytes.
        // With 100 bytes ending in "\r\n\r" and "\n" arriving next, it starts at 97 and finds the
        // end there.
        const std::size_t head_end = text.find(HEAD_END, searched_to < 3 ? 0 : searched_to - 3);
        if (head_end == std::string_view::npos) continue;
        head_seen = true;
        // `wanted` counts from the first byte of the head: a head of 60 bytes and a length of 10
        // make 60 + 4 + 10 = 74. The minimum stops a huge stated length from wrapping to a small
        // total. Without a length the loop runs until the peer closes.
        if (const auto length = stated_length(text.substr(0, head_end)))
            wanted = std::min<std::uint64_t>(*length, UINT64_MAX - head_end - HEAD_END.size()) + head_end + HEAD_END.size();
    }
    return received;
}

}  // namespace

std::expected<HttpAddress, std::string> parse_http_address(std::string_view typed) {
    std::string text = core::text::trim_white_space_utf8(typed);
    std::string_view address = text;
    while (address.starts_with("http://")) address.remove_prefix(7);
    while (address.ends_with('/')) address.remove_suffix(1);
    std::string_view host = address, port_text;
    bool has_port = false;
    if (const std::size_t close = address.find(']'); address.starts_with('[') && close != std::string_view::npos) {
        // An IPv6 address in brackets, a port after them or none.
        host = address.substr(1, close - 1);
        port_text = address.substr(close + 1);
        // "[::1]:8080" has a port and "[::1]" none; with other text after the bracket the address
        // is used whole.
        has_port = port_text.starts_with(':');
        if (has_port) port_text.remove_prefix(1);
        else if (!port_text.empty()) return HttpAddress{std::string(address), 80};
    } else if (std::ranges::count(address, ':') > 1) {
        return HttpAddress{std::string(address), 80};  // an IPv6 address without a port
    } else if (const std::size_t colon = address.rfind(':'); colon != std::string_view::npos) {
        host = address.substr(0, colon);
        port_text = address.substr(colon + 1);
        has_port = true;
    }
    if (!has_port) return HttpAddress{std::string(host), 80};
    // Text after the colon that is no number, as in "host:abc", leaves the address whole with port
    // 80, while "host:70000" is refused.
    if (const auto port = parse_unsigned(port_text, 65535))
        return HttpAddress{std::string(host), static_cast<std::uint16_t>(*port)};
    // Digits all the same: a number too large for a port, not a part of the host's name.
    if (is_decimal(port_text))
        return std::unexpected(fmt::format("{}: {} isn't a port (at most 65535)", address, port_text));
    return HttpAddress{std::string(address), 80};
}

// Expects a head already in lower case. The first matching line wins, and its value is a view into
// `head` with the white space still around it.
std::optional<std::string_view> find_header_value(std::string_view head) {
    while (!head.empty()) {
        const std::size_t end = head.find('\n');
        std::string_view line = head.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (line.size() >= CONTENT_LENGTH.size() && line.starts_with(CONTENT_LENGTH))
            return line.substr(CONTENT_LENGTH.size());
        if (end == std::string_view::npos) break;
        head.remove_prefix(end + 1);
    }
    return std::nullopt;
}

RunResult<HttpResponse> parse_http_response(std::span<const std::uint8_t> bytes, std::string_view host) {
    const std::string_view text = as_text(bytes);
    const std::size_t head_end = text.find(HEAD_END);
    if (head_end == std::string_view::npos) return run_failure(fmt::format("{} sent no HTTP response", host));
    const std::string_view head = text.substr(0, head_end);
    const std::string_view body = text.substr(head_end + HEAD_END.size());
    HttpResponse response;
    const auto words = core::text::split_white_space(head);
    // A missing or unreadable status stays 0, which send_http_request reports as a failure like
    // other statuses than 200.
    if (words.size() >= 2)
        response.status = static_cast<std::uint16_t>(parse_unsigned(words[1], 65535).value_or(0));
    const std::string_view status_line = head.substr(0, head.find("\r\n"));
    if (response.status != 0) {
        // The words are views into `head`, which the pointer subtraction relies on. In "HTTP/1.1
        // 404 Not Found" the code starts at 9 and ends at 12, which leaves "Not Found" as the
        // reason.
        const auto code_end = static_cast<std::size_t>(words[1].data() - head.data()) + words[1].size();
        // The second word can lie on a later line when the first line holds a single word; there
        // is no reason to take then.
        if (code_end <= status_line.size())
            response.reason = core::text::trim_white_space_utf8(core::text::utf8_lossy(status_line.substr(code_end)));
    }
    // Chunked coding goes before a stated length, because the body then holds size lines that must
    // be removed.
    if (core::text::to_lower_utf8(head).find("transfer-encoding: chunked") != std::string::npos) {
        response.body = dechunk(body);
    } else {
        // Bytes past the stated length are dropped, and a length beyond what arrived is cut to it,
        // so the copy stays inside `body`.
        const std::uint64_t length = stated_length(head).value_or(body.size());
        response.body.assign(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(length, body.size())));
    }
    return response;
}

RunResult<HttpResponse> send_http_request(const HttpRequest& request, Milliseconds connect_timeout) {
    const auto parsed = parse_http_address(request.address);
    if (!parsed) return run_failure(parsed.error());
    const HttpAddress& to = *parsed;
    const auto endpoint = resolve_first(to.host, to.port);
    if (!endpoint) {
        if (endpoint.error().no_address) return run_failure(fmt::format("{}: no address", to.host));
        return run_failure(fmt::format("{}: not a known host or address ({})", to.host, endpoint.error().reason));
    }
    const Milliseconds connect_wait = within(connect_timeout, request.end);
    auto socket = Socket::connect(*endpoint, connect_wait);
    if (!socket) return run_failure(connect_failure(socket.error(), to, connect_wait));
    if (auto set = socket->set_timeouts(request.timeout, request.timeout); !set) return std::unexpected(RunError(set.error()));

    // An IPv6 address names the host in brackets.
    const std::string host_header = to.host.find(':') == std::string::npos ? to.host : fmt::format("[{}]", to.host);
    // "Connection: close" has the server close after its answer, which is how receive_reply learns
    // the end of a reply that states no length.
    std::string head =
        fmt::format("{} {} HTTP/1.1\r\nHost: {}\r\nConnection: close\r\n", request.method, request.path, host_header);
    // A request such as PUT states its length even with an empty body, as "Content-Length: 0", so
    // the server needn't wait for one; a plain GET leaves both lines out.
    if (request.method != "GET" || !request.body.empty())
        head += fmt::format("Content-Type: application/octet-stream\r\nContent-Length: {}\r\n", request.body.size());
    head += "\r\n";
    // Head and body share this deadline; receive_reply sets a new one for the answer.
    const Clock::time_point deadline = step_deadline(2 * request.timeout, request.end);
    if (auto sent = socket->send_all(head, deadline); !sent) return std::unexpected(RunError(sent.error()));
    if (auto sent = socket->send_all(request.body, deadline); !sent) return std::unexpected(RunError(sent.error()));

    auto received = receive_reply(*socket, to.host, request.end);
    socket->close();
    if (!received) return std::unexpected(std::move(received.error()));
    auto response = parse_http_response(*received, to.host);
    // A reply that couldn't be parsed goes back with its own failure; the sentences below need a
    // status to speak of.
    if (!response || response->status == 200) return response;
    if (response->status == 403)
        return run_failure(fmt::format(
            "the Ultimate at {} asks for a password: clear Network Password in its Network Settings", request.address));
    const std::string said = core::text::trim_white_space_utf8(core::text::utf8_lossy(as_text(response->body)));
    const std::string answer = fmt::format("the Ultimate at {} answered {} {} with HTTP {}", request.address,
                                           request.method, request.path, response->status);
    // An empty body leaves the status line's own words to say what went wrong.
    if (!said.empty()) return run_failure(fmt::format("{}: {}", answer, said));
    if (!response->reason.empty()) return run_failure(fmt::format("{} ({})", answer, response->reason));
    return run_failure(answer);
}

}  // namespace kelvorin::run
