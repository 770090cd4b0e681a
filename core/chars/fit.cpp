#include "core/chars/fit.hpp"

#include "core/chars/cells.hpp"
#include "core/chars/picture.hpp"
#include "core/dither/total_order.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>
#include <tuple>

namespace kelvorin::core {
namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr std::uint64_t LOW_BITS = 0x5555555555555555ull;

using Distances = std::array<std::array<float, 16>, 16>;
using Roles = std::array<std::uint8_t, 4>;
using Overlaps = std::array<std::array<std::uint32_t, 4>, 4>;

std::size_t role_count(CharMode mode) { return mode == CharMode::multicolor ? 4 : 2; }

// The colour each role shows in a cell on background slot `slot` with own colour `own`.
Roles role_colors(const CharsSetup& setup, std::uint8_t slot, std::uint8_t own) {
    const auto& s = setup.shared;
    switch (setup.mode) {
        case CharMode::multicolor: return {s[0], s[1], s[2], static_cast<std::uint8_t>(own & 7)};
        case CharMode::ecm: return {s[slot & 3], own, 0, 0};
        case CharMode::hires: break;
    }
    return {s[0], own, 0, 0};
}

// One character of the table as the merge sees it: its glyph, the colours its cells show on each
// background slot (with one colour a character), and the error sums of the cells now drawn with it.
struct GlyphCluster {
    std::array<std::optional<std::uint8_t>, 4> colors{};
    std::uint64_t glyph = 0;
    std::array<std::uint64_t, 4> roles{};  // the pixels of each role, as role_masks gives them
    // S[r][s]: summed over the cells, the distance between their role-r and role-s colours.
    std::array<std::array<float, 4>, 4> confusion{};
    std::array<float, 4> counts{};  // cells by background slot
};

// The identity of a character in the fitted set: its glyph, its own colour when it has one, its slot.
using CharsetKey = std::tuple<std::uint64_t, int, std::uint8_t>;

// The pixels of each role of a glyph: bits in hires and ECM, the low bits of the pairs in multicolour
// (a wide pixel's value is its pair's high bit × 2 + its low bit).
std::array<std::uint64_t, 4> role_masks(CharMode mode, std::uint64_t g) {
    if (mode != CharMode::multicolor) return {~g, g, 0, 0};
    const std::uint64_t lo = g & LOW_BITS, hi = (g >> 1) & LOW_BITS;
    return {~lo & ~hi & LOW_BITS, lo & ~hi, ~lo & hi & LOW_BITS, lo & hi};
}

// The set bits of a word, counted in the word itself: the build targets no processor with a
// population count instruction, and the library's call costs more than the count.
inline std::uint32_t bits_set(std::uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<std::uint32_t>((x * 0x0101010101010101ull) >> 56);
}

Overlaps overlaps_of(const std::array<std::uint64_t, 4>& a, const std::array<std::uint64_t, 4>& b, std::size_t roles) {
    Overlaps n{};
    for (std::size_t r = 0; r < roles; ++r)
        for (std::size_t s = 0; s < roles; ++s) n[r][s] = bits_set(a[r] & b[s]);
    return n;
}

// Entries a worker scores at a time when one merge target is looked for among many.
constexpr std::size_t TARGET_GRAIN = 128;

struct MergeChoice {
    float cost = INF;
    std::size_t target = 0;
};

class Fit {
public:
    Fit(const CharsSetup& setup, const LabPalette& palette, std::span<const CharCell> cells)
        : setup_(setup), roles_(role_count(setup.mode)), table_(chars_table(setup, cells)),
          fallback_(chars_fallback_color(setup, cells)) {
        for (std::size_t a = 0; a < 16; ++a)
            for (std::size_t b = 0; b < 16; ++b) distance_[a][b] = std::sqrt(squared_distance(palette[a], palette[b]));
        clusters_.resize(table_.chars.size());
        for (std::size_t k = 0; k < clusters_.size(); ++k) {
            clusters_[k].glyph = table_.chars[k].glyph;
            clusters_[k].roles = role_masks(setup.mode, clusters_[k].glyph);
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const CharCell& cell = cells[i];
            GlyphCluster& cluster = clusters_[table_.codes[i]];
            const Roles roles = role_colors(setup_, cell.slot, own_color(cell));
            for (std::size_t r = 0; r < roles_; ++r)
                for (std::size_t s = 0; s < roles_; ++s) cluster.confusion[r][s] += distance(roles[r], roles[s]);
            cluster.counts[cell.slot & 3] += 1;
            if (setup_.per_char && shows_ink(setup_.mode, cell)) cluster.colors[cell.slot & 3] = own_color(cell);
        }
        merged_.assign(clusters_.size(), 0);
        target_.resize(clusters_.size());
        for (std::size_t k = 0; k < target_.size(); ++k) target_[k] = k;
        best_.resize(clusters_.size());
    }

    std::size_t entries() const { return clusters_.size(); }

