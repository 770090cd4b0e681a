#include "run/ultimate.hpp"

#include "core/json/reader.hpp"
#include "core/json/writer.hpp"

#include <fmt/format.h>

namespace kelvorin::run {
namespace {

namespace json = core::json;

constexpr std::size_t SHORTEST_PROGRAM = 3;

RunResult<json::Value> ask(std::string_view address, std::string_view path, const UltimateSettings& settings) {
    auto response = send_http_request({address, "GET", path, {}, settings.ask}, settings.connect);
    if (!response) return std::unexpected(std::move(response.error()));
    return check_ultimate_reply(response->body, address);
}

}  // namespace

RunResult<json::Value> fetch_ultimate_info(std::string_view address, const UltimateSettings& settings) {
    return ask(address, "/v1/info", settings);
}

RunResult<json::Value> fetch_ultimate_config(std::string_view address, std::string_view category, std::string_view item,
                                             const UltimateSettings& settings) {
    return ask(address, fmt::format("/v1/configs/{}/{}", escape_config_segment(category), escape_config_segment(item)),
               settings);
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
    const std::string by_path = fmt::format("/v1/runners:run_prg?file={}", ULTIMATE_PROGRAM_PATH);
    // Why the upload failed doesn't matter: the program goes with the request instead.
    const bool uploaded = upload_prg_by_ftp(address, prg, settings.ftp).has_value();
    const HttpRequest request = uploaded ? HttpRequest{address, "PUT", by_path, {}, settings.run}
                                         : HttpRequest{address, "POST", "/v1/runners:run_prg", prg, settings.run};
    auto response = send_http_request(request, settings.connect);
    if (!response) return std::unexpected(std::move(response.error()));
    if (response->body.empty()) return {};
    if (auto checked = check_ultimate_reply(response->body, address); !checked) return std::unexpected(std::move(checked.error()));
    return {};
}

}  // namespace kelvorin::run
