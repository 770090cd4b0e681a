// The options sent with an export, as the exports use them. The command layer reads them from the
// command's JSON (api/args); the engine only takes the record.
#pragma once

#include "core/catalogue/enumeration.hpp"
#include "core/settings/enums.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvorin::core {

// The pixel shape of a picture export: the framing's own three names.
using ExportAspect = PixelAspect;

// The assembler dialect of the source exports.
struct Assembler : Enumeration<Assembler> {
    enum Value : std::uint8_t { kickass, acme, ca65 };
    static constexpr std::array<std::string_view, 3> names{"kickass", "acme", "ca65"};
    constexpr Assembler(Value v = kickass) : Enumeration(static_cast<std::uint8_t>(v)) {}
    constexpr operator Value() const { return static_cast<Value>(index()); }
};

struct ExportOptions {
    std::uint64_t scale = 2;                     // "png-screen": 0 is taken as 1, above 8 as 8
    ExportAspect aspect = ExportAspect::square;  // "png-screen"'s pixel shape
    std::optional<std::uint8_t> border;          // the display's border and a standard file's border byte
    std::optional<bool> ntsc;                    // the display's screen; none follows the framing's aspect
    Assembler asm_ = Assembler::kickass;
    std::optional<std::string> file;             // the name the viewer source is saved under
    friend bool operator==(const ExportOptions&, const ExportOptions&) = default;
};

}  // namespace kelvorin::core
