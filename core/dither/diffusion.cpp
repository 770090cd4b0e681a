#include "core/dither/diffusion.hpp"

#include "core/dither/block_field.hpp"
#include "core/optimize/seen_check.hpp"
#include "core/parallel.hpp"
#include "core/parallel_bands.hpp"
#include "core/color/delta_e.hpp"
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

// The luminance of a box's darkest and lightest L*, which the relaxed clamp and the pattern pick's
// room read.
struct BoxLuminance {
    float low, high;

    static BoxLuminance of(const LabBox& box) {
        return {luminance_of_lightness(box.min_l), luminance_of_lightness(box.max_l)};
    }
};

// The relaxed clamp's bounds: the box widened by its luminance range, and by half its a* and b* widths.
struct RelaxedBox {
    float min_y, max_y, min_a, max_a, min_b, max_b;

    static RelaxedBox of(const LabBox& box, const BoxLuminance& ends) {
        const float range = ends.high - ends.low;
        const float half_a = (box.max_a - box.min_a) / 2, half_b = (box.max_b - box.min_b) / 2;
        return {ends.low - range,   ends.high + range,  box.min_a - half_a,
                box.max_a + half_a, box.min_b - half_b, box.max_b + half_b};
    }
};

// The luminances the clamp reads, worked out where they are read: for a single pixel's clamp.
struct LuminancesAtCall {
    const LabBox& box;
    const LabPalette& choose;
    float source_l;

    float low() const { return luminance_of_lightness(box.min_l); }
    float high() const { return luminance_of_lightness(box.max_l); }
    RelaxedBox relaxed() const { return RelaxedBox::of(box, {low(), high()}); }
    float source() const { return luminance_of_lightness(source_l); }
    float colour(std::uint8_t k) const { return luminance_of_lightness(choose[k].l); }
};

// A pixel's colour with its relaxed clamp kept as a colour, so that the scan turns it into error
// only where a tap spends it.
struct ClampedColor {
    std::uint8_t index = 0;
    WorkColor strict_error{};
    Lab relaxed{};
    bool relaxed_clamped = false;  // else the relaxed colour is the strict one, and so is its error
};

template <class Luminances>
ClampedColor clamp_in_box(const DiffusionPalette& palette, const WorkColor& color, const LabBox& box,
                          ColorMask allowed, const LabPalette& choose, float pattern_offset, ColorMask pair,
                          float source_l, bool with_relaxed, const Luminances& luminances) {
    const Lab c = palette.linear ? linear_to_lab(color) : work_lab(color);
    const Lab strict{clamp_to(c.l, box.min_l, box.max_l), clamp_to(c.a, box.min_a, box.max_a),
                     clamp_to(c.b, box.min_b, box.max_b)};
    ClampedColor out;
    out.relaxed = strict;
    if (with_relaxed && box.min_l <= source_l && source_l <= box.max_l) {
        const RelaxedBox& bounds = luminances.relaxed();
        out.relaxed = {lightness_of_luminance(clamp_to(luminance_of_lightness(c.l), bounds.min_y, bounds.max_y)),
                       clamp_to(c.a, bounds.min_a, bounds.max_a), clamp_to(c.b, bounds.min_b, bounds.max_b)};
        out.relaxed_clamped = true;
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
                const float jump = luminance_of_lightness(strict.l) - luminances.colour(pick);
                const float room = jump < 0 ? luminances.source() - luminances.low()
                                            : luminances.high() - luminances.source();
                // A pattern pick may not jump further in lightness than the source leaves room for.
                if (std::abs(jump) > 4.0f * std::max(room, 0.0f)) index = best;
            }
        }
    }

    const WorkColor strict_work = palette.linear ? lab_to_linear(strict) : to_work(strict);
    out.index = index;
    for (std::size_t k = 0; k < 3; ++k) out.strict_error[k] = strict_work[k] - palette.work[index][k];
    return out;
}

// The error of a clamped colour's relaxed colour.
WorkColor relaxed_error(const DiffusionPalette& palette, const ClampedColor& clamped) {
    if (!clamped.relaxed_clamped) return clamped.strict_error;
    const WorkColor relaxed_work = palette.linear ? lab_to_linear(clamped.relaxed) : to_work(clamped.relaxed);
    WorkColor out{};
    for (std::size_t k = 0; k < 3; ++k) out[k] = relaxed_work[k] - palette.work[clamped.index][k];
    return out;
}

// What a pixel hands into another cell that would spend it at once. A cell whose colours lie far
// apart around its source (its error there was accepted as its cost when its colours were chosen)
// runs up error it never spends; a neighbour holding a colour between the pixel's and the cell's
// next one in that direction would spend it all in its first column, a line far lighter or
// darker than the picture. Towards such a cell the carried colour keeps within twice the pixel's
// own lightness error of its source.
//
// The lightness of the strict-clamped colour a choice's error is measured from.
float carried_lightness(const DiffusionPalette& palette, const ClampedColor& choice) {
    const WorkColor& e = choice.strict_error;
    const WorkColor& own = palette.work[choice.index];
    return source_lightness(palette, WorkColor{e[0] + own[0], e[1] + own[1], e[2] + own[2]});
}

