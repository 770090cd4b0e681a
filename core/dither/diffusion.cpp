#include "core/dither/diffusion.hpp"

#include "core/parallel.hpp"
#include "core/parallel_bands.hpp"
#include "core/color/to_lab.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

namespace kelvorin::core {

namespace {

constexpr float f(int numerator, int denominator) {
    return static_cast<float>(numerator) / static_cast<float>(denominator);
}

using Taps = std::vector<DiffusionTap>;

// The published kernels, in tap order; index 0 is floyd, 1-7 atkinson to sierra2.
const std::array<std::shared_ptr<const Taps>, 8>& stored_tables() {
    static const std::array<std::shared_ptr<const Taps>, 8> tables{
        std::make_shared<const Taps>(Taps{{1, 0, f(7, 16)}, {-1, 1, f(3, 16)}, {0, 1, f(5, 16)}, {1, 1, f(1, 16)}}),
        std::make_shared<const Taps>(Taps{{1, 0, f(1, 8)}, {2, 0, f(1, 8)}, {-1, 1, f(1, 8)}, {0, 1, f(1, 8)},
                                          {1, 1, f(1, 8)}, {0, 2, f(1, 8)}}),
        std::make_shared<const Taps>(Taps{{1, 0, f(1, 2)}, {-1, 1, f(1, 4)}, {0, 1, f(1, 4)}}),
        std::make_shared<const Taps>(Taps{{1, 0, f(7, 48)}, {2, 0, f(5, 48)}, {-2, 1, f(3, 48)}, {-1, 1, f(5, 48)},
                                          {0, 1, f(7, 48)}, {1, 1, f(5, 48)}, {2, 1, f(3, 48)}, {-2, 2, f(1, 48)},
                                          {-1, 2, f(3, 48)}, {0, 2, f(5, 48)}, {1, 2, f(3, 48)}, {2, 2, f(1, 48)}}),
        std::make_shared<const Taps>(Taps{{1, 0, f(8, 42)}, {2, 0, f(4, 42)}, {-2, 1, f(2, 42)}, {-1, 1, f(4, 42)},
                                          {0, 1, f(8, 42)}, {1, 1, f(4, 42)}, {2, 1, f(2, 42)}, {-2, 2, f(1, 42)},
                                          {-1, 2, f(2, 42)}, {0, 2, f(4, 42)}, {1, 2, f(2, 42)}, {2, 2, f(1, 42)}}),
        std::make_shared<const Taps>(Taps{{1, 0, f(8, 32)}, {2, 0, f(4, 32)}, {-2, 1, f(2, 32)}, {-1, 1, f(4, 32)},
                                          {0, 1, f(8, 32)}, {1, 1, f(4, 32)}, {2, 1, f(2, 32)}}),
        std::make_shared<const Taps>(Taps{{1, 0, f(5, 32)}, {2, 0, f(3, 32)}, {-2, 1, f(2, 32)}, {-1, 1, f(4, 32)},
                                          {0, 1, f(5, 32)}, {1, 1, f(4, 32)}, {2, 1, f(2, 32)}, {-1, 2, f(2, 32)},
                                          {0, 2, f(3, 32)}, {1, 2, f(2, 32)}}),
        std::make_shared<const Taps>(Taps{{1, 0, f(4, 16)}, {2, 0, f(3, 16)}, {-2, 1, f(1, 16)}, {-1, 1, f(2, 16)},
                                          {0, 1, f(3, 16)}, {1, 1, f(2, 16)}, {2, 1, f(1, 16)}}),
    };
    return tables;
}

const std::shared_ptr<const Taps>& stored_table(std::uint8_t method) {
    const bool own = method >= DitherMethod::atkinson && method <= DitherMethod::sierra2;
    return stored_tables()[own ? method - DitherMethod::floyd : 0];
}

Taps fitted_taps(const Taps& stored, std::size_t pixel_width, std::size_t pixel_height) {
    const auto w = static_cast<float>(pixel_width), h = static_cast<float>(pixel_height);
    Taps fitted = stored;
    float stored_sum = 0, fitted_sum = 0;
    for (DiffusionTap& tap : fitted) {
        const auto dx = static_cast<float>(tap.dx), dy = static_cast<float>(tap.dy);
        stored_sum += tap.weight;
        tap.weight = tap.weight * std::sqrt(dx * dx + dy * dy) / std::sqrt((w * dx) * (w * dx) + (h * dy) * (h * dy));
        fitted_sum += tap.weight;
    }
    for (DiffusionTap& tap : fitted) tap.weight *= stored_sum / fitted_sum;
    return fitted;
}

// Each cache behind a lock of its own; entries are never dropped.
struct FittedCache {
    std::mutex lock;
    std::map<std::tuple<std::uint8_t, std::size_t, std::size_t>, std::shared_ptr<const Taps>> entries;
};

struct PatternCache {
    std::mutex lock;
    std::map<std::tuple<std::uint8_t, std::uint8_t, std::size_t, std::size_t, std::uint8_t>, DiffusionKernel> entries;
};

FittedCache& fitted_cache() {
    static FittedCache cache;
    return cache;
}

PatternCache& pattern_cache() {
    static PatternCache cache;
    return cache;
}

float clamp_to(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

WorkColor to_work(const Lab& c) { return {c.l, c.a, c.b}; }
Lab work_lab(const WorkColor& c) { return {c[0], c[1], c[2]}; }

// A picture's pixels [begin, end) in the working space, into the same places of `out`.
void find_working_colors(const RgbImage& picture, bool linear, std::size_t begin, std::size_t end,
                         std::span<WorkColor> out) {
    parallel_for_ranges(end - begin, 4096, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = begin + from; i < begin + to; ++i)
            out[i] = linear ? to_linear(picture.data[i]) : to_work(rgb_to_lab(picture.data[i]));
    });
}

std::vector<WorkColor> working_colors(const RgbImage& picture, bool linear) {
    std::vector<WorkColor> out(picture.data.size());
    find_working_colors(picture, linear, 0, out.size(), out);
    return out;
}

// What a pixel hands into another cell that would spend it at once. A cell whose colours lie far
// apart around its source (its error there was accepted as its cost when its colours were chosen)
// runs up error it never spends; a neighbour holding a colour between the pixel's and the cell's
// next one in that direction would spend it all in its first column, a line far lighter or
// darker than the picture. Towards such a cell the carried colour keeps within twice the pixel's
// own lightness error of its source.
struct EdgeCarry {
    float lightness = 0;     // of the strict-clamped colour the error is measured from
    ColorMask spenders = 0;  // the colours that make a receiving cell such a neighbour
};

EdgeCarry edge_carry(const DiffusionPalette& palette, const DiffusionChoice& choice, ColorMask allowed) {
    const WorkColor& e = choice.strict_error;
    const WorkColor& own = palette.work[choice.index];
    EdgeCarry out;
    out.lightness = source_lightness(palette, WorkColor{e[0] + own[0], e[1] + own[1], e[2] + own[2]});
    const float chosen = palette.lab[choice.index].l;
    const bool up = out.lightness > chosen;
    const auto beyond = [&](float l, float limit) { return up ? l > chosen && l < limit : l < chosen && l > limit; };
    float next = up ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    for (std::size_t c = 0; c < 16; ++c)
        if ((allowed >> c & 1) && beyond(palette.lab[c].l, next)) next = palette.lab[c].l;
    for (std::size_t c = 0; c < 16; ++c)
        if (beyond(palette.lab[c].l, next)) out.spenders = static_cast<ColorMask>(out.spenders | 1u << c);
    return out;
}

// The lightness below which a source lies nearer its mask's darkest colour than the next one up;
// -inf (no source lies below it) for a mask of one lightness.
float dark_area_limit(const LabPalette& palette, ColorMask mask) {
    float darkest = std::numeric_limits<float>::infinity(), next = darkest;
    for (std::size_t c = 0; c < 16; ++c) {
        if (!(mask >> c & 1)) continue;
        const float l = palette[c].l;
        if (l < darkest) {
            next = darkest;
            darkest = l;
        } else if (l > darkest && l < next) {
            next = l;
        }
    }
    return std::isfinite(next) ? (darkest + next) / 2 : -std::numeric_limits<float>::infinity();
}

// What the scan needs of a pixel's narrowed mask, found once a mask.
struct MaskFacts {
    LabBox box;
    float dark_limit;  // dark_area_limit
};

// The pattern's offset of a pixel and the two allowed colours nearest its source that it may
// choose between; no pair with no offset.
struct PatternPick {
    float offset = 0;
    ColorMask pair = 0;
};

WorkColor error_bounded_by_source(const DiffusionPalette& palette, const DiffusionChoice& choice, float carried_l,
                                  float source_l) {
    const float reach = 2 * std::abs(source_l - palette.lab[choice.index].l);
    if (std::abs(carried_l - source_l) <= reach) return choice.strict_error;
    const WorkColor& own = palette.work[choice.index];
    WorkColor strict{};
    for (std::size_t k = 0; k < 3; ++k) strict[k] = choice.strict_error[k] + own[k];
    Lab carried = palette.linear ? linear_to_lab(strict) : work_lab(strict);
    carried.l = clamp_to(carried.l, source_l - reach, source_l + reach);
    const WorkColor back = palette.linear ? lab_to_linear(carried) : to_work(carried);
    WorkColor out{};
    for (std::size_t k = 0; k < 3; ++k) out[k] = back[k] - own[k];
    return out;
}

// What the scan reads besides the working colours, all found before the scan reaches it: everything
// a pixel's choice rests on but the error it is handed (its source's lightness, its mask narrowed by
// the pre-pass and its pattern pick), found in parallel.
struct ScanPlan {
    PixelLists lists;
    std::size_t w, h;
    DiffusionPalette palette;
    std::span<const DiffusionTap> taps;
    bool wide;  // spreads only the strict error
    float strength;
    bool serpentine;
    std::span<const ColorMask> prepass;
    const ThresholdMatrix* pattern;  // null without one
    float pattern_weight;
    std::span<const WorkColor> source;
    std::span<const Lab> source_lab;  // empty without a pattern
    std::vector<float> source_l;
    std::vector<ColorMask> narrowed;
    std::vector<PatternPick> picks;  // empty without a pattern