    FittedChars run(std::span<const CharCell> cells, std::size_t budget) {
        // The blank merges into nothing.
        std::vector<std::size_t> all(clusters_.size() - 1);
        std::iota(all.begin(), all.end(), std::size_t{1});
        recompute_targets(all);
        for (std::size_t step = 0; step + 1 + budget < clusters_.size(); ++step)
            if (!merge_cheapest()) break;
        return refit(cells);
    }

private:
    float distance(std::uint8_t a, std::uint8_t b) const { return distance_[a & 15][b & 15]; }
    std::uint8_t own_color(const CharCell& cell) const { return cell.kind != 0 ? cell.color : fallback_; }

    // Σ N[r][s] × distance(from[r], to[s]) over the roles.
    float redraw_cost(const Overlaps& n, const Roles& from, const Roles& to) const {
        float cost = 0;
        for (std::size_t r = 0; r < roles_; ++r)
            for (std::size_t s = 0; s < roles_; ++s) cost += static_cast<float>(n[r][s]) * distance(from[r], to[s]);
        return cost;
    }

    // The error of drawing every cell of entry a with entry b's glyph.
    float merge_cost(std::size_t a, std::size_t b) const {
        const GlyphCluster& from = clusters_[a];
        const GlyphCluster& to = clusters_[b];
        const Overlaps n = overlaps_of(from.roles, to.roles, roles_);
        float cost = 0;
        if (!setup_.per_char) {
            for (std::size_t r = 0; r < roles_; ++r)
                for (std::size_t s = 0; s < roles_; ++s) cost += static_cast<float>(n[r][s]) * from.confusion[r][s];
            return cost;
        }
        // One colour a character: each slot's cells take the target's colour there, when it has one.
        for (std::uint8_t j = 0; j < 4; ++j) {
            if (from.counts[j] == 0) continue;
            const std::uint8_t old_own = from.colors[j].value_or(fallback_);
            const std::uint8_t new_own = to.colors[j].value_or(old_own);
            cost += from.counts[j] * redraw_cost(n, role_colors(setup_, j, old_own), role_colors(setup_, j, new_own));
        }
        return cost;
    }

    // The live entry of [begin, end) other than a (the blank included) that a merges into at the least
    // cost, the lower index on a tie.
    MergeChoice best_merge_target(std::size_t a, std::size_t begin, std::size_t end) const {
        MergeChoice best;
        for (std::size_t b = begin; b < end; ++b) {
            if (b == a || merged_[b]) continue;
            const float cost = merge_cost(a, b);
            if (total_less(cost, best.cost)) best = {cost, b};
        }
        return best;
    }

    // The best targets of the entries, each over every live entry: the entries and the candidates
    // are spread over the workers together, each part's best joined in index order.
    void recompute_targets(std::span<const std::size_t> entries) {
        const std::size_t n = clusters_.size(), parts = (n + TARGET_GRAIN - 1) / TARGET_GRAIN;
        std::vector<MergeChoice> found(entries.size() * parts);
        parallel_for(found.size(), [&](std::size_t i) {
            const std::size_t part = i % parts, begin = part * TARGET_GRAIN;
            found[i] = best_merge_target(entries[i / parts], begin, std::min(n, begin + TARGET_GRAIN));
        });
        for (std::size_t e = 0; e < entries.size(); ++e) {
            MergeChoice best;
            for (std::size_t part = 0; part < parts; ++part)
                if (total_less(found[e * parts + part].cost, best.cost)) best = found[e * parts + part];
            best_[entries[e]] = best;
        }
    }

    // Merges the live entry with the cheapest merge; false when none is left to merge.
    bool merge_cheapest() {
        std::optional<std::size_t> cheapest;
        for (std::size_t k = 1; k < clusters_.size(); ++k)
            if (!merged_[k] && (!cheapest || total_less(best_[k].cost, best_[*cheapest].cost))) cheapest = k;
        if (!cheapest) return false;
        const std::size_t l = *cheapest, t = best_[l].target;
        merged_[l] = 1;
        target_[l] = t;
        bool recoloured = false;
        if (t != 0) {
            GlyphCluster& into = clusters_[t];
            const GlyphCluster& gone = clusters_[l];
            for (std::size_t j = 0; j < 4; ++j) {
                into.counts[j] += gone.counts[j];
                for (std::size_t s = 0; s < 4; ++s) into.confusion[j][s] += gone.confusion[j][s];
                if (!into.colors[j] && gone.colors[j]) into.colors[j] = gone.colors[j], recoloured = true;
            }
        }
        std::vector<std::size_t> again;
        if (t != 0) again.push_back(t);
        for (std::size_t m = 1; m < clusters_.size(); ++m)
            if (!merged_[m] && m != t && (best_[m].target == l || (recoloured && best_[m].target == t)))
                again.push_back(m);
        recompute_targets(again);
        return true;
    }

