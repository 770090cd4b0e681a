// Opening a file that isn't a source picture: the dispatcher under a file name, the raw-data reader
// by the name's tag, and the data source's reader. The input is the file name, a NUL byte and the
// file's bytes, so the sizes raw-data names carry ("hires240-WxH", "spr-AxB", ...) are fuzzed;
// without a NUL byte, its first byte picks a name of the table (every extension and raw-data tag the
// dispatcher treats apart) and the rest are the bytes.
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
    const std::string_view input = fuzz::text_of(data, size);
    const std::size_t nul = input.find('\0');
    const std::string_view name = nul == std::string_view::npos ? NAMES[data[0] % NAMES.size()] : input.substr(0, nul);
    const std::size_t skipped = nul == std::string_view::npos ? 1 : nul + 1;
    const auto bytes = fuzz::bytes_of(data + skipped, size - skipped);
    (void)core::open_picture_file(bytes, name);
    (void)core::open_bin_data(bytes, core::name_tag(name));
    (void)core::read_data_source(bytes);
    return 0;
}
