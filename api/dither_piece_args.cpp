/*
 * Turns the command's JSON arguments into a DitherPiece whose settings the dithers can use. The
 * two descriptions tell the JSON reader the field names and which are required, and
 * read_dither_piece_args reads by them without judging the values. prepare_dither_piece then needs
 * the body too, because the size is checked against its length, and read_piece_body later counts
 * on that check. Only a size the body can't hold, an empty piece or cells with no colour to show
 * are refused there; other unusual settings are clamped, defaulted, dropped or passed on.
 */
#include "api/dither_piece_args.hpp"

#include "core/json/record.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

namespace kelvorin::core::json {

template <>
struct Description<api::dither::Cells> {
    static constexpr std::string_view name = "Cells";
    static constexpr std::array fields{
        field<&api::dither::Cells::cw>("cw", {.required = true}),
        field<&api::dither::Cells::ch>("ch", {.required = true}),
        field<&api::dither::Cells::n>("n", {.required = true}),
        field<&api::dither::Cells::free>("free", {.required = true}),
        field<&api::dither::Cells::lines>("lines"),
    };
};

// What an absent optional field means is settled in several places: prepare_dither_piece gives
// spread 0.15, pair_levels gives 16 levels, shade starts the origin at 0, 0, and an ordered dither
// without a map takes the pair branch.
template <>
struct Description<api::dither::Args> {
    static constexpr std::string_view name = "Args";
    static constexpr std::array fields{
        field<&api::dither::Args::w>("w", {.required = true}),
        field<&api::dither::Args::h>("h", {.required = true}),
        field<&api::dither::Args::method>("method", {.required = true}),
        field<&api::dither::Args::amount>("amount"),
        field<&api::dither::Args::px, api::UsizePair>("px"),
        field<&api::dither::Args::palette>("palette", {.required = true}),
        field<&api::dither::Args::allowed>("allowed", {.required = true}),
        field<&api::dither::Args::spread>("spread"),
        field<&api::dither::Args::levels>("levels"),
        field<&api::dither::Args::map>("map"),
        field<&api::dither::Args::cells>("cells"),
        field<&api::dither::Args::simplify>("simplify"),
        field<&api::dither::Args::origin, Optional<api::UsizePair>>("origin"),
    };
};

}  // namespace kelvorin::core::json

namespace kelvorin::api {

namespace {

using core::DitherMethod;

struct MethodName {
    std::string_view name;
    DitherMethod::Value method;
};

// The names sent don't always match the enumerators: "sierralite" is sierra, while "sierra" is
// sierra3. Match by this table, not by spelling.
constexpr std::array<MethodName, 10> METHOD_NAMES{{
    {"floyd", DitherMethod::floyd},
    {"atkinson", DitherMethod::atkinson},
    {"sierralite", DitherMethod::sierra},
    {"jjn", DitherMethod::jjn},
    {"stucki", DitherMethod::stucki},
    {"burkes", DitherMethod::burkes},
    {"sierra", DitherMethod::sierra3},
    {"sierra2", DitherMethod::sierra2},
    {"hand2", DitherMethod::hand2},
    {"hand4", DitherMethod::hand4},
}};

// The maps Knoll mixes serve; none for every other name, or no map.
std::optional<DitherMethod> knoll_map(const std::optional<std::string>& map) {
    // An absent map compares unequal to every name and so falls through to nullopt.
    if (map == "bayer2") return DitherMethod::bayer2;
    if (map == "bayer4") return DitherMethod::bayer4;
    if (map == "bayer8") return DitherMethod::bayer8;
    if (map == "blue") return DitherMethod::blue;
    return std::nullopt;
}

// The decimal digits of n × k, exactly, however large: the needed count of a huge piece is still
// told as it is.
std::string times(unsigned __int128 n, unsigned k) {
    // n × k may not fit even in 128 bits, so n is written out first and its digits are multiplied
    // from the right. For 16 × 17, 6 × 17 = 102 leaves 2 and carries 10, then 1 × 17 + 10 = 27
    // leaves 7 and carries 2, giving "272". The do loop makes n = 0 print as "0".
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<unsigned>(n % 10)));
        n /= 10;
    } while (n != 0);
    unsigned carry = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        const unsigned d = static_cast<unsigned>(*it - '0') * k + carry;
        *it = static_cast<char>('0' + d % 10);
        carry = d / 10;
    }
    // The last carry can have two digits: 9 × 17 = 153 leaves 3 and carries 15, put in front as 5
    // and then 1.
    for (; carry != 0; carry /= 10) digits.insert(digits.begin(), static_cast<char>('0' + carry % 10));
    return digits;
}

}  // namespace

