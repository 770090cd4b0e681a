// Which sprite colours would let a stroke show as painted on an FLI + sprites picture: the engine
// behind the interface's question before a stroke lands. It changes nothing; it says whether the
// stroke already shows, which band and shared colours to set if not, and what stands in the way.
#pragma once

#include "core/document/document.hpp"
#include "core/flispr/layers.hpp"
#include "core/flispr/picture.hpp"
#include "core/image.hpp"
#include "core/settings/fli_mixed_scpu.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

struct FliForReply {
    struct Own {
        std::uint8_t band = 0;
        std::uint8_t color = 0;
        friend bool operator==(const Own&, const Own&) = default;
    };
    struct Kept {
        std::uint8_t band = 0;
        std::size_t pixels = 0;  // other pixels that show the band's present colour
        std::uint8_t color = 0;  // the colour the stroke wanted there most
        friend bool operator==(const Kept&, const Kept&) = default;
    };
    std::vector<Own> owns;              // band colours to set, band ascending
    std::vector<std::uint8_t> blocked;  // user-set bands where the stroke still can't show
    std::vector<Kept> kept;             // band ascending
    OptionalColor d025, d026;           // only when they change
    bool fits = false;                  // the stroke shows as painted with the colours as they are
    friend bool operator==(const FliForReply&, const FliForReply&) = default;
};

// The sprite colours of a trial: $D025 in the low byte of `shared`, $D026 in the high byte.
struct FlisprColors {
    std::uint16_t shared = 0;
    FlisprBandColors owns{};
    std::uint8_t slot(std::size_t slot) const;
    void set_slot(std::size_t slot, std::uint8_t color);
    friend bool operator==(const FlisprColors&, const FlisprColors&) = default;
};

// The band whose sprite covers pixel (x, y), none at hires x 312 and beyond.
std::optional<std::size_t> flispr_band_of_pixel(std::size_t x, std::size_t y, FlisprKind kind);

// The colours with a count, allowed (0 allows all 16) and not excluded, most counted first, then
// the lower colour.
std::vector<std::uint8_t> slot_color_candidates(std::uint16_t allowed, const std::array<std::size_t, 16>& counts,
                                                std::span<const std::uint8_t> excluded);

// What a judgement of trial colours reads; everything but `picture` is a byte a pixel, except the
// touched stroke cells (4,000).
struct FlisprJudgeContext {
    const FlisprPicture& picture;
    std::span<const std::uint8_t> judged;                   // the judged picture J
    const FlisprLayers& judged_split;                       // J with the current colours
    std::optional<std::span<const std::uint8_t>> selection;
    std::span<const std::uint8_t> hand_set;
    std::span<const std::uint8_t> painted;                  // the stroke's pixels
    std::span<const std::uint8_t> touched;                  // stroke cells the stroke touches
};

// The number of pixels of J that can't show with the colours, or none when the colours would
// change how a pixel outside the selection looks, or hide a pixel the user set outside the stroke's
// cells that shows now.
std::optional<std::size_t> judge_flispr_colors(const FlisprJudgeContext& context, const FlisprColors& colors);

// Whether a pixel of the band that can't show lies in a touched stroke cell.
bool band_still_unshown(std::span<const std::uint8_t> unshown, std::span<const std::uint8_t> touched,
                        std::size_t band, FlisprKind kind);

// The suggestion for a stroke (`painted`: pixel and colour 0-15; indices past the picture are
// ignored) painted over `pixels` (hand edits included). `hand_set` is 1 where the user set the
// pixel. The picture's pixel count must be its format's.
FliForReply suggest_flispr_colors(const FlisprPicture& picture, const IndexImage& pixels,
                                  std::span<const PixelEdit> painted,
                                  std::optional<std::span<const std::uint8_t>> selection, std::uint16_t allowed,
                                  const Fli& fli, std::span<const std::uint8_t> hand_set);

}  // namespace kelvorin::core
