/*
 * Runs the generic conversion with two hooks that pass its pixels through the packer. An
 * undithered picture goes straight to the simplifier, a dithered one to `fit_packed_data`, which
 * may dither it again and so needs the edges and colour masks as well.
 */
#include "core/hires16/solve.hpp"

#include "core/convert/generic.hpp"
#include "core/convert/steps.hpp"
#include "core/hires16/fit.hpp"
#include "core/hires16/packer.hpp"

#include <span>

namespace kelvorin::core {
namespace {

FullScreenLayout layout_of(const ConvertContext& context) {
    const std::optional<FullScreenLayout> layout = full_screen_layout(context.settings.format);
    // Both hooks come through here, so a format without such a layout stops at this check.
    ensure(layout.has_value(), "solve_packed_full_screen: a format without a full-screen layout");
    return *layout;
}

void fit_undithered(const ConvertContext& context, IndexImage& pixels, const RgbImage& target,
                    std::optional<std::string>& note) {
    const std::size_t w = pixels.w, h = pixels.h;
    pixels.data = simplify_to_pack(std::move(pixels.data), w, h, layout_of(context), target, context.lab, note);
}

void fit_dithered(const ConvertContext& context, IndexImage& pixels, const RgbImage& picture, OptionalEdges edges,
                  std::optional<std::string>& note) {
    const std::size_t w = pixels.w, h = pixels.h;
    std::optional<std::vector<ColorMask>> masks;
    // 0xFFFF has all 16 colour bits set and restricts nothing, so no masks are built. Otherwise
    // `mask_view` only borrows from `masks`, which has to live until the fitting returns.
    if (context.allowed != 0xFFFF) masks = uniform_pixel_masks(context.allowed, w, h);
    const OptionalMasks mask_view =
        masks ? OptionalMasks(std::span<const ColorMask>(*masks)) : OptionalMasks(std::nullopt);
    pixels.data = fit_packed_data(std::move(pixels.data), w, h, layout_of(context), picture, context.lab,
                                  context.settings.dither, mask_view, edges, note);
}

constexpr GenericFit FIT_TO_PACKER{fit_undithered, fit_dithered};

}  // namespace

Result<Solved> solve_packed_full_screen(const ConvertContext& context) {
    return solve_generic_fitted(context, &FIT_TO_PACKER);
}

}  // namespace kelvorin::core
