/*
 * Decodes a request body into a picture, states and thresholds, and dithers it by one of four
 * families. make_piece joins the arguments, the decoded body and the palette in Lab into the Piece
 * that the families read. Decoding takes any bit pattern as a float, so check_piece_colors is a
 * separate step that make_piece doesn't run. dither_piece picks the family, which builds a colour
 * mask for each pixel and passes it on with the picture. Whatever a family writes at a pixel not
 * to be dithered is overwritten at the end.
 */
#include "api/dither/piece.hpp"

#include "api/dither/cells.hpp"
#include "api/dither/ordered.hpp"
#include "core/dither/diffusion.hpp"
#include "core/dither/hand.hpp"
#include "core/dither/simplify.hpp"
#include "core/error.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace kelvorin::api::dither {

namespace {

using core::ColorMask;
using core::DitherMethod;
using core::MixPlan;

// Putting the bytes together by shifts gives the same value on a host of any byte order and needs
// no alignment, which matters for thresholds starting at byte 13 × n. The bytes 00 00 80 3F become
// 0x3F800000, which is 1.0.
float read_float(const std::uint8_t* p) {
    const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    return std::bit_cast<float>(bits);
}

// One byte a pixel: 1 where the state is 1 (`dithered`) or where it isn't (`!dithered`).
std::vector<std::uint8_t> flags(const Piece& piece, bool dithered) {
    std::vector<std::uint8_t> out(piece.size());
    // States 0, 1, 2 give 0, 1, 0 when `dithered` is true and 1, 0, 1 when it is false, so pixels
    // outside the piece count as fixed in the second form.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = (piece.body.states[i] == STATE_DITHER) == dithered;
    return out;
}

std::vector<std::uint8_t> diffuse(const Piece& piece) {
    const DitherPiece& options = piece.options;
    // The plan for the masks takes a 1 x 1 pixel; here the real pixel shape goes only into the
    // kernel.
    const MixPlan plan = MixPlan::for_method(piece.lab, options.method, 1, 1, core::WidePixels::diagonal);
    const std::vector<ColorMask> masks = pixel_color_masks(piece, plan);
    const std::vector<std::uint8_t> fixed = flags(piece, false);
    const core::DiffusionKernel kernel = core::build_diffusion_kernel(options.method.index(), options.px[0], options.px[1]);
    const std::vector<ColorMask> prepass = core::error_diffusion_color_masks(piece.body.picture, piece.lab, fixed);
    return core::diffuse_error(piece.body.picture, piece.lab, masks, fixed, kernel, options.amount, true, true, prepass)
        .indices;
}

std::vector<std::uint8_t> shade(const Piece& piece) {
    const DitherPiece& options = piece.options;
    core::Dither dither;
    dither.method = options.method;
    dither.strength = options.amount;
    dither.spread = options.spread;
    dither.simplify = options.simplify.value_or(0.5f);
    dither.pattern = core::DitherPattern::off;
    dither.wide = core::WidePixels::diagonal;
    dither.serpentine = true;

    // NaN is dealt with first because std::clamp would let it through. The default of 0.5 gives a
    // smoothing value of 20 × 0.5 = 10 below.
    const float simplify = std::isnan(dither.simplify) ? 0.0f : std::clamp(dither.simplify, 0.0f, 1.0f);
    // The cells choose their colours from the same smoothed picture that is shaded afterwards.
    // That is why cell_color_masks is called directly below: pixel_color_masks would read the
    // piece's own picture.
    const core::RgbImage smoothed = core::simplify_picture(piece.body.picture, options.px[0], options.px[1],
                                                           20.0f * simplify, 2, flags(piece, true));
    MixPlan plan = MixPlan::for_method(piece.lab, options.method, options.px[0], options.px[1],
                                       core::WidePixels::diagonal);
    // A stronger dither lowers the threshold: strength 2 gives 3, strength 0.5 gives 12. Strength
    // 0 takes infinity instead of dividing by zero.
    plan.set_gain_threshold(dither.strength > 0 ? 6.0f / dither.strength : std::numeric_limits<float>::infinity());
    const std::vector<ColorMask> masks = options.cells
                                             ? cell_color_masks(smoothed, piece, *options.cells, plan)
                                             : std::vector<ColorMask>(piece.size(), options.allowed);
    // Only the phase modulo 4 tells, and a whole-number phase keeps the pattern's sums in range.
    const std::array<std::uint64_t, 2> origin = options.origin.value_or(std::array<std::uint64_t, 2>{0, 0});
    return core::dither_hand_shaded(smoothed, piece.lab, masks, flags(piece, false), dither, options.px[0],
                                    options.px[1], static_cast<std::int64_t>(origin[0] % 4),
                                    static_cast<std::int64_t>(origin[1] % 4));
}

std::vector<std::uint8_t> ordered(const Piece& piece) {
    const MixPlan plan = MixPlan::for_method(piece.lab, piece.options.method, 1, 1, core::WidePixels::diagonal);
    // Without cells the masks are the allowed colours whatever the plan, so a second run would
    // only repeat the first. With cells the whole piece is dithered twice, once with masks planned
    // for mixing and once with flat_only masks, and choose_result keeps the one that measures
    // better.
    if (!piece.options.cells) return dither_piece_ordered(piece, pixel_color_masks(piece, plan));
    std::vector<std::uint8_t> first = dither_piece_ordered(piece, pixel_color_masks(piece, plan));
    std::vector<std::uint8_t> second = dither_piece_ordered(piece, pixel_color_masks(piece, MixPlan::flat_only()));
    return choose_result(piece, std::move(first), std::move(second));
}

std::vector<std::uint8_t> nearest(const Piece& piece) {
    const std::vector<ColorMask> masks = pixel_color_masks(piece, MixPlan::none());
    // No fixed flags are passed here, so the pixels that aren't to be dithered rely on
    // dither_piece to mark them.
    return core::quantize_nearest(piece.body.picture, piece.lab, masks);
}

}  // namespace

