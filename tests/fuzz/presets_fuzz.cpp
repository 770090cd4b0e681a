// The presets file: what reads is written out and reads back the same.
#include "core/preset/preset.hpp"
#include "tests/fuzz/fuzz.hpp"

using namespace kelvorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto presets = core::Presets::read_file(fuzz::input_file(fuzz::bytes_of(data, size), "presets.json"));
    if (presets) {
        const std::string text = presets->to_text();
        const auto again = core::Presets::read_file(
            fuzz::input_file(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), "presets.json"));
        fuzz::check(again.has_value() && *again == *presets, "written presets read back the same");
    }
    return 0;
}
