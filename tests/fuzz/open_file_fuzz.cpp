// Opening a file that isn't a source picture: the dispatcher under a file name the input's first
// byte picks (every extension and raw-data tag it treats apart), the raw-data reader by tag, and
// the data source's reader.
#include "core/export/bin_data.hpp"
#include "core/export/open.hpp"
#include "core/export/source.hpp"
#include "tests/fuzz/fuzz.hpp"

#include <array>
#include <string_view>

using namespace kelvorin;

namespace {

constexpr std::array<std::string_view, 28> NAMES{
    "pic.png",         "pic.prg",          "pic.koa",         "pic.bin",          "pic.map.bin",
    "pic.colors.bin",  "pic.spd",          "pic.spr-3x2.spd", "pic.spr",          "pic.chr",
    "pic.ctm",         "pic.fli",          "pic.asm",         "pic.ks-3.bin",     "pic.chunky80.bin",
    "pic.hires16full.bin", "pic.hires240-320x200.bin", "pic.mixed-h100-y50-100-2x2-48.bin",
    "pic.spr-4x2.bin", "pic.ecm-10x4.bin", "pic.mchars-10x4.bin", "pic.hires16-321x200.bin", "pic.dd", "x",
    "pic.afl",         "pic.bml",          "pic.afli.bin",    "pic.fli.bin"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view name = NAMES[data[0] % NAMES.size()];
    const auto bytes = fuzz::bytes_of(data + 1, size - 1);
    (void)core::open_picture_file(bytes, name);
    (void)core::open_bin_data(bytes, core::name_tag(name));
    (void)core::read_data_source(bytes);
    return 0;
}
