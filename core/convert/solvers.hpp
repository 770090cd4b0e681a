// The solvers of the formats with data of their own, as the conversion driver calls them. Each
// returns its picture object behind the Picture interface, or the user's message; the driver passes
// a failure on unchanged.
//
// The format components define these; a format whose solver is not built yet fails with a sentence
// naming it (pending_solvers.cpp), so the rest of the program can already offer every format.
#pragma once

#include "core/convert/conversion.hpp"

namespace kelvorin::core {

// hiresspr to koalafull-ntsc: the effective settings, the target picture at the format's canvas, the
// palette and the allowed colours.
Result<SharedPicture> convert_koalaspr(const Settings& settings, const RgbImage& picture, const PaletteColors& palette,
                                       ColorMask allowed);
// hiresfli and koalafli; reads the context's no_source flag.
Result<SharedPicture> convert_flispr(const ConvertContext& context);
// afli and fli; any other format fails with "not a plain FLI format".
Result<SharedPicture> convert_fli(const ConvertContext& context);
// ecm; reads the context's source and alpha itself.
Result<SharedPicture> convert_charset_logo(const ConvertContext& context);
// hireschars, mcchars and ecmchars.
Result<SharedPicture> convert_chars(const ConvertContext& context);
// sprites.
Result<SharedPicture> convert_sprite_sheet(const ConvertContext& context);
// koalascpu.
Result<SharedPicture> convert_koalascpu(const ConvertContext& context);


// The sentence of a format that cannot be converted yet.
std::string format_not_available(Format format);

}  // namespace kelvorin::core
