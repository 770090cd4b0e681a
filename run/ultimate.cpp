#include "run/ultimate.hpp"

#include "core/json/reader.hpp"
#include "core/json/writer.hpp"

#include <fmt/format.h>

namespace kelvorin::run {
namespace {

namespace json = core::json;

constexpr std::size_t SHORTEST_PROGRAM = 3;

// A failure that came once the command's time was up, `what` saying which step ran out.
std::unexpected<RunError> out_of_time(std::string_view address, const UltimateSettings& settings,
                                      std::string_view what) {
    return run_failure(fmt::format("the Ultimate at {} didn't finish within {} s: {}", address,
                                   seconds_text(settings.total), what));
}

RunResult<HttpResponse> request(const HttpRequest& request, const UltimateSettings& settings) {
    auto response = send_http_request(request, settings.connect);
    if (!response && Clock::now() >= request.end)
        return out_of_time(request.address, settings,
                           fmt::format("{} {} ran out of time: {}", request.method, request.path,
                                       response.error().display()));
    return response;
}

RunResult<json::Value> ask(std::string_view address, std::string_view path, const UltimateSettings& settings,
                           Clock::time_point end) {
    auto response = request({address, "GET", path, {}, settings.ask, end}, settings);
    if (!response) return std::unexpected(std::move(response.error()));
    return check_ultimate_reply(response->body, address);
}

}  // namespace

RunResult<json::Value> fetch_ultimate_info(std::string_view address, const UltimateSettings& settings,
                                           Clock::time_point end) {
    return ask(address, "/v1/info", settings, end);
}

RunResult<json::Value> fetch_ultimate_config(std::string_view address, std::string_view category, std::string_view item,
                                             const UltimateSettings& settings, Clock::time_point end) {
    return ask(address, fmt::format("/v1/configs/{}/{}", escape_config_segment(category), escape_config_segment(item)),
               settings, end);
}

std::string escape_config_segment(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == ' ') out += "%20";
        else out += c;
    }
    return out;
}

RunResult<json::Value> check_ultimate_reply(std::span<const std::uint8_t> body, std::string_view address) {
    auto value = json::parse(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    if (!value)
        return run_failure(fmt::format("{} didn't answer as an Ultimate does (not JSON: {})", address,
                                       core::EngineError(value.error()).display()));
    if (value->is_object())
        if (const auto errors = value->find("errors"); errors != value->end() && errors->is_array() && !errors->empty()) {
            std::string list;
            for (const json::Value& error : *errors) list += (list.empty() ? "" : "; ") + json::compact_text(error);
            return run_failure(fmt::format("the Ultimate at {}: {}", address, list));
        }
    return value;
}

RunResult<void> run_prg_on_ultimate(std::string_view address, std::span<const std::uint8_t> prg,
                                    const UltimateSettings& settings) {
    if (prg.size() < SHORTEST_PROGRAM) return run_failure("a .prg is its load address and at least a byte");
    const Clock::time_point end = ultimate_command_end(settings);
    const std::string by_path = fmt::format("/v1/runners:run_prg?file={}", ULTIMATE_PROGRAM_PATH);
    // Why the upload failed doesn't matter, unless it took all the time: the program goes with the
    // request instead.
    const auto upload = upload_prg_by_ftp(address, prg, settings.ftp, end);
    if (!upload && Clock::now() >= end) return out_of_time(address, settings, upload.error().display());
    const HttpRequest run = upload ? HttpRequest{address, "PUT", by_path, {}, settings.run, end}
                                   : HttpRequest{address, "POST", "/v1/runners:run_prg", prg, settings.run, end};
    auto response = request(run, settings);
    if (!response) return std::unexpected(std::move(response.error()));
    if (response->body.empty()) return {};
    if (auto checked = check_ultimate_reply(response->body, address); !checked) return std::unexpected(std::move(checked.error()));
    return {};
}

}  // namespace kelvorin::run