    CharsetKey key_of(const CharCell& cell) const {
        const bool own = setup_.per_char && shows_ink(setup_.mode, cell) && cell.kind == 1;
        const bool slot = own && setup_.mode == CharMode::ecm;
        return {cell.glyph, own ? int{cell.color} : -1, slot ? cell.slot : std::uint8_t{0}};
    }

    // The cost of drawing `cell` with survivor w's glyph in the colours it would show.
    float survivor_cell_cost(const CharCell& cell, std::size_t w, std::uint8_t new_own) const {
        return redraw_cost(overlaps_of(role_masks(setup_.mode, cell.glyph), clusters_[w].roles, roles_),
                           role_colors(setup_, cell.slot, own_color(cell)), role_colors(setup_, cell.slot, new_own));
    }

    std::uint8_t new_own_color(const CharCell& cell, std::size_t w) const {
        return setup_.per_char ? clusters_[w].colors[cell.slot & 3].value_or(fallback_) : own_color(cell);
    }

    FittedChars refit(std::span<const CharCell> cells) const {
        std::vector<std::size_t> survivors;
        std::set<CharsetKey> fitted;
        for (std::size_t w = 0; w < clusters_.size(); ++w) {
            if (merged_[w]) continue;
            survivors.push_back(w);
            const GlyphCluster& c = clusters_[w];
            if (setup_.per_char && shows_ink(setup_.mode, CharCell{c.glyph, 0, 0, 0})) {
                for (std::uint8_t j = 0; j < 4; ++j)
                    if (c.colors[j])
                        fitted.insert({c.glyph, int{*c.colors[j]}, setup_.mode == CharMode::ecm ? j : std::uint8_t{0}});
            } else {
                fitted.insert({c.glyph, -1, 0});
            }
        }
        FittedChars out{std::vector<CharCell>(cells.begin(), cells.end()), std::vector<std::uint8_t>(cells.size(), 0)};
        parallel_for(
            cells.size(),
            [&](std::size_t i) {
                std::size_t chain = table_.codes[i];
                if (!merged_[chain]) return;
                while (chain != 0 && merged_[chain]) chain = target_[chain];
                out.cells[i] = refit_cell(cells[i], chain, survivors, fitted);
                out.changed[i] = 1;
            },
            8);
        return out;
    }

    // The new cell of a cell whose character was merged away: the cheapest survivor whose drawing
    // reads back as a character of the fitted set, else the blank.
    CharCell refit_cell(const CharCell& cell, std::size_t chain, std::span<const std::size_t> survivors,
                        const std::set<CharsetKey>& fitted) const {
        struct Candidate {
            float cost;
            std::size_t entry;
            std::uint8_t own;
        };
        std::vector<Candidate> candidates;
        candidates.reserve(survivors.size());
        for (const std::size_t w : survivors) {
            if (setup_.mode == CharMode::ecm && setup_.per_char && w != 0 && !clusters_[w].colors[cell.slot & 3]) continue;
            const std::uint8_t own = new_own_color(cell, w);
            candidates.push_back({survivor_cell_cost(cell, w, own), w, own});
        }
        std::ranges::sort(candidates, [&](const Candidate& a, const Candidate& b) {
            if (total_less(a.cost, b.cost)) return true;
            if (total_less(b.cost, a.cost)) return false;
            if ((a.entry == chain) != (b.entry == chain)) return a.entry == chain;
            return a.entry < b.entry;
        });
        for (const Candidate& c : candidates) {
            const std::uint64_t glyph = clusters_[c.entry].glyph;
            const CharCell trial{glyph, cell.slot, static_cast<std::uint8_t>(shows_ink(setup_.mode, CharCell{glyph}) ? 1 : 0),
                                 c.own};
            const std::optional<CharCell> read = char_cell_of_pixels(setup_, render_glyph(setup_, trial, fallback_));
            if (!read) continue;
            if (read->glyph == 0 || fitted.contains(key_of(*read))) return *read;
        }
        return CharCell{0, cell.slot, 0, 0};
    }

    const CharsSetup& setup_;
    std::size_t roles_;
    CharTable table_;
    std::uint8_t fallback_;
    Distances distance_{};
    std::vector<GlyphCluster> clusters_;
    std::vector<std::uint8_t> merged_;
    std::vector<std::size_t> target_;
    std::vector<MergeChoice> best_;
};

}  // namespace

std::array<std::array<std::uint32_t, 4>, 4> role_overlaps(CharMode mode, std::uint64_t a, std::uint64_t b) {
    return overlaps_of(role_masks(mode, a), role_masks(mode, b), role_count(mode));
}

FittedChars fit_charset(const CharsSetup& setup, const LabPalette& palette, std::span<const CharCell> cells,
                        std::size_t budget) {
    Fit fit(setup, palette, cells);
    if (fit.entries() - 1 <= budget)
        return {std::vector<CharCell>(cells.begin(), cells.end()), std::vector<std::uint8_t>(cells.size(), 0)};
    return fit.run(cells, budget);
}

}  // namespace kelvorin::core
