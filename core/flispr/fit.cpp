/*
 * Searches for sprite colours that let more of a painted picture show, judging each proposal by
 * splitting the pixels with it and weighing those that fail. A fit carries its best colours and
 * their score through a fresh solve, trials of other shared colours and a descent by single
 * changes, then undoes what doesn't pay. FitScoring holds the fixed side of these comparisons: the
 * pixels, the selection and the failures under the picture's own colours. Trials run in parallel,
 * each writing to its own element, and winners are picked afterwards in a plain loop, so the
 * choice doesn't depend on which trial ends first.
 */
#include "core/flispr/fit.hpp"

#include "core/color/palette.hpp"
#include "core/flispr/painting.hpp"
#include "core/flispr/split.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <ranges>

namespace kelvorin::core {

namespace {

// Shared colours a fit offers at most.
constexpr std::size_t SHARED_CANDIDATES = 4;

// Takes the kind, line backgrounds and palette from the picture but the sprite colours from the
// caller. The flags are indexed from the top of the whole picture even when only some lines are
// split, which band_fit_score relies on.
std::vector<std::uint8_t> split_unshown(std::span<const std::uint8_t> pixels, const FlisprPicture& picture,
                                        const FlisprColors& colors, std::size_t first_line, std::size_t last_line) {
    return split_flispr_layers(pixels, picture.kind, colors.shared, colors.owns, picture.bgs, picture.palette,
                               first_line, last_line)
        .unshown;
}

// The fit weights of the counted pixels first to last - 1 that the flags mark.
std::size_t weigh(const FitScoring& scoring, std::span<const std::uint8_t> flags, std::size_t first, std::size_t last) {
    // New failures weigh double, so colours can't win by moving a fault around: curing three old
    // failures at the price of two new ones goes from 3 to 4 and loses.
    std::size_t sum = 0;
    for (std::size_t i = first; i < last; ++i)
        if (flags[i] != 0 && (!scoring.selection || (*scoring.selection)[i] != 0))
            sum += scoring.unshown_before[i] != 0 ? 1 : 2;
    return sum;
}

std::size_t count_set(std::span<const std::uint8_t> flags) {
    return static_cast<std::size_t>(std::ranges::count_if(flags, [](std::uint8_t b) { return b != 0; }));
}

// A slot is a band number, or one of the two shared slots after the bands.
bool is_free(const Fli& fixed, std::size_t slot) { return !fixed.slot_colour(slot); }

// One colour change of a descent step and what it gains.
struct Move {
    std::size_t slot = 0;
    std::uint8_t color = 0;
};

// The solve of the fit: the current pixels as the target, no dither, the picture's backgrounds.
class FitSolver {
public:
    // Keeps references to the picture and the solve function, so both must outlive the solver. The
    // target is built once here and serves every call.
    FitSolver(const FlisprPicture& picture, std::span<const std::uint8_t> pixels, std::uint16_t allowed,
              const FlisprSolve& solve)
        : picture_(picture), allowed_(allowed), solve_(solve) {
        std::vector<std::uint8_t> indices(pixels.begin(), pixels.end());
        // The palette has 16 colours, so only the low four bits may reach the lookup.
        for (std::uint8_t& c : indices) c &= 15;
        target_ = RgbImage(indices_to_rgb(indices, picture.palette), flispr_width(picture.kind), FLISPR_LINES);
        dither_.method = DitherMethod::none;
        if (picture.bgs) line_backgrounds_.assign(picture.bgs->begin(), picture.bgs->end());
    }

    // Const because the shared colour trials call it from parallel_for; the solve function must
    // therefore bear being called from several threads at once.
    FlisprColors operator()(const Fli& fixed) const {
        const FlisprSolution solved = solve_({.kind = picture_.kind,
                                              .target = target_,
                                              .palette = picture_.palette,
                                              .allowed = allowed_,
                                              .dither = dither_,
                                              .fli = fixed,
                                              .background = picture_.bg,
                                              .line_backgrounds = line_backgrounds_,
                                              .edges = std::nullopt,
                                              .level = 1});
        return {solved.shared, solved.band_colors};
    }

private:
    const FlisprPicture& picture_;
    std::uint16_t allowed_;
    const FlisprSolve& solve_;
    RgbImage target_;
    Dither dither_;
    std::vector<OptionalColor> line_backgrounds_;
};

}  // namespace

std::vector<std::uint8_t> flispr_unshown_mask(std::span<const std::uint8_t> pixels, const FlisprPicture& picture,
                                              const FlisprColors& colors) {
    return split_unshown(pixels, picture, colors, 0, FLISPR_LINES);
}

std::size_t fit_score(const FitScoring& scoring, const FlisprColors& colors) {
    const std::vector<std::uint8_t> flags = flispr_unshown_mask(scoring.pixels, scoring.picture, colors);
    return weigh(scoring, flags, 0, flags.size());
}

// Cheaper than a full score, but it counts the full width of the band's lines, neighbouring bands
// included. Compare it only with another score of the same band, under colours that differ in that
// band alone.
std::size_t band_fit_score(const FitScoring& scoring, std::size_t band, const FlisprColors& colors) {
    const BandRect rect = band_rectangle(band, scoring.picture.kind);
    const std::vector<std::uint8_t> flags = split_unshown(scoring.pixels, scoring.picture, colors, rect.y0, rect.y1);
    const std::size_t width = flispr_width(scoring.picture.kind);
    return weigh(scoring, flags, rect.y0 * width, rect.y1 * width);
}

bool pixel_in_sprite_reach(std::size_t x, std::size_t, FlisprKind kind) {
    // Wide pixels are doubled to hires x first: multicolour x 155 is at 310 and in reach, 156 is
    // at 312 and out.
    return (kind == FlisprKind::hires ? x : 2 * x) < FREE_COLUMN_X;
}

FitPixelTest pixel_in_band(std::size_t band) {
    return [band](std::size_t x, std::size_t y, FlisprKind kind) { return flispr_band_of_pixel(x, y, kind) == band; };
}

std::vector<std::uint8_t> wanted_colors(const FitScoring& scoring, std::uint16_t allowed,
                                        std::span<const std::uint8_t> flags, const FitPixelTest& test) {
    const FlisprKind kind = scoring.picture.kind;
    const std::size_t width = flispr_width(kind);
    // Colours are masked to 0-15 as they are counted, so a stray upper bit in a pixel can't index
    // past the array.
    std::array<std::size_t, 16> counts{};
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i] != 0 && (!scoring.selection || (*scoring.selection)[i] != 0) && test(i % width, i / width, kind))
            ++counts[scoring.pixels[i] & 15];
    return slot_color_candidates(allowed, counts, {});
}

