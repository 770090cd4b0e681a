/*
 * Checks how the solver settles the colours that many pixels share: the pair in $D025 and $D026,
 * sprite 0's band colours and the other sprites' band colours. Each test edits a SolverInputs and
 * only then asks it for a solver, so an edit has to come before the call it should affect. Costs
 * and gains are made up so that the winner can be worked out by hand. A fixed colour comes before
 * a picked one, a picked one before the best gain, and a default is left for when nothing gains.
 * The last test covers the step from pair costs to costs per strip cell and colour.
 */
#include "core/error.hpp"
#include "core/fli/cell_costs.hpp"
#include "core/flispr/pair_matrix.hpp"
#include "core/flispr/solver.hpp"
#include "tests/core/flispr/solver_fixture.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace kelvorin::core {
namespace {

using testing::SolverInputs;

// Pairs of the 16 colours, order ignored and a colour with itself included: 16 * 17 / 2 = 136.
// This is the stride of the flat cost lists below: cell i's cost for pair q sits at i * PAIRS + q.
constexpr std::size_t PAIRS = ColorPairTable::count;

// $D025 goes in the low byte and $D026 in the high one, as the solver returns and takes them:
// shared(3, 9) is 0x0903.
std::uint16_t shared(std::uint8_t d025, std::uint8_t d026) { return static_cast<std::uint16_t>(d025 | d026 << 8); }
std::size_t pair(std::size_t a, std::size_t b) { return pair_index_table()[a][b]; }

// Items costing `current` now and `other` in every colour but those given.
struct Items {
    std::vector<float> current;
    std::vector<std::array<float, 16>> costs;

