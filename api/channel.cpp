/*
 * Carries one command from the shell's headers and body to the dispatcher and its result back as a
 * single byte string. Both entry points parse the request, run it behind a catch-all and frame the
 * reply; the off-thread one first checks that the command table allows it. Bad input doesn't stop
 * the path early: unreadable headers turn into an empty name or null arguments, which the
 * dispatcher then gets to judge. Failures and exceptions leave in the same frame as results, so
 * the interface has one format to read.
 */
#include "api/channel.hpp"

#include "api/dispatch.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"

#include <fmt/format.h>

#include <exception>

namespace kelvorin::api {

namespace {

// Tab or 0x20-0x7E in every byte; anything else makes the header count as missing.
bool visible_ascii(std::string_view text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b != '\t' && (b < 0x20 || b > 0x7E)) return false;
    }
    return true;
}

// A missing header and an unreadable one both give an empty view. Otherwise the view points into
// the caller's bytes, so it must not outlive them.
std::string_view header_text(const std::optional<std::string_view>& header) {
    if (!header || !visible_ascii(*header)) return {};
    return *header;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The length of the valid UTF-8 sequence at `i`, or the negated length of its longest valid start
// (at least 1) when it is cut short or broken.
int utf8_sequence(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    int need = 0;
    // The range allowed for the second byte. Some lead bytes narrow it: E0 and F0 to refuse
    // overlong forms, ED to refuse surrogates, F4 to stay within U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
    else if (b0 == 0xE0) need = 2, lo = 0xA0;
    else if (b0 >= 0xE1 && b0 <= 0xEC) need = 2;
    else if (b0 == 0xED) need = 2, hi = 0x9F;
    else if (b0 >= 0xEE && b0 <= 0xEF) need = 2;
    else if (b0 == 0xF0) need = 3, lo = 0x90;
    else if (b0 >= 0xF1 && b0 <= 0xF3) need = 3;
    else if (b0 == 0xF4) need = 3, hi = 0x8F;
    else return -1;
    for (int k = 1; k <= need; ++k) {
        // The k bytes before this one were valid, so they form the broken start. E2 82 41 gives
        // -2: the first two bytes are dropped together and the 41 is read afresh as "A".
        if (i + k >= s.size()) return -k;
        const auto b = static_cast<unsigned char>(s[i + k]);
        if (b < lo || b > hi) return -k;
        // The narrowed range holds for the second byte only; later ones may be anything from 80 to
        // BF.
        lo = 0x80, hi = 0xBF;
    }
    return need + 1;
}

}  // namespace

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a "%" or "%4" at the end is copied as it
        // stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex_digit(text[i + 1]), lo = hex_digit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // "%2F" gives 2 * 16 + 15 = 47, a slash. The output isn't scanned again, so
                // "%2541" becomes "%41" and not "A".
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const int n = utf8_sequence(bytes, i);
        if (n > 0) {
            out.append(bytes.substr(i, static_cast<std::size_t>(n)));
            i += static_cast<std::size_t>(n);
        } else {
            // U+FFFD in UTF-8. The step below is at least 1, so the loop always moves on.
            out += "\xEF\xBF\xBD";
            i += static_cast<std::size_t>(-n);
        }
    }
    return out;
}

CommandRequest parse_command_request(const RequestHeaders& headers, std::span<const std::uint8_t> body) {
    CommandRequest request;
    // The order matters: the header is plain ASCII, and only decoding brings out the bytes to
    // check as UTF-8, as when "%C3%A9" becomes the two bytes of one letter.
    const std::string text = utf8_lossy(percent_decode(header_text(headers.args)));
    // On a parse failure args keeps its initial null, and the command still goes on to the
    // dispatcher.
    if (auto parsed = core::json::parse(text)) request.args = std::move(*parsed);
    request.body = body;
    request.name = std::string(header_text(headers.cmd));
    return request;
}

CommandReply run_command_caught(App& app, std::string_view name, const json::Value& args,
                                std::span<const std::uint8_t> body) {
    std::string what;
    try {
        return dispatch_command(app, name, args, body);
    } catch (const std::exception& e) {
        // Copied into a string declared outside the try, because the exception's own text may go
        // away with the exception.
        what = e.what();
    } catch (...) {
        what = "a panic";
    }
    // Reached only after a throw, since the normal path returns from inside the try.
    return CommandReply::fail(fmt::format("internal error in {}: {}", name, what));
}

std::vector<std::uint8_t> frame_command_reply(const json::Value& value, std::span<const std::uint8_t> bytes) {
    std::string text;
    try {
        text = core::json::compact_text(value);
    } catch (const std::exception&) {
        text.clear();  // a value that can't be written leaves the JSON part empty
    }
    const auto n = static_cast<std::uint32_t>(text.size());
    std::vector<std::uint8_t> out;
    out.reserve(4 + text.size() + bytes.size());
    // Lowest byte first: a text of 300 bytes is announced as 2C 01 00 00. The length covers the
    // JSON alone; the raw bytes run from there to the end.
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(n >> (8 * k)));
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

std::vector<std::uint8_t> make_command_reply(const CommandReply& reply) {
    // Any JSON or bytes set beside a failure are left out of the reply.
    if (!reply.ok()) return frame_command_reply(json::Value{{"error", *reply.failure}}, {});
    return frame_command_reply(reply.json, reply.bytes);
}

bool runs_off_thread(std::string_view name) {
    const Command* command = find_command(name);
    // A name that isn't in the table counts as not allowed, so handle_off_thread refuses it before
    // dispatch.
    return command && command->thread == CommandThread::off_thread;
}

std::vector<std::uint8_t> handle_call(App& app, const RequestHeaders& headers, std::span<const std::uint8_t> body) {
    const CommandRequest request = parse_command_request(headers, body);
    return make_command_reply(run_command_caught(app, request.name, request.args, request.body));
}

std::vector<std::uint8_t> handle_off_thread(App& app, const RequestHeaders& headers,
                                            std::span<const std::uint8_t> body) {
    const CommandRequest request = parse_command_request(headers, body);
    // Tested before the command runs, so a refused one has had no effect; the refusal is framed
    // like any other failure.
    if (!runs_off_thread(request.name))
        return make_command_reply(
            CommandReply::fail(fmt::format("{} doesn't run off the window's thread", request.name)));
    return make_command_reply(run_command_caught(app, request.name, request.args, request.body));
}

}  // namespace kelvorin::api
