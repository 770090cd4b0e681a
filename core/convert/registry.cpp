// The table from format to code. Every family's header is named here and nowhere else in the
// driver; a row's empty slot is work its format does not have yet.
#include "core/convert/registry.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/convert/generic.hpp"
#include "core/export/mod.hpp"
#include "core/export/program.hpp"
#include "core/hires240/hires240.hpp"
#include "core/mixed/mixed.hpp"
#include "core/prg/program.hpp"

#include <fmt/format.h>

#include <array>

namespace kelvorin::core {
namespace {

// The formats whose data is their pixels: the export encodes them and builds their viewers.
constexpr FormatCode from_pixels(Format format, Result<Solved> (*solve)(const ConvertContext&)) {
    return {format, solve, plain_format_data, nullptr, nullptr, plain_format_program};
}
// The generic path converts the plain bitmaps and the 16-colour formats alike.
constexpr FormatCode generic(Format format) { return from_pixels(format, solve_generic); }
constexpr FormatCode not_yet(Format format) { return {format}; }

// In format order.
constexpr std::array<FormatCode, 29> table{{
    generic(Format::hires),
    generic(Format::koala),
    not_yet(Format::hiresspr),
    not_yet(Format::koalaspr),
    not_yet(Format::hiresbdr),
    not_yet(Format::koalabdr),
    not_yet(Format::hiresfull),
    not_yet(Format::koalafull),
    not_yet(Format::hiresbdr_ntsc),
    not_yet(Format::koalabdr_ntsc),
    not_yet(Format::hiresfull_ntsc),
    not_yet(Format::koalafull_ntsc),
    not_yet(Format::hiresfli),
    not_yet(Format::koalafli),
    not_yet(Format::afli),
    not_yet(Format::fli),
    not_yet(Format::ecm),
    not_yet(Format::hireschars),
    not_yet(Format::mcchars),
    not_yet(Format::ecmchars),
    not_yet(Format::sprites),
    generic(Format::hires16),
    generic(Format::hires16full),
    generic(Format::hires16pal),
    from_pixels(Format::mixed, convert_mixed),
    generic(Format::chunky160),
    generic(Format::chunky80),
    from_pixels(Format::hires240, convert_hires240_picture),
    not_yet(Format::koalascpu),
}};

// What each kind of work is called in the stand-in sentence, before the format's name.
std::string_view work_subject(Work work) {
    switch (work) {
        case Work::convert: return "Converting to";
        case Work::data: return "The C64 data of";
        case Work::read_file: return "Opening the files of";
        case Work::write_file: return "Saving the files of";
        case Work::program: return "The C64 program of";
    }
    return "Converting to";
}

}  // namespace

const FormatCode& format_code(Format format) {
    const FormatCode& row = table.at(format.index());
    ensure(row.format == format, "format_code: the table is out of order");
    return row;
}

EngineError not_built(Work work, Format format) {
    return EngineError::msg(fmt::format("{} {} isn't available in this version yet: choose another format.",
                                        work_subject(work), describe_format(format).name));
}

Result<std::vector<std::uint8_t>> format_data(Format format, const Picture& picture, const IndexImage& pixels) {
    const FormatCode& code = format_code(format);
    if (!code.data) return std::unexpected(not_built(Work::data, format));
    return code.data(picture, pixels);
}

Result<Program> format_program(Format format, const Picture& picture, const IndexImage& pixels,
                               OptionalColor border) {
    const FormatCode& code = format_code(format);
    if (!code.program) return std::unexpected(not_built(Work::program, format));
    return code.program(picture, pixels, border);
}

}  // namespace kelvorin::core