    ScanPlan(const RgbImage& picture, const LabPalette& lab_palette, OptionalMasks masks, OptionalEdges edges,
             const DiffusionKernel& kernel, float strength_, bool serpentine_, bool linear,
             std::span<const ColorMask> prepass_, std::span<const WorkColor> source_, std::span<const Lab> known_lab,
             std::vector<Lab>& own_lab, const char* who)
        : lists(picture, masks, edges, who), w(picture.w), h(picture.h), palette(lab_palette, linear),
          taps(kernel.taps ? std::span<const DiffusionTap>(*kernel.taps) : std::span<const DiffusionTap>()),
          wide(kernel.wide), strength(strength_), serpentine(serpentine_), prepass(prepass_),
          pattern(kernel.pattern_weight <= 0 ? nullptr
                  : kernel.matrix           ? kernel.matrix.get()
                  : kernel.wide             ? &blue_noise_wide_table()
                                            : &blue_noise_square_table()),
          pattern_weight(kernel.pattern_weight), source(source_),
          source_lab(pattern ? picture_lab(picture, known_lab, own_lab) : std::span<const Lab>()),
          source_l(source.size()), narrowed(source.size()), picks(pattern ? source.size() : 0) {
        if (prepass.size() < source.size())
            throw Panic(std::string(who) + ": a pre-pass entry is missing for some pixel");
    }

