// JSON text: what parses is written out and parses again to the same value.
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "tests/fuzz/fuzz.hpp"

using namespace kelvorin::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = kelvorin::fuzz::text_of(data, size);
    const auto value = json::parse(text);
    (void)json::parse(text, json::DuplicateKeys::refuse);
    if (value) {
        const auto again = json::parse(json::compact_text(*value));
        kelvorin::fuzz::check(again.has_value() && *again == *value, "written JSON reads back the same");
    }
    (void)json::valid_utf8(text);
    return 0;
}
