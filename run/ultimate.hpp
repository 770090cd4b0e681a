// The C64 Ultimate's operations over its HTTP interface: what the device is, one configuration
// item, and running a program, uploaded by FTP and run by its path, or sent along with the run
// request when the upload fails. Every answer is read by the JSON layer's strict reader.
#pragma once

#include "core/json/value.hpp"
#include "run/error.hpp"
#include "run/ftp.hpp"
#include "run/http.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvorin::run {

// Ports and time-outs; tests shorten and move them.
struct UltimateSettings {
    FtpSettings ftp;
    Milliseconds connect = HTTP_CONNECT_TIMEOUT;
    Milliseconds ask{4000};   // the GET requests' read and write time-out
    Milliseconds run{10000};  // the run requests'
    // A whole command (a run, or the information with its turbo setting) ends by then, however
    // slowly each of its steps is answered within its own time-out.
    Milliseconds total{20000};
};

// The end of a command that starts now.
inline Clock::time_point ultimate_command_end(const UltimateSettings& settings) { return Clock::now() + settings.total; }

// GET /v1/info. Past `end` it fails with "the Ultimate at {address} didn't finish within {total} s:
// {step} ran out of time: {reason}".
RunResult<core::json::Value> fetch_ultimate_info(std::string_view address, const UltimateSettings& settings = {},
                                                 Clock::time_point end = NO_END);
// GET /v1/configs/{category}/{item}, failing past `end` as above.
RunResult<core::json::Value> fetch_ultimate_config(std::string_view address, std::string_view category,
                                                   std::string_view item, const UltimateSettings& settings = {},
                                                   Clock::time_point end = NO_END);
// Spaces as "%20"; nothing else changes.
std::string escape_config_segment(std::string_view text);
// The body as one JSON value, unless it is no JSON or an object with a non-empty "errors" array.
RunResult<core::json::Value> check_ultimate_reply(std::span<const std::uint8_t> body, std::string_view address);
// Upload and PUT by path; when the upload fails, POST with the program as the body. All of it ends
// within the settings' total, failing as above.
RunResult<void> run_prg_on_ultimate(std::string_view address, std::span<const std::uint8_t> prg,
                                    const UltimateSettings& settings = {});

}  // namespace kelvorin::run