    // The rows below its own a pixel's error reaches.
    std::size_t reach() const {
        std::size_t below = 0;
        for (const DiffusionTap& tap : taps) below = std::max(below, static_cast<std::size_t>(std::max(tap.dy, 0)));
        return below;
    }

    // The entries of pixels [begin, end), whose masks are known.
    void find_pixels(std::size_t begin, std::size_t end) {
        parallel_for_ranges(end - begin, 4096, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = begin + from; i < begin + to; ++i) {
                source_l[i] = source_lightness(palette, source[i]);
                const ColorMask m0 = lists.mask(i);
                ColorMask m = m0;
                if (std::popcount(m0) >= 3 && (prepass[i] & m0) != 0) m = static_cast<ColorMask>(m0 & prepass[i]);
                narrowed[i] = m;
                if (!pattern || m == 0) continue;
                const float offset = (pattern->threshold(i % w, i / w) - 0.5f) * pattern_weight;
                if (offset == 0) continue;  // a NaN offset is kept, as any other
                const Lab& lab = source_lab[i];
                const std::uint8_t first = nearest_allowed_color(lab, m, palette.lab);
                auto pair = static_cast<ColorMask>(1u << first);
                const auto others = static_cast<ColorMask>(m & ~(1u << first));
                if (others != 0)
                    pair = static_cast<ColorMask>(pair | 1u << nearest_allowed_color(lab, others, palette.lab));
                picks[i] = {offset, pair};
            }
        });
    }
};

