/*
 * Turns a painted picture and the conversion it came from into a C64 program. The export first
 * asks the conversion's store for a program kept for the same pixels, and builds one only when
 * there is none. Formats that export from pixels are then split by family into plain bitmap
 * viewers, raced viewers and the packed full screen, while the others are handed to the
 * conversion's own picture object. A plain picture joins the same path by way of a conversion made
 * from it.
 */
#include "core/export/program.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/convert/plain_picture.hpp"
#include "core/export/bitmap.hpp"
#include "core/export/mod.hpp"
#include "core/mixed/mixed.hpp"
#include "core/pack16/fullscreen.hpp"
#include "core/prg/bitmap/lines.hpp"
#include "core/prg/bitmap/plain.hpp"
#include "core/prg/fullraced.hpp"
#include "core/prg/raced.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kelvorin::core {
namespace {

std::uint8_t low(std::uint8_t c) { return static_cast<std::uint8_t>(c & 15); }

// The element formats' viewers set no border colour of their own.
bool takes_border(Format format) {
    switch (describe_format(format).family) {
        case FormatFamily::charset_logo:
        case FormatFamily::chars:
        case FormatFamily::sprite_sheet: return false;
        default: return true;
    }
}

// The width decides between the wide and the normal timing constant, the clock between the two
// viewers. Every clock but `mhz48` takes the 64 MHz path, so a clock added to the enum would land
// there too.
Result<Program> raced(const BandedPicture& picture, Clock clock) {
    const bool wide = picture.image.w == FULL_SCREEN_WIDTH;
    if (clock == Clock::mhz48) {
        const std::uint64_t d1 = wide ? D1_48MHZ_WIDE : D1_48MHZ;
        return build_raced48_viewer(picture, d1, d1);
    }
    const std::uint64_t d1 = wide ? D1_64MHZ_WIDE : D1_64MHZ;
    return build_raced_viewer(picture, d1, d1);
}

// The chunky shape whose blocks are `px`; none for a picture of hires pixels.
std::optional<Chunky> chunky_of(PixelShape px) {
    for (std::size_t i = 0; i < Chunky::count(); ++i) {
        const Chunky chunky = *Chunky::from_index(i);
        // Width and height must both match, so a pixel shape that no chunky format has gives none
        // and the caller goes on with hires pixels.
        if (chunky_block(chunky) == std::pair{px.w, px.h}) return chunky;
    }
    return std::nullopt;
}

bool no_lines(const ResolvedLines& lines) { return !lines.bg && !lines.border; }

Result<Program> bitmap_viewer(std::span<const std::uint8_t> data, std::optional<std::span<const std::uint8_t>> colors,
                              std::uint8_t background, const ResolvedLines& lines, std::uint8_t border) {
    // Both cuts need data long enough for them, which the two public builders check before they
    // call.
    const auto bitmap = data.first(BITMAP_BYTES), screen = data.subspan(DATA_SCREEN, CELL_BYTES);
    if (no_lines(lines)) return build_bitmap_viewer(bitmap, screen, colors, background, border);
    return build_line_colors_viewer(bitmap, screen, colors, background, border, lines, LINE_KERNEL_CHIPS);
}

Result<Program> mixed_program(const Settings& s, const IndexImage& painted) {
    const MixedBandRows band = mixed_band_rows(painted.h, s.mixed);
    // The blocks are filled in a copy, so the caller's painted picture stays as it was.
    IndexImage copy = painted;
    fill_mixed_blocks(copy, Mixed{band.top, band.end, s.mixed.chunky});
    // Runs after the blocks are filled, since it copies their result: in each group of four pixels
    // the fourth takes the third's colour, so a, b, c, d becomes a, b, c, c. Rows outside the band
    // are left alone.
    if (s.clock == Clock::mhz48)
        // The band takes Hires 240's pixel shape: 1, 1 and 2 hires pixels wide.
        for (std::size_t y = band.top; y < std::min(band.end, copy.h); ++y)
            for (std::size_t k = 0; 4 * k + 3 < copy.w; ++k) copy.at(4 * k + 3, y) = copy.at(4 * k + 2, y);
    return raced(BandedPicture{std::move(copy), band.top, band.end, s.mixed.chunky}, s.clock);
}

}  // namespace

// The band as a half-open range of rows, its edges rounded down to whole blocks. With blocks 4
// rows high and 200 rows, y0 = 50 and y1 = 99 give 48 to 96. A y1 above the top counts as y0,
// which gives an empty band. An edge at or past the picture's height is cut to the height and not
// rounded, so with 50 rows and y1 = 60 the band ends at 50, not 48.
MixedBandRows mixed_band_rows(std::size_t h, const Mixed& mixed) {
    const std::size_t b = chunky_block_height(mixed.chunky);
    const std::size_t y0 = mixed.y0, y1 = mixed.y1;
    std::size_t top = std::min(y0, h);
    const std::size_t e = y1 >= top ? y1 : y0;
    std::size_t end = std::min(e, h);
    if (h > y0) top = top / b * b;
    if (h > e) end = std::max(end / b * b, top);
    return {top, end};
}

Result<Program> build_hires_viewer(std::span<const std::uint8_t> data, const ResolvedLines& lines, std::uint8_t border) {
    ensure(data.size() >= HIRES_DATA_BYTES, "hires data shorter than 9,000 bytes");
    return bitmap_viewer(data, std::nullopt, 0, lines, border);
}

