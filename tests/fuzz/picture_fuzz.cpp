// One picture decoder, chosen when the target is built (KELVORIN_FUZZ_DECODER): each of the seven
// gets a target of its own, so the fuzzer's effort isn't spent on the other formats' magic bytes.
#include "core/source/codecs.hpp"
#include "tests/fuzz/fuzz.hpp"

using namespace kelvorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto decoded = core::codec::KELVORIN_FUZZ_DECODER(fuzz::bytes_of(data, size));
    if (decoded) {
        fuzz::check(decoded->w > 0 && decoded->h > 0, "a decoded picture has pixels");
        fuzz::check(decoded->rgba.size() == std::uint64_t{decoded->w} * decoded->h * 4, "four bytes a pixel");
        fuzz::check(decoded->rgba.size() <= core::MAX_DECODED_BYTES, "within the decoded bound");
        fuzz::check(decoded->orientation >= 1 && decoded->orientation <= 8, "an EXIF orientation");
    }
    return 0;
}
