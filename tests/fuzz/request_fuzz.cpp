// The request channel: the command's name and arguments as the shell hands its headers over,
// and the body. The input is the x-cmd value, a line feed, the x-args value, a line feed, the body;
// a header that has no line feed before the end is missing.
#include "api/channel.hpp"
#include "tests/fuzz/fuzz.hpp"

using namespace kelvorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest = fuzz::text_of(data, size);
    const auto next = [&rest]() -> std::optional<std::string_view> {
        const auto end = rest.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view value = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        return value;
    };
    const auto cmd = next();
    const auto args = next();
    const api::RequestHeaders headers{cmd, args};
    (void)api::parse_command_request(headers, std::span(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size()));
    (void)api::percent_decode(fuzz::text_of(data, size));
    return 0;
}