// The rows the scan may read, when its masks arrive in bands of `band_rows` rows: before a row it
// waits for every band that holds it or a row its error reaches.
struct ArrivingRows {
    const BandsMade& made;
    std::size_t band_rows;
};

// Waits until the picture's first `rows` rows (at most its height) are made.
void wait_for_rows(const ArrivingRows& arriving, std::size_t height, std::size_t rows) {
    rows = std::min(height, rows);
    arriving.made.wait_for((rows + arriving.band_rows - 1) / arriving.band_rows);
}

// Rows scanned above the picture before its first, each a copy of the first row, their colours not
// kept. A row inside the picture is handed error from the row above as well as from its left; the
// first row, handed only the left's share, draws a density of its own and hands the next row a debt
// or a surplus: on a grey ramp in hires, whose first row lies a third of the way from black to dark
// grey in linear light but above the two's midpoint in Lab, half the first row turned dark grey and
// the second all black. After these rows the first row starts from the error a row of its own
// colours hands on, as every later row does; a scan started cold settles within about a dozen rows.
// An even count, so that the first row keeps its direction.
constexpr std::size_t LEAD_ROWS = 12;

// The scan itself, each pixel's colour chosen and its error spread over the working colours in
// `out`. Every pixel waits on the error of the one before, so the calls in it are all inlined: a
// call's cost would land in full on every pixel.
[[gnu::flatten]] void scan_pixels(const ScanPlan& in, DiffusionOutput& out, const ArrivingRows* arriving) {
    float black_l = std::numeric_limits<float>::infinity();
    for (const Lab& c : in.palette.lab) black_l = std::min(black_l, c.l);
    const std::size_t lead = in.h > 0 ? LEAD_ROWS : 0, rows = lead + in.h;
    // The lead rows copy the first row, and scan with its masks and picks.
    if (arriving && lead > 0) wait_for_rows(*arriving, in.h, 1);
    std::vector<WorkColor> lead_work(lead * in.w);
    for (std::size_t r = 0; r < lead; ++r)
        std::copy_n(out.work.begin(), in.w, lead_work.begin() + static_cast<std::ptrdiff_t>(r * in.w));
    // The working colours of the scanned row and of those its taps reach below it; rows from `lead`
    // on are the picture's.
    const std::size_t reach = in.reach();
    std::vector<WorkColor*> lines(reach + 1, nullptr);

    std::unordered_map<ColorMask, MaskFacts> facts;
    // Neighbours mostly share their mask: the last facts found are kept at hand.
    ColorMask last_mask = 0;
    const MaskFacts* last_facts = nullptr;
    for (std::size_t row = 0; row < rows; ++row) {
        const bool reversed = in.serpentine && row % 2 == 1;
        const bool kept = row >= lead;
        const std::size_t y = kept ? row - lead : 0;  // the picture's row this one scans
        if (arriving) wait_for_rows(*arriving, in.h, std::max(row + reach + 1, lead + 1) - lead);
        for (std::size_t k = 0; k <= reach && row + k < rows; ++k)
            lines[k] = row + k < lead ? &lead_work[(row + k) * in.w] : &out.work[(row + k - lead) * in.w];
        for (std::size_t step = 0; step < in.w; ++step) {
            const std::size_t x = reversed ? in.w - 1 - step : step;
            const std::size_t i = y * in.w + x;
            const ColorMask m = in.narrowed[i];
            // A pixel with no colour to take gets colour 0 and passes no error on.
            if (m == 0) continue;
            if (!last_facts || m != last_mask) {
                auto found = facts.find(m);
                if (found == facts.end()) {
                    const MaskFacts made{LabBox::of_mask(m, in.palette.lab), dark_area_limit(in.palette.lab, m)};
                    found = facts.emplace(m, made).first;
                }
                last_mask = m;
                last_facts = &found->second;
            }
            const PatternPick pick = in.picks.empty() ? PatternPick{} : in.picks[i];
            // A wide kernel spreads only the strict error.
            const DiffusionChoice choice = clamp_color_lab_at(in.palette, lines[0][x], last_facts->box, m,
                                                              in.palette.lab, pick.offset, pick.pair, in.source_l[i],
                                                              !in.wide);
            if (kept) out.indices[i] = choice.index;

            if (in.lists.edge(i)) continue;
            const ColorMask m0 = in.lists.mask(i);
            std::optional<EdgeCarry> carry;
            std::optional<WorkColor> bounded;
            // A pixel in a dark area (drawn in the palette's black, its source nearer in lightness
            // to black than to its mask's next colour) carries on no more than twice its own
            // lightness error, so a near-black field stays black unless the error there is worth a
            // pixel's lightness: a sky at L* 4 no longer fills with dark-grey dashes, each standing
            // for twenty pixels of error.
            const bool dark = in.palette.lab[choice.index].l <= black_l && in.source_l[i] < last_facts->dark_limit;
            if (dark) bounded = error_bounded_by_source(in.palette, choice, edge_carry(in.palette, choice, m).lightness,
                                                        in.source_l[i]);
            for (const DiffusionTap& tap : in.taps) {
                const std::size_t ty = row + static_cast<std::size_t>(tap.dy);
                if (tap.dy < 0 || ty >= rows) continue;
                const std::int64_t tx = static_cast<std::int64_t>(x) + (reversed ? -tap.dx : tap.dx);
                if (tx < 0 || tx >= static_cast<std::int64_t>(in.w)) continue;
                const std::size_t t = (ty < lead ? 0 : ty - lead) * in.w + static_cast<std::size_t>(tx);
                if (in.lists.edge(t)) continue;
                const ColorMask there = in.lists.mask(t);
                const WorkColor* error = there != m0 || in.wide ? &choice.strict_error : &choice.relaxed_error;
                if (dark) {
                    error = &*bounded;
                } else if (there != m0) {
                    if (!carry) carry = edge_carry(in.palette, choice, m);
                    if ((there & carry->spenders) != 0) {
                        if (!bounded)
                            bounded = error_bounded_by_source(in.palette, choice, carry->lightness, in.source_l[i]);
                        error = &*bounded;
                    }
                }
                WorkColor& into = lines[static_cast<std::size_t>(tap.dy)][tx];
                for (std::size_t c = 0; c < 3; ++c) into[c] += (*error)[c] * in.strength * tap.weight;
            }
        }
    }
}

}  // namespace

