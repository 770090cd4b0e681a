// Fitting the free sprite colours of an FLI + sprites picture to its painting: within a deadline,
// band colours and shared colours under which fewer of the painted pixels fail to show. The solver
// proposes, other shared colours are tried, single colour changes are made while they pay, changes
// that don't are taken back, and the picture keeps its own colours unless the result is better by
// every measure.
#pragma once

#include "core/flispr/picture.hpp"
#include "core/flispr/solve.hpp"
#include "core/flispr/suggest.hpp"
#include "core/settings/fli_mixed_scpu.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

// The monotonic clock a fit reads its deadline against; callers pass their own so that a run can be
// given a deadline far away or already past.
using MonotonicTime = std::chrono::steady_clock::time_point;
using MonotonicClock = std::function<MonotonicTime()>;

struct SpriteColorFit {
    FlisprBandColors band_colors{};
    std::uint16_t shared = 0;  // $D025 low, $D026 high
    bool timed_out = false;    // the deadline stopped the search while pixels still failed to show
    friend bool operator==(const SpriteColorFit&, const SpriteColorFit&) = default;
};

// The flags (a byte a pixel, 1 where the pixel can't show its colour) of the pixels split with the
// colours over all 200 lines.
std::vector<std::uint8_t> flispr_unshown_mask(std::span<const std::uint8_t> pixels, const FlisprPicture& picture,
                                              const FlisprColors& colors);

// What the scores of a fit read: the picture, its current pixels, their flags under the picture's
// own colours and the pixels that count (every one without a selection).
struct FitScoring {
    const FlisprPicture& picture;
    std::span<const std::uint8_t> pixels;
    std::span<const std::uint8_t> unshown_before;
    std::optional<std::span<const std::uint8_t>> selection;
};

// The weights of the counted pixels that can't show with the colours: 1 for a pixel that already
// failed with the picture's own colours, 2 for one the colours newly hide.
std::size_t fit_score(const FitScoring& scoring, const FlisprColors& colors);
// The same over the band's own lines alone, splitting only those.
std::size_t band_fit_score(const FitScoring& scoring, std::size_t band, const FlisprColors& colors);

// Which pixels (x, y) of a picture of the kind a list of wanted colours counts.
using FitPixelTest = std::function<bool(std::size_t x, std::size_t y, FlisprKind kind)>;
// Some sprite reaches the pixel: its hires x is below 312.
bool pixel_in_sprite_reach(std::size_t x, std::size_t y, FlisprKind kind);
// The pixel is in sprite reach and band `band` covers it.
FitPixelTest pixel_in_band(std::size_t band);

// The allowed colours (0 allows all 16) of the flagged, counted pixels that pass the test, most
// counted first, then the lower colour.
std::vector<std::uint8_t> wanted_colors(const FitScoring& scoring, std::uint16_t allowed,
                                        std::span<const std::uint8_t> flags, const FitPixelTest& test);

// The number of FLI cells (8 x 2 hires, 4 x 2 multicolour) holding a flagged pixel.
std::size_t count_clash_cells(std::span<const std::uint8_t> flags, FlisprKind kind);

// What a fit solves with; solve_flispr, or a stand-in that counts or shapes the solves.
using FlisprSolve = std::function<FlisprSolution(const FlisprSolveInput&)>;

// Colours for every slot `fixed` leaves free (neither set nor picked in it; the fixed slots keep its
// colours) under which fewer of the counted pixels fail to show. `pixels` is the current picture
// (hand edits included) with the format's pixel count; `selection`, a byte a pixel, 1 where a pixel
// counts. No search step starts after the deadline; one that has started runs to its end.
SpriteColorFit fit_flispr_colors(const FlisprPicture& picture, std::span<const std::uint8_t> pixels,
                                 std::uint16_t allowed, const Fli& fixed,
                                 std::optional<std::span<const std::uint8_t>> selection, MonotonicTime deadline,
                                 const MonotonicClock& clock, const FlisprSolve& solve = solve_flispr);

}  // namespace kelvorin::core
