/*
 * Turns the document's pixels, against sprites and a raster plan already fixed, into a preview,
 * raw data bytes or a runnable C64 program. split_koalaspr_layers is the common first step: show,
 * data and program run it anew on the pixels they are given and keep no result of it in the
 * picture. The bitmap layer is then cut from the canvas to the 320 x 200 window and packed, while
 * the sprite codes go to the sprite packers. program slices the packed bitmap bytes again to fill
 * the input of one of two viewers, chosen by whether the side borders are open.
 */
#include "core/koalaspr/picture.hpp"

#include "core/koalaspr/data.hpp"
#include "core/prg/fullscreen.hpp"
#include "core/prg/program.hpp"
#include "core/prg/sprite_viewer.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kelvorin::core {
namespace {

// The bitmap part of the data: 9,000 bytes of hires or 10,001 of Koala.
std::vector<std::uint8_t> bitmap_part(const KoalasprPicture& picture, const SpriteLayers& layers) {
    // The layer type held by the variant decides the format, so the split must have filled in the
    // kind that fits the picture. A missing background packs as colour 0.
    if (const auto* koala = std::get_if<KoalaLayer>(&layers.bitmap_data))
        return pack_koala_bitmap(cut_koala_window(picture, koala->wide_pixels), picture.bg.value_or(0), picture.reserve,
                                 picture.palette);
    const auto& hires = std::get<HiresLayer>(layers.bitmap_data);
    const auto [bits, cells] = cut_hires_window(picture, hires.pixel_bits, hires.cell_colors);
    return pack_hires_bitmap(bits, cells);
}

}  // namespace

// The hires split is priced by palette distances here, so it depends on the pixels and the
// picture's own fields and needs nothing kept from the solver.
SpriteLayers split_koalaspr_layers(const KoalasprPicture& picture, const IndexImage& pixels) {
    if (picture.hires)
        return split_hires_sprite_layers(pixels, picture.sprites, picture.shared, PaletteCosts{picture.palette},
                                         picture.geometry);
    return split_koala_sprite_layers(pixels, picture.sprites, picture.shared, picture.bg.value_or(0), picture.reserve,
                                     picture.palette, picture.geometry);
}

IndexImage render_bitmap_only(const KoalasprPicture& picture, const IndexImage& pixels) {
    return split_koalaspr_layers(picture, pixels).bitmap;
}

std::pair<std::vector<std::uint8_t>, std::vector<std::pair<std::uint8_t, std::uint8_t>>> cut_hires_window(
    const KoalasprPicture& picture, std::span<const std::uint8_t> pixel_bits,
    std::span<const std::pair<std::uint8_t, std::uint8_t>> cell_colors) {
    const CanvasGeometry& g = picture.geometry;
    ensure(pixel_bits.size() == g.w * g.h && cell_colors.size() == g.w / 8 * (g.h / 8),
           "cut_hires_window: data of another size than the canvas");
    std::vector<std::uint8_t> bits;
    bits.reserve(64000);
    for (std::size_t y = g.bitmap_y; y < g.bitmap_y + 200; ++y) {
        const auto row = pixel_bits.subspan(y * g.w + g.bitmap_x, 320);
        bits.insert(bits.end(), row.begin(), row.end());
    }
    std::vector<std::pair<std::uint8_t, std::uint8_t>> cells;
    cells.reserve(1000);
    // Cells are taken at bitmap_x / 8 and bitmap_y / 8, which match the bits cut above only while
    // both offsets are multiples of 8. On a 384-wide canvas a row has 48 cells, so with bitmap_x
    // 32 row r would start at cell 48r + 4.
    for (std::size_t r = g.bitmap_y / 8; r < g.bitmap_y / 8 + 25; ++r) {
        const auto row = cell_colors.subspan(r * (g.w / 8) + g.bitmap_x / 8, 40);
        cells.insert(cells.end(), row.begin(), row.end());
    }
    return {std::move(bits), std::move(cells)};
}

