/*
 * Settles the shared colours and the colours each cell may use, turns the target into palette
 * pixels under those limits, then reads the pixels back as character cells. convert_chars drives
 * the steps on one CharsPicture, whose limits, palette and set-up have to be filled before
 * draw_chars_picture reads them. A source that is nothing but matte leaves early with a flat
 * picture and skips the cost search. The majority filter has a road of its own: it makes no dither
 * input, and later steps test `input` to tell which road was taken.
 */
#include "core/chars/convert.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/cells/pairs.hpp"
#include "core/cells/solve.hpp"
#include "core/chars/colors.hpp"
#include "core/chars/fit.hpp"
#include "core/color/to_lab.hpp"
#include "core/convert/steps.hpp"
#include "core/convert/target.hpp"
#include "core/dither/dispatch.hpp"
#include "core/parallel.hpp"
#include "core/source/source.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace kelvorin::core {
namespace {

constexpr std::string_view REPAIRED_WARNING =
    "Some cells came out with colors they can't show (an allowed color left out?): they're outlined.";

// The source holds nothing but the matte: no alpha, and every pixel exactly the matte colour.
bool is_empty_picture(const ConvertContext& context) {
    // An alpha channel rules the shortcut out even if every pixel matches the matte.
    if (context.alpha) return false;
    const Rgb matte = matte_rgb(parse_hex_color(context.settings.frame.matte));
    return std::ranges::all_of(context.source.data, [&](const Rgb& p) { return p == matte; });
}

// An empty picture's shared colours: the background nearest the matte (or the fixed one), the other
// free slots the next colours of 11, 12, 15, 0, 1 and then the allowed ones, each once.
std::array<std::uint8_t, 4> empty_picture_colors(const ConvertContext& context, CharMode mode,
                                                 const FixedCharColors& fixed, std::span<const std::uint8_t> allowed) {
    const Rgb matte = matte_rgb(parse_hex_color(context.settings.frame.matte));
    std::array<std::uint8_t, 4> shared{};
    // Slot 0 is settled first because `taken` compares every other candidate with it.
    shared[0] = fixed[0] ? static_cast<std::uint8_t>(*fixed[0] & 15)
                         : nearest_allowed_color(rgb_to_lab(matte), context.allowed, context.lab);
    const std::size_t used = shared_color_count(mode);
    // A colour is taken when it is the background or is fixed in a later slot, so a free slot
    // doesn't repeat a colour the user has pinned further on.
    const auto taken = [&](std::uint8_t c) {
        if (c == shared[0]) return true;
        for (std::size_t k = 1; k < used; ++k)
            if (fixed[k] && (*fixed[k] & 15) == c) return true;
        return false;
    };
    std::vector<std::uint8_t> chain;
    for (const std::uint8_t c : {11, 12, 15, 0, 1})
        if (!taken(c) && std::ranges::find(allowed, c) != allowed.end()) chain.push_back(c);
    for (const std::uint8_t c : allowed)
        if (!taken(c)) chain.push_back(c);
    std::size_t next = 0;
    // Free slots draw from the chain in order and fall back to the background when it runs out. In
    // ECM with nothing fixed, all colours allowed and a matte nearest to 0, the result is {0, 11,
    // 12, 15}. Slots the mode doesn't use stay 0.
    for (std::size_t k = 1; k < used; ++k)
        shared[k] = fixed[k] ? static_cast<std::uint8_t>(*fixed[k] & 15) : next < chain.size() ? chain[next++] : shared[0];
    return shared;
}

// How many pixels of the target have each allowed colour as their nearest.
std::array<std::uint32_t, 16> nearest_color_counts(std::span<const Lab> pixels, std::size_t w, ColorMask allowed,
                                                   const LabPalette& palette) {
    const std::size_t rows = w == 0 ? 0 : pixels.size() / w;
    // Each row counts into its own array, so the workers share no counter; the rows are added up
    // afterwards.
    std::vector<std::array<std::uint32_t, 16>> per_row(rows);
    parallel_for(rows, [&](std::size_t y) {
        for (std::size_t x = 0; x < w; ++x) ++per_row[y][nearest_allowed_color(pixels[y * w + x], allowed, palette)];
    });
    std::array<std::uint32_t, 16> counts{};
    for (const auto& row : per_row)
        for (std::size_t c = 0; c < 16; ++c) counts[c] += row[c];
    return counts;
}

// The mix plan that the cell pair costs are computed with. It has to agree with how convert_chars
// makes the pixels later: the majority filter quantises to the nearest colour without dithering,
// so its costs are taken with method `none` whatever the dither settings say.
MixPlan pair_cost_plan(const ConvertContext& context, std::size_t pixel_width, std::size_t pixel_height) {
    const Dither& dither = context.settings.dither;
    const bool majority = context.settings.frame.filter == ResampleFilter::majority;
    MixPlan plan = MixPlan::for_method(context.lab, majority ? DitherMethod(DitherMethod::none) : dither.method,
                                       pixel_width, pixel_height, dither.wide);
    // A hand method's gain threshold falls as the dither gets stronger: strength 1 gives 6,
    // strength 0.5 gives 12. Strength 0 gets infinity, which also avoids the division by zero.
    if (plan.kind() == MixPlan::Kind::hand)
        plan.set_gain_threshold(dither.strength > 0 ? 6.0f / dither.strength : std::numeric_limits<float>::infinity());
    return plan;
}

}  // namespace