    // All n items are alike, so a colour's total gain is simply n * (now - its cost). The colours
    // listed overwrite `other`, which has to be filled in first.
    Items(std::size_t n, float now, float other, std::initializer_list<std::pair<std::size_t, float>> colors = {})
        : current(n, now) {
        std::array<float, 16> row{};
        row.fill(other);
        for (const auto& [c, v] : colors) row[c] = v;
        costs.assign(n, row);
    }
    FlisprSolver::SharedColorItems view() const { return {current, costs}; }
};

TEST(ChooseSharedColors, FixedColoursStayWhateverTheItemsSay) {
    SolverInputs in(FlisprKind::hires);
    // Colour 5 gains 100 * (10 - 0) = 1000 here, so it would show up in any slot that wasn't
    // already settled.
    const Items eager(100, 10, 20, {{5, 0}});
    const Items none(0, 0, 0);
    const auto choose = [&](const Fli& fli) {
        in.fli = fli;
        return in.solver().choose_shared_colors(eager.view(), none.view(), 1);
    };
    Fli fixed;
    fixed.d025 = 3, fixed.d026 = 9;
    EXPECT_EQ(choose(fixed), shared(3, 9));

    Fli picked;
    picked.picked.resize(Fli::slots);
    picked.picked[Fli::d025_slot] = 4, picked.picked[Fli::d026_slot] = 11;
    EXPECT_EQ(choose(picked), shared(4, 11));

    Fli both = picked;
    both.d025 = 3;
    EXPECT_EQ(choose(both), shared(3, 11)) << "the fixed colour over the picked one";

    Fli short_list;
    // The list ends just before $D026's slot, so 4 is still read for $D025 while $D026 is left to
    // the items. Sharing 4, which costs 20 against 10 now, takes nothing from the gain of 5.
    short_list.picked.resize(Fli::d026_slot);
    short_list.picked[Fli::d025_slot] = 4;
    EXPECT_EQ(choose(short_list), shared(4, 5)) << "slot 37 lies past the list's end: $D026 is chosen";
}

TEST(ChooseSharedColors, TheLargestGainOverBothGroupsThenOverWhatIsShared) {
    SolverInputs in(FlisprKind::hires);
    in.allowed = static_cast<ColorMask>(ALL_COLORS & ~color_bit(6));
    // The sprite cells gain 10 each in 5 (and more in 6, not allowed); once 5 is shared they gain
    // nothing more. The strip cells gain 8 in 12 and 13 alike, nothing in 5.
    Items sprites(50, 10, 20, {{5, 0}, {6, -10}});
    // 5 wins the first round with 50 * 10 = 500 against 30 * 8 = 240 for 12 or 13. That brings the
    // sprite items down to 0, so the second round is decided by the strip's 240, and the tie goes
    // to the lower colour.
    const Items strip(30, 10, 20, {{12, 2}, {13, 2}});
    // Costs beyond the shorter list don't count.
    sprites.costs.resize(80, [] {
        std::array<float, 16> row{};
        row.fill(20);
        // If the 30 extra rows counted, 14 would gain 1010 in each, 30300 in all, and beat the 500
        // of colour 5.
        row[14] = -1000;
        return row;
    }());
    EXPECT_EQ(in.solver().choose_shared_colors(sprites.view(), strip.view(), 0), shared(5, 12));
    EXPECT_EQ(in.solver().choose_shared_colors(strip.view(), sprites.view(), 0), shared(5, 12)) << "groups add alike";
}

TEST(ChooseSharedColors, NoGainTakesTheDefaultThenTheMostCountedColourNotShared) {
    SolverInputs in(FlisprKind::multicolor);
    in.costs.assign(in.pixels() * PAIRS, 50.0f);
    // Nearest colours: 6 for half the pixels, 2 for 30 %, 9 for the rest.
    for (std::size_t p = 0; p < in.pixels(); ++p) {
        // Colours 6, 2 and 9 end up nearest for 50 %, 30 % and 20 % of the pixels. With 6 as the
        // default the runner-up 2 joins it; with 9 as the default the most counted colour, 6, is
        // still free.
        const std::size_t c = p < in.pixels() / 2 ? 6 : p < in.pixels() * 8 / 10 ? 2 : 9;
        in.costs[p * PAIRS + pair(c, c)] = 1;
    }
    const Items flat(40, 5, 5);  // every colour costs what the item costs now
    EXPECT_EQ(in.solver().choose_shared_colors(flat.view(), flat.view(), 6), shared(6, 2));
    EXPECT_EQ(in.solver().choose_shared_colors(flat.view(), flat.view(), 9), shared(9, 6));

    // Subtracting from a NaN gives a NaN, and comparing that with any gain is false. The costs of
    // 0 therefore win nothing, and the outcome is the one the flat items gave.
    const Items nan(40, std::numeric_limits<float>::quiet_NaN(), 0);
    EXPECT_EQ(in.solver().choose_shared_colors(nan.view(), flat.view(), 9), shared(9, 6)) << "a NaN gains nothing";

    in.allowed = color_bit(6);
    EXPECT_EQ(in.solver().choose_shared_colors(flat.view(), flat.view(), 6), shared(6, 6))
        << "no other colour: both shared colours are the one allowed";
}

// 136 costs of 10 for every strip cell; on the rows of each band given, its pairs cost 1.
std::vector<float> strip_costs(std::initializer_list<std::pair<std::size_t, std::vector<std::size_t>>> cheap) {
    // Strip cells run row by row, SPRITE_PIXELS_ACROSS to a row, so the division below gives the
    // row that sprite0_band is indexed by. A band that isn't listed keeps 10 for every pair, which
    // leaves all its colours tied.
    std::vector<float> out(SPRITE0_PIXELS * PAIRS, 10.0f);
    const SpritePixelTables& tables = sprite_pixel_tables();
    for (const auto& [band, pairs] : cheap)
        for (std::size_t i = 0; i < SPRITE0_PIXELS; ++i)
            if (tables.sprite0_band[i / SPRITE_PIXELS_ACROSS] == band)
                for (const std::size_t q : pairs) out[i * PAIRS + q] = 1;
    return out;
}

TEST(ChooseSprite0BandColors, TheCheapestThirdColourOnlyWhenItBeatsTheSharedPair) {
    SolverInputs in(FlisprKind::hires);
    const std::uint8_t d025 = 1, d026 = 2;
    // Each cheap pair joins a shared colour with a third one, so the gain is there only if the
    // band takes that third colour: 8 in bands 0 and 2, 4 in band 3.
    const std::vector<float> costs = strip_costs({{0, {pair(d025, 8)}}, {2, {pair(d025, 8)}}, {3, {pair(d026, 4)}}});
    in.fli.owns.resize(Fli::band_slots);
    in.fli.picked.resize(Fli::slots);
    in.fli.owns[2] = 13;                          // fixed, though 8 would be cheaper
    in.fli.picked[3] = 7;                         // owns unset: the picked colour
    in.fli.owns[4] = 11, in.fli.picked[4] = 12;  // owns over picked
    in.fli.picked[5] = 0;                         // not sprite 0's
    FlisprBandColors bands{};
    // 15 marks the entries the call leaves alone. No choice below comes to 15, so any other value
    // from band 5 on would mean that the call had written past sprite 0's bands.
    bands.fill(15);
    in.solver().choose_sprite0_band_colors(costs, shared(d025, d026), bands, 9);
    EXPECT_EQ(bands[0], 8);
    EXPECT_EQ(bands[1], 9) << "every colour only ties with $D025 and $D026: the default";
    EXPECT_EQ(bands[2], 13);
    EXPECT_EQ(bands[3], 7);
    EXPECT_EQ(bands[4], 11);
    for (std::size_t b = 5; b < SPRITE_BAND_COUNT; ++b) EXPECT_EQ(bands[b], 15) << b;

    // Dropping the fixed and picked colours hands the bands back to the costs. Band 3 moves from
    // its picked 7 to 4, whose pair with $D026 costs 1 against 10, and band 0 loses 8 to the mask
    // and falls back on the default.
    in.fli = {};
    in.allowed = static_cast<ColorMask>(ALL_COLORS & ~color_bit(8));
    in.solver().choose_sprite0_band_colors(costs, shared(d025, d026), bands, 9);
    EXPECT_EQ(bands[0], 9) << "8 isn't allowed";
    EXPECT_EQ(bands[3], 4);
}

TEST(ChooseSprite0BandColors, WantsEveryStripCellsCosts) {
    SolverInputs in(FlisprKind::hires);
    FlisprBandColors bands{};
    // One cost short of a full strip is enough to be refused, even though whole rows of cells are
    // present.
    const std::vector<float> short_costs(SPRITE0_PIXELS * PAIRS - 1, 1.0f);
    EXPECT_THROW(in.solver().choose_sprite0_band_colors(short_costs, 0, bands, 0), Panic);
    const std::vector<float> costs(SPRITE0_PIXELS * PAIRS, 1.0f);
    // The list has its full length this time, so the panic can only come from the colour: 16 lies
    // just past the range 0 to 15.
    EXPECT_THROW(in.solver().choose_sprite0_band_colors(costs, shared(16, 0), bands, 0), Panic);
}

// Gains of 1 in `color` over every cell of `band`.
void gain(std::vector<std::array<float, 16>>& gains, std::size_t band, std::size_t color, float v = 1) {
    // Gains are added, not set, so several calls may build up different colours in the same band.
    // The sum over a band is v times the number of its cells.
    const SpritePixelTables& tables = sprite_pixel_tables();
    for (std::size_t k = 0; k < gains.size(); ++k)
        if (tables.band_of_cell[k] == band) gains[k][color] += v;
}

TEST(ChooseBandColors, FixedSlotsThenTheLargestPositiveSumElseTheDefault) {
    SolverInputs in(FlisprKind::hires);
    in.allowed = static_cast<ColorMask>(ALL_COLORS & ~color_bit(15));
    const std::uint8_t d025 = 1, d026 = 2;
    std::vector<std::array<float, 16>> gains(SPRITE_CELLS);
    // Bands 5 to 7 gain alike in 4, so whatever differs between them in the result comes from the
    // fixed 11 and the picked 12 set further down.
    gain(gains, 5, 4);
    gain(gains, 6, 4);
    gain(gains, 7, 4);
    // The two shared colours have the larger sums here, 5 and 4 a cell against 3 for colour 10.
    // Band 9 can end up with 10 only if both are passed over.
    gain(gains, 9, d025, 5), gain(gains, 9, d026, 4), gain(gains, 9, 10, 3);
    gain(gains, 10, 13), gain(gains, 10, 14);
    gain(gains, 11, 15);
    // Band 30 (sprite 6) gains only on its last row's last two pixels, which can't show it.
    for (const std::size_t k : {14 * SPRITE_CELL_COLUMNS + 70, 14 * SPRITE_CELL_COLUMNS + 71}) gains[k][3] = 100;
    in.fli.owns.resize(Fli::band_slots);
    in.fli.picked.resize(Fli::slots);
    in.fli.owns[6] = 11;   // whatever the gains
    in.fli.picked[7] = 12;  // owns unset
    FlisprBandColors bands{};
    bands.fill(14);
    in.solver().choose_band_colors(gains, shared(d025, d026), bands, 3);
    EXPECT_EQ(bands[5], 4);
    EXPECT_EQ(bands[6], 11);
    EXPECT_EQ(bands[7], 12);
    EXPECT_EQ(bands[8], 3) << "no gain: the default";
    EXPECT_EQ(bands[9], 10) << "never $D025 or $D026";
    EXPECT_EQ(bands[10], 13) << "equal sums: the lower colour";
    EXPECT_EQ(bands[11], 3) << "15 isn't allowed";
    EXPECT_EQ(bands[30], 3) << "gains where the band colour can't show don't count";
    for (std::size_t b = 0; b < 5; ++b) EXPECT_EQ(bands[b], 14) << b;

    // Cells are stored row by row, so this keeps the first ten rows. A shorter list is accepted,
    // and its missing cells add nothing: band 9 had 10 from the call before and now has to be
    // reset to the default.
    const std::vector<std::array<float, 16>> first_rows(gains.begin(), gains.begin() + 10 * SPRITE_CELL_COLUMNS);
    in.solver().choose_band_colors(first_rows, shared(d025, d026), bands, 3);
    EXPECT_EQ(bands[5], 4) << "band 5 begins on row pair 0";
    EXPECT_EQ(bands[9], 3) << "band 9 gains only below the cells given";
    // Fewer cells are fine, but a single one more than the sprites have is refused.
    gains.resize(SPRITE_CELLS + 1);
    EXPECT_THROW(in.solver().choose_band_colors(gains, shared(d025, d026), bands, 3), Panic);
}

TEST(Sprite0BandCosts, EachStripCellInItsBandsColour) {
    SolverInputs in(FlisprKind::hires);
    std::vector<float> costs(SPRITE0_PIXELS * PAIRS);
    // These costs run from 10 to 59, so the 1 planted below for colour 5 is the least in each cell
    // of band 0, and 5 wins that band by a wide margin.
    for (std::size_t i = 0; i < SPRITE0_PIXELS; ++i)
        for (std::size_t q = 0; q < PAIRS; ++q) costs[i * PAIRS + q] = static_cast<float>((i * 31 + q * 7) % 50 + 10);
    const SpritePixelTables& tables = sprite_pixel_tables();
    for (std::size_t i = 0; i < SPRITE0_PIXELS; ++i)
        if (tables.sprite0_band[i / SPRITE_PIXELS_ACROSS] == 0) costs[i * PAIRS + pair(5, 5)] = 1;
    in.fli.owns.resize(Fli::band_slots);
    // Band 1 is fixed at 9 whatever its costs say, so its current cost has to be that of 9 and not
    // of the cheapest colour.
    in.fli.owns[1] = 9;
    const Sprite0BandCosts out = sprite0_band_costs(in.solver(), costs);
    ASSERT_EQ(out.current.size(), SPRITE0_PIXELS);
    ASSERT_EQ(out.costs.size(), SPRITE0_PIXELS);
    for (std::size_t i = 0; i < SPRITE0_PIXELS; ++i) {
        // A colour's cost for a cell is that of the pair of the colour with itself, which is the
        // cell shown in that colour alone.
        for (std::size_t c = 0; c < 16; ++c) ASSERT_EQ(out.costs[i][c], costs[i * PAIRS + pair(c, c)]);
        const std::uint8_t band = tables.sprite0_band[i / SPRITE_PIXELS_ACROSS];
        if (band == 0) {
            ASSERT_EQ(out.current[i], 1.0f) << i;
        } else if (band == 1) {
            ASSERT_EQ(out.current[i], out.costs[i][9]) << i;
        }
    }
}

}  // namespace
}  // namespace kelvorin::core
