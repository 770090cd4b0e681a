// The setting enumerations: each a fixed list of names whose position is the stored value.
//
// A value converts to its `Value` enumerator, so it works in switch statements and comparisons
// (`format == Format::koala`); `index()` is the stored 8-bit number, `name()` the JSON name.
// Other code tests formats by index range, so no list may be reordered.
#pragma once

#include "core/json/fwd.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kelvorin::core {

// The shared behaviour of every enumeration; `Self` provides `Value`, `names` and optionally an
// `alias` (a second name that reads as one value and stands before it in error lists).
template <class Self>
class Enumeration {
public:
    constexpr std::uint8_t index() const { return index_; }
    constexpr std::string_view name() const { return Self::names[index_]; }

    static constexpr std::size_t count() { return Self::names.size(); }

    static std::optional<Self> from_index(std::size_t index) {
        if (index >= count()) return std::nullopt;
        return Self(static_cast<typename Self::Value>(index));
    }

    // Exact, case-sensitive; fails with "unknown variant `{name}`, expected {the accepted names}".
    static std::expected<Self, std::string> from_name(std::string_view name) {
        if constexpr (requires { Self::alias; })
            if (name == Self::alias.first) return Self(Self::alias.second);
        for (std::size_t i = 0; i < count(); ++i)
            if (Self::names[i] == name) return Self(static_cast<typename Self::Value>(i));
        return std::unexpected("unknown variant `" + std::string(name) + "`, expected " + expected_names());
    }

    // "`a` or `b`" for two names, else "one of `a`, `b`, …", the alias before the name it reads as.
    static std::string expected_names() {
        std::array<std::string_view, Self::names.size() + 1> accepted{};
        std::size_t n = 0;
        for (std::size_t i = 0; i < count(); ++i) {
            if constexpr (requires { Self::alias; })
                if (static_cast<std::size_t>(Self::alias.second) == i) accepted[n++] = Self::alias.first;
            accepted[n++] = Self::names[i];
        }
        if (n == 2) return "`" + std::string(accepted[0]) + "` or `" + std::string(accepted[1]) + "`";
        std::string out = "one of ";
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) out += ", ";
            out += "`" + std::string(accepted[i]) + "`";
        }
        return out;
    }

protected:
    constexpr explicit Enumeration(std::uint8_t index) : index_(index) {}

private:
    std::uint8_t index_;
};

// Declares the constructor from the enumerator, the default value and the conversion back.
#define KELVORIN_ENUMERATION_BODY(Self, fallback)                                         \
    constexpr Self(Value v = fallback) : Enumeration(static_cast<std::uint8_t>(v)) {}     \
    constexpr operator Value() const { return static_cast<Value>(index()); }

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

#undef KELVORIN_ENUMERATION_BODY

}  // namespace kelvorin::core
