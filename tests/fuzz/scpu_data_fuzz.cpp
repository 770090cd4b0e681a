// The SuperCPU multicolour data reader: the bytes as given, and cut or padded to the file's 18,000
// so that every input reaches the decoding; what it reads renders, writes back and reads again alike.
#include "core/scpu/data.hpp"
#include "tests/fuzz/fuzz.hpp"

#include <algorithm>
#include <vector>

using namespace kelvorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = fuzz::bytes_of(data, size);
    const auto as_given = core::read_scpu_data(bytes);
    fuzz::check(as_given.has_value() == (size == 18'000), "only 18,000 bytes read");
    std::vector<std::uint8_t> fitted(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(size, 18'000)));
    fitted.resize(18'000, 0);
    const auto read = core::read_scpu_data(fitted);
    fuzz::check(read.has_value(), "18,000 bytes always read");
    for (const core::VicModel vic : {core::VicModel::c64, core::VicModel::c64c}) {
        const core::IndexImage shown = core::render_scpu_shown(*read, vic);
        fuzz::check(shown.w == 160 && shown.h == 200, "a 160 x 200 picture");
        fuzz::check(std::ranges::all_of(shown.data, [](std::uint8_t c) { return c < 16; }), "colours 0-15");
    }
    const auto again = core::read_scpu_data(core::scpu_data_bytes(*read));
    fuzz::check(again.has_value() && *again == *read, "written data reads back the same");
    return 0;
}
