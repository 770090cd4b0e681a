// A small HTTP/1.1 client for the Ultimate's web interface: one request per connection, the whole
// reply read, every failure a sentence about the Ultimate.
//
// The address is what the user typed: white space at its ends, any "http://" and trailing "/" go;
// ":port" is taken when it is a number up to 65535 (a larger number is refused), else the port is
// 80. An IPv6 address goes in brackets before a port ("[::1]:8080"), or stands alone. The connect
// waits 4 s; reads and writes wait the caller's time-out each, and the whole receive ends by twice
// it; none of them waits past the end of the operation the request is part of. A reply is read to
// its Content-Length or to the close, and never beyond 16 MiB.
#pragma once

#include "run/error.hpp"
#include "run/socket.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::run {

// A reply: only status 200 reaches a caller of `send_http_request`.
struct HttpResponse {
    std::uint16_t status = 0;
    std::string reason;  // the status line's words after the code ("Not Found")
    std::vector<std::uint8_t> body;
};

struct HttpRequest {
    std::string_view address;  // as the user typed it; messages quote it so
    std::string_view method;
    std::string_view path;
    std::span<const std::uint8_t> body;
    Milliseconds timeout{4000};  // each read and write
    Clock::time_point end = NO_END;  // of the whole operation
};

inline constexpr Milliseconds HTTP_CONNECT_TIMEOUT{4000};

// The host and port the address names.
struct HttpAddress {
    std::string host;
    std::uint16_t port = 80;
    friend bool operator==(const HttpAddress&, const HttpAddress&) = default;
};
// Fails with "{address}: {port} isn't a port (at most 65535)".
std::expected<HttpAddress, std::string> parse_http_address(std::string_view address);

RunResult<HttpResponse> send_http_request(const HttpRequest& request, Milliseconds connect_timeout = HTTP_CONNECT_TIMEOUT);
// Status, then the body: de-chunked, or cut to its Content-Length. Fails only without a head.
RunResult<HttpResponse> parse_http_response(std::span<const std::uint8_t> bytes, std::string_view host);
// In a lower-cased head: the rest of the first line that begins with "content-length:".
std::optional<std::string_view> find_header_value(std::string_view lowered_head);

}  // namespace kelvorin::run
