// The conversion of the ten bitmap-with-sprites formats: the framed target turned into a picture of
// a hires bitmap with sprites behind it or a Koala with sprites in front, on the format's canvas.
//
// The multicolour formats go through the Koala solver whole. The hires ones solve the bitmap alone,
// choose the shared sprite colours from what sprites would gain over it, place the sprites and solve
// the bitmap again under them, dropping the sprites that don't pay off or can't be shown. Both end
// alike: the final raster plan, and the viewer built once on blank data to measure what it leaves
// of the processor.
#pragma once

#include "core/color/palette.hpp"
#include "core/color/quantize.hpp"
#include "core/convert/conversion.hpp"
#include "core/koalaspr/picture.hpp"
#include "core/koalaspr/plan.hpp"
#include "core/koalaspr/records.hpp"
#include "core/prg/usage.hpp"
#include "core/settings/settings.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin::core {

struct KoalasprConversion {
    std::shared_ptr<KoalasprPicture> picture;
    std::optional<std::vector<std::uint8_t>> edges;  // the edge mask, a byte a canvas pixel
};

// `target` is at the canvas size of the settings' format (else "{title} converts {w} × {h}
// pictures, not {w} × {h}"), already smoothed for the hand methods; `allowed` 0 allows every colour.
// A plan that fails is no failure: the picture keeps it, without processor use. `kernel` builds the
// side border's kernel on trial for the final plan (the real one unless a test gives another).
Result<KoalasprConversion> convert_koalaspr(const Settings& eff, const RgbImage& target, const PaletteColors& palette,
                                            ColorMask allowed, const KernelBuilder& kernel = build_fullscreen_viewer);

// The formats' solver in the format table: the target at the canvas size, smoothed for hand2 and
// hand4, converted.
Result<Solved> convert_koalaspr(const ConvertContext& context);

// How the viewer of `plan` on `canvas` lays out its raster code, for its processor use.
std::string koalaspr_how_text(const RasterPlan& plan, const CanvasGeometry& canvas);

// The viewer of a timed plan built on blank data and run on the model; none when the plan failed
// or the viewer can't be built.
std::optional<Usage> measure_koalaspr_viewer(const RasterPlan& plan, const CanvasGeometry& canvas, bool hires,
                                             std::size_t sprites);

}  // namespace kelvorin::core