std::span<const DiffusionTap> stored_diffusion_taps(std::uint8_t method) { return *stored_table(method); }

DiffusionKernel build_diffusion_kernel(std::uint8_t method, std::size_t pixel_width, std::size_t pixel_height) {
    ensure(pixel_width > 0 && pixel_height > 0, "build_diffusion_kernel: a pixel has no size");
    if (pixel_width == pixel_height) return {stored_table(method), nullptr, 0.0f, false};
    FittedCache& cache = fitted_cache();
    const std::lock_guard guard(cache.lock);
    auto& entry = cache.entries[{method, pixel_width, pixel_height}];
    if (!entry) entry = std::make_shared<const Taps>(fitted_taps(*stored_table(method), pixel_width, pixel_height));
    return {entry, nullptr, 0.6f, pixel_width > pixel_height};
}

DiffusionKernel get_diffusion_kernel(const Dither& dither, std::size_t pixel_width, std::size_t pixel_height) {
    // The base kernel is taken before the second lock, so the two locks are never held together.
    const DiffusionKernel base = build_diffusion_kernel(dither.method.index(), pixel_width, pixel_height);
    if (dither.pattern == DitherPattern::off) return base;
    PatternCache& cache = pattern_cache();
    const std::lock_guard guard(cache.lock);
    const auto key = std::make_tuple(dither.method.index(), dither.pattern.index(), pixel_width, pixel_height,
                                     dither.wide.index());
    if (auto found = cache.entries.find(key); found != cache.entries.end()) return found->second;
    Taps taps = *base.taps;
    for (DiffusionTap& tap : taps) tap.weight *= 0.9f;
    // Patterns made for 2 x 1 pixels would stretch on other wide shapes; blue noise fits any.
    const bool square_pattern = pixel_width > pixel_height && pixel_width != 2 * pixel_height &&
                                dither.pattern != DitherPattern::blue;
    const ThresholdMatrix matrix = build_dither_matrix(dither.pattern.index(), square_pattern ? 1 : pixel_width,
                                                       square_pattern ? 1 : pixel_height, dither.wide);
    DiffusionKernel kernel{std::make_shared<const Taps>(std::move(taps)),
                           std::make_shared<const ThresholdMatrix>(matrix), 1.0f, base.wide};
    cache.entries.emplace(key, kernel);
    return kernel;
}

