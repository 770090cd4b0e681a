/*
 * Turns the framing of a source into one coverage value per canvas pixel and reads that value in
 * two ways. The uncovered mask and the covered check split it at one half, or take the flags of
 * the majority vote, while the histogram and the auto tone share one list of nearly fully covered
 * colours. Settings are made effective before framing; uncovered_mask takes those in its context
 * as they stand.
 */
#include "core/convert/preview.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/convert/target.hpp"
#include "core/frame/geometry.hpp"
#include "core/frame/resample.hpp"
#include "core/source/source.hpp"
#include "core/color/tone.hpp"

#include <algorithm>
#include <cmath>

namespace kelvorin::core {

std::vector<std::uint8_t> uncovered_mask(const ConvertContext& context, std::size_t w, std::size_t h) {
    const Settings& eff = context.settings;
    // A sprite sheet is cut on whole pixels of the box coverage, never by the vote.
    const ResampleFilter filter =
        describe_format(eff.format).family == FormatFamily::sprite_sheet ? ResampleFilter(ResampleFilter::box) : eff.frame.filter;
    // The flags come from the same vote that picks the colours of a majority target, so under this
    // filter the mask follows the vote and no threshold is applied to whole pixels.
    if (filter == ResampleFilter::majority) return std::move(build_majority_picture(context, w, h).flags.data);
    const std::vector<float> coverage = frame_coverage(context.source.w, context.source.h, context.alpha, context.shrunk_w,
                                                       context.shrunk_h, context.frame, eff.frame.rotate, w, h, filter);
    std::vector<std::uint8_t> mask(coverage.size());
    // Exactly half covered counts as covered, the same split as in check_frame_covered.
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = coverage[i] < 0.5f ? 1 : 0;
    return mask;
}

std::vector<std::uint8_t> build_transparent_mask(const PreparedSource& prepared, const Settings& settings) {
    const Settings eff = settings.effective();
    // The context and its palette are temporaries of this one expression, and both last until
    // uncovered_mask has returned.
    return uncovered_mask(prepared_context(prepared, eff, conversion_palette(eff)), eff.w, eff.h);
}

std::vector<Lab> covered_lab_pixels(const Settings& settings, const PreparedSource& prepared) {
    ensure(prepared.picture != nullptr, "covered_lab_pixels: the prepared source has no picture");
    const Settings eff = settings.effective();
    const CropRect rect = prepared_crop_rect(prepared, eff);
    // Untoned: the histogram and the auto tone measure the source itself.
    const RgbImage picture = resample_region(*prepared.picture, rect, eff.w, eff.h, eff.frame.filter,
                                             matte_rgb(parse_hex_color(eff.frame.matte)));
    // Box coverage whatever filter framed the picture: the geometric path under nearest gives only
    // 0 or 1 by the pixel's centre, so a partly covered edge pixel could pass as full.
    const std::vector<float> coverage =
        frame_coverage(prepared.picture->w, prepared.picture->h, prepared.alpha.get(), prepared.shrunk_w,
                       prepared.shrunk_h, rect, eff.frame.rotate, eff.w, eff.h, ResampleFilter::box);
    std::vector<Lab> out;
    // Pixels that hold some of the matte are left out, with a little room for float rounding below
    // 1. The list can be empty when the source misses the canvas.
    for (std::size_t i = 0; i < coverage.size(); ++i)
        if (coverage[i] >= 0.999f) out.push_back(rgb_to_lab(picture.data[i]));
    return out;
}

LightnessHistogram compute_lightness_histogram(const Settings& settings, const PreparedSource& prepared) {
    LightnessHistogram bins{};
    for (const Lab& lab : covered_lab_pixels(settings, prepared)) {
        // NaN lightness counts as black rather than reaching an index.
        const float l = std::isnan(lab.l) ? 0.0f : std::clamp(lab.l, 0.0f, 100.0f);
        const float x = l / 100.0f * 64.0f;
        // L* 50 gives x = 32 and bin 32; L* 100 gives x = 64, one past the end, so the minimum
        // puts it in bin 63.
        bins[std::min<std::size_t>(63, static_cast<std::size_t>(x))]++;
    }
    return bins;
}

Tone compute_auto_tone(const Settings& settings, const PreparedSource& prepared) {
    const std::vector<Lab> pixels = covered_lab_pixels(settings, prepared);
    // The palette of the settings as given, like the tone it starts from.
    return derive_auto_tone(pixels, palette_to_lab(conversion_palette(settings)), settings.tone);
}

// Needs only the size of the source: without alpha, frame_coverage works from geometry, with the
// turned size as the box and the unturned size as the picture inside it.
bool check_frame_covered(const Settings& settings, std::size_t width, std::size_t height) {
    const Settings eff = settings.effective();
    const CropRect rect = crop_rect_for_format(width, height, eff.w, eff.h, eff.format, eff.frame);
    const RotatedSize rotated = rotated_size(width, height, eff.frame.rotate);
    const std::vector<float> coverage = frame_coverage(rotated.w, rotated.h, nullptr, width, height, rect,
                                                       eff.frame.rotate, eff.w, eff.h, eff.frame.filter);
    // Under the nearest filter each value is 0 or 1, so this asks whether every pixel's centre
    // lies in the source.
    return std::all_of(coverage.begin(), coverage.end(), [](float c) { return c >= 0.5f; });
}

}  // namespace kelvorin::core
