// The records of the formats built from characters and of the sprite sheet: the charset logo
// (format ecm), the character formats (hireschars, mcchars, ecmchars) and the sprite sheet.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/fwd.hpp"
#include "core/settings/enums.hpp"
#include "core/settings/fields.hpp"

namespace kelvorin::core {

// The charset logo: the picture as a two-valued letter mask fitted into a character set.
struct Ecm {
    EcmShape shape = EcmShape::automatic;  // which part of the source is the letter
    float cut = 0.5f;            // letter-value threshold of a canvas pixel
    std::uint64_t limit = 64;    // characters the logo is fitted into when `reduce` is on
    bool reduce = true;          // merge the rarest patterns until the logo fits `limit`
    bool clean = true;           // remove single-pixel specks from the mask
    EcmMode mode = EcmMode::ecm; // 64 characters in extended colour mode, or 256 plain ones
    std::uint64_t reserved = 0;  // characters left blank at the start for the user's program

    // How the charset-logo converter reads the record: the blank and the full character always
    // follow the characters kept free, so at most capacity − 2 are kept free, and the limit lies
    // between the free characters plus those two and the capacity.
    std::uint64_t capacity() const { return mode == EcmMode::ecm ? 64 : 256; }
    std::uint64_t kept_free() const { return std::min(reserved, capacity() - 2); }
    std::uint64_t character_limit() const { return std::min(std::max(limit, kept_free() + 2), capacity()); }

    static constexpr std::array<std::string_view, 7> keys{"shape", "cut",  "limit",   "reduce",
                                                          "clean", "mode", "reserved"};
    static constexpr std::size_t field_index(std::string_view key) { return key_index(keys, key); }
    // The PNG note's entry "ecm", which may be null (core/settings/json.hpp).
    static json::JsonResult<std::optional<Ecm>> from_json_bytes(json::TextReader& reader);
    static void to_json_compact(json::TextWriter& writer, const std::optional<Ecm>& ecm);
    friend bool operator==(const Ecm&, const Ecm&) = default;
};

struct Chars {
    // The shared colours ($D021-$D024); absent entries are the converter's choice. hireschars uses
    // entry 0, mcchars 0-2, ecmchars all four.
    std::array<OptionalColor, 4> colors{};
    bool per_char = false;       // every character always shows in one colour (CharPad's colouring)
    std::uint64_t limit = 256;   // characters the picture is fitted into when `reduce` is on
    bool reduce = true;
    std::uint64_t reserved = 0;  // characters left blank at the start for the user's program

    // How the character converters read the record: the blank character follows the characters
    // kept free, so at most capacity − 1 are kept free; a limit at or below them gives them plus
    // the blank.
    // The glyphs the format's charset holds: 64 in extended background colour mode, else 256.
    static std::uint64_t capacity(Format format);
    std::uint64_t kept_free(Format format) const { return std::min(reserved, capacity(format) - 1); }
    std::uint64_t character_limit(Format format) const {
        const std::uint64_t free = kept_free(format);
        return limit > free ? std::min(limit, capacity(format)) : free + 1;
    }

    static constexpr std::array<std::string_view, 5> keys{"colors", "per_char", "limit", "reduce", "reserved"};
    static constexpr std::size_t field_index(std::string_view key) { return key_index(keys, key); }
    // The PNG note's entry "chars", which may be null (core/settings/json.hpp).
    static json::JsonResult<std::optional<Chars>> from_json_bytes(json::TextReader& reader);
    static void to_json_compact(json::TextWriter& writer, const std::optional<Chars>& chars);
    friend bool operator==(const Chars&, const Chars&) = default;
};

// A sheet of multicolour sprites whose pixels each take one of four roles: 0 transparent,
// 1 multicolour 1 ($D025), 2 own colour, 3 multicolour 2 ($D026). Kept as read; the sheet's
// converter normalises the roles where it uses them. A default-constructed sheet is the default.
struct SpriteSheet {
    std::array<std::uint8_t, 4> colors{4, 0, 12, 1};  // the C64 colour of each role
    std::uint8_t clear = 0;  // the role the source's transparent parts become
    std::array<std::string, 4> matches{"#ff00ff", "#000000", "#808080", "#ffffff"};  // source colour of each role
    std::vector<std::uint8_t> owns = std::vector<std::uint8_t>(8, 12);  // own colour of each sprite column
    bool auto_ = true;  // key "auto": the converter picks the colours from the source

    static constexpr std::array<std::string_view, 5> keys{"colors", "clear", "matches", "owns", "auto"};
    static constexpr std::size_t field_index(std::string_view key) { return key_index(keys, key); }
    // The PNG note's entry "sheet", which may be null (core/settings/json.hpp).
    static json::JsonResult<std::optional<SpriteSheet>> from_json_bytes(json::TextReader& reader);
    static void to_json_compact(json::TextWriter& writer, const std::optional<SpriteSheet>& sheet);
    friend bool operator==(const SpriteSheet&, const SpriteSheet&) = default;
};

}  // namespace kelvorin::core
