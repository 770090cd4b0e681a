// The AFLI, FLI Designer and Blackmail FLI files: the recogniser under every name, the reader as
// each kind, the memory image's decoder in both modes, and the picture of what they read.
#include "core/fli/files.hpp"
#include "tests/fuzz/fuzz.hpp"

using namespace kelvorin;

namespace {

void check_picture(const core::FliData& data) {
    const core::IndexImage picture = core::picture_from_fli_data(data);
    fuzz::check(picture.w == (data.mc ? 148u : 296u) && picture.h == 200, "an FLI picture of its kind's size");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = fuzz::bytes_of(data, size);
    for (const std::string_view ext : {"afl", "fli", "bml", "bin", ""})
        if (const core::FliFileKind* kind = core::detect_fli_file(bytes, ext)) {
            const auto read = core::read_fli_file(*kind, bytes);
            fuzz::check(read.has_value(), "a recognised FLI file reads");
            check_picture(*read);
        }
    for (const core::FliFileKind& kind : core::fli_file_kinds()) {
        const auto read = core::read_fli_file(kind, bytes);
        fuzz::check(read.has_value(), "any bytes read as an FLI file");
    }
    for (const bool mc : {false, true})
        if (const auto decoded = core::decode_fli_memory(bytes, mc)) check_picture(*decoded);
    return 0;
}
