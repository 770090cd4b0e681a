/*
 * Downloads a small JSON manifest, compares its version with the running one and answers with a
 * JSON reply whose status is "newer", "latest" or "failed". fetch_update_manifest drives it: it
 * vets the address, lets libcurl fill a capped body through collect_body, then hands the bytes to
 * parse_update_manifest and the result to build_update_reply. The manifest's two links pass
 * through check_download_link on the way, and a refused one is left out without failing the rest.
 * In a failed reply, "reached" tells a site that answered badly from one that gave no usable
 * connection.
 */
#include "api/update.hpp"

#include "core/json/reader.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>

#ifndef KELVORIN_SITE_HOST
#define KELVORIN_SITE_HOST "kelvorin.invalid"
#endif

namespace kelvorin::api {

namespace {

constexpr std::size_t MAX_MANIFEST_BYTES = 65536;
constexpr std::string_view UNREADABLE = "the site's update file couldn't be read";
constexpr std::string_view NO_VERSION = "the site's update file has no version this one can compare";
constexpr std::string_view UNREACHED = "the site couldn't be reached";

// The closing slash matters to the prefix test in check_download_link: without it, a sibling
// folder whose name merely begins with "kelvorin" would match.
std::string download_base() { return fmt::format("https://{}/kelvorin/", KELVORIN_SITE_HOST); }

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Trims Unicode white space at both ends (ASCII white space, U+0085, U+00A0 and the U+2000 block
// cover what a manifest meets in practice, alongside the ideographic space).
std::string_view trim(std::string_view text) {
    // Gives the byte length of the white space character at the front, or 0, which ends the
    // trimming loop. A character is taken whole, never byte by byte.
    const auto space_at_front = [](std::string_view t) -> std::size_t {
        if (t.empty()) return 0;
        if (is_ascii_space(t[0])) return 1;
        const auto starts = [&](std::string_view seq) { return t.starts_with(seq) ? seq.size() : 0; };
        for (std::string_view seq : {"\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9",
                                     "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"})
            if (auto n = starts(seq)) return n;
        // U+2000 to U+200A share their first two bytes, so the range test on the third covers all
        // eleven.
        if (t.size() >= 3 && t[0] == '\xE2' && t[1] == '\x80' && static_cast<unsigned char>(t[2]) >= 0x80 &&
            static_cast<unsigned char>(t[2]) <= 0x8A)
            return 3;
        return 0;
    };
    // Compares whole sequences, since a last byte alone proves nothing: "à" is C3 A0 and must
    // stay, while C2 A0 is a no-break space.
    const auto space_at_back = [](std::string_view t) -> std::size_t {
        if (t.empty()) return 0;
        if (is_ascii_space(t.back())) return 1;
        for (std::string_view seq : {"\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9",
                                     "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"})
            if (t.ends_with(seq)) return seq.size();
        if (t.size() >= 3) {
            const auto tail = t.substr(t.size() - 3);
            if (tail[0] == '\xE2' && tail[1] == '\x80' && static_cast<unsigned char>(tail[2]) >= 0x80 &&
                static_cast<unsigned char>(tail[2]) <= 0x8A)
                return 3;
        }
        return 0;
    };
    while (auto n = space_at_front(text)) text.remove_prefix(n);
    while (auto n = space_at_back(text)) text.remove_suffix(n);
    // Still a view into the caller's characters, which must outlive it.
    return text;
}

// Any white space, control character or backslash anywhere.
bool has_forbidden_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Browsers read a backslash in a web address as a slash, so one could hide a path segment
        // from a check that splits on "/" alone.
        if (c < 0x20 || c == 0x7F || c == '\\' || c == ' ') return true;
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto d = static_cast<unsigned char>(text[i + 1]);
            if ((d >= 0x80 && d <= 0x9F) || d == 0xA0) return true;  // C1 controls, U+0085, U+00A0
        }
        const std::string_view rest = text.substr(i);
        // A shorter trim means white space at the start of rest or at the end of the text, and
        // either is forbidden. ASCII was settled above, so only bytes from 0x80 up need this.
        if (trim(rest).size() != rest.size() && !rest.empty() && c >= 0x80) return true;
    }
    return false;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

json::Value failed(std::string_view current, bool reached, std::string_view why) {
    return {{"current", current}, {"reached", reached}, {"status", "failed"}, {"why", why}};
}

bool is_loopback_http(std::string_view address) {
    if (!address.starts_with("http://")) return false;
    std::string_view rest = address.substr(7);
    const std::size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    // What stands before "@" is a user name, not the host: "localhost:1@other" would be cut at the
    // colon to "localhost" although the host is "other".
    if (authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority;
    // An IPv6 host has colons of its own, so it is cut at the bracket: "[::1]:8080" gives "[::1]".
    if (host.starts_with("[")) {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return false;
        host = host.substr(0, close + 1);
    } else if (const auto colon = host.find(':'); colon != std::string_view::npos) {
        host = host.substr(0, colon);
    }
    return host == "localhost" || host == "[::1]" || host.starts_with("127.");
}

std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    const std::size_t n = size * count;
    // Exactly 65536 bytes still pass. A return other than n makes libcurl end with
    // CURLE_WRITE_ERROR, which fetch_update_manifest reports as an unreadable file.
    if (body->size() + n > MAX_MANIFEST_BYTES) return 0;  // stops the transfer: a write error
    body->append(data, n);
    return n;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
    text = trim(text);
    Version version{};
    std::size_t part = 0;
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string_view piece = text.substr(0, dot);
        // Testing part first keeps version[part] in bounds. Nine digits reach at most 999999999,
        // which fits 32 bits, so from_chars can't overflow below. "1.5." fails here on its empty
        // last piece, and "1.5" after the loop with only two parts.
        if (part >= 3 || piece.empty() || piece.size() > 9) return std::nullopt;
        if (!std::ranges::all_of(piece, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
        std::from_chars(piece.data(), piece.data() + piece.size(), version[part]);
        ++part;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    if (part != 3) return std::nullopt;
    return version;
}

std::optional<std::string> check_download_link(const std::optional<std::string>& link) {
    if (!link) return std::nullopt;
    const std::string base = download_base();
    if (!link->starts_with(base) || has_forbidden_character(*link)) return std::nullopt;
    std::string_view path = std::string_view(*link).substr(base.size());
    // Dots after "?" or "#" don't move the path, so only the part before them is examined.
    path = path.substr(0, path.find_first_of("?#"));
    while (true) {
        const std::size_t slash = path.find('/');
        std::string segment = ascii_lower(path.substr(0, slash));
        // Escaped dots count as dots: ".%2E" is lowered to ".%2e" and becomes "..". Each
        // replacement shortens the segment, so the loop ends. Only this copy changes; the link is
        // returned as it came.
        for (std::size_t at; (at = segment.find("%2e")) != std::string::npos;) segment.replace(at, 3, ".");
        if (segment == "..") return std::nullopt;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return link;
}

std::expected<UpdateManifest, std::string> parse_update_manifest(std::span<const std::uint8_t> bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const auto tree = core::json::parse(text);
    if (!tree) return std::unexpected(std::string(UNREADABLE));
    // The order matters: each test makes the next one valid, from object to key to string to a
    // version that parses.
    if (!tree->is_object() || !tree->contains("version") || !(*tree)["version"].is_string() ||
        !parse_version((*tree)["version"].get<std::string>()))
        return std::unexpected(std::string(NO_VERSION));
    // A key that is missing, not a string or blank reads as absent, so an optional field can't
    // fail the manifest.
    const auto optional_text = [&](const char* key) -> std::optional<std::string> {
        if (!tree->contains(key) || !(*tree)[key].is_string()) return std::nullopt;
        // trim's view points into a temporary that lives only to the end of this statement, so the
        // copy is made within it.
        const std::string value(trim((*tree)[key].get<std::string>()));
        if (value.empty()) return std::nullopt;
        return value;
    };
    UpdateManifest manifest;
    manifest.version = std::string(trim((*tree)["version"].get<std::string>()));
    manifest.date = optional_text("date");
    manifest.download = check_download_link(optional_text("download"));
    manifest.whats_new = check_download_link(optional_text("whats_new"));
    return manifest;
}

json::Value build_update_reply(const UpdateManifest& manifest, std::string_view current) {
    const auto published = parse_version(manifest.version);
    const auto running = parse_version(current);
    // Compares the parts as numbers from the left, so 1.5.10 is newer than 1.5.9, which a text
    // comparison would reverse. An equal or older published version, or one that can't be parsed,
    // falls through to "latest".
    if (published && running && *running < *published) {
        // Absent fields stay in the reply as null, so a "newer" reply has the same keys each time.
        const auto or_null = [](const std::optional<std::string>& s) { return s ? json::Value(*s) : json::Value(); };
        return {{"current", current},
                {"date", or_null(manifest.date)},
                {"download", or_null(manifest.download)},
                {"status", "newer"},
                {"version", manifest.version},
                {"whats_new", or_null(manifest.whats_new)}};
    }
    return {{"current", current}, {"status", "latest"}, {"version", manifest.version}};
}

json::Value fetch_update_manifest(const std::string& address, std::string_view current) {
    // Plain HTTP only reaches this machine (a test's server); anything else must be HTTPS.
    if (!address.starts_with("https://") && !is_loopback_http(address)) return failed(current, false, UNREACHED);
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return failed(current, false, UNREACHED);
    std::string body;
    const std::string agent = fmt::format("Kelvorin/{}", current);
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
    // Bounds the whole transfer, redirects included. curl_easy_setopt is variadic and reads
    // numbers as long, hence the L suffixes.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 6000L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Plain HTTP is open to the first request only, for the loopback case; a redirect must lead to
    // HTTPS.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which would be unsound with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // Looked at before the curl code, because an error page that is too long or cut short sets
    // both, and the HTTP status says more. It is 0 when no response came.
    if (status >= 400) {
        if (status == 404) return failed(current, true, "the site has no update file yet");
        return failed(current, true, fmt::format("the site answered with an error (HTTP {})", status));
    }
    switch (code) {
        case CURLE_OK: break;
        case CURLE_OPERATION_TIMEDOUT: return failed(current, false, "the site didn't answer in time");
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_WRITE_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_BAD_CONTENT_ENCODING:
            // A status means the site answered and its body was unusable; without one the
            // connection itself failed.
            return failed(current, status != 0, status != 0 ? UNREADABLE : UNREACHED);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return failed(current, false, "the site's secure connection couldn't be checked");
        default: return failed(current, false, UNREACHED);
    }
    const auto manifest = parse_update_manifest(
        std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
    if (!manifest) return failed(current, true, manifest.error());
    return build_update_reply(*manifest, current);
}

std::string update_manifest_address() {
    if (const char* env = std::getenv("KELVORIN_UPDATE_URL")) {
        const std::string text(env);
        const std::string_view trimmed = trim(text);
        // An override that utf8_lossy would change, or that is blank, gives way to the built-in
        // address. Its scheme is judged later, in fetch_update_manifest.
        if (utf8_lossy(text) == text && !trimmed.empty()) return std::string(trimmed);
    }
    return fmt::format("https://{}/kelvorin/downloads/latest.json", KELVORIN_SITE_HOST);
}

}  // namespace kelvorin::api