Result<Program> build_koala_viewer(std::span<const std::uint8_t> data, std::uint8_t background,
                                   const ResolvedLines& lines, std::uint8_t border) {
    // The background comes as an argument of its own, so the data may stop right before the offset
    // where its byte would be.
    ensure(data.size() >= DATA_BACKGROUND, "multicolor data shorter than 10,000 bytes");
    return bitmap_viewer(data, data.subspan(DATA_COLOR_RAM, CELL_BYTES), background, lines, border);
}

Result<Program> build_fullraced_viewer(const IndexImage& picture, const FullScreenLayout& frame) {
    // A wrong size is returned as an error here, before the packing, where the bitmap builders
    // stop on an `ensure`.
    if (picture.w != FULL_SCREEN_WIDTH || picture.h != frame.lines)
        return std::unexpected(EngineError::msg(
            fmt::format("a full-screen picture is {} x {}, not {} x {}", FULL_SCREEN_WIDTH, frame.lines, picture.w, picture.h)));
    Result<FittedPacking> packed = pack_fullraced_picture(picture, frame);
    if (!packed) return std::unexpected(std::move(packed.error()));
    return build_fullraced_program(packed->packed, frame);
}

Result<Program> build_picture_program(const Conversion& conversion, const IndexImage& painted) {
    const Settings& s = conversion.settings;
    // The settings and palette used below belong to the conversion, so a painted picture of
    // another size is refused before any family is chosen.
    if (painted.w != conversion.pixels.w || painted.h != conversion.pixels.h)
        return std::unexpected(EngineError::msg(fmt::format("the painted picture is {} × {}, the conversion {} × {}",
                                                            painted.w, painted.h, conversion.pixels.w,
                                                            conversion.pixels.h)));
    const FormatInfo& info = describe_format(s.format);
    const Clock clock = FormatClocks::of(s.format).racing(s.clock);
    switch (info.family) {
        case FormatFamily::bitmap: {
            if (info.bitmap == BitmapMode::hires) {
                // Without a border setting hires falls back to colour 0, while Koala below falls
                // back to its background.
                const std::uint8_t border = s.border ? low(*s.border) : 0;
                const ResolvedLines lines = LineColors::resolve(s, 0, border);
                const HiresBitmap bitmap = encode_hires_bitmap(painted, conversion.palette);
                return build_hires_viewer(bitmap.data, lines, border);
            }
            // The encoding has to come first: it yields the background, on which the default
            // border and the resolved line colours both depend.
            const MulticolorBitmap bitmap = encode_koala_data(conversion, painted);
            const std::uint8_t b = bitmap.background, border = s.border ? low(*s.border) : b;
            const ResolvedLines lines = LineColors::resolve(s, b, border);
            return build_koala_viewer(bitmap.data, b, lines, border);
        }
        case FormatFamily::color16:
            // The condition is `info.packed` alone; the layout is only looked up here. Unpacked
            // formats go on to the raced viewers below.
            if (const auto layout = full_screen_layout(s.format); info.packed) {
                ensure(layout.has_value(), "a packed 16-colour format without a full-screen layout");
                return build_fullraced_viewer(painted, *layout);
            }
            // A chunky picture races as blocks of its pixels' shape.
            if (const auto chunky = chunky_of(info.px))
                return raced(BandedPicture{painted.enlarge(info.px.w, info.px.h), 0, 0, *chunky}, clock);
            return raced(painted.center_in_screen(), clock);
        case FormatFamily::mixed: return mixed_program(s, painted);
        case FormatFamily::hires240: return raced(painted.center_in_screen_hires240(), clock);
        default: break;
    }
    // Families without a case above end in a panic, not an error result, so callers have to sort
    // them out first, as `build_export_program` does with `exports_from_pixels`.
    throw Panic(fmt::format("build_picture_program: {} has a picture object of its own", s.format.name()));
}

namespace {

Result<Program> build_export_program(const Conversion& conversion, const IndexImage& painted) {
    const Format f = conversion.settings.format;
    if (exports_from_pixels(f)) return build_picture_program(conversion, painted);
    if (!conversion.picture) return std::unexpected(EngineError::msg("this format has no program"));
    const OptionalColor border = takes_border(f) ? export_border_colour(conversion.settings, conversion.background)
                                                 : std::nullopt;
    return conversion.picture->program(painted, border);
}

}  // namespace

Result<Program> export_program(const Conversion& conversion, const IndexImage& painted) {
    // The program depends on nothing but the conversion and the pixels.
    if (conversion.programs)
        if (const auto kept = conversion.programs->find(conversion, painted)) return *kept;
    auto built = build_export_program(conversion, painted);
    // Only a success is kept, so a failed build is tried again on the next call. The store gets
    // its own copy because `built` is still returned.
    if (built && conversion.programs)
        conversion.programs->keep(conversion, painted, std::make_shared<const Program>(*built));
    return built;
}

Result<Program> plain_format_program(const Picture& picture, const IndexImage& pixels, OptionalColor border) {
    const PlainPicture* plain = picture_as<PlainPicture>(picture);
    ensure(plain != nullptr, "a plain format's program asked of another picture type");
    Conversion conversion = plain->as_conversion();
    // An absent border leaves the one in the picture's own settings in place.
    if (border) conversion.settings.border = border;
    return build_picture_program(conversion, pixels);
}

}  // namespace kelvorin::core
