/*
 * Turns a converted picture and its current pixels into what the user asks for: a preview with a
 * report, a data file or a runnable viewer. The three methods of the picture start from the same
 * split into layers, which uses the colours stored in the picture, so they agree on what the C64
 * shows. The report also quotes processor use, which is measured once per process on blank
 * pictures and then looked up by variant. That measurement builds its viewers through the same
 * program method as a real export.
 */
#include "core/flispr/picture.hpp"

#include "core/error.hpp"
#include "core/flispr/encode.hpp"
#include "core/flispr/program.hpp"
#include "core/flispr/split.hpp"
#include "core/prg/usage.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core {
namespace {

// Feeds the report's wording only and isn't derived from SPRITE_BANDS, so it has to be kept in
// step with that table by hand: 36 bands less these 5 leaves 31 for sprites 1-6.
constexpr std::size_t SPRITE0_BANDS = 5;

// One hex digit a pixel, row after row with no separators, so a reader needs the picture's width
// to find the lines. The mask keeps the index inside the 16 digits.
std::string fli_layer_text(const FlisprLayers& layers, const std::optional<FlisprLineBackgrounds>& bgs) {
    static constexpr std::string_view digits = "0123456789abcdef";
    const IndexImage bitmap = render_flispr_bitmap(layers, bgs);
    std::string text(bitmap.data.size(), '0');
    for (std::size_t i = 0; i < bitmap.data.size(); ++i) text[i] = digits[bitmap.data[i] & 0x0F];
    return text;
}

// Each band counts as a span of BAND_LINES lines from its first line, whichever sprite it belongs
// to. The picture kind changes the wording of the roles, not the spans.
SpriteUse flispr_sprite_use(FlisprKind kind) {
    std::vector<SpriteSpan> spans;
    for (const SpriteBand& band : SPRITE_BANDS) spans.push_back({band.first_line, BAND_LINES});
    std::vector<std::string> roles{
        "sprite 0: x 0-23, in front, covering the FLI bug (" + std::to_string(SPRITE0_BANDS) + " bands)",
        std::string("sprites 1-6: double width, ") +
            (kind == FlisprKind::hires ? "behind the bitmap's foreground pixels" : "in front of the bitmap") +
            ", for more colors (" + std::to_string(SPRITE_BAND_COUNT - SPRITE0_BANDS) + " bands)",
        "every sprite multicolor and double height, used again every " + std::to_string(BAND_LINES) +
            " lines with its own color"};
    return count_sprite_use(FLISPR_SPRITES, spans, FLISPR_LINES, std::move(roles));
}

// The test is for presence, so colour 0 (black) is reported as a number and not as null.
json::Value color_or_null(OptionalColor c) { return c ? json::Value(*c) : json::Value(nullptr); }

// The blank picture of a variant, as the frame use measures it.
FlisprPicture blank_variant(std::size_t variant) {
    FlisprPicture p;
    p.kind = variant == 0 ? FlisprKind::hires : FlisprKind::multicolor;
    p.image = IndexImage(flispr_width(p.kind), FLISPR_LINES, 0);
    p.palette = builtin_palette("colodore");
    if (variant == 1) p.bgs.emplace().fill(0);
    if (variant == 2) {
        // Line 0 has 0, an odd line y has y mod 3, an even line repeats the one before.
        FlisprLineBackgrounds& bgs = p.bgs.emplace();
        // Gives 0, 1, 1, 0, 0, 2, 2, 1, 1 and so on. The values have to differ, or colors_of would
        // treat them as one background and the viewer measured would be variant 1's.
        for (std::size_t y = 0; y < FLISPR_LINES; ++y)
            bgs[y] = y == 0 ? 0 : y % 2 == 1 ? static_cast<std::uint8_t>(y % 3) : bgs[y - 1];
    }
    return p;
}

// A viewer that can't be built gives null, which the report passes on. One that builds but can't
// be measured is a programming error and panics.
json::Value measure_variant(std::size_t variant) {
    const FlisprPicture p = blank_variant(variant);
    const Result<Program> program = p.program(p.image, 0);
    if (!program) return nullptr;
    const std::string_view between =
        variant == 2 ? "an FLI line, then a line between with its background and the sprites' band changes) and line "
                       "199's background"
                     : "an FLI line, then a line between with the sprites' band changes)";
    const Result<Usage> usage = measure_viewer_usage(
        program->prg, "The kernel: interrupts at raster lines 35 and 36 for a stable raster, then one straight run of "
                      "99 line pairs (" +
                          std::string(between) +
                          ", and the sprites' first bands set at line 251 (their Y after the stable raster: set below "
                          "the picture, PAL's last lines would match it too). The 7 sprites' fetches stop the CPU on "
                          "every line.");
    if (!usage) throw Panic("the FLI + sprites viewer runs on the timing model: " + usage.error().display());
    return usage->to_json();
}

}  // namespace

