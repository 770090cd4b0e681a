#include "core/cells/solve.hpp"

#include "core/dither/dispatch.hpp"
#include "core/parallel.hpp"
#include "tests/core/cells/photo.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <random>
#include <set>

namespace kelvorin::core {
namespace {

constexpr std::size_t PAIRS = 136;
const LabPalette& palette() { return test_palette_lab(); }

// Every combination of `pick` candidates, by brute force, sorted stably by its summed cost; of the
// best `keep`, each without the picked colours that lower no pixel's cost (the latest first), and
// each set once.
std::vector<ScoredMask> search_by_enumeration(const std::vector<float>& costs, const std::vector<std::uint8_t>& fixed,
                                              const std::optional<std::vector<std::uint8_t>>& extra,
                                              const std::vector<std::uint8_t>& candidates, std::size_t pick,
                                              std::size_t keep) {
    const std::size_t count = costs.size() / PAIRS, d = std::min(pick, candidates.size());
    keep = std::max<std::size_t>(keep, 1);
    ColorMask fixed_mask = 0;
    for (auto f : fixed) fixed_mask |= static_cast<ColorMask>(1u << f);
    auto cost = [&](const std::vector<std::uint8_t>& colors, std::size_t p) {
        float m = std::numeric_limits<float>::infinity();
        for (std::size_t i = 0; i < colors.size(); ++i)
            for (std::size_t j = i; j < colors.size(); ++j)
                m = std::min(m, costs[p * PAIRS + ColorPairTable::index(colors[i], colors[j])]);
        if (extra)
            for (auto c : colors) m = std::min(m, costs[p * PAIRS + ColorPairTable::index((*extra)[p], c)]);
        if (extra) m = std::min(m, costs[p * PAIRS + ColorPairTable::index((*extra)[p], (*extra)[p])]);
        return m;
    };
    auto total = [&](const std::vector<std::uint8_t>& set) {
        float sum = 0;
        for (std::size_t p = 0; p < count; ++p) sum += cost(set, p);
        return sum;
    };
    // The set without each picked colour (latest first) whose absence raises no pixel's cost.
    auto useful = [&](std::vector<std::uint8_t> set) {
        for (std::size_t k = set.size(); k-- > fixed.size();) {
            std::vector<std::uint8_t> rest = set;
            rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(k));
            bool lowers = false;
            for (std::size_t p = 0; p < count; ++p) lowers = lowers || cost(set, p) < cost(rest, p);
            if (!lowers) set.erase(set.begin() + static_cast<std::ptrdiff_t>(k));
        }
        ColorMask mask = 0;
        for (auto c : set) mask |= static_cast<ColorMask>(1u << c);
        return mask;
    };
    if (d == 0) return {{total(fixed), fixed_mask}};
    std::vector<ScoredMask> all;
    std::vector<std::size_t> at(d);
    for (std::size_t i = 0; i < d; ++i) at[i] = i;
    while (true) {
        std::vector<std::uint8_t> set = fixed;
        for (auto i : at) set.push_back(candidates[i]);
        all.push_back({total(set), useful(set)});  // reduced early: the order and sums are the same
        std::size_t i = d;
        while (i > 0 && at[i - 1] == candidates.size() - d + i - 1) --i;
        if (i == 0) break;
        ++at[i - 1];
        for (std::size_t j = i; j < d; ++j) at[j] = at[j - 1] + 1;
    }
    std::stable_sort(all.begin(), all.end(), [](const ScoredMask& a, const ScoredMask& b) { return a.error < b.error; });
    std::erase_if(all, [](const ScoredMask& r) { return !(r.error < std::numeric_limits<float>::infinity()); });
    if (all.size() > keep) all.resize(keep);
    std::vector<ScoredMask> distinct;
    for (const ScoredMask& r : all)
        if (std::none_of(distinct.begin(), distinct.end(), [&](const ScoredMask& d) { return d.mask == r.mask; }))
            distinct.push_back(r);
    return distinct;
}

std::vector<std::uint8_t> random_colors(std::mt19937& random, std::size_t n, ColorMask taken) {
    std::vector<std::uint8_t> all;
    for (std::uint8_t c = 0; c < 16; ++c)
        if (!(taken >> c & 1)) all.push_back(c);
    std::shuffle(all.begin(), all.end(), random);
    all.resize(std::min(n, all.size()));
    std::sort(all.begin(), all.end());
    return all;
}

TEST(SearchSharedColors, EqualsExhaustiveEnumerationTiesIncluded) {
    std::mt19937 random(11);
    // Negative costs too: a partial sum above the best so far may still end below it.
    for (int round = 0; round < 1200; ++round) {
        const int lowest = round < 800 ? 0 : -2;
        const std::size_t count = random() % 10;
        // Small whole costs make equal sums, and so the order of ties, common.
        std::vector<float> costs(count * PAIRS);
        for (float& c : costs) c = static_cast<float>(lowest + static_cast<int>(random() % 4));
        const std::vector<std::uint8_t> fixed = random_colors(random, random() % 3, 0);
        ColorMask fixed_mask = 0;
        for (auto f : fixed) fixed_mask |= static_cast<ColorMask>(1u << f);
        const std::vector<std::uint8_t> candidates = random_colors(random, random() % 11, fixed_mask);
        std::optional<std::vector<std::uint8_t>> extra;
        if (random() % 2) {
            extra.emplace(count);
            for (auto& e : *extra) e = static_cast<std::uint8_t>(random() % 16);
        }
        const std::size_t pick = random() % 7, keep = random() % 10;
        const auto expected = search_by_enumeration(costs, fixed, extra, candidates, pick, keep);
        std::optional<std::span<const std::uint8_t>> extra_span;
        if (extra) extra_span = std::span<const std::uint8_t>(*extra);
        const auto found = search_shared_colors(costs, fixed, extra_span, candidates, pick, keep);
        ASSERT_EQ(found, expected) << "round " << round;
    }
}

TEST(SearchSharedColors, PickZeroAndPickBeyondTheCandidates) {
    std::vector<float> costs(3 * PAIRS, 5.0f);
    costs[0 * PAIRS + ColorPairTable::index(2, 2)] = 1.0f;
    costs[1 * PAIRS + ColorPairTable::index(2, 7)] = 2.0f;
    const std::vector<std::uint8_t> fixed{2};
    const auto alone = search_shared_colors(costs, fixed, std::nullopt, std::vector<std::uint8_t>{4, 7}, 0, 3);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0], (ScoredMask{11.0f, 0x0004}));
    // Both candidates are picked, but 4 lowers no pixel's cost: its slot repeats a colour of the set.
    const auto all = search_shared_colors(costs, fixed, std::nullopt, std::vector<std::uint8_t>{4, 7}, 5, 3);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], (ScoredMask{8.0f, 0x0084}));
}