// A format without a text mode leaves the switch by `break` and yields nullopt, which
// convert_chars reports as an error.
std::optional<CharMode> char_mode_of(Format format) {
    switch (describe_format(format).text_mode) {
        case TextMode::hires: return CharMode::hires;
        case TextMode::multicolor: return CharMode::multicolor;
        case TextMode::ecm: return CharMode::ecm;
        case TextMode::none: break;
    }
    return std::nullopt;
}

// The values are matched to CharLimits by position, so they must stay in the order capacity,
// reserved, limit.
CharLimits char_limits(const Settings& settings) {
    const Format f = settings.format;
    return {static_cast<std::size_t>(Chars::capacity(f)), static_cast<std::size_t>(settings.chars.kept_free(f)),
            static_cast<std::size_t>(settings.chars.character_limit(f))};
}

// Warnings and outlined cells are appended, not replaced, so the picture should come in with both
// lists empty.
void draw_chars_picture(CharsPicture& picture, const IndexImage& dithered, const LabPalette& palette, bool reduce) {
    const CharsSetup& setup = picture.setup;
    const CharCells cells = chars_of_picture(setup, picture.palette, dithered);
    // The 1 is the blank character, which fit_charset doesn't count in its budget: a limit of 256
    // with 16 reserved leaves 239. The subtraction is unsigned, so the limit has to be greater
    // than the reserved count.
    const std::size_t budget = picture.limits.limit - picture.limits.reserved - 1;
    FittedChars fitted = reduce ? fit_charset(setup, palette, cells.cells, budget)
                                : FittedChars{cells.cells, std::vector<std::uint8_t>(cells.cells.size(), 0)};
    // One warning covers the whole picture, however many cells were repaired.
    if (std::ranges::find(cells.repaired, std::uint8_t{1}) != cells.repaired.end())
        picture.warnings.emplace_back(REPAIRED_WARNING);
    // Taken from the fitted cells, since fitting can change which cells have a colour of their
    // own; the drawing below must use the fallback that belongs to them.
    const std::uint8_t fallback = chars_fallback_color(setup, fitted.cells);
    picture.pixels = render_char_cells(setup, fitted.cells, cells.across, cells.down, fallback);
    // Outlined cells are stored as column, row: cell 85 of a picture 40 cells across is {5, 2}.
    for (std::size_t i = 0; i < fitted.changed.size(); ++i)
        if (fitted.changed[i]) picture.outlined.push_back({i % cells.across, i / cells.across});
}

