// The HTTP/1.1 request reader of kelvorin-serve: the request line and headers, checked before any
// body is read, and the bounds every request is held to.
//
// Header names are lower-cased; a value loses the white space after the colon only, since the shell
// hands header values over exactly as sent ("undo " is not "undo"). A request that repeats Host,
// Origin or Content-Length, or whose Content-Length is not plain digits, is refused: with two of
// them, which one counts would depend on the reader.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kelvorin::serve {

// The request line and headers may take this much; the interface sends settings records in x-args
// far longer than the usual 8 KiB, but nowhere near this.
inline constexpr std::size_t MAX_HEAD = 2u << 20;

struct RequestHead {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::uint64_t content_length = 0;

    std::optional<std::string_view> header(const std::string& name) const;
};

// The head without the blank line that ends it; the reason when it is malformed.
std::expected<RequestHead, std::string> parse_request_head(std::string_view head);

// The largest body a command's request may carry: file bytes, pixels or masks for the commands that
// take a picture's worth, paint and sketch records for the rest.
std::uint64_t max_body_for(std::string_view command);

}  // namespace kelvorin::serve