LabBox LabBox::empty() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {inf, -inf, inf, -inf, inf, -inf};
}

void LabBox::add(const Lab& c) { join({c.l, c.l, c.a, c.a, c.b, c.b}); }

void LabBox::join(const LabBox& o) {
    min_l = std::min(min_l, o.min_l);
    max_l = std::max(max_l, o.max_l);
    min_a = std::min(min_a, o.min_a);
    max_a = std::max(max_a, o.max_a);
    min_b = std::min(min_b, o.min_b);
    max_b = std::max(max_b, o.max_b);
}

LabBox LabBox::of_mask(ColorMask mask, const LabPalette& palette) {
    LabBox box = empty();
    for (std::size_t i = 0; i < 16; ++i)
        if (mask >> i & 1) box.add(palette[i]);
    return box;
}

DiffusionPalette::DiffusionPalette(const LabPalette& palette, bool linear_light) : lab(palette), linear(linear_light) {
    if (linear) {
        const LinearPalette lin = linear_palette(palette);
        for (std::size_t i = 0; i < 16; ++i) work[i] = lin[i];
    } else {
        for (std::size_t i = 0; i < 16; ++i) work[i] = to_work(palette[i]);
    }
}

std::vector<ColorMask> error_diffusion_color_masks(const RgbImage& picture, const LabPalette& palette,
                                                   OptionalEdges skip, std::span<const Lab> known_lab) {
    const std::size_t w = picture.w, h = picture.h, n = picture.data.size();
    if (w == 0 || h == 0) return {};
    ensure(!skip || skip->size() >= n, "error_diffusion_color_masks: a skip entry is missing for some pixel");
    std::vector<Lab> own_lab;
    const std::span<const Lab> lab = picture_lab(picture, known_lab, own_lab);
    constexpr std::size_t reach = 4;

    std::vector<LabBox> rows(n, LabBox::empty());
    parallel_for(h, [&](std::size_t y) {
        for (std::size_t x = 0; x < w; ++x) {
            LabBox box = LabBox::empty();
            for (std::size_t k = x >= reach ? x - reach : 0; k <= std::min(w - 1, x + reach); ++k)
                if (!skip || (*skip)[y * w + k] == 0) box.add(lab[y * w + k]);
            rows[y * w + x] = box;
        }
    });

    std::vector<ColorMask> out(n, 0);
    parallel_for(h, [&](std::size_t y) {
        for (std::size_t x = 0; x < w; ++x) {
            LabBox box = LabBox::empty();
            for (std::size_t k = y >= reach ? y - reach : 0; k <= std::min(h - 1, y + reach); ++k)
                box.join(rows[k * w + x]);
            // Written so that a NaN width counts as not flat.
            const bool flat =
                box.max_l - box.min_l < 1.0f && box.max_a - box.min_a < 1.0f && box.max_b - box.min_b < 1.0f;
            if (!flat) continue;
            ColorMask mask = 0;
            for (std::size_t c = 0; c < 16; ++c)
                if (squared_distance(palette[c], lab[y * w + x]) <= 5.29f) mask = static_cast<ColorMask>(mask | 1u << c);
            out[y * w + x] = mask;
        }
    });
    return out;
}

std::vector<ColorMask> diffusion_prepass(const RgbImage& picture, const LabPalette& palette, OptionalMasks masks,
                                         std::span<const Lab> lab) {
    std::size_t most = 16;
    if (masks) {
        most = 0;
        for (const ColorMask m : masks->first(std::min(masks->size(), picture.data.size())))
            most = std::max(most, static_cast<std::size_t>(std::popcount(m)));
    }
    return diffusion_prepass_for(picture, palette, most, lab);
}