ArgResult<dither::Args> read_dither_piece_args(const json::Value& args) {
    auto read = json::from_value<dither::Args>(args);
    if (!read) return std::unexpected(fmt::format("dither_piece: {}", read.error().message));
    return std::move(*read);
}

ArgResult<DitherPiece> prepare_dither_piece(const dither::Args& args, std::span<const std::uint8_t> body) {
    const bool ordered = args.method == "ordered";
    const unsigned per_pixel = ordered ? 17 : 13;
    // In 128 bits, so no size of piece wraps round to one a short body seems to hold.
    const unsigned __int128 n = static_cast<unsigned __int128>(args.w) * args.h;
    // Dividing the body's length avoids multiplying n, which could overflow. An ordered 4 x 4
    // piece with 271 bytes gives 271 / 17 = 15, less than 16, and fails with 272 needed; a longer
    // body passes.
    if (n == 0 || n > body.size() / per_pixel)
        return std::unexpected(fmt::format("dither_piece: {} bytes for {} x {} ({} needed)", body.size(), args.w,
                                           args.h, times(n, per_pixel)));

    DitherPiece piece;
    piece.w = args.w;
    piece.h = args.h;
    piece.ordered = ordered;
    if (ordered) {
        const std::optional<DitherMethod> knoll = knoll_map(args.map);
        // bayer4 matters for the other maps too: the pair branch doesn't read the method, but the
        // plan for the cell masks is made from it.
        piece.method = knoll.value_or(DitherMethod::bayer4);
        piece.pair_branch = !knoll;
    } else {
        const auto* found = std::ranges::find(METHOD_NAMES, args.method, &MethodName::name);
        // An unknown method name isn't an error; it gives the nearest colour without dithering.
        piece.method = found == METHOD_NAMES.end() ? DitherMethod::none : found->method;
    }
    const bool hand = piece.method == DitherMethod::hand2 || piece.method == DitherMethod::hand4;
    const bool diffusion = !ordered && !hand && piece.method != DitherMethod::none;
    // An amount of 1.5 stays 1.5 for hand4 and becomes 1 for floyd. For an ordered dither it
    // passes unchanged, and knoll_branch limits it itself.
    piece.amount = hand ? std::clamp(args.amount, 0.0f, 2.0f) : diffusion ? std::clamp(args.amount, 0.0f, 1.0f) : args.amount;
    piece.px = {std::clamp<std::uint64_t>(args.px[0], 1, MAX_PIECE_PIXEL_SIDE),
                std::clamp<std::uint64_t>(args.px[1], 1, MAX_PIECE_PIXEL_SIDE)};
    piece.palette = args.palette;
    // An empty mask opens all 16 colours, so a pixel has something to choose from.
    piece.allowed = args.allowed == 0 ? 0xFFFF : args.allowed;
    piece.spread = args.spread ? std::max(*args.spread, 0.0f) : 0.15f;
    piece.levels = args.levels;
    // The sides are tested for 0 before they divide. Cells that don't fit the piece exactly are
    // dropped without an error, and it is dithered as if none were sent: cw = 8 is kept for a
    // width of 24 but not for 20.
    if (args.cells && args.cells->cw != 0 && args.cells->ch != 0 && args.w % args.cells->cw == 0 &&
        args.h % args.cells->ch == 0)
        piece.cells = args.cells;
    // A cell with nothing to show once had its pixels take colour 0, allowed or not.
    if (piece.cells && piece.cells->n == 0 && piece.cells->free == 0 &&
        !(piece.cells->lines && piece.cells->lines->size() >= args.h))
        return std::unexpected(std::string("dither_piece: the cells may show no colour (n is 0 and none is free)"));
    piece.simplify = hand ? std::optional<float>(args.simplify.value_or(0.5f)) : args.simplify;
    piece.origin = args.origin;
    return piece;
}

}  // namespace kelvorin::api