FlisprLayers split_flispr_picture(const FlisprPicture& picture, const IndexImage& pixels) {
    ensure(pixels.w == flispr_width(picture.kind) && pixels.h == FLISPR_LINES,
           "split_flispr_picture: pixels of another size than the picture");
    return split_flispr_layers(pixels.data, picture.kind, picture.shared, picture.owns, picture.bgs, picture.palette, 0,
                               FLISPR_LINES);
}

// Asking for one variant measures all three. The measuring goes through FlisprPicture::program and
// must stay clear of show, which reads this table: entering the static's initialisation again from
// the same thread is undefined behaviour.
const json::Value& FlisprFrameUse::operator[](std::size_t variant) const {
    ensure(variant < variants, "FLISPR_FRAME_USE: no such variant");
    // A function-local static: the first reader measures, the others wait for it.
    static const std::array<json::Value, variants> table{measure_variant(0), measure_variant(1), measure_variant(2)};
    return table[variant];
}

// A background a line counts as variant 2 only when some line differs from the first. Equal lines
// are variant 1, just as colors_of builds the simpler viewer for them.
std::size_t flispr_frame_use_variant(const FlisprPicture& picture) {
    if (picture.kind == FlisprKind::hires) return 0;
    if (!picture.bgs) return 1;
    const FlisprLineBackgrounds& bgs = *picture.bgs;
    return std::ranges::all_of(bgs, [&](std::uint8_t c) { return c == bgs.front(); }) ? 1 : 2;
}

// Splits the pixels once and draws the flagged cells, the report and the shown image from that one
// result.
PictureView FlisprPicture::show(const IndexImage& pixels) const {
    FlisprLayers layers = split_flispr_picture(*this, pixels);
    const std::size_t width = flispr_width(kind), cell_width = kind == FlisprKind::hires ? 8 : 4;
    std::vector<bool> flagged(FLISPR_CELLS, false);
    std::size_t unshown = 0;
    for (std::size_t i = 0; i < layers.unshown.size(); ++i) {
        if (layers.unshown[i] == 0) continue;
        ++unshown;
        // Column first, then row pair. In hires, i = 1617 is x 17, y 5: column 2, row pair 2, so
        // entry 202. Several unshown pixels in a cell set the same flag, while `unshown` counts
        // each of them.
        flagged[i % width / cell_width * FLISPR_ROW_PAIRS + i / width / 2] = true;
    }
    PictureView view;
    // Flagged column by column: the list comes out sorted by column, then row pair.
    for (std::size_t k = 0; k < flagged.size(); ++k)
        if (flagged[k]) view.cells.push_back({k / FLISPR_ROW_PAIRS, k % FLISPR_ROW_PAIRS});

    json::Value bands = json::Value::array();
    for (const SpriteBand& band : SPRITE_BANDS) bands.push_back({band.sprite, band.first_line});
    json::Value report = json::Value::object();
    report["kind"] = kind == FlisprKind::hires ? "hires" : "koala";
    // Low byte first, so the report lists $D025 and then $D026.
    report["shared"] = {shared & 0xFF, shared >> 8};
    report["owns"] = owns;
    report["bands"] = std::move(bands);
    report["bg"] = color_or_null(bg);
    report["bgs"] = bgs ? json::Value(*bgs) : json::Value(nullptr);
    report["unshown"] = unshown;
    report["bytes"] = flispr_data_bytes(kind);
    report["bitmap"] = fli_layer_text(layers, bgs);
    report["sprite_use"] = flispr_sprite_use(kind).to_json();
    // The first report made in a process pays for the measurements here; later ones look them up.
    report["frame_use"] = FLISPR_FRAME_USE[flispr_frame_use_variant(*this)];
    view.report = std::move(report);
    // Moved out last, after the report has finished reading the layers.
    view.shown = std::move(layers.shown);
    return view;
}

Result<std::vector<std::uint8_t>> FlisprPicture::data(const IndexImage& pixels) const {
    return build_flispr_data_file(split_flispr_picture(*this, pixels), shared, owns, bg, bgs);
}

// The border is cut to four bits, and a missing one becomes 0, black. A failed build is handed to
// the caller unchanged.
Result<Program> FlisprPicture::program(const IndexImage& pixels, OptionalColor border) const {
    const FlisprBlocks blocks = encode_flispr(split_flispr_picture(*this, pixels));
    return build_flispr_viewer(blocks, kind == FlisprKind::multicolor, shared, owns, bgs,
                               static_cast<std::uint8_t>(border.value_or(0) & 0x0F));
}

}  // namespace kelvorin::core
