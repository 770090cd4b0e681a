/*
 * Turns the raw text of a request head into a RequestHead, or into a short reason for refusing it.
 * Parsing is one forward pass: size check, request line, then header lines, whose names are
 * lower-cased before being checked for repeats and stored. Content-Length is interpreted only once
 * all headers are in. The body limit per command is a separate lookup; the parser does not compare
 * content_length with it.
 */
#include "tools/serve/request.hpp"

#include <algorithm>
#include <array>

namespace kelvorin::serve {

namespace {

// Entries must be lower-case, because they are compared with names already passed through lower().
constexpr std::array<std::string_view, 3> SINGLE_HEADERS{"host", "origin", "content-length"};

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trim_front(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// A header name is a token: visible characters other than the separators.
bool is_token(std::string_view name) {
    constexpr std::string_view separators = "()<>@,;:\\\"/[]?={} \t";
    return !name.empty() && std::ranges::all_of(name, [&](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7f && separators.find(c) == std::string_view::npos;
    });
}

// Plain decimal digits, at most 19 of them (so it fits 64 bits): no sign, no blanks, no other base.
std::optional<std::uint64_t> content_length_of(std::string_view text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::uint64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Cannot wrap: the largest input, nineteen nines, is just under 10^19, while 64 bits reach
        // about 1.8 * 10^19.
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

}  // namespace

std::optional<std::string_view> RequestHead::header(const std::string& name) const {
    // The match is exact, so pass the name in lower case. The returned view points into the map
    // and lasts only as long as that entry.
    const auto it = headers.find(name);
    if (it == headers.end()) return std::nullopt;
    return std::string_view(it->second);
}

std::expected<RequestHead, std::string> parse_request_head(std::string_view head) {
    if (head.size() > MAX_HEAD) return std::unexpected("the head is too large");
    RequestHead req;
    const auto first = head.find("\r\n");
    const std::string_view line = head.substr(0, first);
    // Splitting at the first and last space leaves inner spaces in the target: "GET /a b HTTP/1.1"
    // gives "/a b". A single space makes sp1 equal sp2 and is refused.
    const auto sp1 = line.find(' '), sp2 = line.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 == sp1 || sp1 == 0 || sp2 == sp1 + 1)
        return std::unexpected("no request line");
    req.method = std::string(line.substr(0, sp1));
    req.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
    std::size_t pos = first == std::string_view::npos ? head.size() : first + 2;
    while (pos < head.size()) {
        auto end = head.find("\r\n", pos);
        if (end == std::string_view::npos) end = head.size();
        const std::string_view h = head.substr(pos, end - pos);
        // May step past the end after the last line, which simply ends the loop.
        pos = end + 2;
        const auto colon = h.find(':');
        // An empty line has no colon, so it is refused here too.
        if (colon == std::string_view::npos || !is_token(h.substr(0, colon))) return std::unexpected("a malformed header");
        const std::string name = lower(h.substr(0, colon));
        const bool single = std::ranges::find(SINGLE_HEADERS, name) != SINGLE_HEADERS.end();
        if (single && req.headers.contains(name)) return std::unexpected("a repeated " + name + " header");
        // For names outside SINGLE_HEADERS, a later value replaces an earlier one.
        req.headers[name] = std::string(trim_front(h.substr(colon + 1)));
    }
    if (const auto length = req.header("content-length")) {
        const auto n = content_length_of(*length);
        if (!n) return std::unexpected("a malformed content-length");
        req.content_length = *n;
    } else if (req.header("transfer-encoding")) {
        return std::unexpected("a body without a length");  // the interface and curl send a length
    }
    return req;
}

std::uint64_t max_body_for(std::string_view command) {
    // Files opened from bytes, pixels of a piece to dither, masks of selections.
    constexpr std::array<std::string_view, 5> large{"open_file_bytes", "open_source_bytes", "dither_piece",
                                                    "save_selection", "save_selections"};
    // 256 MiB; names match exactly, and any other command gets 16 MiB.
    if (std::ranges::find(large, command) != large.end()) return 256u << 20;
    return 16u << 20;
}

}  // namespace kelvorin::serve
