// A pasted or stamped piece dithered to the palette while the user moves it: the request body read
// into a picture, and the four families of method (error diffusion, hand shading, the interface's
// threshold map, the nearest colour), each optionally held to what a cell of the format may show.
//
// The piece is all the command sees: no document, no lock, nothing kept between requests.
#pragma once

#include "api/dither_piece_args.hpp"
#include "core/image.hpp"
#include "core/color/palette.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::api::dither {

// The request body: w × h colours (three little-endian 32-bit floats, sRGB 0-255), w × h states,
// and for an ordered dither w × h thresholds (little-endian 32-bit floats). Bytes past them are
// not read.
struct PieceBody {
    core::RgbImage picture;
    // 0 outside the piece (not dithered, left out of a cell's choice), 1 to dither, anything else
    // a fixed pixel (not dithered, but counted when a cell's colours are chosen).
    std::vector<std::uint8_t> states;
    std::vector<float> thresholds;  // empty unless ordered
};

// The body must hold the piece (prepare_dither_piece checked that); a shorter one is a broken invariant.
PieceBody read_piece_body(const DitherPiece& options, std::span<const std::uint8_t> body);

// One request ready to dither.
struct Piece {
    DitherPiece options;
    PieceBody body;
    core::LabPalette lab;  // the palette as sent, in Lab

    std::size_t size() const { return body.states.size(); }
    core::PixelShape shape() const { return {options.px[0], options.px[1]}; }
};

Piece make_piece(DitherPiece options, std::span<const std::uint8_t> body);

// Every colour value of the body is a number from 0 to 255: anything else (NaN, an infinity, 1e30)
// fails with "dither_piece: pixel {x}, {y} has the colour value {v}, outside 0 to 255".
ArgResult<void> check_piece_colors(const PieceBody& body);

inline constexpr std::uint8_t STATE_DITHER = 1;
inline constexpr std::uint8_t NOT_DITHERED = 255;

// One palette index a pixel, row by row; 255 for every pixel whose state is not 1.
std::vector<std::uint8_t> dither_piece(const Piece& piece);

}  // namespace kelvorin::api::dither
