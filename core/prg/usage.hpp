// How much of a frame a viewer program needs, and how many sprites a picture puts on its lines: the
// records the format pictures put in their reports ("frame_use", "sprite_use") and their JSON.
//
// A 1 MHz viewer is measured by running it on the timing model; the SuperCPU viewer's use is fixed;
// the raced viewers' use follows from their line count.
#pragma once

#include "core/error.hpp"
#include "core/json/fwd.hpp"
#include "core/prg/emu.hpp"
#include "core/settings/enums.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvorin::core {

// One frame on one standard, in processor cycles of the usage's clock.
struct Measure {
    std::uint64_t frame = 0;   // cycles in one frame
    std::uint64_t kernel = 0;  // outside the idle loop, the VIC's cycles in them included
    std::uint64_t left = 0;    // in the idle loop, less the VIC's: free for other work
    std::uint64_t vic = 0;     // taken by the VIC (badlines, sprite fetches)

    // Writes `key` and the object {frame, kernel, left, vic} as the next entry of an open object.
    void to_json(json::TextWriter& writer, std::string_view key) const;
    // Sets `key` of `object` to that object.
    void to_json(json::Value& object, std::string_view key) const;
    friend bool operator==(const Measure&, const Measure&) = default;
};

// A viewer's processor use.
struct Usage {
    std::uint64_t per_phi2 = 1;  // processor cycles per phi2 cycle: 1, 20, 63 or 47
    std::string clock;           // "1 MHz", "20 MHz (SuperCPU)", "64 MHz" or "48 MHz"
    Measure pal;
    Measure ntsc;
    bool whole = false;          // no cycles left on either standard
    std::string how;             // how the numbers were obtained, for the user

    // {per_phi2, clock, pal, ntsc, whole, how}
    json::Value to_json() const;
    void to_json(json::TextWriter& writer) const;
    friend bool operator==(const Usage&, const Usage&) = default;
};

// A picture's sprites, line by line.
struct SpriteUse {
    // A run of consecutive lines with the same nonzero number of sprites. (Not `SpriteBand`: that is
    // the FLI + sprites formats' band of one hardware sprite.)
    struct Band {
        std::uint64_t first = 0;
        std::uint64_t last = 0;
        std::uint64_t sprites = 0;
        friend bool operator==(const Band&, const Band&) = default;
    };

    std::uint64_t hardware = 0;       // hardware sprites the viewer uses
    std::uint64_t placed = 0;         // sprites placed in the picture
    std::vector<std::string> roles;   // what they are for, a sentence each
    std::vector<Band> bands;
    std::uint64_t most = 0;           // the most on one line

    // {hardware, placed, roles, bands, most}; a band is [first, last, sprites]
    json::Value to_json() const;
    void to_json(json::TextWriter& writer) const;
    friend bool operator==(const SpriteUse&, const SpriteUse&) = default;
};

// A sprite's lines: its first line (may lie above the picture) and how many.
struct SpriteSpan {
    std::int64_t first = 0;
    std::int64_t lines = 0;
};

// Runs a 1 MHz viewer for four frames to settle, then counts one frame. Fails with the model's error.
Result<Measure> measure_frame(std::span<const std::uint8_t> prg, Standard standard);

// The viewer measured on PAL and NTSC; `note` says how its interrupts are laid out.
Result<Usage> measure_viewer_usage(std::span<const std::uint8_t> prg, std::string_view note);

// The SuperCPU viewer's use, which its construction fixes.
Usage scpu_viewer_usage();

// A raced viewer of `lines` picture lines at 64 or 48 MHz.
Usage raced_viewer_usage(std::uint64_t lines, Clock clock);

// Sprites per line over `lines` lines, each span counted where it meets them; placed is the number
// of spans.
SpriteUse count_sprite_use(std::uint64_t hardware, std::span<const SpriteSpan> spans, std::uint64_t lines,
                           std::vector<std::string> roles);

}  // namespace kelvorin::core
