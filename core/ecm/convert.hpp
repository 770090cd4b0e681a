// Converting a picture into a charset logo: deciding what is letter (by the source's transparency,
// or by lightness against its surround), cutting the letter strength at the threshold on the
// canvas, cleaning lone pixels and merging the cheapest glyphs until the logo fits its budget.
//
// Luma, throughout: L = floor((R × 19595 + G × 38470 + B × 7471) / 65536 + 0.5) of a colour on the
// 0-255 scale, in single precision.
#pragma once

#include "core/ecm/picture.hpp"
#include "core/frame/geometry.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

// The format table's solver of the charset logo: an EcmPicture, or "a charset logo is whole 8 × 8
// cells: at least 8 × 8 pixels". Reads no quality: the logo has no refinement.
Result<Solved> convert_charset_logo(const ConvertContext& context);

float logo_luma(const Rgb& color);

struct SolvedLogo {
    IndexImage mask;                    // 1 letter, 0 ink, at the canvas size
    std::vector<std::uint8_t> changed;  // a cell each, row by row: 1 where the reduction rewrote it
    EcmShape shape = EcmShape::dark;    // as resolved
};

// The mask of the context's source under `ecm` and `limits`.
SolvedLogo solve_charset_logo(const ConvertContext& context, const Ecm& ecm, const LogoLimits& limits);

// A flag a pixel of the prepared picture: the exact black a turn added at each row's ends.
std::vector<std::uint8_t> outside_rotation_mask(const RgbImage& prepared);

// The shape `shape` stands for: itself unless auto; then alpha where the alpha plane holds both
// sides of 128, else dark where the surround's median luma is 128 or more, light below it (and
// with no edge pixel to read). `outside` is empty or a flag a prepared pixel.
EcmShape resolve_ecm_shape(EcmShape shape, const RgbImage* alpha, const RgbImage& prepared,
                           std::span<const std::uint8_t> outside);

// The letter strength 0-255 of the prepared pixels that the framing rectangle touches, in all three
// channels, and the rectangle in the cut's own pixels.
struct LetterStrength {
    RgbImage strength;
    CropRect rect;
};
LetterStrength ecm_letter_mask(const ConvertContext& context, EcmShape shape, std::span<const std::uint8_t> outside);

// The strength box-sampled onto w x h, across and then down, rounded after each pass: w × h whole
// values, row by row.
std::vector<float> resample_letter_strength(const LetterStrength& cut, std::size_t w, std::size_t h);

// The mask with every pixel unlike all four of its neighbours flipped; the picture's edge never flips.
IndexImage clean_letter_mask(const IndexImage& mask);

struct GlyphReduction {
    IndexImage mask;                    // the mask with the merged cells rewritten
    std::vector<std::uint8_t> changed;  // a cell each: 1 where the cell took another glyph
    bool merged = false;
};

// Merges the glyph of least Hamming distance × weight into its nearest, again and again, until at
// most `budget` glyphs besides blank and full are left.
GlyphReduction reduce_logo_glyphs(const IndexImage& mask, std::size_t budget);

}  // namespace kelvorin::core
