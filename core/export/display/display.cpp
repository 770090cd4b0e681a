/*
 * Paints a whole C64 screen as colour indices and sets the shown picture into it. render_display
 * first settles the colours, the PAL or NTSC geometry and the display position of the picture's
 * top-left pixel, then lays one layer over another through a single Painter, which turns
 * picture-relative coordinates into display ones and drops what falls outside. Positions stay
 * signed until they have been checked, because a picture's origin may lie above or left of the
 * visible area.
 */
#include "core/export/display/display.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/convert/conversion.hpp"
#include "core/settings/lines.hpp"

#include <algorithm>
#include <cstdint>

namespace kelvorin::core {
namespace {

// The SuperCPU picture's offset of 1 pushes half of its last wide pixel past the window; the
// viewer doesn't show it.
constexpr std::size_t SCPU_RIGHT_EDGE = DISPLAY_WINDOW_LEFT + 320;

std::uint8_t low4(std::uint64_t colour) { return static_cast<std::uint8_t>(colour & 15); }

// Draws on the display in coordinates relative to the picture's top-left pixel (x0, y0), skipping
// whatever falls outside it.
class Painter {
public:
    Painter(IndexImage& image, std::ptrdiff_t x0, std::ptrdiff_t y0) : image_(image), x0_(x0), y0_(y0) {}