// A cell that needs two colours beside a fixed one, with a third slot to fill: every third colour
// ties, and none of them may enter the cell; sets that differ only in it are held once.
TEST(SearchSharedColors, ASlotThatLowersNoCostStaysEmpty) {
    std::vector<float> costs(4 * PAIRS, 50.0f);
    for (std::size_t p = 0; p < 4; ++p) costs[p * PAIRS + ColorPairTable::index(6, 14)] = 1.0f;
    costs[0 * PAIRS + ColorPairTable::index(6, 6)] = 0.5f;
    const std::vector<std::uint8_t> fixed{14};
    std::vector<std::uint8_t> candidates;
    for (std::uint8_t c = 0; c < 14; ++c) candidates.push_back(c);
    const auto found = search_shared_colors(costs, fixed, std::nullopt, candidates, 3, 4);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0], (ScoredMask{3.5f, 0x4040}));
    for (std::size_t i = 1; i < found.size(); ++i) EXPECT_NE(found[i].mask, found[0].mask);
    EXPECT_EQ(pick_shared_colors(costs, fixed, candidates, 3).mask, 0x4040);
}

// The n best pairs of each cell by brute force.
std::vector<std::vector<ColorPair>> rank_by_enumeration(const std::vector<Lab>& pixels, std::size_t width,
                                                        std::size_t height, ColorMask allowed, const MixPlan& plan,
                                                        float w, std::size_t cw, std::size_t ch, std::size_t n) {
    n = std::max<std::size_t>(n, 1);
    std::vector<std::vector<ColorPair>> out;
    for (std::size_t cy = 0; cy < height / ch; ++cy)
        for (std::size_t cx = 0; cx < width / cw; ++cx) {
            const MixPlan& local = plan.for_window(pixels, width, cx * cw, cy * ch, cw, ch);
            std::vector<std::pair<float, ColorPair>> sums;
            for (std::size_t k = 0; k < PAIRS; ++k) {
                const auto [a, b] = ColorPairTable::pairs()[k];
                if (!(allowed >> a & 1) || !(allowed >> b & 1)) continue;
                float sum = 0;
                for (std::size_t y = cy * ch; y < (cy + 1) * ch; ++y)
                    for (std::size_t x = cx * cw; x < (cx + 1) * cw; ++x)
                        sum += local.pair_cost(pixels[y * width + x], palette(), k, a, b, w);
                if (sum < std::numeric_limits<float>::infinity()) sums.push_back({sum, ColorPair{a, b}});
            }
            std::stable_sort(sums.begin(), sums.end(), [](auto& x, auto& y) { return x.first < y.first; });
            // A pair no better than one of its colours alone stands as that colour alone (the
            // better of the two, the first on a tie), once.
            const auto alone = [&](std::uint8_t c) {
                for (const auto& [sum, pair] : sums)
                    if (pair == ColorPair{c, c}) return sum;
                return std::numeric_limits<float>::infinity();
            };
            std::vector<ColorPair> best;
            for (std::size_t i = 0; i < std::min(n, sums.size()); ++i) {
                ColorPair p = sums[i].second;
                if (alone(p[0]) <= sums[i].first || alone(p[1]) <= sums[i].first) {
                    const std::uint8_t c = alone(p[0]) <= alone(p[1]) ? p[0] : p[1];
                    p = ColorPair{c, c};
                }
                if (std::find(best.begin(), best.end(), p) == best.end()) best.push_back(p);
            }
            if (best.empty()) best.push_back(ColorPair{0, 0});
            out.push_back(best);
        }
    return out;
}

