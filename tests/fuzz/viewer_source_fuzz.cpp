// The viewer source's file name: the first byte picks the dialect, the rest is the name, any bytes.
// Whatever the name, the source differs from the one of a plain name only in its comment lines.
#include "core/export/program.hpp"
#include "core/export/viewer_source/lines.hpp"
#include "core/export/viewer_source/viewer_source.hpp"
#include "tests/fuzz/pictures.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

using namespace kelvorin;

namespace {

struct Viewer {
    core::Settings settings;
    core::Program program;
};

// A new koala picture's viewer.
const Viewer& viewer() {
    static const Viewer made = [] {
        auto conversion = fuzz::new_picture(core::Format::koala).lock_document()->conversion();
        fuzz::check(conversion.has_value(), "the koala picture converts");
        auto program = core::export_program(**conversion, (*conversion)->pixels);
        fuzz::check(program.has_value(), "the koala picture has a program");
        return Viewer{(*conversion)->settings, std::move(*program)};
    }();
    return made;
}

// The lines that aren't comments, in order.
std::vector<std::string> code_lines(const std::string& source, std::string_view comment) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < source.size()) {
        const std::size_t end = std::min(source.find('\n', at), source.size());
        const std::string line = source.substr(at, end - at);
        const std::size_t text = line.find_first_not_of(" \t");
        if (text != std::string::npos && line.compare(text, comment.size(), comment) != 0) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    constexpr std::array dialects{core::Assembler::kickass, core::Assembler::acme};
    const core::Assembler dialect = dialects[data[0] % dialects.size()];
    const Viewer& v = viewer();
    const auto plain = core::write_viewer_source(v.settings, v.program, dialect, std::string("picture.viewer.asm"));
    fuzz::check(plain.has_value(), "the plain name's source is written");
    const auto named = core::write_viewer_source(v.settings, v.program, dialect, std::string(fuzz::text_of(data + 1, size - 1)));
    fuzz::check(named.has_value(), "any name's source is written");
    const std::string_view comment = core::source_dialect(dialect).prefix;
    fuzz::check(code_lines(*named, comment) == code_lines(*plain, comment), "a name changes only comment lines");
    return 0;
}