PieceBody read_piece_body(const DitherPiece& options, std::span<const std::uint8_t> body) {
    const unsigned per_pixel = options.ordered ? 17 : 13;
    ensure(static_cast<unsigned __int128>(options.w) * options.h <= body.size() / per_pixel,
                 "read_piece_body: the body is shorter than the piece");
    // The check above bounds w × h by the body's length, so this product can't wrap. For n = 16
    // the colours fill bytes 0-191, the states 192-207 and the thresholds, if ordered, 208-271.
    const std::size_t n = options.w * options.h;
    PieceBody out;
    out.picture = core::RgbImage(options.w, options.h);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = body.data() + 12 * i;
        out.picture.data[i] = {read_float(p), read_float(p + 4), read_float(p + 8)};
    }
    out.states.assign(body.begin() + static_cast<std::ptrdiff_t>(12 * n), body.begin() + static_cast<std::ptrdiff_t>(13 * n));
    if (options.ordered) {
        out.thresholds.resize(n);
        for (std::size_t i = 0; i < n; ++i) out.thresholds[i] = read_float(body.data() + 13 * n + 4 * i);
    }
    return out;
}

Piece make_piece(DitherPiece options, std::span<const std::uint8_t> body) {
    // The body and the Lab palette must both be worked out before `options` is moved into the
    // result.
    PieceBody read = read_piece_body(options, body);
    const core::LabPalette lab = core::palette_to_lab(options.palette);
    return {std::move(options), std::move(read), lab};
}

ArgResult<void> check_piece_colors(const PieceBody& body) {
    const core::RgbImage& picture = body.picture;
    // Every pixel is checked, whatever its state, and the first bad value ends the search. Its
    // index is told as column and row: in a piece 4 wide, pixel 6 is 2, 1.
    for (std::size_t i = 0; i < picture.data.size(); ++i)
        for (const float v : {picture.data[i].r, picture.data[i].g, picture.data[i].b})
            // Written so that NaN fails too.
            if (!(v >= 0.0f && v <= 255.0f))
                return std::unexpected(fmt::format("dither_piece: pixel {}, {} has the colour value {}, outside 0 to 255",
                                                   i % picture.w, i / picture.w, v));
    return {};
}

std::vector<std::uint8_t> dither_piece(const Piece& piece) {
    const DitherPiece& options = piece.options;
    std::vector<std::uint8_t> indices;
    // This must be asked first: an ordered piece carries a bayer or blue method, which isn't none
    // and would otherwise end up in diffuse.
    if (options.ordered) indices = ordered(piece);
    else if (is_hand(options.method)) indices = shade(piece);
    else if (options.method == DitherMethod::none) indices = nearest(piece);
    else indices = diffuse(piece);
    ensure(indices.size() == piece.size(), "dither_piece: a method gave the wrong number of pixels");
    // The ordered dither leaves 0 at these pixels, which is also a real palette index; 255 lets
    // the receiver tell them apart.
    for (std::size_t i = 0; i < indices.size(); ++i)
        if (piece.body.states[i] != STATE_DITHER) indices[i] = NOT_DITHERED;
    return indices;
}

}  // namespace kelvorin::api::dither