TEST(RankCellPairs, EqualsExhaustiveEnumerationTiesIncluded) {
    std::mt19937 random(5);
    const std::vector<MixPlan> plans{MixPlan::none(), MixPlan::segment(), MixPlan::flat_only(),
                                     MixPlan::for_method(palette(), DitherMethod::pair4, 2, 1, WidePixels::diagonal),
                                     MixPlan::hand(build_pair_mix_table(palette(), 4, 0.3f), 3.0f)};
    for (int round = 0; round < 120; ++round) {
        const std::size_t cw = 1 + random() % 4, ch = 1 + random() % 4;
        const std::size_t width = cw * (1 + random() % 3) + random() % 2, height = ch * (1 + random() % 3);
        std::vector<Lab> pixels(width * height);
        // Palette colours exactly make many pairs tie.
        for (Lab& p : pixels) p = random() % 2 ? palette()[random() % 16] : Lab{float(random() % 100), 0, 0};
        const ColorMask allowed = static_cast<ColorMask>(random() & 0xFFFF);
        const MixPlan& plan = plans[round % plans.size()];
        const std::size_t n = random() % 40;
        ASSERT_EQ(rank_cell_pairs(pixels, width, height, palette(), allowed, plan, 0.15f, cw, ch, n),
                  rank_by_enumeration(pixels, width, height, allowed, plan, 0.15f, cw, ch, n))
            << "round " << round;
    }
}

// A picture ranked a band of cell rows at a time gives every cell the pairs the whole ranking
// gives it: bands at the picture's top and bottom, of one row, empty, and in a picture whose
// height leaves a part cell row below the last whole one.
TEST(RankCellPairs, ABandOfCellRowsRanksItsCellsAsTheWholePicture) {
    std::mt19937 random(11);
    constexpr std::size_t cw = 4, ch = 2, width = 12, height = 9;  // 3 x 4 whole cells, one line over
    std::vector<Lab> pixels(width * height);
    for (Lab& p : pixels) p = Lab{float(random() % 100), float(random() % 60) - 30, float(random() % 60) - 30};
    const MixPlan plan = MixPlan::segment();
    const auto whole = rank_cell_pairs(pixels, width, height, palette(), 0xFFFF, plan, 0.15f, cw, ch, 5);
    ASSERT_EQ(whole.size(), 12u);
    struct Band {
        std::size_t first, end;
    };
    for (const Band band : {Band{0, 4}, Band{0, 1}, Band{1, 3}, Band{3, 4}, Band{2, 2}, Band{4, 4}}) {
        const auto part = rank_cell_pairs_in_rows(pixels, width, height, palette(), 0xFFFF, plan, 0.15f, cw, ch, 5,
                                                  band.first, band.end);
        const auto from = whole.begin() + static_cast<std::ptrdiff_t>(band.first * 3);
        const auto to = whole.begin() + static_cast<std::ptrdiff_t>(band.end * 3);
        EXPECT_EQ(part, (std::vector<std::vector<ColorPair>>(from, to))) << band.first << ".." << band.end;
    }
    // The part row below the last whole one is no cell row; a band ending before it starts is none.
    EXPECT_THROW(rank_cell_pairs_in_rows(pixels, width, height, palette(), 0xFFFF, plan, 0.15f, cw, ch, 5, 3, 5),
                 Panic);
    EXPECT_THROW(rank_cell_pairs_in_rows(pixels, width, height, palette(), 0xFFFF, plan, 0.15f, cw, ch, 5, 3, 2),
                 Panic);
}

