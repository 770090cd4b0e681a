/*
 * Reads an EXIF orientation from arbitrary bytes; the result must be 1-8 whatever the input holds.
 */
#include "core/source/codecs.hpp"
#include "tests/fuzz/fuzz.hpp"

using namespace kelvorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const unsigned orientation = core::codec::exif_orientation(fuzz::bytes_of(data, size));
    fuzz::check(orientation >= 1 && orientation <= 8, "an orientation of 1-8");
    return 0;
}
