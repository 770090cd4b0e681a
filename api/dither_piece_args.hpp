// The arguments of `dither_piece` (dithering a pasted piece for the brush preview): the record
// as sent, and the form the dither tool works from once the body's size has been checked.
#pragma once

#include "api/args.hpp"
#include "core/settings/enums.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvorin::api {

namespace dither {

// A cell constraint: cells of cw × ch pixels, each with at most n colours beside the free ones.
struct Cells {
    std::uint64_t cw = 0;
    std::uint64_t ch = 0;
    std::uint64_t n = 0;
    std::uint16_t free = 0;
    std::optional<std::vector<std::uint8_t>> lines;
    friend bool operator==(const Cells&, const Cells&) = default;
};

struct Args {
    std::uint64_t w = 0;
    std::uint64_t h = 0;
    std::string method;
    float amount = 1.0f;
    std::array<std::uint64_t, 2> px{1, 1};
    std::array<std::array<std::uint8_t, 3>, 16> palette{};
    std::uint16_t allowed = 0;
    std::optional<float> spread;
    std::optional<std::uint64_t> levels;
    std::optional<std::string> map;
    std::optional<Cells> cells;
    std::optional<float> simplify;
    std::optional<std::array<std::uint64_t, 2>> origin;
    friend bool operator==(const Args&, const Args&) = default;
};

}  // namespace dither

// A pixel side no screen comes near; held to it, the stages' size arithmetic cannot overflow.
inline constexpr std::uint64_t MAX_PIECE_PIXEL_SIDE = 65535;

// The piece as the dither tool takes it.
struct DitherPiece {
    std::size_t w = 0;
    std::size_t h = 0;
    // The kernel, or hand2 / hand4; for an ordered dither the plan (bayer2, bayer4, bayer8, blue);
    // none: each pixel takes the nearest usable colour.
    core::DitherMethod method = core::DitherMethod::none;
    bool ordered = false;  // the threshold map comes in the body
    // Ordered with a map other than bayer2, bayer4, bayer8 and blue: each pixel mixes two colours
    // at a fraction (the masks still come from bayer4's plan); with those four, Knoll mixes.
    bool pair_branch = false;
    float amount = 1.0f;
    std::array<std::uint64_t, 2> px{1, 1};  // 1 to MAX_PIECE_PIXEL_SIDE
    std::array<std::array<std::uint8_t, 3>, 16> palette{};
    std::uint16_t allowed = 0xFFFF;  // never 0
    float spread = 0.15f;            // never below 0
    std::optional<std::uint64_t> levels;
    std::optional<dither::Cells> cells;  // only when its cells divide the piece
    std::optional<float> simplify;       // always set for hand2 and hand4
    std::optional<std::array<std::uint64_t, 2>> origin;
    friend bool operator==(const DitherPiece&, const DitherPiece&) = default;
};

// The whole argument value as `dither::Args`; failures are "dither_piece: {reason}".
ArgResult<dither::Args> read_dither_piece_args(const json::Value& args);

// Checks the body holds the piece (13 bytes a pixel, 17 for "ordered") and brings the values into
// the tool's form; fails with "dither_piece: {} bytes for {} x {} ({} needed)".
ArgResult<DitherPiece> prepare_dither_piece(const dither::Args& args, std::span<const std::uint8_t> body);

}  // namespace kelvorin::api