TEST(RankCellPairs, OneColourAndFewPairs) {
    std::vector<Lab> pixels(8 * 8, Lab{50, 0, 0});
    const auto single = rank_cell_pairs(pixels, 8, 8, palette(), 1u << 6, MixPlan::segment(), 0.15f, 4, 4, 32);
    for (const auto& list : single) EXPECT_EQ(list, (std::vector<ColorPair>{{6, 6}}));
    const auto three = rank_cell_pairs(pixels, 8, 8, palette(), 0x0007, MixPlan::segment(), 0.15f, 4, 4, 32);
    for (const auto& list : three) EXPECT_EQ(list.size(), 6u);
}

// Pixels of exactly one palette colour cost nothing under that colour alone and nothing under any
// pair holding it: the cell then holds that colour alone, not the lowest-numbered partner the
// table order would give it (black, whose dots the dither would then scatter).
TEST(RankCellPairs, APairNoBetterThanOneOfItsColoursIsThatColourAlone) {
    std::vector<Lab> pixels(8 * 8, palette()[12]);
    for (const MixPlan& plan : {MixPlan::none(), MixPlan::segment(), MixPlan::segment().drawn_in_linear_light(palette())}) {
        const auto pairs = rank_cell_pairs(pixels, 8, 8, palette(), 0xFFFF, plan, 0.15f, 8, 8, 3);
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(pairs[0].front(), (ColorPair{12, 12}));
        // Every tied pair becomes the same single colour, held once.
        for (std::size_t i = 1; i < pairs[0].size(); ++i) EXPECT_NE(pairs[0][i], (ColorPair{12, 12}));
    }
    // Grey 12 with some pixels darker: black and dark grey lower their cost, so a pair stays.
    for (std::size_t i = 0; i < 32; ++i) pixels[i] = Lab{45, 0, 0};
    const auto mixed = rank_cell_pairs(pixels, 8, 8, palette(), 0xFFFF, MixPlan::segment(), 0.15f, 8, 8, 1);
    EXPECT_EQ(mixed[0].front(), (ColorPair{11, 12}));
}

TEST(BackgroundCandidates, MostCommonNearestFirstThenAscending) {
    std::vector<Lab> pixels(50, palette()[9]);
    EXPECT_EQ(list_background_candidates(pixels, palette(), 0xFFFF, 4), (std::vector<std::uint8_t>{9, 0, 1, 2}));
    pixels.resize(60, palette()[3]);
    pixels.resize(110, palette()[12]);
    EXPECT_EQ(list_background_candidates(pixels, palette(), 0xFFFF, 2), (std::vector<std::uint8_t>{9, 12}));
    EXPECT_TRUE(list_background_candidates(pixels, palette(), 0, 4).empty());
    EXPECT_THROW(rank_backgrounds(std::vector<float>(PAIRS), 1, 3, std::nullopt, 0xFFFF, {}), Panic);
}

// Pixels are counted a slice of 1024 at a time: one colour more than another by a single pixel
// still comes first however the picture's pixels fall across the slices' edges. Were any of its
// pixels missed, or one of the other's counted twice, the tie would put the lower colour first.
TEST(BackgroundCandidates, EveryPixelCountedOnceAcrossSlices) {
    struct Case {
        std::size_t pixels;
        bool more_first;  // the colour with one pixel more fills the picture's start, else its end
    };
    for (const Case c : {Case{1023, true}, Case{1023, false}, Case{1025, true}, Case{1025, false},
                         Case{2047, true}, Case{2047, false}, Case{2049, true}, Case{2049, false}}) {
        const std::size_t more = c.pixels / 2 + 1;
        std::vector<Lab> pixels(c.pixels, palette()[2]);
        const std::size_t from = c.more_first ? 0 : c.pixels - more;
        std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(from), more, palette()[9]);
        EXPECT_EQ(list_background_candidates(pixels, palette(), 0xFFFF, 3), (std::vector<std::uint8_t>{9, 2, 0}))
            << c.pixels << " pixels, the one with more " << (c.more_first ? "first" : "last");
    }
}