Result<Solved> convert_chars(const ConvertContext& context) {
    const Settings& eff = context.settings;
    const std::optional<CharMode> mode = char_mode_of(eff.format);
    if (!mode) return std::unexpected(EngineError::msg("not a character format"));
    const std::size_t cw = cell_width(*mode);
    // Zero passes the remainder tests, so width and height each need a check of their own against
    // it. In multicolour, where a cell is 4 wide pixels across, a width of 162 is refused and 160
    // accepted.
    if (eff.w == 0 || eff.w % cw != 0 || eff.h % 8 != 0 || eff.h < 8)
        return std::unexpected(EngineError::msg(fmt::format("a picture in characters is whole {} × 8 cells", cw)));
    const FormatInfo& info = describe_format(eff.format);
    const std::size_t w = eff.w, h = eff.h, pw = info.px.w, ph = info.px.h;

    auto picture = std::make_shared<CharsPicture>();
    picture->limits = char_limits(eff);
    picture->palette = context.palette;
    CharsSetup& setup = picture->setup;
    setup.per_char = eff.chars.per_char;
    setup.mode = *mode;
    FixedCharColors fixed{};
    // Only the slots the mode uses are copied; a colour set for another slot stays unset here and
    // can't influence the choice.
    for (std::size_t k = 0; k < shared_color_count(*mode); ++k) fixed[k] = eff.chars.colors[k];
    const std::vector<std::uint8_t> allowed = allowed_color_list(context.allowed);
    const bool majority = eff.frame.filter == ResampleFilter::majority;

    if (is_empty_picture(context)) {
        setup.shared = empty_picture_colors(context, *mode, fixed, allowed);
        picture->pixels = IndexImage(w, h, setup.shared[0]);
        // Solved carries the target next to the picture, so it is built even though the pixels are
        // already known.
        RgbImage target = majority ? majority_picture(context, w, h).target : build_target_picture(context, w, h);
        return Solved{std::move(picture), std::move(target), std::nullopt, std::nullopt};
    }

    // The target, and on the dithered road what the dither reads: the hand methods' smoothing, the edges.
    std::optional<DitherInput> input;
    RgbImage target;
    if (majority) {
        target = majority_picture(context, w, h).target;
    } else {
        target = build_target_picture(context, w, h);
        input = dither_input(context, target, pw, ph);
    }
    // A reference to one of two locals, not a copy: `target` and `input` must not be moved from
    // until the dither below has read it.
    const RgbImage& aimed = input ? input->picture : target;
    const std::vector<Lab> lab = to_lab(aimed);
    const std::vector<float> costs =
        compute_cell_pair_costs(lab, w, h, context.lab, cw, 8, pair_cost_plan(context, pw, ph), eff.dither.spread);
    const CharColors colours = choose_char_colors(*mode, fixed, allowed, costs,
                                                  nearest_color_counts(lab, w, context.allowed, context.lab));
    // Must be set before the pixels are read into cells, because draw_chars_picture interprets
    // them through these shared colours.
    setup.shared = colours.shared;

    // The choice gives masks by cell, while dithering and quantising look them up by pixel.
    // `mask_view` only points into `masks`, which therefore has to outlive both calls.
    const std::vector<ColorMask> masks = expand_cell_masks(colours.masks, w, h, cw, 8);
    const std::span<const ColorMask> mask_view(masks);
    IndexImage dithered(input ? dither_picture(aimed, context.lab, eff.dither, mask_view, input->edge_view(), pw, ph)
                              : quantize_nearest(aimed, context.lab, mask_view),
                        w, h);

    draw_chars_picture(*picture, dithered, context.lab, eff.chars.reduce);

    // Moved out only now, since dither_picture read the edges through edge_view(). On the majority
    // road there are none.
    std::optional<std::vector<std::uint8_t>> edges = input ? std::move(input->edges) : std::nullopt;
    // The target handed back is the built one, not the version in `input` that the dither aimed
    // at.
    return Solved{std::move(picture), std::move(target), std::move(edges), std::nullopt};
}

}  // namespace kelvorin::core
