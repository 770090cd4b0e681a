// The setting enumerations: each a fixed list of names whose position is the stored value, so no
// list may be reordered (the formats' own list is the catalogue's, core/catalogue/format.hpp).
#pragma once

#include "core/catalogue/format.hpp"
#include "core/json/fwd.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kelvorin::core {

struct DitherMethod : Enumeration<DitherMethod> {
    enum Value : std::uint8_t {
        none, bayer2, bayer4, bayer8, blue, pair2, pair4, floyd, atkinson, sierra, jjn, stucki, burkes,
        sierra3, sierra2, hand2, hand4,
    };
    static constexpr std::array<std::string_view, 17> names{
        "none", "bayer2", "bayer4", "bayer8", "blue", "pair2", "pair4", "floyd", "atkinson",
        "sierra", "jjn", "stucki", "burkes", "sierra3", "sierra2", "hand2", "hand4"};
    KELVORIN_ENUMERATION_BODY(DitherMethod, pair2)
};

// The ordered methods: a threshold pattern over the picture.
constexpr bool is_ordered(DitherMethod m) {
    return m == DitherMethod::bayer2 || m == DitherMethod::bayer4 || m == DitherMethod::bayer8 || m == DitherMethod::blue;
}
// The error-diffusion methods.
constexpr bool is_diffusion(DitherMethod m) {
    switch (m) {
        case DitherMethod::floyd:
        case DitherMethod::atkinson:
        case DitherMethod::sierra:
        case DitherMethod::jjn:
        case DitherMethod::stucki:
        case DitherMethod::burkes:
        case DitherMethod::sierra3:
        case DitherMethod::sierra2: return true;
        default: return false;
    }
}
// The hand-shaded methods, which smooth the picture first.
constexpr bool is_hand(DitherMethod m) { return m == DitherMethod::hand2 || m == DitherMethod::hand4; }

// The pattern error diffusion follows; "none" reads as off.
struct DitherPattern : Enumeration<DitherPattern> {
    enum Value : std::uint8_t { off, bayer2, bayer4, bayer8, blue };
    static constexpr std::array<std::string_view, 5> names{"off", "bayer2", "bayer4", "bayer8", "blue"};
    static constexpr std::pair<std::string_view, Value> alias{"none", off};
    KELVORIN_ENUMERATION_BODY(DitherPattern, off)
};

// The pattern family on pixels twice as wide as tall.
struct WidePixels : Enumeration<WidePixels> {
    enum Value : std::uint8_t { diagonal, classic, rows };
    static constexpr std::array<std::string_view, 3> names{"diagonal", "classic", "rows"};
    KELVORIN_ENUMERATION_BODY(WidePixels, diagonal)
};

struct FrameMode : Enumeration<FrameMode> {
    enum Value : std::uint8_t { fill, fit };
    static constexpr std::array<std::string_view, 2> names{"fill", "fit"};
    KELVORIN_ENUMERATION_BODY(FrameMode, fill)
};

struct PixelAspect : Enumeration<PixelAspect> {
    enum Value : std::uint8_t { square, pal, ntsc };
    static constexpr std::array<std::string_view, 3> names{"square", "pal", "ntsc"};
    KELVORIN_ENUMERATION_BODY(PixelAspect, square)
};

struct ResampleFilter : Enumeration<ResampleFilter> {
    enum Value : std::uint8_t { lanczos, box, bilinear, nearest, majority, lanczosclean };
    static constexpr std::array<std::string_view, 6> names{"lanczos",  "box",      "bilinear",
                                                           "nearest",  "majority", "lanczosclean"};
    KELVORIN_ENUMERATION_BODY(ResampleFilter, lanczos)
};

// Block shape of the chunky rows of the mixed formats: block heights 1, 2 and 4 lines.
struct Chunky : Enumeration<Chunky> {
    enum Value : std::uint8_t { c2x1, c2x2, c4x4 };
    static constexpr std::array<std::string_view, 3> names{"2x1", "2x2", "4x4"};
    KELVORIN_ENUMERATION_BODY(Chunky, c2x2)
};

struct EcmShape : Enumeration<EcmShape> {
    enum Value : std::uint8_t { automatic, alpha, dark, light };
    static constexpr std::array<std::string_view, 4> names{"auto", "alpha", "dark", "light"};
    KELVORIN_ENUMERATION_BODY(EcmShape, automatic)
};

struct EcmMode : Enumeration<EcmMode> {
    enum Value : std::uint8_t { ecm, charset };
    static constexpr std::array<std::string_view, 2> names{"ecm", "charset"};
    KELVORIN_ENUMERATION_BODY(EcmMode, ecm)
};

struct SpriteKinds : Enumeration<SpriteKinds> {
    enum Value : std::uint8_t { both, hires, mc };
    static constexpr std::array<std::string_view, 3> names{"both", "hires", "mc"};
    KELVORIN_ENUMERATION_BODY(SpriteKinds, both)
};

struct PinKind : Enumeration<PinKind> {
    enum Value : std::uint8_t { automatic, hires, mc };
    static constexpr std::array<std::string_view, 3> names{"auto", "hires", "mc"};
    KELVORIN_ENUMERATION_BODY(PinKind, automatic)
};

struct VicModel : Enumeration<VicModel> {
    enum Value : std::uint8_t { c64, c64c };
    static constexpr std::array<std::string_view, 2> names{"c64", "c64c"};
    KELVORIN_ENUMERATION_BODY(VicModel, c64)
};

struct Quality : Enumeration<Quality> {
    enum Value : std::uint8_t { fast, best };
    static constexpr std::array<std::string_view, 2> names{"fast", "best"};
    KELVORIN_ENUMERATION_BODY(Quality, fast)
};

// The turbo clock of the 16-colour viewers, in MHz; its names are the strings "64" and "48".
struct Clock : Enumeration<Clock> {
    enum Value : std::uint8_t { mhz64, mhz48 };
    static constexpr std::array<std::string_view, 2> names{"64", "48"};
    KELVORIN_ENUMERATION_BODY(Clock, mhz64)
    // The PNG note's entry "clock", which may be null (core/settings/json.hpp).
    static json::JsonResult<std::optional<Clock>> from_json_bytes(json::TextReader& reader);
    static void to_json_compact(json::TextWriter& writer, const std::optional<Clock>& clock);
};

}  // namespace kelvorin::core