TEST(RankBackgrounds, LinesAllOfOneColourCostWhatThatSharedBackgroundCosts) {
    const RgbImage picture = photo_like(32, 16);
    std::vector<Lab> lab;
    for (const Rgb& c : picture.data) lab.push_back(rgb_to_lab(c));
    const auto costs = compute_cell_pair_costs(lab, 32, 16, palette(), 4, 8, MixPlan::segment(), 0.15f);
    const std::vector<std::uint8_t> candidates{0, 6, 11, 14};
    for (const std::optional<std::uint8_t> reserve : {std::optional<std::uint8_t>(), std::optional<std::uint8_t>(1)}) {
        const auto shared = rank_backgrounds(costs, 32, 3, reserve, 0xFFFF, candidates);
        const auto lines = rank_backgrounds_with_lines(
            costs, 4, 8, 8, 3, reserve, 0xFFFF, candidates,
            [](std::uint8_t g) { return std::vector<std::uint8_t>(16, g); }, 1);
        ASSERT_EQ(shared.size(), 4u);
        ASSERT_EQ(lines.size(), 4u);
        for (std::size_t t = 0; t < 4; ++t) {
            EXPECT_EQ(lines[t].background, shared[t].background);
            EXPECT_FLOAT_EQ(lines[t].error, shared[t].error);
            if (t > 0) {
                EXPECT_LE(shared[t - 1].error, shared[t].error);
            }
        }
        for (const auto& list : lines.front().lists)
            if (reserve) {
                EXPECT_TRUE(list.front() >> *reserve & 1);
            }
    }
}

TEST(RankBackgrounds, EachBackgroundAsIfTriedAlone) {
    // The backgrounds tried together share the sums of the colour sets that hold two of them; each
    // trial must still be the very one its background gives tried alone: the same error bits and
    // masks. Costs from a few values (zeros of both signs among them) make ties between sets.
    struct Case {
        const char* name;
        std::optional<std::uint8_t> reserve;
        std::vector<std::uint8_t> backgrounds;
        ColorMask allowed;
        std::size_t nan_cell;  // a cell with NaN costs (a NaN never wins a minimum), or none past the last
    };
    const std::vector<Case> cases{
        {"four backgrounds", std::nullopt, {7, 0, 12, 3}, 0xFFFF, 99},
        {"every colour a background", std::nullopt,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 0xFFFF, 99},
        {"a reserved colour", std::uint8_t{5}, {7, 0, 12, 3}, 0xFFFF, 99},
        {"the reserved colour one of the backgrounds", std::uint8_t{12}, {7, 0, 12, 3}, 0xFFFF, 99},
        {"fewer colours than slots beside a background", std::nullopt, {1, 4, 9}, 0x0212, 99},
        {"a NaN cost in a cell", std::nullopt, {7, 0, 12, 3}, 0xFFFF, 2},
    };
    constexpr std::size_t cells = 6, per_cell = 8;
    std::mt19937 random(102);
    const std::array<float, 6> values{0.0f, -0.0f, 1.0f, 2.0f, 3.0f, 8.5f};
    std::vector<float> costs(cells * per_cell * PAIRS);
    for (float& v : costs) v = values[random() % values.size()];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> these = costs;
        if (c.nan_cell < cells) {
            for (std::size_t k = 0; k < 40; ++k)
                these[(c.nan_cell * per_cell + k % per_cell) * PAIRS + (k * 37) % PAIRS] =
                    std::numeric_limits<float>::quiet_NaN();
        }
        const auto together = rank_backgrounds(these, per_cell, 3, c.reserve, c.allowed, c.backgrounds);
        ASSERT_EQ(together.size(), c.backgrounds.size());
        for (const BackgroundTrial& trial : together) {
            const std::array<std::uint8_t, 1> alone{trial.background};
            const auto expected = rank_backgrounds(these, per_cell, 3, c.reserve, c.allowed, alone);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(trial.error), std::bit_cast<std::uint32_t>(expected.front().error))
                << "background " << int(trial.background);
            EXPECT_EQ(trial.masks, expected.front().masks) << "background " << int(trial.background);
        }
    }
}

