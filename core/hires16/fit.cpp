/*
 * Brings a dithered picture under the packer's limit by rendering it again with less dither until
 * it packs, leaving it to the packer to merge pixels where no weaker dither helps.
 * `fit_packed_data` gathers its arguments in a `Fitter`, whose `fit` does the work and calls
 * itself once for the pattern-off attempt. The note is written only when the given pixels don't
 * pack. Its wording is built in stages, so the texts here and the packer's own sentence depend on
 * one another.
 */
#include "core/hires16/fit.hpp"

#include "core/dither/dispatch.hpp"

#include <cmath>
#include <fmt/format.h>

namespace kelvorin::core {
namespace {

// Also matched as a prefix in `fit`: a note that opens with this text has the opening swapped for
// the one below when the pattern was dropped too.
constexpr std::string_view BUSY = "Too busy to pack for its C64 program: ";
constexpr std::string_view BUSY_PATTERN_OFF = "Too busy to pack for its C64 program, the pattern off: ";

// Changes the first occurrence only; a text without `from` stays as it is.
void replace_once(std::string& text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
}

// Holds references to the caller's layout, picture, palette and packer, so it must not outlive the
// call that builds it.
struct Fitter {
    std::size_t w, h;
    const FullScreenLayout& layout;
    const RgbImage& picture;
    const LabPalette& palette;
    OptionalMasks masks;
    OptionalEdges edges;
    const PackerOps& packer;

    bool packs(const std::vector<std::uint8_t>& pixels) const { return packer.packs(IndexImage(pixels, w, h), layout); }
    std::vector<std::uint8_t> dither(const Dither& d) const {
        return dither_picture(picture, palette, d, masks, edges, 1, 1);
    }
    std::vector<std::uint8_t> merge(std::vector<std::uint8_t> pixels, std::optional<std::string>& note) const {
        return packer.simplify(std::move(pixels), w, h, layout, picture, palette, note);
    }

    std::vector<std::uint8_t> fit(std::vector<std::uint8_t> pixels, const Dither& dither_set,
                                  std::optional<std::string>& note) const {
        if (packs(pixels)) return pixels;
        // Without a dither there is nothing to weaken, so merging is the only step left.
        if (dither_set.method == DitherMethod::none) return merge(std::move(pixels), note);
        if (is_diffusion(dither_set.method) && dither_set.pattern != DitherPattern::off) {
            Dither d = dither_set;
            // With the pattern off the inner call can't enter this branch again, so the recursion
            // is one level deep.
            d.pattern = DitherPattern::off;
            std::optional<std::string> inner;
            std::vector<std::uint8_t> result = fit(dither(d), d, inner);
            // An unset inner note is taken to mean that dropping the pattern was enough.
            if (!inner) {
                note = std::string(BUSY) + "converted without the dither's pattern.";
            } else {
                if (inner->starts_with(BUSY)) inner->replace(0, BUSY.size(), BUSY_PATTERN_OFF);
                note = std::move(inner);
            }
            return result;
        }
        // Not greater than zero also catches a strength that is not a number.
        if (!(dither_set.strength > 0)) return merge(std::move(pixels), note);

        Dither d0 = dither_set;
        d0.strength = 0;
        d0.pattern = DitherPattern::off;
        // The undithered rendering is tested first: if even that doesn't pack, no strength is
        // searched and the merge starts from it.
        std::vector<std::uint8_t> best = dither(d0);
        if (!packs(best)) {
            std::vector<std::uint8_t> merged = merge(std::move(best), note);
            if (note) replace_once(*note, "took a neighbor's color.", "took a neighbor's color, the dither off.");
            return merged;
        }
        // Halves the range four times. `best` is a rendering that packed and `lo` its share of the
        // strength, 0 being the undithered one; `hi` starts at 1 because the full strength has
        // just failed. Pass, fail, pass, fail gives lo = 0.5, 0.5, 0.625, 0.625, told as 63%. The
        // highest share it can reach is 15/16.
        float lo = 0, hi = 1;
        for (int step = 0; step < 4; ++step) {
            const float mid = (lo + hi) * 0.5f;
            Dither d = dither_set;
            d.strength = dither_set.strength * mid;
            std::vector<std::uint8_t> p = dither(d);
            if (packs(p)) {
                best = std::move(p);
                lo = mid;
            } else {
                hi = mid;
            }
        }
        if (lo > 0)
            note = fmt::format("{}converted with the dither's strength at {}% of the setting.", BUSY,
                               static_cast<int>(std::round(lo * 100.0f)));
        else
            note = std::string(BUSY) + "converted with the dither off.";
        return best;
    }
};

}  // namespace

const PackerOps& real_packer() {
    static const PackerOps ops{hires16_packs, simplify_to_pack};
    return ops;
}

std::vector<std::uint8_t> fit_packed_data(std::vector<std::uint8_t> pixels, std::size_t w, std::size_t h,
                                          const FullScreenLayout& layout, const RgbImage& picture,
                                          const LabPalette& palette, const Dither& dither, OptionalMasks masks,
                                          OptionalEdges edges, std::optional<std::string>& note,
                                          const PackerOps& packer) {
    const Fitter fitter{w, h, layout, picture, palette, masks, edges, packer};
    return fitter.fit(std::move(pixels), dither, note);
}

}  // namespace kelvorin::core
