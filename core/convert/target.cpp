/*
 * Maps the framing between the full-size turned source and the smaller prepared picture, measures
 * how much of each canvas pixel the source covers, and builds the target picture from both. A
 * prepared source becomes a context through prepared_context, whose frame is in prepared pixels;
 * build_target_picture then resamples, tones and lays uncovered parts back on the matte. The
 * majority filter takes its own path, at six times the canvas size in each direction, and tones
 * before it picks colours. Coverage comes from the alpha picture when there is one and from
 * geometry otherwise.
 */
#include "core/convert/target.hpp"

#include "core/parallel.hpp"
#include "core/color/quantize.hpp"
#include "core/source/source.hpp"
#include "core/color/tone.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

namespace kelvorin::core {
namespace {

constexpr double degrees_to_radians = 0.017453292519943295;

// The shift between the framing in the full-size rotated source and in the prepared picture: the
// last shrunk column and row reach past the source, which moves the centre of what was turned.
struct PreparedShift {
    // `t` is the number of source pixels per prepared pixel along one axis; `dx` and `dy` are in
    // prepared pixels and are added after dividing by `t`.
    double t, dx, dy;
};

// Follows the true centre of the source through flip and turn, in that order. A source 1001 wide
// at factor 2 shrinks to 501 columns that span 1002, so rx = (1001 - 1002) / 2 = -0.5. Unturned,
// dx = 250.5 + (-0.5 - 500.5) / 2 = 0; flipped, rx is 0.5 and dx = 0.5, because the overreaching
// column now lies on the left.
PreparedShift prepared_shift(const PreparedSource& prepared) {
    ensure(prepared.picture != nullptr, "prepared source without a picture");
    const double t = static_cast<double>(prepared.key.factor);
    double rx = (static_cast<double>(prepared.source_w) - static_cast<double>(prepared.shrunk_w) * t) / 2;
    double ry = (static_cast<double>(prepared.source_h) - static_cast<double>(prepared.shrunk_h) * t) / 2;
    if (prepared.key.flip_h) rx = -rx;
    if (prepared.key.flip_v) ry = -ry;
    const double a = reduce_angle(prepared.key.angle) * degrees_to_radians;
    const double vx = std::cos(a) * rx - std::sin(a) * ry, vy = std::sin(a) * rx + std::cos(a) * ry;
    const double dx = static_cast<double>(prepared.picture->w) / 2 + (vx - static_cast<double>(prepared.rotated_w) / 2) / t;
    const double dy = static_cast<double>(prepared.picture->h) / 2 + (vy - static_cast<double>(prepared.rotated_h) / 2) / t;
    return {t, dx, dy};
}

Rgb matte_of(const Settings& eff) { return matte_rgb(parse_hex_color(eff.frame.matte)); }

// Reads the alpha from the red channel, 0 to 255. The black matte makes ground outside the alpha
// picture count as uncovered, and the clamp holds the result within 0 to 1 whatever the filter
// returns.
std::vector<float> coverage_from_alpha(const RgbImage& alpha, const CropRect& rect, std::size_t out_w,
                                       std::size_t out_h, ResampleFilter filter) {
    // A vote gives no fractional coverage, so majority is measured as a box average.
    if (filter == ResampleFilter::majority) filter = ResampleFilter::box;
    const RgbImage resampled = resample_region_filtered(alpha, rect, out_w, out_h, filter, Rgb{0, 0, 0}, false);
    std::vector<float> coverage(resampled.data.size());
    for (std::size_t i = 0; i < coverage.size(); ++i) coverage[i] = std::clamp(resampled.data[i].r / 255.0f, 0.0f, 1.0f);
    return coverage;
}

// One axis of the geometric coverage: how far inside its two edges the centre lies, ramped over the
// pixel's footprint.
double edge_ramp(double inside, double half_footprint) {
    // With a half footprint of 0.5, a centre right on the edge gives 0.5, one 0.5 inside gives 1
    // and one 0.5 outside gives 0. A zero footprint would divide by zero, so it becomes a plain
    // inside test that counts the edge itself as inside.
    if (half_footprint > 0) return std::clamp((inside + half_footprint) / (2 * half_footprint), 0.0, 1.0);
    return inside >= 0 ? 1.0 : 0.0;
}

// The box is the picture's bounds after turning and the base is its unturned size, both centred on
// the same point. Each canvas pixel's centre is turned back into the base's axes and measured
// against its edges there.
std::vector<float> coverage_from_geometry(std::size_t box_w, std::size_t box_h, std::size_t base_w, std::size_t base_h,
                                          const CropRect& rect, double angle, std::size_t out_w, std::size_t out_h,
                                          ResampleFilter filter) {
    double c = 1, s = 0;
    // An unturned picture, or one turned by a half turn, lies square in its box.
    if (box_w != base_w || box_h != base_h) {
        const double theta = reduce_angle(angle) * degrees_to_radians;
        c = std::cos(theta);
        s = std::sin(theta);
    }
    const double sx = (rect.x1 - rect.x0) / static_cast<double>(out_w);
    const double sy = (rect.y1 - rect.y0) / static_cast<double>(out_h);
    const double k = filter == ResampleFilter::nearest ? 0 : 0.5;
    // Half the extent of a canvas pixel along the base's axes. Unturned with sx = 2 it is 1; at 45
    // degrees with sx = sy = 1 it is about 0.71. Nearest makes it 0, so only the centre counts.
    const double hx = (std::fabs(c) * sx + std::fabs(s) * sy) * k;
    const double hy = (std::fabs(s) * sx + std::fabs(c) * sy) * k;
    const double half_box_w = static_cast<double>(box_w) / 2, half_box_h = static_cast<double>(box_h) / 2;
    const double half_base_w = static_cast<double>(base_w) / 2, half_base_h = static_cast<double>(base_h) / 2;
    std::vector<float> coverage(out_w * out_h);
    // Each row writes only its own slice of the result, so rows can run in parallel without
    // locking.
    parallel_for(out_h, [&](std::size_t Y) {
        const double py = rect.y0 + (static_cast<double>(Y) + 0.5) * sy - half_box_h;
        for (std::size_t X = 0; X < out_w; ++X) {
            const double px = rect.x0 + (static_cast<double>(X) + 0.5) * sx - half_box_w;
            // The absolute value measures to the nearer of two opposite edges, negative when
            // outside. For a base 100 wide, a centre 49.75 from the middle gives u = 0.25, which a
            // half footprint of 0.5 turns into 0.75. A corner pixel half covered on both axes gets
            // 0.25.
            const double u = half_base_w - std::fabs(c * px + s * py);
            const double v = half_base_h - std::fabs(c * py - s * px);
            coverage[Y * out_w + X] = static_cast<float>(edge_ramp(u, hx) * edge_ramp(v, hy));
        }
    });
    return coverage;
}

}  // namespace

CropRect prepared_crop_rect(const PreparedSource& prepared, const Settings& eff) {
    const CropRect rect = crop_rect_for_format(prepared.source_w, prepared.source_h, eff.w, eff.h, eff.format, eff.frame);
    // At factor 1 nothing was shrunk, so both coordinate systems agree and the rectangle passes
    // through unchanged.
    if (prepared.key.factor == 1) return rect;
    const PreparedShift shift = prepared_shift(prepared);
    return {rect.x0 / shift.t + shift.dx, rect.y0 / shift.t + shift.dy, rect.x1 / shift.t + shift.dx,
            rect.y1 / shift.t + shift.dy};
}

// Exact inverse of the mapping in prepared_crop_rect, apart from rounding: the shift comes off
// before the scaling. At factor 2 with dx = 0.5, x = 100 becomes 50.5 there, and (50.5 - 0.5) * 2
// gives 100 again here.
CropRect crop_rect_to_source(const PreparedSource& prepared, const CropRect& rect) {
    if (prepared.key.factor == 1) return rect;
    const PreparedShift shift = prepared_shift(prepared);
    return {(rect.x0 - shift.dx) * shift.t, (rect.y0 - shift.dy) * shift.t, (rect.x1 - shift.dx) * shift.t,
            (rect.y1 - shift.dy) * shift.t};
}

std::vector<float> frame_coverage(std::size_t box_w, std::size_t box_h, const RgbImage* alpha, std::size_t base_w,
                                  std::size_t base_h, const CropRect& rect, double angle, std::size_t out_w,
                                  std::size_t out_h, ResampleFilter filter) {
    // With an alpha picture the box, the base and the angle are ignored, so `rect` must be in that
    // picture's own pixels.
    if (alpha) return coverage_from_alpha(*alpha, rect, out_w, out_h, filter);
    return coverage_from_geometry(box_w, box_h, base_w, base_h, rect, angle, out_w, out_h, filter);
}

ConvertContext prepared_context(const PreparedSource& prepared, const Settings& eff, const PaletteColors& palette) {
    ensure(prepared.picture != nullptr, "prepared source without a picture");
    // Filled by position, so the order must follow the fields of ConvertContext. The alpha and
    // memo pointers are borrowed: `prepared` must outlive the context.
    return {eff,
            *prepared.picture,
            palette,
            prepared.alpha.get(),
            prepared.shrunk_w,
            prepared.shrunk_h,
            prepared_crop_rect(prepared, eff),
            palette_to_lab(palette),
            eff.allowed_mask(),
            false,
            prepared.memo.get(),
            nullptr};  // a target alone, never solved into a picture
}

RgbImage finish_target_picture(const ConvertContext& context, RgbImage picture) {
    const Settings& eff = context.settings;
    // A default tone changes no colour, so the matte needs no restoring and the coverage pass is
    // saved.
    if (eff.tone == Tone{}) return picture;
    RgbImage toned = apply_tone(picture, eff.tone);
    const std::vector<float> coverage =
        frame_coverage(context.source.w, context.source.h, context.alpha, context.shrunk_w, context.shrunk_h,
                       context.frame, eff.frame.rotate, toned.w, toned.h, ResampleFilter::box);
    // The tone never changes the matte itself: uncovered parts are laid back on it.
    const Rgb m = matte_of(eff);
    parallel_for_ranges(toned.data.size(), 16384, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const float cov = coverage[i];
            if (!(cov < 1)) continue;
            Rgb& p = toned.data[i];
            // Coverage 0 gives the exact matte. With a matte red of 0, a toned red of 200 and
            // coverage 0.25, the result is 50.
            p = {m.r + (p.r - m.r) * cov, m.g + (p.g - m.g) * cov, m.b + (p.b - m.b) * cov};
        }
    });
    return toned;
}