TEST(RankBackgrounds, EachPixelSharesItsOwnLinesColourInCellsTallerThanWide) {
    // 4 x 8 cells, two across and two down; every line has its own colour, so a pixel's line must
    // come from its row in the cell (index / width), checked against the brute-force search.
    constexpr std::size_t cw = 4, ch = 8, across = 2, down = 2;
    const RgbImage picture = photo_like(cw * across, ch * down);
    std::vector<Lab> lab;
    for (const Rgb& c : picture.data) lab.push_back(rgb_to_lab(c));
    const auto costs = compute_cell_pair_costs(lab, cw * across, ch * down, palette(), cw, ch, MixPlan::segment(), 0.15f);
    auto lines_of = [](std::uint8_t g) {
        std::vector<std::uint8_t> lines(ch * down);
        for (std::size_t y = 0; y < lines.size(); ++y) lines[y] = static_cast<std::uint8_t>((g + 5 * y + 1) % 16);
        return lines;
    };
    const std::vector<std::uint8_t> candidates{0, 6, 11};
    const std::vector<std::uint8_t> reserve{1};
    std::vector<std::uint8_t> own;
    for (std::uint8_t c = 0; c < 16; ++c)
        if (c != 1) own.push_back(c);
    const auto trials =
        rank_backgrounds_with_lines(costs, cw, ch, across, 3, reserve.front(), 0xFFFF, candidates, lines_of, 2);
    ASSERT_EQ(trials.size(), candidates.size());
    for (const auto& trial : trials) {
        const std::vector<std::uint8_t> lines = lines_of(trial.background);
        float total = 0;
        for (std::size_t c = 0; c < across * down; ++c) {
            const std::size_t slice = cw * ch * PAIRS;
            const std::vector<float> cell(costs.begin() + static_cast<std::ptrdiff_t>(c * slice),
                                          costs.begin() + static_cast<std::ptrdiff_t>((c + 1) * slice));
            std::vector<std::uint8_t> extra(cw * ch);
            for (std::size_t j = 0; j < extra.size(); ++j) extra[j] = lines[(c / across) * ch + j / cw];
            const auto expected = search_by_enumeration(cell, reserve, extra, own, 2, 2);
            ASSERT_FALSE(expected.empty());
            total += expected.front().error;
            std::vector<ColorMask> masks;
            for (const ScoredMask& m : expected) masks.push_back(m.mask);
            EXPECT_EQ(trial.lists[c], masks) << "background " << int(trial.background) << ", cell " << c;
        }
        EXPECT_FLOAT_EQ(trial.error, total) << "background " << int(trial.background);
    }
}

TEST(ExpandCellMasks, LinesAddTheirColour) {
    const std::vector<ColorMask> cells{0x0006};
    std::vector<std::uint8_t> lines(8, 0);
    lines[2] = 6;
    const auto masks = expand_cell_masks_with_lines(cells, 4, 8, 4, 8, lines);
    for (std::size_t x = 0; x < 4; ++x) {
        EXPECT_EQ(masks[2 * 4 + x], 0x0046);
        EXPECT_EQ(masks[3 * 4 + x], 0x0007);
    }
    EXPECT_THROW(expand_cell_masks(cells, 8, 8, 4, 8), Panic);
}

// The koala picture of the solving tests: 160 x 200 pixels twice as wide as tall.
struct Koala {
    RgbImage picture = photo_like(160, 200);
    std::vector<Lab> lab;
    Settings settings;
    CellRule cells{CellRule::Kind::background, 4, 8, 3};

    Koala() {
        for (const Rgb& c : picture.data) lab.push_back(rgb_to_lab(c));
        settings.format = Format::koala;
        settings = settings.effective();
    }
    CellSolution solve(std::size_t keep, DitherMethod kind = DitherMethod::pair2) const {
        Settings s = settings.effective();
        auto solution = solve_cells(lab, 160, 200, palette(), cells, CellOptions::of(s), 0xFFFF, kind, 2, 1, keep);
        EXPECT_TRUE(solution);
        return *solution;
    }
};