    void put(std::ptrdiff_t dx, std::ptrdiff_t dy, std::uint8_t colour) {
        const std::ptrdiff_t x = x0_ + dx, y = y0_ + dy;
        // The comparison is made on signed values: cast to std::size_t first, a coordinate of -1
        // would turn into a huge number.
        if (x < 0 || y < 0 || x >= static_cast<std::ptrdiff_t>(image_.w) || y >= static_cast<std::ptrdiff_t>(image_.h))
            return;
        image_.at(static_cast<std::size_t>(x), static_cast<std::size_t>(y)) = colour;
    }
    // Row y0 + dy from display column `from` up to, not including, `to`.
    void row(std::ptrdiff_t dy, std::size_t from, std::size_t to, std::uint8_t colour) {
        const std::ptrdiff_t y = y0_ + dy;
        if (y < 0 || y >= static_cast<std::ptrdiff_t>(image_.h)) return;
        auto line = image_.row(static_cast<std::size_t>(y));
        // Both ends are cut to the image's width, so `to` may lie past it. `from` must not exceed
        // `to`, because std::fill needs an ordered range.
        std::fill(line.begin() + static_cast<std::ptrdiff_t>(std::min(from, image_.w)),
                  line.begin() + static_cast<std::ptrdiff_t>(std::min(to, image_.w)), colour);
    }

private:
    // Not owned: the image has to outlive the Painter.
    IndexImage& image_;
    std::ptrdiff_t x0_, y0_;
};

// Every picture line's entry of `report`'s "edge" array: a non-negative integer's low four bits,
// else 0; none when the report has no such array.
std::optional<std::vector<std::uint8_t>> edge_column(const nlohmann::json& report) {
    if (!report.is_object()) return std::nullopt;
    const auto edge = report.find("edge");
    if (edge == report.end() || !edge->is_array()) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(edge->size());
    for (const auto& entry : *edge) {
        // The JSON library keeps an integer built from a signed type as signed even when it isn't
        // negative, so both kinds are accepted before the unsigned read.
        const bool whole = entry.is_number_unsigned() || (entry.is_number_integer() && entry.get<std::int64_t>() >= 0);
        out.push_back(whole ? low4(entry.get<std::uint64_t>()) : std::uint8_t{0});
    }
    return out;
}

}  // namespace

bool display_is_pal(Format format, PixelAspect frame_aspect, std::optional<bool> ntsc) {
    const auto video = describe_format(format).video;
    if (video) return *video == "pal";
    // An explicit choice beats the framing: `ntsc` false with an ntsc pixel aspect still gives
    // PAL.
    if (ntsc) return !*ntsc;
    return frame_aspect != PixelAspect::ntsc;
}

DisplayImage render_display(const Conversion& conversion, const IndexImage& pixels, const IndexImage& shown,
                            OptionalColor border, std::optional<bool> ntsc, OptionalColor data_background) {
    const Settings& settings = conversion.settings;
    const Format format = settings.format;
    const FormatInfo& info = describe_format(format);
    // The conversion's own background wins; `data_background` only fills in when there is none,
    // and colour 0 when both are absent.
    const OptionalColor background_colour = conversion.background ? conversion.background : data_background;
    const std::uint8_t background = low4(background_colour.value_or(0));
    // The formats without a border of their own show light blue, the C64's own border.
    const std::uint8_t border_colour =
        border ? low4(*border) : export_border_colour(settings, background_colour).value_or(std::uint8_t{14});

    DisplayImage out;
    out.pal = display_is_pal(format, settings.frame.aspect, ntsc);
    const DisplayGeometry& geometry = out.geometry();
    const ScreenPlacement placed = place_on_screen(format, static_cast<std::size_t>(settings.w),
                                                   static_cast<std::size_t>(settings.h));
    const std::uint32_t first_line = out.pal && placed.top_pal ? *placed.top_pal : placed.top;
    const std::ptrdiff_t y0 = static_cast<std::ptrdiff_t>(first_line) - static_cast<std::ptrdiff_t>(geometry.top_line);
    const std::ptrdiff_t x0 = static_cast<std::ptrdiff_t>(DISPLAY_WINDOW_LEFT) + placed.left;
    // The fill gives every pixel the plain border colour, so the later steps touch only what
    // differs. Their order matters: line borders run underneath the picture, and band, edge column
    // and picture must come after them to stay visible.
    out.image = IndexImage(geometry.w, geometry.h, border_colour);
    Painter paint(out.image, x0, y0);

    const std::size_t pw = info.px.w, ph = info.px.h;
    const std::size_t rows = shown.h * ph;
    const bool scpu = info.family == FormatFamily::scpu;
    const std::size_t right = scpu ? SCPU_RIGHT_EDGE : geometry.w;

    // k counts display rows and k / ph the picture line they belong to: with ph = 2, rows 6 and 7
    // both take entry 3. Rows past a shorter list keep the plain border.
    if (const auto borders = line_borders(settings, background, border_colour, out.pal))
        for (std::size_t k = 0; k < rows && k / ph < borders->size(); ++k)
            paint.row(static_cast<std::ptrdiff_t>(k), 0, right, (*borders)[k / ph]);

    if (info.band_shows != BandShows::none) {
        const bool grey = info.band_shows == BandShows::light_grey;
        const auto line_bg = grey ? std::nullopt : LineColors::resolve(settings, background, border_colour).bg;
        for (std::size_t k = 0; k < rows; ++k) {
            const std::size_t line = k / ph;
            // Light grey is fixed at 15; otherwise the line's own background is used where the
            // list reaches that far, and the common background below it.
            const std::uint8_t colour = grey                                ? std::uint8_t{15}
                                        : line_bg && line < line_bg->size() ? low4((*line_bg)[line])
                                                                            : background;
            // Counts leftwards from the picture, starting at 1 because column 0 is its first
            // pixel: a band of 3 with pw = 2 fills the six columns x0 - 6 to x0 - 1.
            for (std::size_t dx = 1; dx <= info.band * pw; ++dx)
                paint.put(-static_cast<std::ptrdiff_t>(dx), static_cast<std::ptrdiff_t>(k), colour);
        }
    }

    // The edge column sits directly left of the picture, one entry to a display row. It is
    // reported from `pixels`, the edited source, not from `shown`.
    if (scpu && conversion.picture)
        if (const auto edge = edge_column(conversion.picture->show(pixels).report))
            for (std::size_t k = 0; k < edge->size(); ++k) paint.put(-1, static_cast<std::ptrdiff_t>(k), (*edge)[k]);

    for (std::size_t r = 0; r < shown.h; ++r) {
        const auto line = shown.row(r);
        for (std::size_t c = 0; c < shown.w; ++c) {
            const std::uint8_t colour = low4(line[c]);
            for (std::size_t dy = 0; dy < ph; ++dy)
                for (std::size_t dx = 0; dx < pw; ++dx) {
                    const std::ptrdiff_t x = x0 + static_cast<std::ptrdiff_t>(c * pw + dx);
                    // Matters for the SuperCPU picture: with x0 = 33 and 320 columns, the last one
                    // would land on column 352, which is SCPU_RIGHT_EDGE, and is dropped.
                    if (x >= static_cast<std::ptrdiff_t>(right)) continue;
                    paint.put(static_cast<std::ptrdiff_t>(c * pw + dx), static_cast<std::ptrdiff_t>(r * ph + dy),
                              colour);
                }
        }
    }
    // A picture that starts outside the display reports the nearest visible column and row, as the
    // unsigned fields can't hold a negative position.
    out.x = static_cast<std::size_t>(std::max<std::ptrdiff_t>(x0, 0));
    out.y = static_cast<std::size_t>(std::max<std::ptrdiff_t>(y0, 0));
    return out;
}

}  // namespace kelvorin::core
