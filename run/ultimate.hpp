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
};

// GET /v1/info.
RunResult<core::json::Value> fetch_ultimate_info(std::string_view address, const UltimateSettings& settings = {});
// GET /v1/configs/{category}/{item}.
RunResult<core::json::Value> fetch_ultimate_config(std::string_view address, std::string_view category,
                                                   std::string_view item, const UltimateSettings& settings = {});
// Spaces as "%20"; nothing else changes.
std::string escape_config_segment(std::string_view text);
// The body as one JSON value, unless it is no JSON or an object with a non-empty "errors" array.
RunResult<core::json::Value> check_ultimate_reply(std::span<const std::uint8_t> body, std::string_view address);
// Upload and PUT by path; when the upload fails, POST with the program as the body.
RunResult<void> run_prg_on_ultimate(std::string_view address, std::span<const std::uint8_t> prg,
                                    const UltimateSettings& settings = {});

}  // namespace kelvorin::run