// The distinct colours of every 4 x 8 cell of a rendering, counted without the solver's help.
std::vector<std::set<std::uint8_t>> colours_per_cell(const std::vector<std::uint8_t>& pixels) {
    std::vector<std::set<std::uint8_t>> cells(40 * 25);
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 160; ++x) cells[(y / 8) * 40 + x / 4].insert(pixels[y * 160 + x]);
    return cells;
}

TEST(SolveCells, KoalaCellsShowAtMostThreeColoursBesideTheBackground) {
    Koala koala;
    for (const std::optional<std::uint8_t> reserve : {std::optional<std::uint8_t>(), std::optional<std::uint8_t>(6)}) {
        koala.settings.cells.reserve = reserve;
        const CellSolution s = koala.solve(1);
        ASSERT_TRUE(s.background);
        ASSERT_EQ(s.masks.size(), 1000u);
        const auto masks = expand_cell_masks_with_lines(s.masks, 160, 200, 4, 8, s.lines);
        const std::vector<std::uint8_t> pixels =
            dither_picture(koala.picture, palette(), koala.settings.dither, std::span<const ColorMask>(masks),
                           std::nullopt, 2, 1);
        const auto cells = colours_per_cell(pixels);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            std::set<std::uint8_t> own = cells[c];
            own.erase(*s.background);
            EXPECT_LE(own.size(), 3u) << "cell " << c;
            EXPECT_LE(std::popcount(static_cast<unsigned>(s.masks[c] & ~(1u << *s.background))), 3) << "cell " << c;
            if (reserve) {
                EXPECT_TRUE(s.masks[c] >> *reserve & 1) << "cell " << c;
            }
        }
    }
}

TEST(SolveCells, ReservedColourInEveryCandidateWhenRefining) {
    Koala koala;
    koala.settings.cells.reserve = 6;
    const CellSolution s = koala.solve(32);
    for (std::size_t c = 0; c < s.candidates.size(); ++c) {
        ASSERT_FALSE(s.candidates[c].empty());
        EXPECT_EQ(s.candidates[c].front(), s.masks[c]);
        EXPECT_LE(s.candidates[c].size(), 32u);
        for (ColorMask m : s.candidates[c]) {
            EXPECT_TRUE(m >> 6 & 1);
            EXPECT_TRUE(m >> *s.background & 1);
            EXPECT_LE(std::popcount(static_cast<unsigned>(m)), 4);
        }
    }
}

TEST(SolveCells, AFixedBackgroundIsTheOneTrial) {
    Koala koala;
    const CellSolution free_choice = koala.solve(32);
    // Fix a background other than the one the solver would choose: it is the only one tried.
    const std::uint8_t fixed = *free_choice.background == 0 ? 1 : 0;
    koala.settings.cells.bg = fixed;
    const CellSolution s = koala.solve(32);
    EXPECT_EQ(s.background, fixed);
    const MixPlan plan = cell_mix_plan(palette(), koala.settings.dither, DitherMethod::pair2, 2, 1);
    const auto costs = compute_cell_pair_costs(koala.lab, 160, 200, palette(), 4, 8, plan, koala.settings.dither.spread);
    const std::array<std::uint8_t, 1> only{fixed};
    EXPECT_EQ(s.masks, choose_background(costs, 32, 3, std::nullopt, 0xFFFF, only).second);
}

// Where every background costs the same (each cell can hold all it needs beside any of them), the
// colour most pixels are nearest to is the background, at fast and when refining alike.
TEST(SolveCells, TiedBackgroundsGoToTheMostCommonNearestColour) {
    std::vector<Lab> lab(32 * 16);
    for (std::size_t i = 0; i < lab.size(); ++i) lab[i] = palette()[i % 32 < 12 ? 6 : 14];
    Settings settings;
    settings.format = Format::koala;
    settings = settings.effective();
    const CellRule cells{CellRule::Kind::background, 4, 8, 3};
    for (const std::size_t keep : {1u, 32u}) {
        const auto s = solve_cells(lab, 32, 16, palette(), cells, CellOptions::of(settings), 0xFFFF,
                                   DitherMethod::floyd, 2, 1, keep);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->background, 14) << "keep " << keep;
        // No cell holds a colour beside the two the picture shows.
        for (ColorMask m : s->masks) EXPECT_EQ(m & ~0x4040, 0) << "keep " << keep;
    }
}