// The colours that make a receiving cell such a neighbour of a pixel that took `chosen_index` under
// `allowed`, its carried colour lighter (`up`) or not than the colour taken.
ColorMask carry_spenders(const DiffusionPalette& palette, std::uint8_t chosen_index, bool up, ColorMask allowed) {
    const float chosen = palette.lab[chosen_index].l;
    const auto beyond = [&](float l, float limit) { return up ? l > chosen && l < limit : l < chosen && l > limit; };
    float next = up ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    for (std::size_t c = 0; c < 16; ++c)
        if ((allowed >> c & 1) && beyond(palette.lab[c].l, next)) next = palette.lab[c].l;
    ColorMask spenders = 0;
    for (std::size_t c = 0; c < 16; ++c)
        if (beyond(palette.lab[c].l, next)) spenders = static_cast<ColorMask>(spenders | 1u << c);
    return spenders;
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
    BoxLuminance ends;
    RelaxedBox relaxed;
    float dark_limit;  // dark_area_limit
    // carry_spenders by chosen colour, up at odd places, each found when first asked for.
    std::array<ColorMask, 32> spenders{};
    std::uint32_t spenders_found = 0;

    MaskFacts(ColorMask mask, const LabPalette& palette)
        : box(LabBox::of_mask(mask, palette)), ends(BoxLuminance::of(box)), relaxed(RelaxedBox::of(box, ends)),
          dark_limit(dark_area_limit(palette, mask)) {}

    ColorMask spenders_of(const DiffusionPalette& palette, std::uint8_t chosen, bool up, ColorMask mask) {
        const std::size_t at = 2u * chosen + (up ? 1u : 0u);
        if (!(spenders_found >> at & 1)) {
            spenders[at] = carry_spenders(palette, chosen, up, mask);
            spenders_found |= 1u << at;
        }
        return spenders[at];
    }
};

// The pattern's offset of a pixel and the two allowed colours nearest its source that it may
// choose between; no pair with no offset.
struct PatternPick {
    float offset = 0;
    ColorMask pair = 0;
    float source_y = 0;  // the luminance of the source's lightness, which the pick's room is measured from
};

// The luminances the clamp reads, found before the scan: the box's ends once a mask, the source's
// with its pattern pick, the palette's once.
struct KnownLuminances {
    const MaskFacts& facts;
    float source_y;
    const std::array<float, 16>& colours;

    float low() const { return facts.ends.low; }
    float high() const { return facts.ends.high; }
    const RelaxedBox& relaxed() const { return facts.relaxed; }
    float source() const { return source_y; }
    float colour(std::uint8_t k) const { return colours[k]; }
};

WorkColor times(const WorkColor& e, float factor) { return {e[0] * factor, e[1] * factor, e[2] * factor}; }