RgbImage build_target_picture(const ConvertContext& context, std::size_t w, std::size_t h) {
    const Settings& eff = context.settings;
    if (eff.frame.filter != ResampleFilter::majority)
        return finish_target_picture(
            context, resample_region(context.source, context.frame, w, h, eff.frame.filter, matte_of(eff)));
    // The tone is already applied inside, before the vote. Running finish_target_picture on this
    // result would move its pixels off the palette colours.
    const MajorityVote vote = build_majority_picture(context, w, h);
    RgbImage out(w, h);
    for (std::size_t i = 0; i < out.data.size(); ++i) out.data[i] = palette_rgb(context.palette, vote.colors.data[i]);
    return out;
}

// Each canvas pixel is decided by 36 sub-pixels, so a 160 x 200 canvas is sampled at 960 x 1200.
// The order matters: toning comes before the nearest-colour step so that the vote counts toned
// colours.
MajorityVote build_majority_picture(const ConvertContext& context, std::size_t w, std::size_t h) {
    const Settings& eff = context.settings;
    const std::size_t fine_w = 6 * w, fine_h = 6 * h;
    const std::vector<float> coverage =
        frame_coverage(context.source.w, context.source.h, context.alpha, context.shrunk_w, context.shrunk_h,
                       context.frame, eff.frame.rotate, fine_w, fine_h, ResampleFilter::box);
    // The uncovered sub-pixels vote apart, but only when some sub-pixel is less than half covered.
    std::optional<std::vector<std::uint8_t>> mask;
    if (std::any_of(coverage.begin(), coverage.end(), [](float c) { return c < 0.5f; })) {
        mask.emplace(coverage.size());
        for (std::size_t i = 0; i < coverage.size(); ++i) (*mask)[i] = coverage[i] < 0.5f ? 1 : 0;
    }
    RgbImage fine = resample_region_filtered(context.source, context.frame, fine_w, fine_h, ResampleFilter::box,
                                             matte_of(eff), true);
    fine = finish_target_picture(context, std::move(fine));
    // One mask per sub-pixel, built only when some colour is barred. The span below points into
    // this vector, which must therefore live until quantize_nearest returns.
    std::optional<std::vector<ColorMask>> masks;
    if (context.allowed != ALL_COLORS) masks.emplace(fine.data.size(), context.allowed);
    std::optional<std::span<const ColorMask>> mask_span;
    if (masks) mask_span = std::span<const ColorMask>(*masks);
    IndexImage sub(quantize_nearest(fine, context.lab, mask_span), fine_w, fine_h);
    std::optional<std::span<const std::uint8_t>> vote_mask;
    if (mask) vote_mask = std::span<const std::uint8_t>(*mask);
    // Uncovered sub-pixels were filled with the matte and given a colour like the others; the mask
    // is what tells them apart in the vote.
    return majority_downscale_masked(sub, w, vote_mask);
}

}  // namespace kelvorin::core