TEST(SolveCells, ReservedColourEqualToTheBackground) {
    Koala koala;
    koala.settings.cells.bg = 0;
    koala.settings.cells.reserve = 0;
    const CellSolution s = koala.solve(1);
    for (ColorMask m : s.masks) {
        EXPECT_TRUE(m & 1);
        EXPECT_LE(std::popcount(static_cast<unsigned>(m)), 3);  // two own colours beside the background
    }
}

TEST(SolveCells, PerLineBackgrounds) {
    Koala koala;
    koala.settings.lines.bg.assign(200, std::nullopt);
    koala.settings.lines.bg[3] = 2;
    koala.settings = koala.settings.effective();
    const CellSolution some = koala.solve(1);
    ASSERT_TRUE(some.lines);
    EXPECT_EQ((*some.lines)[3], 2);
    EXPECT_EQ((*some.lines)[4], *some.background);

    // Every line set: the first candidate only, and the solution's lines are the per-line colours.
    for (std::size_t y = 0; y < 200; ++y) koala.settings.lines.bg[y] = static_cast<std::uint8_t>(y % 16);
    koala.settings = koala.settings.effective();
    const CellSolution all = koala.solve(1);
    const auto first = list_background_candidates(koala.lab, palette(), 0xFFFF, 4).front();
    EXPECT_EQ(all.background, first);
    for (std::size_t y = 0; y < 200; ++y) EXPECT_EQ((*all.lines)[y], y % 16);
}

TEST(SolveCells, HiresPairsAndKindsWithoutCells) {
    RgbImage picture = photo_like(64, 32);
    std::vector<Lab> lab;
    for (const Rgb& c : picture.data) lab.push_back(rgb_to_lab(c));
    Settings settings;
    settings.format = Format::hires;
    settings = settings.effective();
    const CellRule free{CellRule::Kind::free, 8, 8, 2};
    const CellOptions options = CellOptions::of(settings);
    const auto s = solve_cells(lab, 64, 32, palette(), free, options, 0xFFFF, DitherMethod::pair2, 1, 1, 32);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->background);
    EXPECT_EQ(s->masks.size(), 32u);
    for (std::size_t c = 0; c < 32; ++c) {
        EXPECT_EQ(s->candidates[c].front(), s->masks[c]);
        EXPECT_LE(std::popcount(static_cast<unsigned>(s->masks[c])), 2);
    }
    EXPECT_FALSE(solve_cells(lab, 64, 32, palette(), CellRule{}, options, 0xFFFF, DitherMethod::pair2, 1, 1, 1));
    EXPECT_FALSE(solve_cells(lab, 64, 32, palette(), CellRule{CellRule::Kind::special, 8, 8, 2}, options, 0xFFFF,
                             DitherMethod::pair2, 1, 1, 1));
}

TEST(SolveCells, PlanOfEachCandidateKind) {
    Settings settings;
    settings.dither.method = DitherMethod::bayer4;
    EXPECT_EQ(cell_mix_plan(palette(), settings.dither, DitherMethod::none, 2, 1).kind(), MixPlan::Kind::flat_only);
    EXPECT_EQ(cell_mix_plan(palette(), settings.dither, DitherMethod::bayer4, 2, 1).kind(), MixPlan::Kind::segment);
    settings.dither.method = DitherMethod::hand4;
    settings.dither.strength = 2;
    EXPECT_FLOAT_EQ(cell_mix_plan(palette(), settings.dither, DitherMethod::hand4, 2, 1).gain_threshold(), 3.0f);
    settings.dither.strength = 0;
    EXPECT_TRUE(std::isinf(cell_mix_plan(palette(), settings.dither, DitherMethod::hand4, 2, 1).gain_threshold()));
    EXPECT_EQ(cell_mix_plan(palette(), settings.dither, DitherMethod::none, 2, 1).kind(), MixPlan::Kind::none);
}

TEST(SolveCells, SameWithOneWorkerAndMany) {
    Koala koala;
    const CellSolution many = koala.solve(32);
    CellSolution one;
    {
        const ThreadCap cap(1);
        one = koala.solve(32);
    }
    EXPECT_EQ(one.masks, many.masks);
    EXPECT_EQ(one.candidates, many.candidates);
    EXPECT_EQ(one.background, many.background);
}

}  // namespace
}  // namespace kelvorin::core
