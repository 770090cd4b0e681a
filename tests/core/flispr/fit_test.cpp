// Fitting the free sprite colours of an FLI + sprites picture to its painting: the scores and the
// pixel tests it is built from, the solver's proposal kept only when it does better, the shared
// colours the settings fix, the take-back of changes that don't pay, the final guard over the whole
// picture, the deadline, and the same colours whatever the number of workers.
#include "core/flispr/fit.hpp"

#include "core/parallel.hpp"
#include "tests/core/flispr/painting_fixture.hpp"
#include "tests/core/flispr/split_pictures.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace kelvorin::core {
namespace {

using testing::striped_flispr_picture;

// The clock of every fit here stands still; a deadline is far away or already past.
const MonotonicTime NOW = MonotonicTime{} + std::chrono::hours(1);
const MonotonicClock CLOCK = [] { return NOW; };
constexpr MonotonicTime FAR = MonotonicTime::max();
constexpr MonotonicTime PAST = MonotonicTime{};

void paint_block(FlisprPicture& p, std::size_t x0, std::size_t y0, std::size_t w, std::size_t h, std::uint8_t c) {
    for (std::size_t y = y0; y < y0 + h; ++y)
        for (std::size_t x = x0; x < x0 + w; ++x) p.image.data[y * p.image.w + x] = c;
}

// A hires cell (8 x 2 at x, y) of three colours: `a` on its first sprite pixel, then `b` on
// `b_columns` columns and `c` on the rest. On the striped picture it shows only when its band's
// colour is one of them; else the split leaves the smaller of b and c (2 x 2 pixels of `c` by
// default) unshown.
void three_colour_cell(FlisprPicture& p, std::size_t x, std::size_t y, std::uint8_t a, std::uint8_t b = 6,
                       std::uint8_t c = 7, std::size_t b_columns = 2) {
    paint_block(p, x, y, 4, 2, a);
    paint_block(p, x + 4, y, b_columns, 2, b);
    paint_block(p, x + 4 + b_columns, y, 4 - b_columns, 2, c);
}

FlisprColors colours_of(const FlisprPicture& p) { return {p.shared, p.owns}; }
SpriteColorFit fit_of(const FlisprColors& colours, bool timed_out) { return {colours.owns, colours.shared, timed_out}; }

// The own colours of the striped picture, with sprite 0's bands black so that $D025 shows nothing
// there: a shared colour can change freely.
FlisprPicture free_d025_picture() {
    FlisprPicture p = striped_flispr_picture(FlisprKind::hires);
    for (std::size_t b = 0; b < 5; ++b) p.owns[b] = 0;
    return p;
}

// A solver that answers every solve with the same colours and counts the solves.
struct FixedSolver {
    FlisprColors answer;
    std::vector<Fli> asked;
    FlisprSolve solve() {
        return [this](const FlisprSolveInput& input) {
            asked.push_back(input.fli);
            FlisprSolution s;
            s.band_colors = answer.owns;
            s.shared = answer.shared;
            return s;
        };
    }
};

SpriteColorFit fit(const FlisprPicture& p, FixedSolver& solver, const Fli& fixed = {}, MonotonicTime deadline = FAR,
                   std::optional<std::span<const std::uint8_t>> selection = std::nullopt) {
    return fit_flispr_colors(p, p.image.data, 0, fixed, selection, deadline, CLOCK, solver.solve());
}

Fli shared_fixed(OptionalColor d025, OptionalColor d026) {
    Fli fli;
    fli.d025 = d025;
    fli.d026 = d026;
    return fli;
}

TEST(FitFlisprColors, ScoresWeighNewlyHiddenPixelsTwiceAndCountOnlyTheSelection) {
    FlisprPicture p = striped_flispr_picture(FlisprKind::hires);
    three_colour_cell(p, 48, 50, 5);  // band 6: 4 pixels already unshown
    three_colour_cell(p, 80, 50, 2);  // band 11: shows through its band colour 2
    const FlisprColors own = colours_of(p);
    const std::vector<std::uint8_t> before = flispr_unshown_mask(p.image.data, p, own);
    EXPECT_EQ(std::ranges::count(before, 1), 4);
    FlisprColors hide = own;
    hide.owns[11] = 9;  // hides 4 more pixels

    std::vector<std::uint8_t> band_11_cell(p.image.data.size(), 0);
    for (std::size_t y = 50; y < 52; ++y)
        for (std::size_t x = 80; x < 88; ++x) band_11_cell[y * 320 + x] = 1;
    const FitScoring all{p, p.image.data, before, std::nullopt};
    const FitScoring selected{p, p.image.data, before, band_11_cell};
    EXPECT_EQ(fit_score(all, own), 4u);
    EXPECT_EQ(fit_score(all, hide), 12u);
    EXPECT_EQ(fit_score(selected, hide), 8u);
    EXPECT_EQ(fit_score(selected, own), 0u);
    // A band's score is over every pixel of its lines: band 6 (lines 42-83) and band 11 (38-79)
    // both hold line 50; band 7 (84-125) and band 0 (0-39) don't.
    EXPECT_EQ(band_fit_score(all, 6, hide), 12u);
    EXPECT_EQ(band_fit_score(all, 11, hide), 12u);
    EXPECT_EQ(band_fit_score(all, 7, hide), 0u);
    EXPECT_EQ(band_fit_score(all, 0, hide), 0u);
    EXPECT_EQ(band_fit_score(selected, 6, hide), 8u);
}

TEST(FitFlisprColors, PixelTestsEndAtTheLastSpriteColumn) {
    struct Case {
        std::size_t x, y;
        FlisprKind kind;
        bool reach;
        std::optional<std::size_t> band;
    };
    const std::vector<Case> cases{
        {0, 0, FlisprKind::hires, true, 0},           {23, 0, FlisprKind::hires, true, 0},
        {24, 0, FlisprKind::hires, true, 5},          {311, 197, FlisprKind::hires, true, 34},
        {311, 198, FlisprKind::hires, true, 35},      {312, 100, FlisprKind::hires, false, std::nullopt},
        {319, 199, FlisprKind::hires, false, std::nullopt}, {11, 0, FlisprKind::multicolor, true, 0},
        {12, 0, FlisprKind::multicolor, true, 5},     {155, 100, FlisprKind::multicolor, true, 32},
        {156, 100, FlisprKind::multicolor, false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pixel_in_sprite_reach(c.x, c.y, c.kind), c.reach) << c.x << "," << c.y;
        for (std::size_t b = 0; b < SPRITE_BAND_COUNT; ++b)
            EXPECT_EQ(pixel_in_band(b)(c.x, c.y, c.kind), c.band == b) << c.x << "," << c.y << " band " << b;
    }
}

TEST(FitFlisprColors, WantedColorsByCountThenColorOfTheCountedFlaggedPixels) {
    FlisprPicture p = striped_flispr_picture(FlisprKind::hires);
    std::vector<std::uint8_t> flags(p.image.data.size(), 0);
    const auto flag = [&](std::size_t x, std::size_t y, std::uint8_t c) {
        p.image.data[y * 320 + x] = c;
        flags[y * 320 + x] = 1;
    };
    for (std::size_t x = 0; x < 3; ++x) flag(30 + x, 10, 9), flag(30 + x, 11, 4);  // band 5
    for (std::size_t x = 0; x < 5; ++x) flag(100 + x, 60, 12);                     // band 11
    for (std::size_t x = 312; x < 320; ++x) flag(x, 10, 1);                         // past every sprite
    p.image.data[20 * 320 + 40] = 13;                                              // not flagged
    std::vector<std::uint8_t> no_twelves(p.image.data.size(), 1);
    for (std::size_t x = 0; x < 5; ++x) no_twelves[60 * 320 + 100 + x] = 0;

    const FitScoring all{p, p.image.data, flags, std::nullopt};
    const FitScoring selected{p, p.image.data, flags, no_twelves};
    using Colors = std::vector<std::uint8_t>;
    EXPECT_EQ(wanted_colors(all, 0, flags, pixel_in_sprite_reach), (Colors{12, 4, 9}));
    EXPECT_EQ(wanted_colors(all, 0, flags, [](std::size_t, std::size_t, FlisprKind) { return true; }),
              (Colors{1, 12, 4, 9}));
    EXPECT_EQ(wanted_colors(all, 1 << 9 | 1 << 12, flags, pixel_in_sprite_reach), (Colors{12, 9}));
    EXPECT_EQ(wanted_colors(selected, 0, flags, pixel_in_sprite_reach), (Colors{4, 9}));
    EXPECT_EQ(wanted_colors(all, 0, flags, pixel_in_band(5)), (Colors{4, 9}));
    EXPECT_EQ(wanted_colors(all, 0, flags, pixel_in_band(11)), (Colors{12}));
    EXPECT_EQ(wanted_colors(all, 0, flags, pixel_in_band(6)), (Colors{}));
}

TEST(FitFlisprColors, ClashCellsAreTheFliCellsOfTheKind) {
    struct Case {
        FlisprKind kind;
        std::vector<std::array<std::size_t, 2>> flagged;
        std::size_t cells;
    };
    const std::vector<Case> cases{
        {FlisprKind::hires, {}, 0},
        {FlisprKind::hires, {{0, 0}, {7, 1}}, 1},
        {FlisprKind::hires, {{7, 0}, {8, 0}}, 2},
        {FlisprKind::hires, {{0, 1}, {0, 2}}, 2},
        {FlisprKind::hires, {{319, 199}, {312, 198}}, 1},
        {FlisprKind::multicolor, {{0, 0}, {3, 1}}, 1},
        {FlisprKind::multicolor, {{3, 0}, {4, 0}}, 2},
        {FlisprKind::multicolor, {{159, 199}, {156, 198}, {155, 198}}, 2},
    };
    for (const Case& c : cases) {
        const std::size_t width = flispr_width(c.kind);
        std::vector<std::uint8_t> flags(width * FLISPR_LINES, 0);
        for (const auto& [x, y] : c.flagged) flags[y * width + x] = 1;
        EXPECT_EQ(count_clash_cells(flags, c.kind), c.cells) << c.flagged.size();
    }
}

TEST(FitFlisprColors, EveryCountedPixelShowingKeepsTheColorsWithoutSolving) {
    FlisprPicture clash = striped_flispr_picture(FlisprKind::hires);
    three_colour_cell(clash, 48, 50, 5);
    std::vector<std::uint8_t> elsewhere(clash.image.data.size(), 0);
    elsewhere[150 * 320 + 200] = 1;
    for (const MonotonicTime deadline : {FAR, PAST}) {
        FixedSolver solver{colours_of(clash), {}};
        const FlisprPicture plain = striped_flispr_picture(FlisprKind::hires);
        EXPECT_EQ(fit(plain, solver, {}, deadline), fit_of(colours_of(plain), false));
        EXPECT_EQ(fit(clash, solver, {}, deadline, elsewhere), fit_of(colours_of(clash), false));
        EXPECT_EQ(solver.asked.size(), 0u);
    }
}

TEST(FitFlisprColors, KeepsTheSolversColorsOnlyWhenStrictlyBetter) {
    // Band 6 holds two cells of 4 unshown pixels each, band 11 a cell that shows through its colour.
    FlisprPicture p = striped_flispr_picture(FlisprKind::hires);
    three_colour_cell(p, 48, 50, 5);
    three_colour_cell(p, 48, 60, 5);
    three_colour_cell(p, 80, 50, 2);
    const FlisprColors own = colours_of(p);
    FlisprColors fixes = own;
    fixes.owns[6] = 5;  // shows all 8 pixels
    FlisprColors level = fixes;
    level.owns[11] = 9;  // and hides 4, which weigh 8: no better than before
    FlisprColors worse = own;
    worse.owns[11] = 9;
    struct Case {
        FlisprColors solved, result;
        bool timed_out;
    };
    // With the deadline past no search follows: what comes back is the solver's proposal or the
    // picture's colours.
    for (const Case& c : {Case{fixes, fixes, false}, Case{level, own, true}, Case{worse, own, true}}) {
        FixedSolver solver{c.solved, {}};
        EXPECT_EQ(fit(p, solver, {}, PAST), fit_of(c.result, c.timed_out));
        EXPECT_EQ(solver.asked.size(), 1u);
    }
}

TEST(FitFlisprColors, NeverChangesNorOffersAFixedSharedColor) {
    // Three bands each hold a cell whose 2 x 2 pixels of colour 7 can't show.
    FlisprPicture p = free_d025_picture();
    for (const std::size_t x : {48, 80, 128}) three_colour_cell(p, x, 50, 5);
    FlisprColors d025_seven = colours_of(p);
    d025_seven.shared = 0x0107;
    FlisprColors bands_seven = colours_of(p);
    for (const std::size_t b : {6, 11, 16}) bands_seven.owns[b] = 7;
    struct Case {
        Fli fixed;
        FlisprColors result;
    };
    // $D025 as 7 shows them all at once; fixed, every band takes 7 instead, as $D026 can't take it
    // without hiding sprite 0's white.
    for (const Case& c : {Case{{}, d025_seven}, Case{shared_fixed(0, std::nullopt), bands_seven},
                          Case{shared_fixed(0, 1), bands_seven}}) {
        FixedSolver solver{colours_of(p), {}};
        EXPECT_EQ(fit(p, solver, c.fixed), fit_of(c.result, false));
        for (const Fli& asked : solver.asked) {
            if (c.fixed.d025) {
                EXPECT_EQ(asked.d025, c.fixed.d025);
            }
            if (c.fixed.d026) {
                EXPECT_EQ(asked.d026, c.fixed.d026);
            }
        }
    }
}

TEST(FitFlisprColors, TakesBackABandChangeThatNoLongerPays) {
    FlisprPicture p = free_d025_picture();
    for (const std::size_t x : {48, 80, 128}) three_colour_cell(p, x, 50, 5);
    // The solver gives band 6 colour 7 as well as $D025, which shows band 6's pixels already.
    FlisprColors solved = colours_of(p);
    solved.shared = 0x0107;
    solved.owns[6] = 7;
    FlisprColors expected = colours_of(p);
    expected.shared = 0x0107;
    FixedSolver solver{solved, {}};
    EXPECT_EQ(fit(p, solver), fit_of(expected, false));
}

TEST(FitFlisprColors, DiscardsAResultThatHidesMoreOfTheWholePicture) {
    const Fli fixed = shared_fixed(0, 1);
    // Inside the selection a band 6 cell of which 4 (or 2) pixels of colour 7 can't show; outside
    // it, band 6 cells that show through the band's colour 2 and can't show with 7.
    struct Case {
        std::size_t inside_b_columns;
        std::vector<std::size_t> outside_lines;
        bool discarded;
    };
    const std::vector<Case> cases{
        {2, {}, false},
        {2, {60}, false},      // as many cells and pixels as before
        {2, {60, 70}, true},   // more cells
        {3, {60}, true},       // as many cells, more pixels
    };
    for (const Case& c : cases) {
        FlisprPicture p = striped_flispr_picture(FlisprKind::hires);
        three_colour_cell(p, 48, 50, 5, 6, 7, c.inside_b_columns);
        for (const std::size_t y : c.outside_lines) three_colour_cell(p, 48, y, 2, 6, 8);
        std::vector<std::uint8_t> selection(p.image.data.size(), 0);
        for (std::size_t y = 50; y < 52; ++y)
            for (std::size_t x = 48; x < 56; ++x) selection[y * 320 + x] = 1;
        FlisprColors fitted = colours_of(p);
        fitted.owns[6] = 7;
        FixedSolver solver{colours_of(p), {}};
        EXPECT_EQ(fit(p, solver, fixed, FAR, selection), fit_of(c.discarded ? colours_of(p) : fitted, false))
            << c.inside_b_columns << " " << c.outside_lines.size();
    }
}

TEST(FitFlisprColors, TimedOutOnlyWhenTheDeadlineStoppedASearchWithPixelsLeft) {
    FlisprPicture fixable = striped_flispr_picture(FlisprKind::hires);
    three_colour_cell(fixable, 48, 50, 5);
    FlisprColors band_seven = colours_of(fixable);
    band_seven.owns[6] = 7;
    // Past every sprite nothing can show a third colour: no move, no wanted shared colour.
    FlisprPicture past_sprites = striped_flispr_picture(FlisprKind::hires);
    three_colour_cell(past_sprites, 312, 50, 5);
    const Fli fixed = shared_fixed(0, 1);
    struct Case {
        const FlisprPicture& picture;
        FlisprColors solved;
        MonotonicTime deadline;
        SpriteColorFit result;
        std::size_t solves;
    };
    const std::vector<Case> cases{
        {fixable, colours_of(fixable), PAST, fit_of(colours_of(fixable), true), 1},
        {fixable, band_seven, PAST, fit_of(band_seven, false), 1},  // the solver showed everything
        {fixable, colours_of(fixable), FAR, fit_of(band_seven, false), 1},
        {past_sprites, colours_of(past_sprites), FAR, fit_of(colours_of(past_sprites), false), 1},
    };
    for (const Case& c : cases) {
        FixedSolver solver{c.solved, {}};
        EXPECT_EQ(fit(c.picture, solver, fixed, c.deadline), c.result);
        EXPECT_EQ(solver.asked.size(), c.solves);
    }
    // With the shared colours free the wanted ones are tried, one solve each, unless time is up.
    for (const auto& [deadline, solves] : {std::pair{FAR, std::size_t{3}}, std::pair{PAST, std::size_t{1}}}) {
        FixedSolver solver{colours_of(fixable), {}};
        fit(fixable, solver, {}, deadline);
        EXPECT_EQ(solver.asked.size(), solves);
    }
    FixedSolver solver{colours_of(past_sprites), {}};
    EXPECT_EQ(fit(past_sprites, solver), fit_of(colours_of(past_sprites), false));
    EXPECT_EQ(solver.asked.size(), 1u);
}

TEST(FitFlisprColors, SameColorsWhateverTheWorkers) {
    // Hires: clashes in four bands and under sprite 0, every colour free, so the shared colours are
    // tried too.
    FlisprPicture hires = striped_flispr_picture(FlisprKind::hires);
    for (const std::size_t x : {48, 80, 128, 176}) three_colour_cell(hires, x, 50, 5, 6, 7);
    three_colour_cell(hires, 0, 20, 5, 6, 7);
    // Multicolour: a patch of a dithered photo on the stripes; the shared colours fixed.
    FlisprPicture multi = striped_flispr_picture(FlisprKind::multicolor);
    const IndexImage photo = testing::dithered_photo(FlisprKind::multicolor);
    for (std::size_t y = 40; y < 72; ++y)
        for (std::size_t x = 20; x < 52; ++x) multi.image.data[y * 160 + x] = photo.data[y * 160 + x];
    struct Case {
        const FlisprPicture& picture;
        Fli fixed;
    };
    for (const Case& c : {Case{hires, {}}, Case{multi, shared_fixed(0, 1)}}) {
        const auto run = [&](std::size_t workers) {
            const ThreadCap cap(workers);
            return fit_flispr_colors(c.picture, c.picture.image.data, 0, c.fixed, std::nullopt, FAR, CLOCK);
        };
        const SpriteColorFit first = run(8);
        EXPECT_FALSE(first.timed_out);
        EXPECT_EQ(run(8), first);
        EXPECT_EQ(run(1), first);
        // The multicolour sprites show only uniform sprite pixels, which the photo lacks.
        if (c.picture.kind == FlisprKind::hires) {
            EXPECT_NE(first, fit_of(colours_of(c.picture), false));
        }
    }
}

}  // namespace
}  // namespace kelvorin::core
