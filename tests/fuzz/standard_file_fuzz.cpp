// The standard picture files of other C64 programs: the matcher on every extension, and the reader
// by every row.
#include "core/export/files.hpp"
#include "tests/fuzz/fuzz.hpp"

using namespace kelvorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = fuzz::bytes_of(data, size);
    for (const auto& row : core::standard_files()) {
        for (const auto extension : row.extensions)
            if (const auto* matched = core::match_standard_file(bytes, extension)) (void)core::read_standard_file(*matched, bytes);
        (void)core::read_standard_file(row, bytes);
    }
    return 0;
}
