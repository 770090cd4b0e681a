// What the Ultimate's web interface answers: a whole HTTP reply, and a body as the JSON reply of
// its REST interface.
#include "run/http.hpp"
#include "run/ultimate.hpp"
#include "tests/fuzz/fuzz.hpp"

using namespace kelvorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = fuzz::bytes_of(data, size);
    if (const auto response = run::parse_http_response(bytes, "ultimate.example"))
        (void)run::check_ultimate_reply(response->body, "ultimate.example");
    (void)run::check_ultimate_reply(bytes, "ultimate.example");
    (void)run::parse_http_address(fuzz::text_of(data, size));
    return 0;
}