std::vector<ColorMask> diffusion_prepass_for(const RgbImage& picture, const LabPalette& palette,
                                             std::size_t most_colors, std::span<const Lab> lab) {
    return most_colors <= 2 ? std::vector<ColorMask>(picture.data.size(), 0)
                            : error_diffusion_color_masks(picture, palette, std::nullopt, lab);
}

DiffusionOutput dither_error_diffusion(const RgbImage& picture, const LabPalette& palette, OptionalMasks masks,
                                       OptionalEdges edges, const DiffusionKernel& kernel, float strength,
                                       bool serpentine, bool linear, std::span<const Lab> lab) {
    return diffuse_error(picture, palette, masks, edges, kernel, strength, serpentine, linear,
                         diffusion_prepass(picture, palette, masks, lab), lab);
}

DiffusionOutput diffuse_error(const RgbImage& picture, const LabPalette& palette, OptionalMasks masks,
                              OptionalEdges edges, const DiffusionKernel& kernel, float strength, bool serpentine,
                              bool linear, std::span<const ColorMask> prepass, std::span<const Lab> known_lab) {
    const std::vector<WorkColor> source = working_colors(picture, linear);
    DiffusionOutput out{std::vector<std::uint8_t>(source.size(), 0), source};
    std::vector<Lab> own_lab;
    ScanPlan plan(picture, palette, masks, edges, kernel, strength, serpentine, linear, prepass, source, known_lab,
                  own_lab, "diffuse_error");
    plan.find_pixels(0, source.size());
    scan_pixels(plan, out, nullptr);
    return out;
}

DiffusionOutput diffuse_error_in_bands(const RgbImage& picture, const LabPalette& palette, std::size_t band_rows,
                                       const MasksOfBand& fill_band, OptionalEdges edges,
                                       const DiffusionKernel& kernel, float strength, bool serpentine, bool linear,
                                       std::span<const ColorMask> prepass, std::span<const Lab> known_lab) {
    ensure(band_rows > 0, "diffuse_error_in_bands: a band of no rows");
    const std::size_t w = picture.w, h = picture.h, n = picture.data.size();
    // A band's working colours are found with its masks: the scan reaches no pixel, nor spreads
    // error into one, before its band is made.
    std::vector<WorkColor> source(n);
    DiffusionOutput out{std::vector<std::uint8_t>(n, 0), std::vector<WorkColor>(n)};
    std::vector<ColorMask> masks(n);
    std::vector<Lab> own_lab;
    ScanPlan plan(picture, palette, std::span<const ColorMask>(masks), edges, kernel, strength, serpentine, linear,
                  prepass, source, known_lab, own_lab, "diffuse_error_in_bands");
    const std::size_t bands = (h + band_rows - 1) / band_rows;
    // The scan starts on the first band and those its last row's error reaches.
    const std::size_t leading = (band_rows - 1 + plan.reach()) / band_rows + 1;
    make_bands_while(
        bands,
        [&](std::size_t band) {
            const std::size_t first = band * band_rows, rows = std::min(h, first + band_rows) - first;
            const std::size_t begin = first * w, end = begin + rows * w;
            fill_band(band, std::span<ColorMask>(masks).subspan(begin, end - begin));
            // A row at a time: a band holds fewer pixels than one of the whole picture's slices.
            parallel_for(rows, [&](std::size_t row) {
                const std::size_t from = begin + row * w, to = from + w;
                find_working_colors(picture, linear, from, to, source);
                std::copy(source.begin() + static_cast<std::ptrdiff_t>(from),
                          source.begin() + static_cast<std::ptrdiff_t>(to),
                          out.work.begin() + static_cast<std::ptrdiff_t>(from));
                plan.find_pixels(from, to);
            });
        },
        [&](const BandsMade& made) {
            const ArrivingRows arriving{made, band_rows};
            scan_pixels(plan, out, &arriving);
        },
        leading);
    return out;
}

float source_lightness(const DiffusionPalette& palette, const WorkColor& source) {
    return palette.linear ? lightness_of_luminance(luminance(source))
                          : source[0];
}

