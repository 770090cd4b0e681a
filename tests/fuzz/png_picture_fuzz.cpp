// A PNG opened as an exported picture: the note's reader, then the whole reader (the note, or
// the closest palette and format without one).
#include "core/export/png/note.hpp"
#include "core/export/png/reader.hpp"
#include "tests/fuzz/fuzz.hpp"

using namespace kelvorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = fuzz::bytes_of(data, size);
    (void)core::Meta::parse(bytes);
    (void)core::read_png_picture(bytes);
    return 0;
}
