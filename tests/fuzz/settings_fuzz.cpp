// Settings JSON, as a text and as a parsed value (the two ways a settings record is read).
#include "core/json/reader.hpp"
#include "core/settings/settings.hpp"
#include "tests/fuzz/fuzz.hpp"

using namespace kelvorin::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = kelvorin::fuzz::text_of(data, size);
    json::TextReader reader(text);
    (void)Settings::from_json(reader);
    if (const auto value = json::parse(text)) (void)Settings::from_json_value(*value);
    return 0;
}