DiffusionChoice clamp_color_lab(const DiffusionPalette& palette, const WorkColor& color, const LabBox& box,
                                ColorMask allowed, const LabPalette& choose, float pattern_offset, ColorMask pair,
                                const WorkColor& source) {
    return clamp_color_lab_at(palette, color, box, allowed, choose, pattern_offset, pair,
                              source_lightness(palette, source));
}

DiffusionChoice clamp_color_lab_at(const DiffusionPalette& palette, const WorkColor& color, const LabBox& box,
                                   ColorMask allowed, const LabPalette& choose, float pattern_offset, ColorMask pair,
                                   float source_l, bool with_relaxed) {
    const Lab c = palette.linear ? linear_to_lab(color) : work_lab(color);
    const Lab strict{clamp_to(c.l, box.min_l, box.max_l), clamp_to(c.a, box.min_a, box.max_a),
                     clamp_to(c.b, box.min_b, box.max_b)};
    Lab relaxed = strict;
    if (with_relaxed && box.min_l <= source_l && source_l <= box.max_l) {
        const float y_min = luminance_of_lightness(box.min_l), y_max = luminance_of_lightness(box.max_l);
        const float range = y_max - y_min;
        const float half_a = (box.max_a - box.min_a) / 2, half_b = (box.max_b - box.min_b) / 2;
        relaxed = {lightness_of_luminance(clamp_to(luminance_of_lightness(c.l), y_min - range, y_max + range)),
                   clamp_to(c.a, box.min_a - half_a, box.max_a + half_a),
                   clamp_to(c.b, box.min_b - half_b, box.max_b + half_b)};
    }

    std::uint8_t index = 0;
    if (pattern_offset == 0) {
        index = nearest_allowed_color(strict, allowed, choose);
    } else {
        constexpr std::uint8_t none = 16;
        std::uint8_t best = none, second = none;
        float best_d = std::numeric_limits<float>::infinity(), second_d = best_d;
        for (unsigned rest = allowed; rest != 0; rest &= rest - 1) {
            const auto k = static_cast<std::uint8_t>(std::countr_zero(rest));
            const float d = squared_distance(strict, choose[k]);
            if (best == none || d < best_d) {
                second = best;
                second_d = best_d;
                best = k;
                best_d = d;
            } else if (second == none || d < second_d) {
                second = k;
                second_d = d;
            }
        }
        index = best == none ? 0 : best;
        if (second != none && (pair >> second & 1)) {
            const bool best_dark = choose[best].l < choose[second].l || (choose[best].l == choose[second].l && best < second);
            const std::uint8_t dark = best_dark ? best : second, light = best_dark ? second : best;
            const Lab& d = choose[dark];
            const Lab& l = choose[light];
            const float sl = l.l - d.l, sa = l.a - d.a, sb = l.b - d.b;
            const float t = ((strict.l - d.l) * sl + (strict.a - d.a) * sa + (strict.b - d.b) * sb) /
                            std::max(sl * sl + sa * sa + sb * sb, 1e-6f);
            const std::uint8_t pick = t > pattern_offset + 0.5f ? light : dark;
            index = pick;
            if (pick != best) {
                const float jump = luminance_of_lightness(strict.l) - luminance_of_lightness(choose[pick].l);
                const float room = jump < 0 ? luminance_of_lightness(source_l) - luminance_of_lightness(box.min_l)
                                            : luminance_of_lightness(box.max_l) - luminance_of_lightness(source_l);
                // A pattern pick may not jump further in lightness than the source leaves room for.
                if (std::abs(jump) > 4.0f * std::max(room, 0.0f)) index = best;
            }
        }
    }

    const WorkColor strict_work = palette.linear ? lab_to_linear(strict) : to_work(strict);
    DiffusionChoice choice{index, {}, {}};
    for (std::size_t k = 0; k < 3; ++k) choice.strict_error[k] = strict_work[k] - palette.work[index][k];
    if (!with_relaxed) {
        choice.relaxed_error = choice.strict_error;
        return choice;
    }
    const WorkColor relaxed_work = palette.linear ? lab_to_linear(relaxed) : to_work(relaxed);
    for (std::size_t k = 0; k < 3; ++k) choice.relaxed_error[k] = relaxed_work[k] - palette.work[index][k];
    return choice;
}

}  // namespace kelvorin::core
