// The request head kelvorin-serve reads from any local client.
#include "tests/fuzz/fuzz.hpp"
#include "tools/serve/request.hpp"

using namespace kelvorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto head = serve::parse_request_head(fuzz::text_of(data, size));
    // Text that doesn't parse as a request head is an accepted outcome; only a parsed head must
    // carry both parts, whatever its headers.
    if (head) {
        fuzz::check(!head->method.empty() && !head->target.empty(), "a request line has a method and a target");
        (void)serve::max_body_for(head->header("x-cmd").value_or(""));
    }
    return 0;
}
