// The sprite colour tools of the FLI + sprites formats (hiresfli, koalafli): which band and shared
// colours would let a stroke show as painted, setting them, and fitting the free sprite colours to the
// painting.
#pragma once

#include "api/channel.hpp"
#include "core/flispr/fit.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace kelvorin::api {

CommandReply handle_fli_for(App& app, const json::Value& args, std::span<const std::uint8_t> body);
// Sets band colours, $D025 and $D026 to colours or Automatic, with an optional stroke, as one undo
// step; the other colours are settled so the change doesn't move them.
CommandReply handle_fli_colors(App& app, const json::Value& args, std::span<const std::uint8_t> body);

// `fli_fit`: no arguments; the body is empty or a selection mask of a byte a pixel.
CommandReply handle_fli_fit(App& app, const json::Value& args, std::span<const std::uint8_t> body);

// The search `fli_fit` fits the colours with: core::fit_flispr_colors unless another is given.
using SpriteColorSearch = std::function<core::SpriteColorFit(
    const core::FlisprPicture& picture, std::span<const std::uint8_t> pixels, std::uint16_t allowed,
    const core::Fli& fixed, std::optional<std::span<const std::uint8_t>> counted, core::MonotonicTime deadline,
    const core::MonotonicClock& clock)>;

// What `fli_fit` did, its time read from `clock` (the handler's is std::chrono::steady_clock).
struct FliFitRun {
    CommandReply reply;
    std::size_t settle_passes = 0;  // trial conversions of settling, over both tries
};
FliFitRun run_fli_fit(App& app, std::span<const std::uint8_t> body, const core::MonotonicClock& clock,
                      const SpriteColorSearch& search = {});

}  // namespace kelvorin::api