WorkColor error_bounded_by_source(const DiffusionPalette& palette, const ClampedColor& choice, float carried_l,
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

// The error with the carried colour's a*b* kept within half the pixel's own a*b* error of its
// source's (see the scan's taps).
WorkColor error_bounded_in_hue(const DiffusionPalette& palette, const ClampedColor& choice, const Lab& source) {
    const WorkColor& own = palette.work[choice.index];
    WorkColor strict{};
    for (std::size_t k = 0; k < 3; ++k) strict[k] = choice.strict_error[k] + own[k];
    Lab carried = palette.linear ? linear_to_lab(strict) : work_lab(strict);
    const Lab& chosen = palette.lab[choice.index];
    const float reach = 0.5f * std::hypot(source.a - chosen.a, source.b - chosen.b);
    const float da = carried.a - source.a, db = carried.b - source.b, d = std::hypot(da, db);
    if (!(d > reach)) return choice.strict_error;
    carried.a = source.a + da * reach / d;
    carried.b = source.b + db * reach / d;
    const WorkColor back = palette.linear ? lab_to_linear(carried) : to_work(carried);
    WorkColor out{};
    for (std::size_t k = 0; k < 3; ++k) out[k] = back[k] - own[k];
    return out;
}

// Whether a colour's chroma is under `most`.
bool hueless(const Lab& c, float most) { return c.a * c.a + c.b * c.b < most * most; }

// Whether a pick led by lightness between a colour of some hue and a hueless one keeps the source's
// hue: the source has a hue (C* 6 or more) within 10° of the hued colour's, and the mix the pair
// draws at the source's luminance looks (CIEDE2000) at most a tenth farther from the source than
// the pair's mix nearest to it in Lab. Beside a grey the lightness alone may ask for so little of
// the hued colour that a hued ramp is drawn in bands of that grey (a skin's orange with dark grey),
// or so much that the mix is far more saturated than its source (the same orange a few columns on);
// led with a hued colour farther in hue, a blue cup's cells were drawn no nearer their source.
bool lightness_keeps_hue(const DiffusionPalette& palette, std::uint8_t hued, std::uint8_t grey, const Lab& source) {
    const Lab& h = palette.lab[hued];
    if (hueless(source, 6)) return false;
    if (hue_distance(source, h) > 10.0f) return false;
    const auto mix = [&](float share) {
        WorkColor c{};
        for (std::size_t k = 0; k < 3; ++k) c[k] = share * palette.work[hued][k] + (1 - share) * palette.work[grey][k];
        return palette.linear ? linear_to_lab(c) : work_lab(c);
    };
    const float yh = luminance_of_lightness(h.l), yg = luminance_of_lightness(palette.lab[grey].l);
    const float share = yh == yg ? 1.0f : std::clamp((luminance_of_lightness(source.l) - yg) / (yh - yg), 0.0f, 1.0f);
    // The nearest mix by a golden-section search along the pair's segment in the working space.
    const auto far = [&](float u) { return squared_distance(mix(u), source); };
    constexpr float golden = 0.618034f;
    float lo = 0, hi = 1, a = hi - golden, b = golden;
    float far_a = far(a), far_b = far(b);
    for (int k = 0; k < 20; ++k) {
        if (far_a < far_b) {
            hi = b;
            b = a;
            far_b = far_a;
            a = hi - golden * (hi - lo);
            far_a = far(a);
        } else {
            lo = a;
            a = b;
            far_a = far_b;
            b = lo + golden * (hi - lo);
            far_b = far(b);
        }
    }
    return ciede2000(source, mix(share)) <= 1.1f * ciede2000(source, mix(0.5f * (lo + hi)));
}

// 32 well-mixed bits of a pixel's place, alike in every run and at every worker count.
std::uint32_t place_hash(std::size_t x, std::size_t y) {
    std::uint32_t v = static_cast<std::uint32_t>(x) * 0x9e3779b1u ^ static_cast<std::uint32_t>(y) * 0x85ebca6bu;
    v ^= v >> 15;
    v *= 0x2c1b3c6du;
    v ^= v >> 12;
    v *= 0x297a2d39u;
    v ^= v >> 15;
    return v;
}

// What the scan reads besides the working colours: everything a pixel's choice rests on but the
// error it is handed (its source's lightness, its mask narrowed by the pre-pass and its pattern
// pick), found with its working colour by `prepare` before its row is scanned.
struct ScanPlan {
    const RgbImage& picture;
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
    std::span<const Lab> source_lab;  // empty without a pattern or a Lab held
    std::vector<float> source_l;
    std::vector<ColorMask> narrowed;
    std::vector<PatternPick> picks;  // empty without a pattern
    float jitter;                    // the kernel's, 0 where it has not four taps
    bool lightness_led;              // the kernel's, for square pixels with a jitter
    BlockField grey;                 // where the pixels lie in a grey field
    BlockField smooth;               // for a wide or lightness-led kernel: where the source is smooth
    std::vector<float> row_means;    // with a pattern: each of its rows' mean threshold over the picture's width
    float black_l = std::numeric_limits<float>::infinity(), white_l = -black_l;  // the palette's ends

    ScanPlan(const RgbImage& picture_, const LabPalette& lab_palette, OptionalMasks masks, OptionalEdges edges,
             const DiffusionKernel& kernel, float strength_, bool serpentine_, bool linear,
             std::span<const ColorMask> prepass_, std::span<const Lab> known_lab, std::vector<Lab>& own_lab,
             const char* who)
        : picture(picture_), lists(picture, masks, edges, who), w(picture.w), h(picture.h),
          palette(lab_palette, linear),
          taps(kernel.taps ? std::span<const DiffusionTap>(*kernel.taps) : std::span<const DiffusionTap>()),
          wide(kernel.wide), strength(strength_), serpentine(serpentine_), prepass(prepass_),
          pattern(kernel.pattern_weight <= 0 ? nullptr
                  : kernel.matrix           ? kernel.matrix.get()
                                            : &blue_noise_table(kernel.wide)),
          pattern_weight(kernel.pattern_weight),
          source_lab(pattern || !known_lab.empty() ? picture_lab(picture, known_lab, own_lab) : std::span<const Lab>()),
          source_l(picture.data.size()), narrowed(picture.data.size()), picks(pattern ? picture.data.size() : 0),
          jitter(taps.size() == 4 ? kernel.jitter : 0.0f), lightness_led(kernel.lightness_led && jitter > 0 && !kernel.wide) {
        if (prepass.size() < picture.data.size())
            throw Panic(std::string(who) + ": a pre-pass entry is missing for some pixel");
        grey = grey_field(picture);
        if (wide || lightness_led) smooth = smooth_field(picture);
        for (const Lab& c : palette.lab) {
            black_l = std::min(black_l, c.l);
            white_l = std::max(white_l, c.l);
        }
        if (pattern && w > 0) {
            row_means.resize(pattern->height);
            for (std::size_t r = 0; r < pattern->height; ++r) {
                double sum = 0;
                for (std::size_t x = 0; x < w; ++x) sum += pattern->threshold(x, r);
                row_means[r] = static_cast<float>(sum / static_cast<double>(w));
            }
        }
    }

    // Pixel i's source in Lab: the one held, or found from its colour.
    Lab source_at(std::size_t i) const { return source_lab.empty() ? rgb_to_lab(picture.data[i]) : source_lab[i]; }

    // Whether pixel i (at x, y) moves its taps' weights: square pixels in a grey field; wide ones
    // in a smooth field of some hue, where their mask holds no colour far in hue from the source
    // (moved there, the error would scatter dots of that colour).
    bool jitters_at(std::size_t x, std::size_t y, std::size_t i) const {
        if (!wide) return grey.at(x, y);
        if (!smooth.at(x, y) || grey.at(x, y)) return false;
        const Lab source = source_at(i);
        const ColorMask m = lists.mask(i);
        for (std::uint8_t k = 0; k < 16; ++k)
            if ((m >> k & 1) && far_in_hue(source, palette.lab[k])) return false;
        return true;
    }

    // Pixels [begin, end): their working colours into `work_colors`, and their entries. A Lab held
    // gives the working colour outside linear light, and its L* is the lightness source_lightness
    // finds, by the same steps on the same values.
    void prepare(std::size_t begin, std::size_t end, std::span<WorkColor> work_colors) {
        WorkColor* const work = work_colors.data();
        const std::span<const Lab> lab_of = source_lab;
        if (palette.linear) {
            for (std::size_t i = begin; i < end; ++i) work[i] = to_linear(picture.data[i]);
        } else if (lab_of.empty()) {
            for (std::size_t i = begin; i < end; ++i) work[i] = to_work(rgb_to_lab(picture.data[i]));
        } else {
            for (std::size_t i = begin; i < end; ++i) work[i] = to_work(lab_of[i]);
        }
        if (lab_of.empty()) {
            for (std::size_t i = begin; i < end; ++i) source_l[i] = source_lightness(palette, work[i]);
        } else {
            for (std::size_t i = begin; i < end; ++i) source_l[i] = lab_of[i].l;
        }
        for (std::size_t i = begin; i < end; ++i) {
            const ColorMask m0 = lists.mask(i);
            ColorMask m = m0;
            // Three colours or more (a popcount would be a library call on this target).
            const auto rest = static_cast<unsigned>(m0 & (m0 - 1));
            if ((rest & (rest - 1)) != 0 && (prepass[i] & m0) != 0) m = static_cast<ColorMask>(m0 & prepass[i]);
            narrowed[i] = m;
            if (!pattern || m == 0) continue;
            const float offset = (pattern->threshold(i % w, i / w) - 0.5f) * pattern_weight;
            if (offset == 0) continue;  // a NaN offset is kept, as any other
            const Lab& lab = lab_of[i];
            const std::uint8_t first = nearest_allowed_color(lab, m, palette.lab);
            auto pair = static_cast<ColorMask>(1u << first);
            const auto others = static_cast<ColorMask>(m & ~(1u << first));
            if (others != 0)
                pair = static_cast<ColorMask>(pair | 1u << nearest_allowed_color(lab, others, palette.lab));
            // Between two hueless colours in a grey field whose rows are flat (the source within 0.25
            // L* of its neighbours in the row and 1 L* of those above and below it: not a star's glow,
            // nor a ramp across, whose columns would step) the table's rows are read about their own
            // means: their mean thresholds differ from row to row, and floyd's rows there follow them
            // (koala, a grey ramp down: 4.8 L* between rows 18 and 19). Not for a pair with black below
            // its midpoint (a night sky would light), nor for one with white (its rows with light grey
            // then step 4.3).
            float own_offset = offset;
            if (others != 0) {
                const Lab& one = palette.lab[first];
                const Lab& two = palette.lab[std::countr_zero(static_cast<unsigned>(pair & ~(1u << first)))];
                const bool dark_pair = std::min(one.l, two.l) <= black_l && source_l[i] <= (one.l + two.l) / 2;
                const bool white_pair = std::max(one.l, two.l) >= white_l;
                const std::size_t x = i % w, y = i / w;
                const auto near = [&](std::size_t j, float most) { return std::abs(lab_of[j].l - lab.l) < most; };
                const bool flat = (x == 0 || near(i - 1, 0.25f)) && (x + 1 == w || near(i + 1, 0.25f)) &&
                                  (y == 0 || near(i - w, 1.0f)) && (y + 1 == h || near(i + w, 1.0f));
                if (hueless(lab, 6) && hueless(one, 10) && hueless(two, 10) && !dark_pair && !white_pair &&
                    grey.at(x, y) && flat)
                    own_offset = (pattern->threshold(x, y) - row_means[y % pattern->height]) * pattern_weight;
            }
            picks[i] = {own_offset, pair, luminance_of_lightness(source_l[i])};
        }
    }
};

// Rows scanned above the picture before its first, each a copy of the first row, their colours not
// kept. A row inside the picture is handed error from the row above as well as from its left; the
// first row, handed only the left's share, draws a density of its own and hands the next row a debt
// or a surplus: on a grey ramp in hires, whose first row lies a third of the way from black to dark
// grey in linear light but above the two's midpoint in Lab, half the first row turned dark grey and
// the second all black. After these rows the first row starts from the error a row of its own
// colours hands on, as every later row does; a scan started cold settles within about a dozen rows.
// An even count, so that the first row keeps its direction.
constexpr std::size_t LEAD_ROWS = 12;

// The rows below a scanned row that its taps hand error to.
std::size_t tap_reach(std::span<const DiffusionTap> taps) {
    std::size_t reach = 0;
    for (const DiffusionTap& tap : taps) reach = std::max(reach, static_cast<std::size_t>(std::max(tap.dy, 0)));
    return reach;
}

// The scan itself, each pixel's colour chosen and its error spread over the working colours in
// `out`, the lead rows first and then the picture's (rows from `lead` on). Every pixel waits on the
// error of the one before, so the calls in it are all inlined: a call's cost would land in full on
// every pixel.
struct ErrorScan {
    // The lead rows read the plan's first row and hand error to the picture's rows up to the taps'
    // reach: those must be ready; the rest only before `rows` scans the picture's.
    ErrorScan(const ScanPlan& in, DiffusionOutput& out)
        : in(in), out(out), lead(in.h > 0 ? LEAD_ROWS : 0), all_rows(lead + in.h), lead_work(lead * in.w),
          lines(tap_reach(in.taps) + 1, nullptr), slot(std::size_t{1} << 16, 0) {
        for (std::size_t c = 0; c < 16; ++c) colour_y[c] = luminance_of_lightness(in.palette.lab[c].l);
        for (std::size_t r = 0; r < lead; ++r)
            std::copy_n(out.work.begin(), in.w, lead_work.begin() + static_cast<std::ptrdiff_t>(r * in.w));
    }

    // Scans rows [first_row, end_row) of the lead's and the picture's, in order.
    [[gnu::flatten]] void scan(std::size_t first_row, std::size_t end_row);

    // A cell of one colour hands on no error, so the first row of a grey cell of two below it starts
    // from none in every pixel: the error builds alike in all of them and they cross the pair's
    // midpoint in the same row, a lit row and then rows lit by turns (hires, a grey ramp: a third of a
    // row lit, the next not, up to 12.7 L*). Such a pixel is handed the error a settled row holds,
    // spread by the blue-noise table: the share of the row the source gives the lighter colour
    // starts beyond the midpoint. Not below black (a night sky's first rows would light). Floyd's
    // taps average that spread away within a few rows, and the band's pixels then fill up alike
    // and cross together again (row 45 of the ramp: 66 of 320 pixels, none in the rows before), so
    // the rest of the cell's rows (`first_row` false) are each handed a spread of their own by the
    // table, of no mean: 0.3 of the pair's step from 0.15 below to 0.15 above.
    void seed_first_row(WorkColor& work, std::size_t i, std::size_t x, std::size_t y, ColorMask m, bool first_row,
                        bool entering = false) const {
        const Lab source = in.source_at(i);
        const LabPalette& lab = in.palette.lab;
        const std::uint8_t first = nearest_allowed_color(source, m, lab);
        const std::uint8_t second = nearest_allowed_color(source, static_cast<ColorMask>(m & ~(1u << first)), lab);
        if (!hueless(source, 6) || !hueless(lab[first], 10) || !hueless(lab[second], 10)) return;
        const bool first_dark = lab[first].l < lab[second].l;
        const std::uint8_t dark = first_dark ? first : second, light = first_dark ? second : first;
        if (lab[dark].l <= in.black_l) return;
        const float low = colour_y[dark], gap = colour_y[light] - low;
        if (!(gap > 1e-4f)) return;
        const float source_y = luminance_of_lightness(in.source_l[i]);
        const float share = std::clamp((source_y - low) / gap, 0.0f, 1.0f);
        const float midpoint = luminance_of_lightness((lab[dark].l + lab[light].l) / 2);
        const float t = seeds->threshold(x, y);
        float along = first_row ? ((midpoint - source_y) + (share - t) * gap) / gap : 0.3f * (0.5f - t);
        // A wide kernel hands on only the strict error, so below the darker colour a seed is lost:
        // where a source enters its mask's span, its first row is spread from the darker colour to
        // a tenth of the way to the midpoint instead, all of it kept (the seed above: 4.6 L* four
        // rows on, the rest building alike).
        if (in.wide && entering && first_row) along = (low + (1 - t) * 0.1f * (midpoint - low) - source_y) / gap;
        for (std::size_t c = 0; c < 3; ++c) work[c] += along * (in.palette.work[light][c] - in.palette.work[dark][c]);
    }

    // Whether the cell holding (x, y), of mask `m`, drew one colour only: a mask of one, or the
    // pixels of its mask at and above (x, y) within a cell's height, and beside them, all alike. A
    // multicolour cell's mask holds the shared background, which a cell drawn in one colour of
    // its own never takes.
    bool drew_one_colour(std::size_t x, std::size_t y, ColorMask m) const {
        if ((m & (m - 1)) == 0) return true;
        if (!in.grey.at(x, y)) return false;
        const std::size_t w = in.w;
        const std::uint8_t drawn = out.indices[y * w + x];
        for (std::size_t r = 0; r < 8 && r <= y; ++r) {
            const std::size_t row = (y - r) * w;
            if (in.narrowed[row + x] != m) break;
            for (std::size_t c = x > 3 ? x - 3 : 0; c <= std::min(w - 1, x + 3); ++c)
                if (in.narrowed[row + c] == m && out.indices[row + c] != drawn) return false;
        }
        return true;
    }

    // Whether pixel (x, y) of the two-colour mask `m` (colours `low` and `high`) picks by lightness
    // first: where both its colours have a hue; where one has, as lightness_keeps_hue finds for the
    // source at the middle of the row's run of pixels of that mask. Found once for the run, as a cell
    // whose pixels pick by two rules draws a line where they meet (a blue ramp's column 10.7 L*
    // darker than the one before).
    bool leads_by_lightness(std::size_t x, std::size_t y, ColorMask m, std::uint8_t low, std::uint8_t high) {
        const LabPalette& lab = in.palette.lab;
        const bool low_hued = !hueless(lab[low], 10), high_hued = !hueless(lab[high], 10);
        if (low_hued == high_hued) return low_hued;
        if (run_row != y) {
            run_row = y;
            std::fill(run_keeps.begin(), run_keeps.end(), std::int8_t{-1});
        }
        if (run_keeps[x] < 0) {
            const ColorMask* row = &in.narrowed[y * in.w];
            std::size_t begin = x, end = x + 1;
            while (begin > 0 && row[begin - 1] == m) --begin;
            while (end < in.w && row[end] == m) ++end;
            const Lab source = in.source_at(y * in.w + (begin + end - 1) / 2);
            const bool keeps = low_hued ? lightness_keeps_hue(in.palette, low, high, source)
                                        : lightness_keeps_hue(in.palette, high, low, source);
            std::fill(run_keeps.begin() + static_cast<std::ptrdiff_t>(begin),
                      run_keeps.begin() + static_cast<std::ptrdiff_t>(end), std::int8_t{keeps});
        }
        return run_keeps[x] != 0;
    }

    const ScanPlan& in;
    DiffusionOutput& out;
    const std::size_t lead, all_rows;  // the lead rows, and those with the picture's
    std::array<float, 16> colour_y{};
    std::vector<WorkColor> lead_work;
    // The working colours of the scanned row and of those its taps reach below it.
    std::vector<WorkColor*> lines;
    // Each mask's facts, found at its first pixel: `slot[mask]` is one more than their place in
    // `facts`, 0 for a mask not met yet (a table, not a map: hires cells change mask every eight pixels).
    std::vector<MaskFacts> facts;
    std::vector<std::uint16_t> slot;
    // Neighbours mostly share their mask: the last facts found are kept at hand.
    ColorMask last_mask = 0;
    MaskFacts* last_facts = nullptr;
    // The thresholds that spread a first row's error: the pattern's, or the blue-noise table's.
    const ThresholdMatrix* seeds = in.pattern ? in.pattern : &blue_noise_table(in.wide);
    // For leads_by_lightness: the picture's row whose runs are found, and per pixel of it whether
    // its run picks by lightness (-1 not found yet).
    std::size_t run_row = std::numeric_limits<std::size_t>::max();
    std::vector<std::int8_t> run_keeps = std::vector<std::int8_t>(in.lightness_led ? in.w : 0, -1);
};

void ErrorScan::scan(std::size_t first_row, std::size_t end_row) {
    const std::size_t reach = lines.size() - 1, rows = all_rows;
    for (std::size_t row = first_row; row < end_row; ++row) {
        const bool reversed = in.serpentine && row % 2 == 1;
        const bool kept = row >= lead;
        const std::size_t y = kept ? row - lead : 0;  // the picture's row this one scans
        for (std::size_t k = 0; k <= reach && row + k < rows; ++k)
            lines[k] = row + k < lead ? &lead_work[(row + k) * in.w] : &out.work[(row + k - lead) * in.w];
        for (std::size_t step = 0; step < in.w; ++step) {
            const std::size_t x = reversed ? in.w - 1 - step : step;
            const std::size_t i = y * in.w + x;
            const ColorMask m = in.narrowed[i];
            // A pixel with no colour to take gets colour 0 and passes no error on.
            if (m == 0) continue;
            if (!last_facts || m != last_mask) {
                if (slot[m] == 0) {
                    facts.emplace_back(m, in.palette.lab);
                    slot[m] = static_cast<std::uint16_t>(facts.size());
                }
                last_mask = m;
                last_facts = &facts[slot[m] - 1u];
            }
            MaskFacts& mask_facts = *last_facts;
            if (kept && y > 0 && (m & (m - 1)) != 0) {
                const ColorMask above = in.narrowed[i - in.w];
                if (above != m && drew_one_colour(x, y - 1, above)) {
                    seed_first_row(lines[0][x], i, x, y, m, true);
                } else if (above == m) {
                    // A source entering its mask's span from beyond it starts a band as a cell's
                    // first row does: the rows above drew the mask's end colour alone.
                    const LabBox& span = mask_facts.box;
                    // Floyd's alone, in a grey field, on a ramp: a source step under 1 L* from a
                    // row whose two rows above lie further beyond (a star's peak is no ramp).
                    const auto entered = [&](std::size_t from, std::size_t to) {
                        const float a = in.source_l[from], b = in.source_l[to];
                        if (in.taps.size() != 4 || !in.grey.at(x, y) || !(std::abs(b - a) < 1)) return false;
                        if (!(a <= span.min_l || a >= span.max_l) || !(span.min_l < b && b < span.max_l)) return false;
                        for (std::size_t k = 0, at = from; k < 2 && at >= in.w; ++k, at -= in.w) {
                            const float nearer = in.source_l[at], farther = in.source_l[at - in.w];
                            if (b > a ? farther > nearer : farther < nearer) return false;
                        }
                        return true;
                    };
                    const bool entering = entered(i - in.w, i);
                    if (entering) seed_first_row(lines[0][x], i, x, y, m, true, true);
                    // The mask's first row, within a cell's height, and whether one colour lay above it.
                    for (std::size_t r = 2; r <= 8 && r <= y && !entering; ++r) {
                        if (entered(i - r * in.w, i - (r - 1) * in.w)) {
                            seed_first_row(lines[0][x], i, x, y, m, false, true);
                            break;
                        }
                        const ColorMask up = in.narrowed[i - r * in.w];
                        if (up == m) continue;
                        if (drew_one_colour(x, y - r, up)) seed_first_row(lines[0][x], i, x, y, m, false);
                        break;
                    }
                }
            }
            // At most two colours (a popcount would be a library call on this target).
            const auto rest = static_cast<unsigned>(m & (m - 1));
            const bool led = in.lightness_led && (rest & (rest - 1)) == 0 && in.smooth.at(x, y);
            // A cell's first pixel in scan order has none of the offset from its source that its
            // cell's picks settle on, and spends at once the hue its neighbour could not: on a blue
            // ramp across, the column after a cell edge 9.6 L* lighter than the one before. Below a
            // pixel of the same two colours it starts from the offset that pixel carried (the last
            // of its cell in the row above, scanned the other way).
            if (led && rest != 0 && kept && y > 0 && in.narrowed[i - in.w] == m) {
                const bool first_in_cell = reversed ? x + 1 < in.w && in.narrowed[i + 1] != m
                                                    : x > 0 && in.narrowed[i - 1] != m;
                if (first_in_cell) {
                    const auto source_work = [&](std::size_t j) {
                        return in.palette.linear ? to_linear(in.picture.data[j]) : to_work(in.source_at(j));
                    };
                    const WorkColor source = source_work(i), above = source_work(i - in.w);
                    const WorkColor& carried = out.work[i - in.w];
                    for (std::size_t c = 0; c < 3; ++c) lines[0][x][c] = source[c] + (carried[c] - above[c]);
                }
            }
            const PatternPick pick = in.picks.empty() ? PatternPick{} : in.picks[i];
            // A wide kernel spreads only the strict error.
            ClampedColor choice =
                clamp_in_box(in.palette, lines[0][x], mask_facts.box, m, in.palette.lab, pick.offset, pick.pair,
                             in.source_l[i], !in.wide, KnownLuminances{mask_facts, pick.source_y, colour_y});
            // Between two colours the nearer in Lab may lie on the far side in lightness, where the
            // source's lesser chroma draws it (light blue beside cyan for a paler blue, light grey
            // beside light blue): a ramp's columns then step. Where that keeps the hue (see
            // leads_by_lightness) the clamped colour takes the colour nearest in L* weighed 50 times,
            // and hands on what it leaves.
            const auto low = static_cast<std::uint8_t>(std::countr_zero(static_cast<unsigned>(m)));
            const auto high = static_cast<std::uint8_t>(std::countr_zero(rest));
            if (led && rest != 0 && pick.offset == 0 && leads_by_lightness(x, y, m, low, high)) {
                const WorkColor& own = in.palette.work[choice.index];
                const WorkColor& e = choice.strict_error;
                const WorkColor clamped{e[0] + own[0], e[1] + own[1], e[2] + own[2]};
                const Lab q = in.palette.linear ? linear_to_lab(clamped) : work_lab(clamped);
                const auto weighed = [&](std::uint8_t k) {
                    const Lab& c = in.palette.lab[k];
                    return 50.0f * (q.l - c.l) * (q.l - c.l) + (q.a - c.a) * (q.a - c.a) + (q.b - c.b) * (q.b - c.b);
                };
                const float to_low = weighed(low), to_high = weighed(high);
                const std::uint8_t nearest = to_high < to_low ? high : to_low <= to_high ? low : choice.index;
                if (nearest != choice.index) {
                    choice.index = nearest;
                    const WorkColor& taken = in.palette.work[nearest];
                    for (std::size_t c = 0; c < 3; ++c) choice.strict_error[c] = clamped[c] - taken[c];
                }
            }
            if (kept) out.indices[i] = choice.index;

            if (in.lists.edge(i)) continue;
            const ColorMask m0 = in.lists.mask(i);
            // Each error a tap may hand on, times the strength, found when a tap first takes it.
            std::optional<WorkColor> strict, relaxed, bounded, hue_bounded;
            std::optional<float> carried_l;
            const auto bounded_part = [&] {
                if (!carried_l) carried_l = carried_lightness(in.palette, choice);
                if (!bounded) {
                    const WorkColor error = error_bounded_by_source(in.palette, choice, *carried_l, in.source_l[i]);
                    bounded = times(error, in.strength);
                }
                return &*bounded;
            };
            // A pixel in a dark area (drawn in the palette's black, its source nearer in lightness
            // to black than to its mask's next colour) carries on no more than twice its own
            // lightness error, so a near-black field stays black unless the error there is worth a
            // pixel's lightness: a sky at L* 4 no longer fills with dark-grey dashes, each standing
            // for twenty pixels of error.
            const bool dark = in.palette.lab[choice.index].l <= in.black_l && in.source_l[i] < mask_facts.dark_limit;
            // The taps' weights moved in pairs by a number of the pixel's place, the same at any
            // worker count; not in the lead rows, which hand the first row what its own colours
            // hand on, nor in a dark area, whose error is bounded.
            std::array<float, 4> moved{};
            if (in.jitter > 0 && kept && !dark && (in.jitters_at(x, y, i) || led)) {
                const std::uint32_t v = place_hash(x, y);
                const float first = static_cast<float>(v & 0xffffu) / 32768.0f - 1;
                const float second = static_cast<float>(v >> 16) / 32768.0f - 1;
                const float a = in.jitter * first * std::min(in.taps[0].weight, in.taps[2].weight);
                const float b = in.jitter * second * std::min(in.taps[1].weight, in.taps[3].weight);
                moved = {a, b, -a, -b};
            }
            for (std::size_t k = 0; k < in.taps.size(); ++k) {
                const DiffusionTap& tap = in.taps[k];
                const float weight = tap.weight + (k < 4 ? moved[k] : 0.0f);
                const std::size_t ty = row + static_cast<std::size_t>(tap.dy);
                if (tap.dy < 0 || ty >= rows) continue;
                const std::int64_t tx = static_cast<std::int64_t>(x) + (reversed ? -tap.dx : tap.dx);
                if (tx < 0 || tx >= static_cast<std::int64_t>(in.w)) continue;
                const std::size_t t = (ty < lead ? 0 : ty - lead) * in.w + static_cast<std::size_t>(tx);
                if (in.lists.edge(t)) continue;
                const ColorMask there = in.lists.mask(t);
                const WorkColor* part = nullptr;
                if (dark) {
                    part = bounded_part();
                } else if (there != m0) {
                    if (!carried_l) carried_l = carried_lightness(in.palette, choice);
                    const bool up = *carried_l > in.palette.lab[choice.index].l;
                    if ((there & mask_facts.spenders_of(in.palette, choice.index, up, m)) != 0) {
                        part = bounded_part();
                    } else if (in.wide && (there & ~m0) != 0 && in.smooth.at(x, y)) {
                        if (!hue_bounded) {
                            hue_bounded = times(error_bounded_in_hue(in.palette, choice, in.source_at(i)), in.strength);
                        }
                        part = &*hue_bounded;
                    }
                } else if (!in.wide) {
                    if (!relaxed) relaxed = times(relaxed_error(in.palette, choice), in.strength);
                    part = &*relaxed;
                }
                if (!part) {
                    if (!strict) strict = times(choice.strict_error, in.strength);
                    part = &*strict;
                }
                WorkColor& into = lines[static_cast<std::size_t>(tap.dy)][tx];
                for (std::size_t c = 0; c < 3; ++c) into[c] += (*part)[c] * weight;
            }
        }
    }
}

}  // namespace

