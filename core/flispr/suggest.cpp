/*
 * Searches for sprite colour changes that leave fewer pixels unable to show once a stroke is laid
 * over the picture. suggest_flispr_colors splits the painted picture with the current colours, and
 * also a judged copy adjusted at the selection's edge when the two differ. Colours wanted in
 * touched, clashing cells become single-slot candidates; judge_flispr_colors scores or rejects
 * each by splitting the judged copy again, and a greedy pass combines the winners. Scores compare
 * with the baseline only because both count over the same judged pixels. The reply's leftovers are
 * then measured on the stroke as painted.
 */
#include "core/flispr/suggest.hpp"

#include "core/flispr/owners.hpp"
#include "core/flispr/painting.hpp"
#include "core/flispr/split.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <tuple>

namespace kelvorin::core {

namespace {

std::size_t hires_x(std::size_t x, FlisprKind kind) { return kind == FlisprKind::hires ? x : 2 * x; }

FlisprLayers split_with(const FlisprPicture& picture, std::span<const std::uint8_t> pixels,
                        const FlisprColors& colors) {
    return split_flispr_layers(pixels, picture.kind, colors.shared, colors.owns, picture.bgs, picture.palette, 0,
                               FLISPR_LINES);
}

std::size_t count_set(std::span<const std::uint8_t> flags) {
    return static_cast<std::size_t>(std::ranges::count_if(flags, [](std::uint8_t b) { return b != 0; }));
}

// The first pixel of i's sprite pixel (the even line, then the odd, each left to right) that lies
// outside the selection.
std::optional<std::size_t> outside_pixel_of_sprite_pixel(std::size_t i, std::size_t width, FlisprKind kind,
                                                         std::span<const std::uint8_t> selection) {
    const std::size_t x = i % width, y = i / width, hx = hires_x(x, kind);
    // A sprite pixel spans two hires pixels left of SPRITE_CELLS_X and four from there on, so
    // clearing the low bits finds its left edge: hires x 103 starts at 102 in the first part, at
    // 100 in the second. For the other kinds, start and span are halved back to picture pixels.
    const std::size_t start = hx < SPRITE_CELLS_X ? hx & ~std::size_t{1} : hx & ~std::size_t{3};
    const std::size_t span = hx < SPRITE_CELLS_X ? 2 : 4;
    const std::size_t x0 = kind == FlisprKind::hires ? start : start / 2;
    const std::size_t across = kind == FlisprKind::hires ? span : span / 2;
    for (std::size_t line = y & ~std::size_t{1}; line <= (y | 1); ++line)
        for (std::size_t px = x0; px < x0 + across; ++px) {
            const std::size_t j = line * width + px;
            if (j < selection.size() && selection[j] == 0) return j;
        }
    return std::nullopt;
}

// The defaulted comparison follows member order, so the fields must stay in this sequence: fewest
// unshown pixels first, then colours a clashing pixel needs, then the lower slot and colour.
struct Entry {
    std::size_t count = 0;
    std::uint8_t tag = 0;  // 0 when a clashing painted pixel needs the colour
    std::size_t slot = 0;
    std::uint8_t color = 0;
    friend auto operator<=>(const Entry&, const Entry&) = default;
};

struct Candidate {
    std::size_t slot = 0;
    std::uint8_t color = 0;
};

}  // namespace

std::uint8_t FlisprColors::slot(std::size_t slot) const {
    ensure(slot < Fli::slots, "colour slot past $D026");
    if (slot == Fli::d025_slot) return static_cast<std::uint8_t>(shared & 0xFF);
    if (slot == Fli::d026_slot) return static_cast<std::uint8_t>(shared >> 8);
    return owns[slot];
}

// Each shared colour replaces only its own byte: with shared at 0x0B05, setting the $D025 slot to
// 7 gives 0x0B07 and leaves $D026 at 0x0B.
void FlisprColors::set_slot(std::size_t slot, std::uint8_t color) {
    ensure(slot < Fli::slots, "colour slot past $D026");
    if (slot == Fli::d025_slot)
        shared = static_cast<std::uint16_t>((shared & 0xFF00) | color);
    else if (slot == Fli::d026_slot)
        shared = static_cast<std::uint16_t>((shared & 0x00FF) | (color << 8));
    else
        owns[slot] = color;
}

std::optional<std::size_t> flispr_band_of_pixel(std::size_t x, std::size_t y, FlisprKind kind) {
    const std::size_t hx = hires_x(x, kind);
    if (hx >= FREE_COLUMN_X || y >= FLISPR_LINES) return std::nullopt;
    // Sprite 0 covers everything left of SPRITE_CELLS_X and the others 48 hires pixels each, with
    // five consecutive bands per sprite. At SPRITE_CELLS_X + 100 the sprite is 1 + 100 / 48 = 3,
    // so its bands start at index 15 and the line picks one of them.
    const unsigned sprite = hx < SPRITE_CELLS_X ? 0 : static_cast<unsigned>(1 + (hx - SPRITE_CELLS_X) / 48);
    const std::size_t first = 5 * sprite;
    return first + static_cast<std::size_t>((static_cast<std::int32_t>(y) - SPRITE_BANDS[first].first_line) / BAND_LINES);
}

std::vector<std::uint8_t> slot_color_candidates(std::uint16_t allowed, const std::array<std::size_t, 16>& counts,
                                                std::span<const std::uint8_t> excluded) {
    const std::uint16_t mask = allowed == 0 ? 0xFFFF : allowed;
    std::vector<std::uint8_t> out;
    for (std::uint8_t c = 0; c < 16; ++c)
        if (counts[c] > 0 && (mask >> c & 1) != 0 && std::ranges::find(excluded, c) == excluded.end()) out.push_back(c);
    // Colours were pushed in ascending order, so a stable sort settles ties by the lower colour:
    // counts of 5 for colour 3, 9 for colour 7 and 5 for colour 9 give 7, 3, 9.
    std::ranges::stable_sort(out, [&](std::uint8_t a, std::uint8_t b) { return counts[a] > counts[b]; });
    return out;
}

std::optional<std::size_t> judge_flispr_colors(const FlisprJudgeContext& context, const FlisprColors& colors) {
    const FlisprLayers split = split_with(context.picture, context.judged, colors);
    const FlisprLayers& before = context.judged_split;
    if (context.selection) {
        const std::size_t n = std::min({context.selection->size(), split.shown.data.size(), before.shown.data.size()});
        for (std::size_t i = 0; i < n; ++i)
            if ((*context.selection)[i] == 0 && split.shown.data[i] != before.shown.data[i]) return std::nullopt;
    }
    const std::size_t width = context.picture.image.w;
    // Only a newly hidden hand-set pixel outside the touched cells vetoes the trial. One hidden
    // inside a touched cell merely raises the returned count, so it is weighed against what the
    // trial gains.
    const std::size_t n = std::min({context.hand_set.size(), split.unshown.size(), before.unshown.size()});
    for (std::size_t i = 0; i < n; ++i)
        if (split.unshown[i] != 0 && before.unshown[i] == 0 && context.hand_set[i] != 0 &&
            (i >= context.painted.size() || context.painted[i] == 0) &&
            context.touched[stroke_cell_index(i % width, i / width, context.picture.kind)] == 0)
            return std::nullopt;
    return count_set(split.unshown);
}

bool band_still_unshown(std::span<const std::uint8_t> unshown, std::span<const std::uint8_t> touched,
                        std::size_t band, FlisprKind kind) {
    const std::size_t width = flispr_width(kind);
    for (std::size_t i = 0; i < unshown.size(); ++i) {
        if (unshown[i] == 0) continue;
        const std::size_t x = i % width, y = i / width;
        // A pixel without a band yields an empty optional, which never equals a band number, so it
        // is passed over.
        if (touched[stroke_cell_index(x, y, kind)] != 0 && flispr_band_of_pixel(x, y, kind) == band) return true;
    }
    return false;
}

FliForReply suggest_flispr_colors(const FlisprPicture& picture, const IndexImage& pixels,
                                  std::span<const PixelEdit> painted,
                                  std::optional<std::span<const std::uint8_t>> selection, std::uint16_t allowed,
                                  const Fli& fli, std::span<const std::uint8_t> hand_set) {
    const FlisprKind kind = picture.kind;
    const std::size_t width = flispr_width(kind), n = width * FLISPR_LINES;
    ensure(pixels.data.size() == n, "an FLI + sprites picture of another size");
    const FlisprColors current{picture.shared, picture.owns};

    // The stroke laid over the picture, and what of it can't show.
    std::vector<std::uint8_t> painted_picture = pixels.data, painted_flags(n, 0);
    for (const PixelEdit& p : painted)
        if (p.pos < n) {
            painted_picture[p.pos] = p.value;
            painted_flags[p.pos] = 1;
        }
    const FlisprLayers split = split_with(picture, painted_picture, current);

    // The judged picture, where a sprite pixel straddling the selection's edge keeps the
    // colour it has outside.
    std::vector<std::uint8_t> judged = painted_picture;
    // A sprite pixel has one colour across its whole area, so recolouring it for the stroke could
    // alter pixels outside the selection. Giving the painted pixel the outside colour here keeps
    // trials from being rewarded for a change the selection forbids.
    if (selection && !painted.empty())
        for (const PixelEdit& p : painted) {
            if (p.pos >= n || hires_x(p.pos % width, kind) >= FREE_COLUMN_X) continue;
            if (const auto j = outside_pixel_of_sprite_pixel(p.pos, width, kind, *selection)) judged[p.pos] = judged[*j];
        }
    // The second split is made only when the edge adjustment changed something. The optional owns
    // that result, and judged_split refers either to it or to split, so both must outlive the
    // judging below.
    const std::optional<FlisprLayers> judged_own =
        judged == painted_picture ? std::nullopt : std::optional(split_with(picture, judged, current));
    const FlisprLayers& judged_split = judged_own ? *judged_own : split;
    const std::size_t base = count_set(judged_split.unshown);

    // The stroke cells it touches, and those of them that hold a pixel that can't show.
    std::vector<std::uint8_t> touched(SCORE_CELLS, 0), clashing(SCORE_CELLS, 0), to_fix(SCORE_CELLS, 0);
    for (const PixelEdit& p : painted)
        if (p.pos < n) touched[stroke_cell_index(p.pos % width, p.pos / width, kind)] = 1;
    for (std::size_t i = 0; i < n; ++i)
        if (split.unshown[i] != 0) clashing[stroke_cell_index(i % width, i / width, kind)] = 1;
    bool any_to_fix = false;
    for (std::size_t c = 0; c < SCORE_CELLS; ++c) {
        // Both flags are 0 or 1, so the bitwise and marks cells that are touched and clashing. A
        // touched cell counts even when its unshown pixel was not painted by this stroke.
        to_fix[c] = touched[c] & clashing[c];
        any_to_fix = any_to_fix || to_fix[c] != 0;
    }
    FliForReply reply;
    reply.fits = !any_to_fix;

    // The colours the stroke wants in each band, where it can't show.
    std::array<std::array<std::size_t, 16>, SPRITE_BAND_COUNT> counts{};
    std::array<std::size_t, 16> total{};
    std::array<bool, 16> need{};
    // All painted pixels in a cell to fix add to the counts, including those that already show,
    // while need records just the colours with an unshown painted pixel. The colour comes from
    // painted_picture, so a position listed twice uses its last value.
    for (const PixelEdit& p : painted) {
        if (p.pos >= n) continue;
        const std::size_t x = p.pos % width, y = p.pos / width;
        const auto band = flispr_band_of_pixel(x, y, kind);
        if (!band || to_fix[stroke_cell_index(x, y, kind)] == 0) continue;
        const std::uint8_t c = painted_picture[p.pos] & 15;
        ++counts[*band][c];
        ++total[c];
        if (split.unshown[p.pos] != 0) need[c] = true;
    }
    // With clashes but no counted colour, the painted pixels in those cells lie outside the sprite
    // bands, where no sprite colour can help. The reply then has fits false and empty lists.
    if (!any_to_fix || std::ranges::all_of(total, [](std::size_t t) { return t == 0; })) return reply;

    // Which slot shows each pixel now.
    const std::vector<std::uint8_t> owners = map_flispr_pixel_owners(split_with(picture, pixels.data, current));
    std::array<std::size_t, Fli::slots> usage{};
    for (const std::uint8_t owner : owners)
        if (owner < Fli::slots) ++usage[owner];

    // One colour change for each slot that could help.
    const std::uint8_t d025 = current.slot(Fli::d025_slot), d026 = current.slot(Fli::d026_slot);
    std::vector<Candidate> candidates, band_candidates;
    std::vector<std::uint8_t> blocked;
    for (std::size_t b = 0; b < SPRITE_BAND_COUNT; ++b) {
        if (std::ranges::all_of(counts[b], [](std::size_t c) { return c == 0; })) continue;
        if (b < fli.owns.size() && fli.owns[b]) {
            blocked.push_back(static_cast<std::uint8_t>(b));
            continue;
        }
        // A colour the band can already show through a shared slot or its own would add nothing,
        // so it is left out.
        const std::array<std::uint8_t, 3> excluded{d025, d026, current.owns[b]};
        for (const std::uint8_t c : slot_color_candidates(allowed, counts[b], excluded)) candidates.push_back({b, c});
    }
    band_candidates = candidates;
    for (const std::size_t slot : {Fli::d025_slot, Fli::d026_slot}) {
        const OptionalColor& set = slot == Fli::d025_slot ? fli.d025 : fli.d026;
        // A shared colour reaches all the bands, so it is offered only when the user has not set
        // it and no existing pixel shows through it. Its candidates come from the totals over all
        // bands, blocked ones included.
        if (set || usage[slot] != 0) continue;
        const std::array<std::uint8_t, 2> excluded{d025, d026};
        for (const std::uint8_t c : slot_color_candidates(allowed, total, excluded)) candidates.push_back({slot, c});
    }

    // Every single change judged, in parallel; those that show more of the stroke stay.
    const FlisprJudgeContext context{picture, judged, judged_split, selection, hand_set, painted_flags, touched};
    std::vector<std::optional<std::size_t>> judged_counts(candidates.size());
    // Each index writes only its own preallocated element and works on its own trial, so the
    // workers need no lock and the results keep candidate order.
    parallel_for(candidates.size(), [&](std::size_t k) {
        FlisprColors trial = current;
        trial.set_slot(candidates[k].slot, candidates[k].color);
        judged_counts[k] = judge_flispr_colors(context, trial);
    });
    std::vector<Entry> entries;
    for (std::size_t k = 0; k < candidates.size(); ++k)
        if (judged_counts[k] && *judged_counts[k] < base)
            entries.push_back({*judged_counts[k], static_cast<std::uint8_t>(need[candidates[k].color] ? 0 : 1), candidates[k].slot,
                               candidates[k].color});
    std::ranges::sort(entries);

    // The best of them combined, greedily.
    FlisprColors best = current;
    std::size_t best_count = base;
    SlotSet taken{};
    // Gains overlap, so each entry is judged again on top of the best so far. From a base of 40,
    // entries scoring 25 and 30 alone may reach 18 together, and both stay; if the pair still
    // gives 25, the second is dropped. A dropped entry leaves its slot free for a later colour.
    for (const Entry& entry : entries) {
        if (taken[entry.slot]) continue;
        FlisprColors trial = best;
        trial.set_slot(entry.slot, entry.color);
        const auto count = judge_flispr_colors(context, trial);
        if (!count || *count >= best_count) continue;
        best = trial;
        best_count = *count;
        taken[entry.slot] = true;
    }

    // The suggestion, and what it leaves undone.
    for (std::size_t b = 0; b < SPRITE_BAND_COUNT; ++b)
        if (best.owns[b] != current.owns[b]) reply.owns.push_back({static_cast<std::uint8_t>(b), best.owns[b]});
    if (best.slot(Fli::d025_slot) != d025) reply.d025 = best.slot(Fli::d025_slot);
    if (best.slot(Fli::d026_slot) != d026) reply.d026 = best.slot(Fli::d026_slot);
    // This uses painted_picture rather than the judged copy, so pixels left unshown at the
    // selection's edge still count when reporting blocked and kept bands.
    const FlisprLayers final_split = best == current ? split : split_with(picture, painted_picture, best);
    for (const std::uint8_t b : blocked)
        if (band_still_unshown(final_split.unshown, touched, b, kind)) reply.blocked.push_back(b);
    std::array<std::size_t, SPRITE_BAND_COUNT> own{};
    for (std::size_t i = 0; i < n; ++i)
        if (painted_flags[i] == 0 && owners[i] < SPRITE_BAND_COUNT) ++own[owners[i]];
    // Candidates run from most to least wanted within a band, so the first one accepted supplies
    // the reported colour and the check on reply.kept skips the rest. A band is listed only if it
    // was left unchanged, unpainted pixels rely on it and the stroke still clashes there.
    for (const Candidate& candidate : band_candidates) {
        const std::size_t b = candidate.slot;
        if (best.owns[b] != current.owns[b] || own[b] == 0 ||
            std::ranges::any_of(reply.kept, [&](const FliForReply::Kept& k) { return k.band == b; }) ||
            !band_still_unshown(final_split.unshown, touched, b, kind))
            continue;
        reply.kept.push_back({static_cast<std::uint8_t>(b), own[b], candidate.color});
    }
    std::ranges::sort(reply.kept, [](const FliForReply::Kept& a, const FliForReply::Kept& b) {
        return std::tie(a.band, a.pixels, a.color) < std::tie(b.band, b.pixels, b.color);
    });
    return reply;
}

}  // namespace kelvorin::core