std::vector<std::uint8_t> cut_koala_window(const KoalasprPicture& picture, std::span<const std::uint8_t> wide_pixels) {
    const CanvasGeometry& g = picture.geometry;
    const std::size_t ww = g.w / 2;
    ensure(wide_pixels.size() == ww * g.h, "cut_koala_window: wide pixels of another size than the canvas");
    std::vector<std::uint8_t> out;
    out.reserve(32000);
    for (std::size_t y = g.bitmap_y; y < g.bitmap_y + 200; ++y) {
        // Wide pixels are two canvas pixels across, so the row stride and the left offset are
        // halved while the lines are not.
        const auto row = wide_pixels.subspan(y * ww + g.bitmap_x / 2, 160);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

FullscreenInput build_fullscreen_input(const RasterPlan& plan, bool hires, bool ntsc,
                                       std::vector<SpriteBlock> sprite_blocks) {
    FullscreenInput in;
    in.initial_writes = plan.start_writes;
    in.timed_writes = plan.line_writes;
    in.bitmap.assign(8000, 0);
    in.screen.assign(1000, 0);
    if (!hires) in.colors = std::vector<std::uint8_t>(1000, 0);
    in.sprite_blocks = std::move(sprite_blocks);
    in.multicolor = !hires;
    in.ntsc = ntsc;
    // A set bit puts that sprite behind the bitmap's foreground, so 0xFF sends all eight behind a
    // hires picture and 0 keeps them in front of a Koala.
    in.sprite_priority = hires ? 0xFF : 0x00;
    return in;
}

PictureView KoalasprPicture::show(const IndexImage& pixels) const {
    SpriteLayers layers = split_koalaspr_layers(*this, pixels);
    PictureView view;
    view.report = describe_koalaspr_picture(*this, layers.unshown);
    const std::size_t across = geometry.w / 8;
    for (std::size_t r = 0; r < geometry.h / 8; ++r)
        for (std::size_t c = 0; c < across; ++c) {
            // Both inner loops stop at the first unshown pixel, so a cell is listed at most once.
            bool any = false;
            for (std::size_t y = 8 * r; y < 8 * r + 8 && !any; ++y)
                for (std::size_t x = 8 * c; x < 8 * c + 8 && !any; ++x) any = layers.unshown[y * geometry.w + x] != 0;
            if (any) view.cells.push_back({c, r});
        }
    view.shown = std::move(layers.shown);
    return view;
}

Result<std::vector<std::uint8_t>> KoalasprPicture::data(const IndexImage& pixels) const {
    const SpriteLayers layers = split_koalaspr_layers(*this, pixels);
    std::vector<std::uint8_t> out = bitmap_part(*this, layers);
    append_sprite_section(out, sprites, layers.sprite_pixels, shared, plan.hardware, hires, geometry);
    return out;
}

Result<Program> KoalasprPicture::program(const IndexImage& pixels, OptionalColor border) const {
    // An untimed plan ends here, before the split, with the planner's own message.
    if (!plan.timed) return std::unexpected(EngineError::msg(fmt::format("the sprites can't be shown: {}", plan.message)));
    const SpriteLayers layers = split_koalaspr_layers(*this, pixels);
    std::vector<SpriteBlock> blocks = pack_sprite_blocks(sprites, layers.sprite_pixels);
    std::vector<std::uint8_t> bitmap = bitmap_part(*this, layers);
    // The packed bytes hold the bitmap at 0 to 7999, screen RAM at 8000 to 8999 and, for Koala,
    // colour RAM at 9000 to 9999. The last Koala byte isn't copied, since the background is passed
    // on its own. Hires data ends at 9000, so asking it for colours would read past the end.
    const auto part = [&](std::size_t from, std::size_t n) {
        return std::vector<std::uint8_t>(bitmap.begin() + static_cast<std::ptrdiff_t>(from),
                                         bitmap.begin() + static_cast<std::ptrdiff_t>(from + n));
    };
    std::optional<std::vector<std::uint8_t>> colors;
    if (!hires) colors = part(9000, 1000);
    const std::uint8_t background = hires ? 0 : bg.value_or(0) & 15;
    const std::uint8_t frame = border ? *border & 15 : background;
    const std::uint8_t priority = hires ? 0xFF : 0x00;
    // With the side borders closed the viewer gets the plan's handlers; with them open it gets the
    // plan's initial and timed writes instead.
    if (!geometry.side_borders()) {
        SpriteOverlayInput in;
        in.colors = std::move(colors);
        in.bitmap = part(0, 8000);
        in.screen = part(8000, 1000);
        in.sprite_blocks = std::move(blocks);
        in.handlers = plan.handlers;
        in.d025 = shared[0];
        in.d026 = shared[1];
        in.background = background;
        in.border = frame;
        in.priority = priority;
        in.multicolor = !hires;
        in.open_borders = geometry.bordered();
        in.ntsc = geometry.ntsc;
        return build_sprite_overlay_viewer(in);
    }
    FullscreenInput in;
    in.initial_writes = plan.start_writes;
    in.timed_writes = plan.line_writes;
    in.bitmap = part(0, 8000);
    in.screen = part(8000, 1000);
    in.colors = std::move(colors);
    in.sprite_blocks = std::move(blocks);
    in.sprite_multicolor0 = shared[0];
    in.sprite_multicolor1 = shared[1];
    in.multicolor = !hires;
    in.ntsc = geometry.ntsc;
    in.background = background;
    in.border = frame;
    in.sprite_priority = priority;
    return build_fullscreen_program(in);
}

}  // namespace kelvorin::core
