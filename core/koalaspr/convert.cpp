/*
 * Turns a target picture into a bitmap with sprites, then works out what showing it costs. The
 * format's bitmap mode picks one of two solvers, and both hand back the same Solution, so the
 * raster plan, the viewer measurement and the picture are made by shared code. The plan is made
 * from the sprites that survived solving, and the measurement needs that plan. The overload that
 * takes a ConvertContext builds the target and passes it to the other, which checks its size.
 */
#include "core/koalaspr/convert.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/convert/steps.hpp"
#include "core/convert/target.hpp"
#include "core/dither/edges.hpp"
#include "core/error.hpp"
#include "core/koalaspr/error_map.hpp"
#include "core/koalaspr/hires.hpp"
#include "core/koalaspr/koala.hpp"
#include "core/koalaspr/place.hpp"
#include "core/koalaspr/sprite_colors.hpp"
#include "core/prg/fullscreen.hpp"
#include "core/prg/program.hpp"
#include "core/prg/sprite_viewer.hpp"

#include <fmt/format.h>

#include <utility>

namespace kelvorin::core {
namespace {

// What either path leaves for the picture.
struct Solution {
    IndexImage pixels;
    std::vector<PlacedSprite> sprites;
    std::vector<PinFailure> pin_failures;
    SharedColors shared{};
    // Stays empty for hires, where each cell has a background of its own.
    OptionalColor background;
    std::optional<std::vector<std::uint8_t>> edges;  // a byte a canvas pixel
};

Solution solve_multicolor(const Settings& eff, const RgbImage& target, const PaletteColors& palette,
                          const LabPalette& lab, ColorMask allowed, const SpriteOptions& options,
                          const CanvasGeometry& canvas) {
    const RgbImage wide = target.halve_width();
    std::optional<std::vector<std::uint8_t>> edges = build_edge_mask(wide, eff.edges.protect, eff.edges.grow);
    Solution out;
    if (edges) {
        // The wide pixels' marks on both of their canvas pixels.
        out.edges.emplace(target.data.size());
        // Halving the index is enough because the canvas width is even: on a 320 wide canvas pixel
        // (5, 2) is number 645, and 645 / 2 = 322 is wide pixel (2, 2).
        for (std::size_t i = 0; i < out.edges->size(); ++i) (*out.edges)[i] = (*edges)[i / 2];
    }
    // The wide mask is given away here, so the canvas-sized copy has to be made before.
    KoalaSpritesSolution solved = solve_koala_sprites(target, wide, palette, lab, allowed, eff.dither, eff.cells.bg,
                                                      eff.cells.reserve, options, canvas, std::move(edges));
    out.pixels = std::move(solved.pixels);
    out.sprites = std::move(solved.sprites);
    out.pin_failures = std::move(solved.pin_failures);
    out.shared = solved.shared;
    out.background = solved.background;
    return out;
}

Solution solve_hires(const Settings& eff, const RgbImage& target, const PaletteColors& palette, const LabPalette& lab,
                     ColorMask allowed, const SpriteOptions& options, const CanvasGeometry& canvas) {
    Solution out;
    out.edges = build_edge_mask(target, eff.edges.protect, eff.edges.grow);
    const PlacementTarget placement = filter_placement_target(target, palette);
    const HiresSolveContext context =
        build_hires_solve_context(target, placement, lab, allowed, eff.dither, out.edges, options, canvas);
    SpriteGainMaps gains;
    // The order matters from here: the hires gains over the starting bitmap decide the shared
    // colours, the multicolour gains can be worked out once those are known, and placing needs
    // both maps.
    gains.hires = compute_hires_sprite_gains(context, context.start_masks, context.start_backgrounds, std::nullopt);
    out.shared = choose_hires_shared_colors(gains.hires, options.d025, options.d026, context.allowed);
    gains.multicolor = multicolor_sprite_gains(gains.hires, out.shared);
    PlacementResult placed = place_sprites_greedy(options, canvas, gains, context.allowed, out.shared[0],
                                                  out.shared[1], CONVERSION_MIN_GAIN, false);
    out.pin_failures = std::move(placed.pin_failures);
    out.sprites = std::move(placed.sprites);
    // Captures by reference, so each call solves for the sprites in the list at that moment;
    // drop_sprites_in_rounds gets the same list and can solve again after it shrinks.
    const auto solve = [&] { return solve_hires_sprites(context, out.sprites, out.shared); };
    std::size_t error_maps = 0;
    // The first solve() is an argument, so it runs on the full list before a sprite is dropped.
    out.pixels = drop_sprites_in_rounds(out.sprites, solve(), context.current, placement, canvas, solve, error_maps);
    return out;
}

}  // namespace

std::string koalaspr_how_text(const RasterPlan& plan, const CanvasGeometry& canvas) {
    const std::size_t n = plan.handlers.size();
    // This text counts the kernel's line writes; the ones below count interrupts and are for
    // canvases without side borders.
    if (canvas.side_borders()) {
        const auto text = [&](int first, int last, std::string_view wrap, int stable, std::string_view only) {
            return fmt::format("A cycle-exact kernel from line {} to {}{}: on every line the side border's write on "
                               "cycle 55 (the {} raster code's writes in the lines' other cycles), the borders opened "
                               "at line {}; the sprites off at the frame's end. The frame start's code and the stable "
                               "raster at lines {}-{} run outside it. {}",
                               first, last, wrap, plan.line_writes.size(), 248, stable, stable + 1, only);
        };
        if (canvas.ntsc) return text(31, 266, " (263-266: the next frame's lines 0-3)", 28, "NTSC only (the 6567R8).");
        return text(15, 282, "", 12, "PAL only.");
    }
    if (canvas.bordered() && canvas.ntsc)
        return fmt::format("The raster code: {} interrupts a frame: the frame start at line {} (25 rows again), the "
                           "sprites' next uses where they are due, and the top and bottom borders opened at line {} "
                           "(24 rows until the next frame start, so the VIC never closes them). NTSC only (the "
                           "6567R8): on another chip the viewer says so on the screen.",
                           n, 5, 248);
    if (canvas.bordered())
        return fmt::format("The raster code: {} interrupts a frame: the frame start at line {}, the sprites' next uses "
                           "where they are due, the top and bottom borders opened at line {} (24 rows for a moment, so "
                           "the VIC never closes them), and the frame's end at line {}, the sprites off until the next "
                           "start. PAL only: on another chip the viewer says so on the screen.",
                           n, 1, 248, 283);
    std::string pal_note;
    if (find_top_border_sprites(plan.handlers))
        pal_note = fmt::format(" On PAL one more at line {}: it turns on the sprites in the picture's top 6 lines, which "
                               "the frame start leaves off (their Y would match PAL's last lines too: fetched again, "
                               "unseen, in the border).",
                               40);
    return fmt::format("The raster code: {} interrupt{} a frame, the frame start's at line 251{}, waiting for a line "
                       "where a write must come after it.{}",
                       n, n == 1 ? "" : "s", n >= 2 ? ", the others where the sprites' next uses are due" : "", pal_note);
}

std::optional<Usage> measure_koalaspr_viewer(const RasterPlan& plan, const CanvasGeometry& canvas, bool hires,
                                             std::size_t sprites) {
    // A plan that failed has no raster code to measure.
    if (!plan.timed) return std::nullopt;
    // The measurement needs the number of sprites but not their pixels, so each gets a blank
    // block.
    std::vector<SpriteBlock> blocks(sprites, SpriteBlock{});
    std::optional<Program> program;
    if (canvas.side_borders()) {
        if (auto built = build_fullscreen_viewer(build_fullscreen_input(plan, hires, canvas.ntsc, std::move(blocks))))
            program = std::move(*built);
    } else {
        SpriteOverlayInput in;
        // Colour memory goes with the multicolour bitmap; hires leaves the field unset.
        if (!hires) in.colors = std::vector<std::uint8_t>(1000, 0);
        in.bitmap.assign(8000, 0);
        in.screen.assign(1000, 0);
        in.sprite_blocks = std::move(blocks);
        in.handlers = plan.handlers;
        // One bit a sprite: where it is set the VIC draws the sprite behind the bitmap's
        // foreground, so hires puts all eight behind and multicolour all in front.
        in.priority = hires ? 0xFF : 0x00;
        in.multicolor = !hires;
        in.open_borders = canvas.bordered();
        in.ntsc = canvas.ntsc;
        if (auto built = build_sprite_overlay_viewer(in)) program = std::move(*built);
    }
    // A viewer that can't be built only leaves the picture without its use: its program says why.
    if (!program) return std::nullopt;
    auto usage = measure_viewer_usage(program->prg, koalaspr_how_text(plan, canvas));
    if (!usage) return std::nullopt;
    return std::move(*usage);
}

Result<KoalasprConversion> convert_koalaspr(const Settings& eff, const RgbImage& target, const PaletteColors& palette,
                                            ColorMask allowed, const KernelBuilder& kernel) {
    const CanvasGeometry canvas = canvas_geometry(eff.format);
    // Checked before solving, since the solvers are given the target and the canvas as being of
    // one size.
    if (target.w != canvas.w || target.h != canvas.h)
        return std::unexpected(EngineError::msg(fmt::format("{} converts {} × {} pictures, not {} × {}",
                                                            describe_format(eff.format).name, canvas.w, canvas.h,
                                                            target.w, target.h)));
    const SpriteOptions options = build_sprite_options(eff.ks, canvas.w, canvas.h);
    const LabPalette lab = palette_to_lab(palette);
    // A mask of 0 means no limit, so it is replaced before the solvers test single colours in it.
    const ColorMask mask = allowed == 0 ? ALL_COLORS : allowed;
    const bool hires = describe_format(eff.format).bitmap == BitmapMode::hires;
    Solution solved = hires ? solve_hires(eff, target, palette, lab, mask, options, canvas)
                            : solve_multicolor(eff, target, palette, lab, mask, options, canvas);

    auto picture = std::make_shared<KoalasprPicture>();
    // The plan and the sprite count are read from `solved` before the moves below empty it.
    picture->plan = check_sprite_plan(solved.sprites, canvas, kernel);
    // Empty when the plan failed; the picture is still made and returned.
    picture->frame_use = measure_koalaspr_viewer(picture->plan, canvas, hires, solved.sprites.size());
    picture->base_pixels = std::move(solved.pixels);
    picture->sprites = std::move(solved.sprites);
    picture->dropped = std::move(solved.pin_failures);
    // The ids of all pins asked for, placed or not; those that failed are in `dropped`.
    for (const Pin& pin : options.pins) picture->pin_ids.push_back(pin.id);
    picture->zones = options.zones;
    picture->zone_dma = options.zone_dma;
    picture->geometry = canvas;
    picture->palette = lab;
    picture->bg = solved.background;
    if (!hires) picture->reserve = eff.cells.reserve;
    picture->shared = solved.shared;
    picture->hires = hires;
    return KoalasprConversion{std::move(picture), std::move(solved.edges)};
}

Result<Solved> convert_koalaspr(const ConvertContext& context) {
    const CanvasGeometry canvas = canvas_geometry(context.settings.format);
    RgbImage target = build_target_picture(context, canvas.w, canvas.h);
    // The solver gets what simplify_for_hand returns, while `target` itself is kept and handed on
    // with the result.
    auto made = convert_koalaspr(context.settings, simplify_for_hand(context, target, 1, 1), context.palette,
                                 context.allowed);
    if (!made) return std::unexpected(std::move(made.error()));
    return Solved{std::move(made->picture), std::move(target), std::move(made->edges), std::nullopt};
}

}  // namespace kelvorin::core
