/*
 * Dithers one piece sent with the request, without using the app. Arguments, preparation and
 * colors are checked in turn, and the first failure is the reply.
 */
#include "api/commands/dither.hpp"

#include "api/dither/piece.hpp"
#include "api/dither_piece_args.hpp"

#include <chrono>
#include <cmath>

namespace kelvorin::api {

CommandReply handle_dither_piece(App&, const json::Value& args, std::span<const std::uint8_t> body) {
    const auto read = read_dither_piece_args(args);
    if (!read) return CommandReply::fail(read.error());
    const auto start = std::chrono::steady_clock::now();
    auto prepared = prepare_dither_piece(*read, body);
    if (!prepared) return CommandReply::fail(prepared.error());
    const dither::Piece piece = dither::make_piece(std::move(*prepared), body);
    // The check reads the finished piece, so it comes after make_piece and before any dithering.
    if (auto checked = dither::check_piece_colors(piece.body); !checked) return CommandReply::fail(checked.error());
    std::vector<std::uint8_t> indices = dither::dither_piece(piece);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // JSON has no infinity or NaN, so such a time is sent as null.
    return CommandReply::success({{"ms", std::isfinite(ms) ? json::Value(ms) : json::Value()}}, std::move(indices));
}

}  // namespace kelvorin::api
