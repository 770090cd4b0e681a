/*
 * Turns a prepared source picture into a two-valued letter mask and the picture object that
 * carries it. The shape is settled first, because it decides how each source pixel becomes a
 * strength; the strength is then scaled to the canvas and cut at the threshold. Lone pixels are
 * cleaned before glyphs are merged, as cleaning changes which glyphs exist. The flags for the
 * corners a rotation adds are worked out once and steer both the shape and the strength. The
 * parallel loops write only to the row or entry they were given, so they need no locks.
 */
#include "core/ecm/convert.hpp"

#include "core/convert/target.hpp"
#include "core/frame/resample.hpp"
#include "core/parallel.hpp"
#include "core/source/source.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>

namespace kelvorin::core {
namespace {

constexpr Rgb BLACK{0, 0, 0};

bool is_black(const Rgb& c) { return c.r == 0 && c.g == 0 && c.b == 0; }

// 360 is listed beside 0 so that an angle a hair under a full turn, such as 359.9999999999, also
// matches.
bool is_right_angle(double degrees) {
    const double a = reduce_angle(degrees);
    return std::ranges::any_of(std::array{0.0, 90.0, 180.0, 270.0, 360.0},
                               [&](double right) { return std::fabs(a - right) <= 1e-9; });
}

float round_half_up(float v) { return std::floor(v + 0.5f); }

// Each value of a resampled strength rounded to a whole number.
RgbImage rounded(RgbImage picture) {
    for (Rgb& p : picture.data) p = {round_half_up(p.r), round_half_up(p.g), round_half_up(p.b)};
    return picture;
}

// The glyph nearest to glyph i among the candidates not removed, by Hamming distance, the lower
// index on a tie; its distance.
struct Nearest {
    std::size_t index = 0;
    std::uint64_t distance = std::numeric_limits<std::uint64_t>::max();
};
// The strict comparison keeps the lower index on a tie. The caller's list ends with blank and
// full, which are never removed, so there is a candidate to find even when the other glyphs are
// gone.
Nearest nearest_candidate(std::span<const std::uint64_t> candidates, const std::vector<bool>& removed, std::size_t i) {
    Nearest best;
    for (std::size_t j = 0; j < candidates.size(); ++j) {
        if (j == i || removed[j]) continue;
        const auto d = static_cast<std::uint64_t>(std::popcount(candidates[i] ^ candidates[j]));
        if (d < best.distance) best = {j, d};
    }
    return best;
}

}  // namespace

// The three weights add up to 65536, so a grey of whole value keeps that value: (128, 128, 128)
// gives 128.
float logo_luma(const Rgb& c) {
    return std::floor((c.r * 19595.0f + c.g * 38470.0f + c.b * 7471.0f) / 65536.0f + 0.5f);
}

// Each row is scanned inwards from both ends until a pixel that is not exact black: black, black,
// grey, black gives 1, 1, 0, 1. Black between two lit pixels stays unflagged. The second scan
// stops where the first ended, so a wholly black row is not walked twice.
std::vector<std::uint8_t> outside_rotation_mask(const RgbImage& prepared) {
    std::vector<std::uint8_t> flags(prepared.data.size(), 0);
    parallel_for(prepared.h, [&](std::size_t y) {
        const auto row = prepared.row(y);
        const std::span<std::uint8_t> out = std::span(flags).subspan(y * prepared.w, prepared.w);
        std::size_t x = 0;
        for (; x < row.size() && is_black(row[x]); ++x) out[x] = 1;
        for (std::size_t r = row.size(); r > x && is_black(row[r - 1]); --r) out[r - 1] = 1;
    });
    return flags;
}

EcmShape resolve_ecm_shape(EcmShape shape, const RgbImage* alpha, const RgbImage& prepared,
                           std::span<const std::uint8_t> outside) {
    if (shape != EcmShape::automatic) return shape;
    if (alpha && !alpha->data.empty()) {
        // Both sides of 128 must occur: a plane that is opaque throughout separates nothing, and
        // the choice falls through to the edge lumas.
        const auto [lo, hi] = std::ranges::minmax(alpha->data, {}, &Rgb::r);
        if (lo.r < 128 && hi.r >= 128) return EcmShape::alpha;
    }
    std::vector<float> lumas;
    const auto take = [&](std::size_t x, std::size_t y) {
        const std::size_t i = y * prepared.w + x;
        if (outside.empty() || !outside[i]) lumas.push_back(logo_luma(prepared.data[i]));
    };
    if (prepared.w > 0 && prepared.h > 0) {
        // Both loops read the corners, so a corner weighs twice in the median; a 3 × 3 picture
        // gives 12 samples.
        for (std::size_t x = 0; x < prepared.w; ++x) take(x, 0), take(x, prepared.h - 1);
        for (std::size_t y = 0; y < prepared.h; ++y) take(0, y), take(prepared.w - 1, y);
    }
    // Besides an empty picture, this catches an edge lying wholly outside the rotated picture, and
    // it keeps the median's indexes valid.
    if (lumas.empty()) return EcmShape::light;
    std::ranges::sort(lumas);
    const std::size_t n = lumas.size();
    // An even count averages the middle two: 100 and 156 give 128, which resolves to dark.
    const float median = n % 2 == 1 ? lumas[n / 2] : (lumas[n / 2 - 1] + lumas[n / 2]) / 2;
    return median < 128 ? EcmShape::light : EcmShape::dark;
}

LetterStrength ecm_letter_mask(const ConvertContext& context, EcmShape shape, std::span<const std::uint8_t> outside) {
    const RgbImage& prepared = context.source;
    const CropRect& f = context.frame;
    const auto clamped = [](double v, std::size_t size) {
        return static_cast<std::size_t>(std::clamp(v, 0.0, static_cast<double>(size)));
    };
    // The window grows outwards to whole pixels: a frame from 2.3 to 5.6 reads columns 2 to 5, and
    // the rectangle within the cut runs from 0.3 to 3.6. Taking the maximum with the start keeps
    // the unsigned width from wrapping. The rectangle itself is not clamped, so it can reach past
    // the cut.
    const std::size_t xs = clamped(std::floor(f.x0), prepared.w), xe = std::max(xs, clamped(std::ceil(f.x1), prepared.w));
    const std::size_t ys = clamped(std::floor(f.y0), prepared.h), ye = std::max(ys, clamped(std::ceil(f.y1), prepared.h));
    const double sx = static_cast<double>(xs), sy = static_cast<double>(ys);
    LetterStrength cut{RgbImage(xe - xs, ye - ys), {f.x0 - sx, f.y0 - sy, f.x1 - sx, f.y1 - sy}};
    const float matte = logo_luma(matte_rgb(parse_hex_color(context.settings.frame.matte))) / 255.0f;
    parallel_for(cut.strength.h, [&](std::size_t row) {
        const std::size_t y = ys + row;
        for (std::size_t x = xs; x < xe; ++x) {
            const std::size_t i = y * prepared.w + x;
            const float a = context.alpha ? context.alpha->data[i].r / 255.0f : 1.0f;
            float v = 0;
            // Added corners count as no letter whatever the shape. Without this branch their black
            // would read as full strength under the dark shape.
            if (!outside.empty() && outside[i]) {
                v = 0;
            } else if (shape == EcmShape::alpha) {
                v = a;
            } else {
                // Takes out the matte's share showing through a part-transparent pixel and keeps
                // the rest between 0 and its alpha. With a white matte, alpha 0.25 and luma 0.8, g
                // is 0.8 - 0.75 = 0.05: light stores 13, dark 0.25 - 0.05 = 0.2, stored as 51.
                // Without an alpha plane a is 1 and the matte drops out.
                const float g = std::clamp(logo_luma(prepared.data[i]) / 255.0f - matte * (1 - a), 0.0f, a);
                v = shape == EcmShape::dark ? a - g : g;
            }
            const float stored = std::clamp(std::floor(v * 255.0f + 0.5f), 0.0f, 255.0f);
            cut.strength.at(x - xs, row) = {stored, stored, stored};
        }
    });
    return cut;
}

std::vector<float> resample_letter_strength(const LetterStrength& cut, std::size_t w, std::size_t h) {
    const double rows = static_cast<double>(cut.strength.h);
    const RgbImage across = rounded(resample_region_filtered(cut.strength, {cut.rect.x0, 0, cut.rect.x1, rows}, w,
                                                             cut.strength.h, ResampleFilter::box, BLACK, false));
    // The first pass has already cropped the columns, so this one takes the full new width and
    // crops only the rows.
    const RgbImage down = rounded(resample_region_filtered(across, {0, cut.rect.y0, static_cast<double>(w), cut.rect.y1},
                                                           w, h, ResampleFilter::box, BLACK, false));
    std::vector<float> out(down.data.size());
    std::ranges::transform(down.data, out.begin(), &Rgb::r);
    return out;
}

// Neighbours are read from the untouched input and flips go to a copy, so one flip never affects
// the next test and the row order does not matter.
IndexImage clean_letter_mask(const IndexImage& mask) {
    IndexImage out = mask;
    parallel_for(mask.h, [&](std::size_t y) {
        for (std::size_t x = 0; x < mask.w; ++x) {
            const std::uint8_t v = mask.at(x, y);
            // A neighbour past the edge is the pixel itself, so it never differs.
            const bool lone = x > 0 && x + 1 < mask.w && y > 0 && y + 1 < mask.h && mask.at(x - 1, y) != v &&
                              mask.at(x + 1, y) != v && mask.at(x, y - 1) != v && mask.at(x, y + 1) != v;
            if (lone) out.at(x, y) = v ? 0 : 1;
        }
    });
    return out;
}

// A greedy reduction: each round removes the live glyph whose merge costs least and hands its uses
// to the glyph that replaces it. Cells are rewritten only at the end, once it is known where each
// glyph finally went. A mask already within budget comes back as it was, with merged false.
GlyphReduction reduce_logo_glyphs(const IndexImage& mask, std::size_t budget) {
    const EcmGlyphs table = ecm_glyphs(mask);
    const std::size_t n = table.glyphs.size();
    GlyphReduction out{mask, std::vector<std::uint8_t>(table.map.size(), 0), false};
    if (n <= budget) return out;

    // The table's glyphs, then blank (n) and full (n + 1), which are never removed.
    std::vector<std::uint64_t> candidates = table.glyphs;
    candidates.push_back(BLANK_GLYPH);
    candidates.push_back(FULL_GLYPH);
    std::vector<bool> removed(n + 2, false);
    std::vector<std::uint64_t> weight(table.uses.begin(), table.uses.end());
    std::vector<Nearest> nearest(n);
    parallel_for(n, [&](std::size_t i) { nearest[i] = nearest_candidate(candidates, removed, i); });
    std::vector<std::size_t> sent(n + 2);
    for (std::size_t i = 0; i < n + 2; ++i) sent[i] = i;

    for (std::size_t round = 0; round < n - budget; ++round) {
        std::size_t cheapest = n;
        std::uint64_t cost = std::numeric_limits<std::uint64_t>::max();
        for (std::size_t i = 0; i < n; ++i) {
            if (removed[i]) continue;
            // The cost estimates the pixels that would change: distance 3 over 2 cells costs 6,
            // distance 1 over 5 cells costs 5, so the latter goes first. On equal cost the lower
            // index goes.
            const std::uint64_t c = nearest[i].distance * weight[i];
            if (c < cost || cheapest == n) cheapest = i, cost = c;
        }
        const std::size_t to = nearest[cheapest].index;
        removed[cheapest] = true;
        sent[cheapest] = to;
        // Blank and full carry no weight, as they are never up for removal.
        if (to < n) weight[to] += weight[cheapest];
        // Only glyphs that pointed at the removed one need a new search. Removal never adds a
        // candidate, so every other cached nearest still holds.
        for (std::size_t i = 0; i < n; ++i)
            if (!removed[i] && nearest[i].index == cheapest) nearest[i] = nearest_candidate(candidates, removed, i);
    }

    for (std::size_t cell = 0; cell < table.map.size(); ++cell) {
        if (table.map[cell] < 0) continue;
        std::size_t g = static_cast<std::size_t>(table.map[cell]);
        // A target may itself have been merged in a later round, so the links are followed to a
        // survivor: if A went to B and B then to blank, A's cells become blank. Each link leads to
        // a glyph that was live at that time, so the chain cannot loop.
        if (!removed[g]) continue;
        while (removed[g]) g = sent[g];
        put_cell_glyph(out.mask, cell % table.across, cell / table.across, candidates[g]);
        out.changed[cell] = 1;
    }
    out.merged = true;
    return out;
}

SolvedLogo solve_charset_logo(const ConvertContext& context, const Ecm& ecm, const LogoLimits& limits) {
    const Settings& s = context.settings;
    std::vector<std::uint8_t> outside;
    // Turns by a quarter add no corners, and with an alpha plane the strength is bounded by alpha
    // instead; in both cases the flags stay empty.
    if (!is_right_angle(s.frame.rotate) && !context.alpha) outside = outside_rotation_mask(context.source);
    SolvedLogo solved;
    solved.shape = resolve_ecm_shape(ecm.shape, context.alpha, context.source, outside);
    const std::vector<float> strength =
        resample_letter_strength(ecm_letter_mask(context, solved.shape, outside), s.w, s.h);
    // The threshold is scaled to the 0-255 strengths: a cut of 0.5 gives 127.5, so 128 is letter
    // and 127 is ink.
    const double cut = static_cast<double>(ecm.cut) * 255.0;
    solved.mask = IndexImage(s.w, s.h);
    for (std::size_t i = 0; i < strength.size(); ++i) solved.mask.data[i] = static_cast<double>(strength[i]) >= cut ? 1 : 0;
    if (ecm.clean) solved.mask = clean_letter_mask(solved.mask);
    solved.changed.assign((s.w / 8) * (s.h / 8), 0);
    if (ecm.reduce) {
        // Blank and full take two of the places left beside the reserved ones: a limit of 200 with
        // 10 reserved leaves 188 glyphs. This counts on a limit of at least reserved + 2.
        GlyphReduction reduced = reduce_logo_glyphs(solved.mask, limits.limit - limits.reserved - 2);
        if (reduced.merged) {
            solved.mask = std::move(reduced.mask);
            solved.changed = std::move(reduced.changed);
        }
    }
    return solved;
}

Result<Solved> convert_charset_logo(const ConvertContext& context) {
    const Settings& s = context.settings;
    const Ecm& ecm = s.ecm;
    auto picture = std::make_shared<EcmPicture>();
    picture->limits = logo_limits(ecm);
    if (s.w < 8 || s.h < 8)
        return std::unexpected(EngineError::msg("a charset logo is whole 8 × 8 cells: at least 8 × 8 pixels"));

    const Rgb matte = matte_rgb(parse_hex_color(s.frame.matte));
    // An empty source passes this test too.
    const bool all_matte = std::ranges::all_of(context.source.data, [&](const Rgb& p) { return p == matte; });
    if (ecm.shape == EcmShape::alpha && !context.alpha && !all_matte)
        picture->warnings.push_back("The picture has no transparency: by its alpha it is all letter.");

    // A flat matte picture holds no letter, so the mask is all ink and the solver is skipped;
    // under the light shape a white matte would otherwise come out as all letter. The size is cut
    // down to whole cells: 20 × 13 gives 16 × 8.
    if (!context.alpha && all_matte) {
        picture->mask = IndexImage(s.w / 8 * 8, s.h / 8 * 8, 0);
        picture->shape = ecm.shape == EcmShape::automatic ? EcmShape(EcmShape::dark) : ecm.shape;
    } else {
        SolvedLogo solved = solve_charset_logo(context, ecm, picture->limits);
        picture->mask = std::move(solved.mask);
        picture->shape = solved.shape;
        const std::size_t across = s.w / 8;
        for (std::size_t i = 0; i < solved.changed.size(); ++i)
            if (solved.changed[i]) picture->changed.push_back({i % across, i / across});
    }
    RgbImage target = build_target_picture(context, s.w, s.h);
    return Solved{std::move(picture), std::move(target), std::nullopt, std::nullopt};
}

}  // namespace kelvorin::core
