// The small records of three format families: the FLI-with-sprites colour choices, the hires band
// of the mixed format, and the VIC-II model of the SuperCPU format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/json/fwd.hpp"
#include "core/settings/enums.hpp"
#include "core/settings/fields.hpp"

namespace kelvorin::core {

// Where the hires band of the mixed format lies; the lines outside it are chunky blocks.
struct Mixed {
    std::uint64_t y0 = 64;   // first line of the hires band
    std::uint64_t y1 = 128;  // the line after it
    Chunky chunky = Chunky::c2x2;

    static constexpr std::array<std::string_view, 3> keys{"y0", "y1", "chunky"};
    static constexpr std::size_t field_index(std::string_view key) { return key_index(keys, key); }
    // The PNG note's entry "mixed", which may be null (core/settings/json.hpp); it is written as null
    // when the note has no record.
    static json::JsonResult<std::optional<Mixed>> from_json_bytes(json::TextReader& reader);
    static void to_json_compact(json::TextWriter& writer, const std::optional<Mixed>& mixed);
    friend bool operator==(const Mixed&, const Mixed&) = default;
};

// Lines of one chunky block of the mixed format.
constexpr std::uint64_t chunky_block_height(Chunky chunky) {
    switch (chunky) {
        case Chunky::c2x1: return 1;
        case Chunky::c2x2: return 2;
        case Chunky::c4x4: return 4;
    }
    return 2;
}

// The colour choices of hiresfli and koalafli. Slots 0-35 are the sprite bands (5k + j is band j of
// sprite k), slot 36 is $D025 and slot 37 $D026. A slot's colour is the fixed one when present, else
// the picked one, else the converter's.
struct Fli {
    static constexpr std::size_t band_slots = 36;
    static constexpr std::size_t slots = 38;
    static constexpr std::size_t d025_slot = 36;
    static constexpr std::size_t d026_slot = 37;

    OptionalColor d025;                // fixed by the user
    OptionalColor d026;                // fixed by the user
    std::vector<OptionalColor> owns;   // fixed own colour of each band slot
    std::vector<OptionalColor> picked; // chosen by the FLI colour tools, for all 38 slots
    OptionalColor bg;                  // the background fitting picked for koalafli

    // Fixes (or, with an absent colour, unfixes) one slot, clearing what a tool picked for it.
    // `slot` must be below 38.
    void set_slot_colour(std::size_t slot, OptionalColor colour);
    // The colour the user fixed for the slot, if any. `slot` must be below 38.
    OptionalColor fixed_colour(std::size_t slot) const;
    // The slot's colour as decided so far: the fixed one, else the picked one; absent leaves it to
    // the converter. `slot` must be below 38.
    OptionalColor slot_colour(std::size_t slot) const;

    static constexpr std::array<std::string_view, 5> keys{"d025", "d026", "owns", "picked", "bg"};
    static constexpr std::size_t field_index(std::string_view key) { return key_index(keys, key); }
    friend bool operator==(const Fli&, const Fli&) = default;
};

struct Scpu {
    VicModel vic = VicModel::c64;  // the C64C's chip shows a grey dot where the background is written

    static constexpr std::array<std::string_view, 1> keys{"vic"};
    static constexpr std::size_t field_index(std::string_view key) { return key_index(keys, key); }
    friend bool operator==(const Scpu&, const Scpu&) = default;
};

}  // namespace kelvorin::core