std::size_t count_clash_cells(std::span<const std::uint8_t> flags, FlisprKind kind) {
    const std::size_t width = flispr_width(kind);
    std::vector<std::uint8_t> cells(SCORE_CELLS, 0);
    std::size_t count = 0;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (flags[i] == 0) continue;
        // The first flagged pixel marks its cell, so a cell with eight failing pixels still counts
        // once.
        std::uint8_t& cell = cells[score_cell_index(i % width, i / width, kind)];
        count += cell == 0 ? 1 : 0;
        cell = 1;
    }
    return count;
}

// Between the steps `best` and `score` belong together: whatever replaces the colours replaces the
// score too, up to the pass that takes changes back. The first solve runs before the clock is
// read, so even a deadline already past gets one solver proposal.
SpriteColorFit fit_flispr_colors(const FlisprPicture& picture, std::span<const std::uint8_t> pixels,
                                 std::uint16_t allowed, const Fli& fixed,
                                 std::optional<std::span<const std::uint8_t>> selection, MonotonicTime deadline,
                                 const MonotonicClock& clock, const FlisprSolve& solve) {
    ensure(pixels.size() == flispr_width(picture.kind) * FLISPR_LINES, "an FLI + sprites picture of another size");
    ensure(!selection || selection->size() == pixels.size(), "a selection of another size than the picture");
    const FlisprColors own{picture.shared, picture.owns};
    const auto own_fit = [&](bool timed_out) { return SpriteColorFit{own.owns, own.shared, timed_out}; };

    const std::vector<std::uint8_t> before = flispr_unshown_mask(pixels, picture, own);
    const FitScoring scoring{picture, pixels, before, selection};
    const std::size_t least = weigh(scoring, before, 0, before.size());
    // Nothing fails to show, so no solve is spent.
    if (least == 0) return own_fit(false);

    // The solver's choice, kept only when it does better.
    const FitSolver solver(picture, pixels, allowed, solve);
    FlisprColors best = solver(fixed);
    std::size_t score = fit_score(scoring, best);
    if (score >= least) {
        best = own;
        score = least;
    }

    // Other shared colours, the bands solved again around each.
    std::vector<std::uint8_t> wanted_shared = wanted_colors(scoring, allowed, before, pixel_in_sprite_reach);
    // Each candidate costs a complete solve and a full score, hence the cut to the colours most
    // often missing.
    if (wanted_shared.size() > SHARED_CANDIDATES) wanted_shared.resize(SHARED_CANDIDATES);
    // The second slot builds on the winner of the first, because `best` is updated between them.
    // Running out of time here doesn't set the flag; the descent below reads the clock again and
    // does so if pixels still fail.
    for (const std::size_t slot : {Fli::d025_slot, Fli::d026_slot}) {
        if (!is_free(fixed, slot)) continue;
        if (score == 0 || clock() >= deadline) break;
        std::vector<std::uint8_t> candidates;
        std::ranges::copy_if(wanted_shared, std::back_inserter(candidates),
                             [&](std::uint8_t c) { return c != best.slot(slot); });
        std::vector<FlisprColors> solved(candidates.size());
        std::vector<std::size_t> scores(candidates.size());
        parallel_for(candidates.size(), [&](std::size_t k) {
            FlisprColors pair = best;
            pair.set_slot(slot, candidates[k]);
            Fli trial = fixed;
            // Both shared colours are pinned, also the one not on trial, so the solver is left to
            // choose the free bands around exactly this pair.
            trial.set_slot_colour(Fli::d025_slot, pair.slot(Fli::d025_slot));
            trial.set_slot_colour(Fli::d026_slot, pair.slot(Fli::d026_slot));
            solved[k] = {pair.shared, solver(trial).owns};
            scores[k] = fit_score(scoring, solved[k]);
        });
        std::optional<std::size_t> winner;
        // Equal scores go to the lower colour, whatever order the candidates came in.
        for (std::size_t k = 0; k < candidates.size(); ++k)
            if (!winner || scores[k] < scores[*winner] ||
                (scores[k] == scores[*winner] && candidates[k] < candidates[*winner]))
                winner = k;
        if (winner && scores[*winner] < score) {
            best = solved[*winner];
            score = scores[*winner];
        }
    }

    // Single colour changes while one gains.
    bool timed_out = false;
    // Every round makes the one change that gains most, then looks again at what still fails. It
    // ends when nothing fails, no move is left, no move gains or the deadline is reached.
    while (true) {
        if (score == 0) break;
        if (clock() >= deadline) {
            timed_out = true;
            break;
        }
        // Taken anew each round, so a band is offered the colours it lacks now. The shared slots
        // keep the list made from the picture's own failures.
        const std::vector<std::uint8_t> flags = flispr_unshown_mask(pixels, picture, best);
        std::vector<Move> moves;
        std::vector<std::size_t> banded;  // the bands that have a move
        for (std::size_t b = 0; b < SPRITE_BAND_COUNT; ++b) {
            if (!is_free(fixed, b)) continue;
            const std::size_t first = moves.size();
            for (const std::uint8_t c : wanted_colors(scoring, allowed, flags, pixel_in_band(b)))
                if (c != best.owns[b]) moves.push_back({b, c});
            if (moves.size() > first) banded.push_back(b);
        }
        for (const std::size_t slot : {Fli::d025_slot, Fli::d026_slot})
            if (is_free(fixed, slot))
                for (const std::uint8_t c : wanted_shared)
                    if (c != best.slot(slot)) moves.push_back({slot, c});
        if (moves.empty()) break;

        // One starting score a band serves all its moves. Bands without a move stay 0 and are
        // never read.
        std::array<std::size_t, SPRITE_BAND_COUNT> base{};
        parallel_for(banded.size(), [&](std::size_t k) { base[banded[k]] = band_fit_score(scoring, banded[k], best); });
        std::vector<std::int64_t> gains(moves.size());
        parallel_for(moves.size(), [&](std::size_t k) {
            FlisprColors trial = best;
            trial.set_slot(moves[k].slot, moves[k].color);
            // A band colour is measured over its band's lines, a shared colour over the whole
            // picture, since every band uses it. Before and after must come from the same measure.
            const bool band = moves[k].slot < SPRITE_BAND_COUNT;
            const std::size_t before_move = band ? base[moves[k].slot] : score;
            const std::size_t after_move = band ? band_fit_score(scoring, moves[k].slot, trial) : fit_score(scoring, trial);
            // Signed, because a move can do harm: 5 before and 8 after is a gain of -3, where
            // unsigned values would wrap to a huge one.
            gains[k] = static_cast<std::int64_t>(before_move) - static_cast<std::int64_t>(after_move);
        });
        std::size_t pick = 0;
        // On equal gains the lower colour wins within a slot; between slots the earlier move
        // stays, bands before shared colours.
        for (std::size_t k = 1; k < moves.size(); ++k)
            if (gains[k] > gains[pick] || (gains[k] == gains[pick] && moves[k].slot == moves[pick].slot &&
                                           moves[k].color < moves[pick].color))
                pick = k;
        if (gains[pick] < 1) break;
        best.set_slot(moves[pick].slot, moves[pick].color);
        // Scored afresh over the whole picture, as a band's gain was measured on its own lines
        // only.
        score = fit_score(scoring, best);
    }

    // Changes that don't pay on their own go back, each decision seeing those before it.
    for (std::size_t slot = 0; slot < Fli::slots; ++slot) {
        if (best.slot(slot) == own.slot(slot)) continue;
        FlisprColors trial = best;
        trial.set_slot(slot, own.slot(slot));
        const bool keep = slot < SPRITE_BAND_COUNT
                              ? band_fit_score(scoring, slot, best) < band_fit_score(scoring, slot, trial)
                              : fit_score(scoring, best) < fit_score(scoring, trial);
        if (!keep) best = trial;
    }

    // Better by every measure, or not at all: inside the selection, and over the whole picture no
    // more cells and no more pixels that can't show.
    const std::vector<std::uint8_t> after = flispr_unshown_mask(pixels, picture, best);
    const bool more_cells = count_clash_cells(after, picture.kind) > count_clash_cells(before, picture.kind);
    // The weight must fall, while cells and pixels need only not rise. A drop from 40 to 38 is
    // still refused if it spreads the failures from 20 cells to 21, and the picture's own colours
    // are returned.
    if (weigh(scoring, after, 0, after.size()) >= least || more_cells || count_set(after) > count_set(before))
        return own_fit(timed_out);
    return {best.owns, best.shared, timed_out};
}

}  // namespace kelvorin::core
