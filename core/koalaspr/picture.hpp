// The picture a bitmap-with-sprites conversion leaves behind: its sprites, shared colours,
// background and raster plan, fixed at conversion. Every operation re-encodes the document's
// current pixels (hand edits included) against them through the layer split; none moves a sprite.
#pragma once

#include "core/convert/conversion.hpp"
#include "core/koalaspr/layers.hpp"
#include "core/koalaspr/plan.hpp"
#include "core/koalaspr/records.hpp"
#include "core/prg/usage.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kelvorin::core {

class KoalasprPicture final : public Picture {
public:
    RasterPlan plan;
    IndexImage base_pixels;           // canvas size, bitmap and sprites as the C64 shows them
    std::vector<PlacedSprite> sprites;
    std::vector<PinFailure> dropped;  // the pins the placement refused
    std::vector<std::uint32_t> pin_ids;  // one a pin of the options, in order
    std::vector<SpriteZone> zones;
    bool zone_dma = true;
    std::optional<Usage> frame_use;   // measured at conversion; none when the plan or the build failed
    CanvasGeometry geometry;
    LabPalette palette{};
    OptionalColor bg;                 // the multicolour background; none for hires
    OptionalColor reserve;            // the multicolour cells' shared colour RAM colour
    SharedColors shared{};            // $D025, $D026
    bool hires = false;               // sprites behind a hires bitmap, else in front of a Koala

    std::any as_any() const override { return this; }
    const IndexImage& base() const override { return base_pixels; }
    OptionalColor background() const override { return bg; }
    // The shown pixels, the 8 x 8 cells of the canvas holding a pixel the C64 can't show, and the report.
    PictureView show(const IndexImage& pixels) const override;
    // The bitmap data (9,000 or 10,001 bytes) and the sprite section.
    Result<std::vector<std::uint8_t>> data(const IndexImage& pixels) const override;
    Result<Program> program(const IndexImage& pixels, OptionalColor border) const override;
};

// The split of `pixels` with the picture's own sprites, shared colours and geometry.
SpriteLayers split_koalaspr_layers(const KoalasprPicture& picture, const IndexImage& pixels);

// The bitmap layer alone, at canvas size.
IndexImage render_bitmap_only(const KoalasprPicture& picture, const IndexImage& pixels);

// The 320 x 200 window of a canvas's hires bits (a byte a pixel) and its 40 x 25 cell colours.
std::pair<std::vector<std::uint8_t>, std::vector<std::pair<std::uint8_t, std::uint8_t>>> cut_hires_window(
    const KoalasprPicture& picture, std::span<const std::uint8_t> pixel_bits,
    std::span<const std::pair<std::uint8_t, std::uint8_t>> cell_colors);

// The 160 x 200 window of a canvas's wide pixels.
std::vector<std::uint8_t> cut_koala_window(const KoalasprPicture& picture, std::span<const std::uint8_t> wide_pixels);

// The full-screen viewer's input for the conversion's check of a plan: its writes over blank data.
FullscreenInput build_fullscreen_input(const RasterPlan& plan, bool hires, bool ntsc,
                                       std::vector<SpriteBlock> sprite_blocks);

// The render reply's report of the picture (its keys sorted) for the unshown plane of a split.
json::Value describe_koalaspr_picture(const KoalasprPicture& picture, std::span<const std::uint8_t> unshown);

// What the picture's sprites are for and where they are, line by line.
SpriteUse build_koalaspr_sprite_use(const KoalasprPicture& picture);

}  // namespace kelvorin::core
