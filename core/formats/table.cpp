// The table from format to code. Every family's header is named here and nowhere else; a row's
// empty slot is work its format does not have yet.
#include "core/formats/table.hpp"

#include "core/chars/convert.hpp"
#include "core/convert/driver.hpp"
#include "core/convert/generic.hpp"
#include "core/ecm/convert.hpp"
#include "core/export/mod.hpp"
#include "core/export/program.hpp"
#include "core/fli/convert.hpp"
#include "core/flispr/convert.hpp"
#include "core/hires16/solve.hpp"
#include "core/hires240/hires240.hpp"
#include "core/koalaspr/convert.hpp"
#include "core/mixed/mixed.hpp"
#include "core/prg/program.hpp"
#include "core/scpu/solve.hpp"
#include "core/sprites/sheet.hpp"

#include <array>

namespace kelvorin::core {
namespace {

// The formats whose data is their pixels: the export encodes them and builds their viewers.
constexpr FormatCode from_pixels(Format format, Result<Solved> (*solve)(const ConvertContext&)) {
    return {format, solve, plain_format_data, plain_format_program};
}
// The generic path converts the plain bitmaps and the 16-colour formats alike.
constexpr FormatCode generic(Format format) { return from_pixels(format, solve_generic); }
// The families whose picture objects answer their data and program themselves.
constexpr FormatCode own_picture(Format format, Result<Solved> (*solve)(const ConvertContext&)) {
    return {format, solve};
}

// In format order.
constexpr std::array<FormatCode, 29> table{{
    generic(Format::hires),
    generic(Format::koala),
    own_picture(Format::hiresspr, convert_koalaspr),
    own_picture(Format::koalaspr, convert_koalaspr),
    own_picture(Format::hiresbdr, convert_koalaspr),
    own_picture(Format::koalabdr, convert_koalaspr),
    own_picture(Format::hiresfull, convert_koalaspr),
    own_picture(Format::koalafull, convert_koalaspr),
    own_picture(Format::hiresbdr_ntsc, convert_koalaspr),
    own_picture(Format::koalabdr_ntsc, convert_koalaspr),
    own_picture(Format::hiresfull_ntsc, convert_koalaspr),
    own_picture(Format::koalafull_ntsc, convert_koalaspr),
    own_picture(Format::hiresfli, convert_flispr),
    own_picture(Format::koalafli, convert_flispr),
    own_picture(Format::afli, convert_fli),
    own_picture(Format::fli, convert_fli),
    own_picture(Format::ecm, convert_charset_logo),
    own_picture(Format::hireschars, convert_chars),
    own_picture(Format::mcchars, convert_chars),
    own_picture(Format::ecmchars, convert_chars),
    {Format::sprites, convert_sprite_sheet},
    generic(Format::hires16),
    from_pixels(Format::hires16full, solve_packed_full_screen),
    from_pixels(Format::hires16pal, solve_packed_full_screen),
    from_pixels(Format::mixed, convert_mixed),
    generic(Format::chunky160),
    generic(Format::chunky80),
    from_pixels(Format::hires240, convert_hires240_picture),
    own_picture(Format::koalascpu, convert_koalascpu),
}};

}  // namespace

const FormatCode& format_code(Format format) {
    const FormatCode& row = table.at(format.index());
    ensure(row.format == format, "format_code: the table is out of order");
    return row;
}

Result<Conversion> convert_picture(const Settings& settings, const PreparedSource* source) {
    const Settings eff = settings.effective();
    return drive_conversion(eff, source, format_code(eff.format));
}

}  // namespace kelvorin::core