std::span<const DiffusionTap> stored_diffusion_taps(std::uint8_t method) { return *stored_table(method); }

DiffusionKernel build_diffusion_kernel(std::uint8_t method, std::size_t pixel_width, std::size_t pixel_height) {
    ensure(pixel_width > 0 && pixel_height > 0, "build_diffusion_kernel: a pixel has no size");
    // Floyd's four taps settle a grey field of one density into a lattice that repeats every
    // two or three columns and lines up with the picture's edge, so that a grey ramp's columns
    // alternate in lightness; weights moved at random between its taps break the lattice up.
    const bool floyd = stored_table(method) == stored_tables()[0];
    if (pixel_width == pixel_height) return {stored_table(method), nullptr, 0.0f, false, floyd ? 0.7f : 0.0f};
    FittedCache& cache = fitted_cache();
    const std::lock_guard guard(cache.lock);
    auto& entry = cache.entries[{method, pixel_width, pixel_height}];
    if (!entry) entry = std::make_shared<const Taps>(fitted_taps(*stored_table(method), pixel_width, pixel_height));
    // Wide pixels settle a smooth field of some hue into a column lattice alike (a skin ramp's
    // orange and light grey cells), and the same moves break it up there.
    const bool wide = pixel_width > pixel_height;
    return {entry, nullptr, 0.6f, wide, wide && floyd ? 0.5f : 0.0f};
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
    const std::size_t n = picture.data.size();
    DiffusionOutput out{std::vector<std::uint8_t>(n, 0), std::vector<WorkColor>(n)};
    std::vector<Lab> own_lab;
    ScanPlan plan(picture, palette, masks, edges, kernel, strength, serpentine, linear, prepass, known_lab, own_lab,
                  "diffuse_error");
    // The rows the lead rows read and hand error to are prepared first, the others while the lead
    // rows are scanned.
    const std::size_t ready = std::min(n, (tap_reach(plan.taps) + 1) * picture.w);
    plan.prepare(0, ready, out.work);
    ErrorScan scan(plan, out);
    parallel_invoke([&] { scan.scan(0, scan.lead); },
                    [&] {
                        parallel_for_ranges(n - ready, 4096, [&](std::size_t begin, std::size_t end) {
                            plan.prepare(ready + begin, ready + end, out.work);
                        });
                    });
    scan.scan(scan.lead, scan.all_rows);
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
    DiffusionOutput out{std::vector<std::uint8_t>(n, 0), std::vector<WorkColor>(n)};
    std::vector<ColorMask> masks(n);
    std::vector<Lab> own_lab;
    ScanPlan plan(picture, palette, std::span<const ColorMask>(masks), edges, kernel, strength, serpentine, linear,
                  prepass, known_lab, own_lab, "diffuse_error_in_bands");
    const std::size_t bands = (h + band_rows - 1) / band_rows;
    const std::size_t reach = tap_reach(plan.taps);
    // The scan starts on the first band and those its last row's error reaches.
    const std::size_t leading = (band_rows - 1 + reach) / band_rows + 1;
    make_bands_while(
        bands,
        [&](std::size_t band) {
            const std::size_t first = band * band_rows, rows = std::min(h, first + band_rows) - first;
            const std::size_t begin = first * w, end = begin + rows * w;
            fill_band(band, std::span<ColorMask>(masks).subspan(begin, end - begin));
            // A row at a time: a band holds fewer pixels than one of the whole picture's slices.
            parallel_for(rows, [&](std::size_t row) {
                const std::size_t from = begin + row * w;
                plan.prepare(from, from + w, out.work);
            });
        },
        [&](const BandsMade& made) {
            if (bands == 0) return;
            // The lead rows copy the first row, and scan with its masks and picks.
            made.wait_for(1);
            ErrorScan scan(plan, out);
            // After each band, the rows whose own and reached rows are all made.
            for (std::size_t band = 1, row = 0; row < scan.all_rows; ++band) {
                made.wait_for(band);
                const std::size_t made_rows = std::min(h, band * band_rows);
                const std::size_t end = made_rows == h                   ? scan.all_rows
                                        : scan.lead + made_rows > reach ? scan.lead + made_rows - reach
                                                                        : 0;
                if (end > row) {
                    scan.scan(row, end);
                    row = end;
                }
            }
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
    const ClampedColor clamped = clamp_in_box(palette, color, box, allowed, choose, pattern_offset, pair, source_l,
                                              with_relaxed, LuminancesAtCall{box, choose, source_l});
    return {clamped.index, clamped.strict_error, relaxed_error(palette, clamped)};
}

}  // namespace kelvorin::core
