// The 29 target formats, in the fixed order whose position is the format's number everywhere.
// What a format is and allows is the catalogue's (core/catalogue/catalogue.hpp).
#pragma once

#include "core/catalogue/enumeration.hpp"

namespace kelvorin::core {

// The target format; its index is the format's number everywhere.
struct Format : Enumeration<Format> {
    enum Value : std::uint8_t {
        hires, koala, hiresspr, koalaspr, hiresbdr, koalabdr, hiresfull, koalafull,
        hiresbdr_ntsc, koalabdr_ntsc, hiresfull_ntsc, koalafull_ntsc,
        hiresfli, koalafli, afli, fli, ecm, hireschars, mcchars, ecmchars, sprites,
        hires16, hires16full, hires16pal, mixed, chunky160, chunky80, hires240, koalascpu,
    };
    static constexpr std::array<std::string_view, 29> names{
        "hires", "koala", "hiresspr", "koalaspr", "hiresbdr", "koalabdr", "hiresfull", "koalafull",
        "hiresbdr-ntsc", "koalabdr-ntsc", "hiresfull-ntsc", "koalafull-ntsc",
        "hiresfli", "koalafli", "afli", "fli", "ecm", "hireschars", "mcchars", "ecmchars", "sprites",
        "hires16", "hires16full", "hires16pal", "mixed", "chunky160", "chunky80", "hires240", "koalascpu"};
    KELVORIN_ENUMERATION_BODY(Format, koala)
};

}  // namespace kelvorin::core
