// The format catalogue: one fixed row a format, saying what the format is and what it allows, and
// where a picture of it sits on the C64 screen.
//
// Every part of the program that must know a format's family, canvas, pixel shape, screen, cell
// limits, clocks, video standard, line colours, border or texts asks here, and nowhere else holds
// those facts; nothing changes the table at run time. The catalogue stands below the rest of the
// engine and uses nothing of it but the format list and the picture record's pixel shape.
#pragma once

#include "core/catalogue/format.hpp"
#include "core/image.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvorin::core {

// The menu group a format is offered in.
enum class FormatGroup : std::uint8_t { standard, enhanced, borders, elements, ultimate, supercpu };
inline constexpr std::array<std::string_view, 6> FORMAT_GROUP_NAMES{"standard", "enhanced", "borders",
                                                                    "elements", "ultimate", "supercpu"};

// The family a format belongs to: the formats one solver and one kind of picture serve.
enum class FormatFamily : std::uint8_t {
    bitmap,          // hires, koala
    bitmap_sprites,  // a bitmap with sprites over it, also with open borders and for NTSC
    fli_sprites,     // hiresfli, koalafli
    fli,             // afli, fli
    chars,           // hireschars, mcchars, ecmchars
    charset_logo,    // ecm
    sprite_sheet,    // sprites
    color16,         // the 16-colour pictures drawn pixel for pixel: hires16 and its full screens, chunky
    mixed,
    hires240,
    scpu,            // koalascpu
};
inline constexpr std::array<std::string_view, 11> FORMAT_FAMILY_NAMES{
    "bitmap", "bitmap_sprites", "fli_sprites", "fli", "chars", "charset_logo", "sprite_sheet",
    "color16", "mixed", "hires240", "scpu"};

// The bitmap a bitmap format (plain or with sprites) draws on; `none` for every other family.
enum class BitmapMode : std::uint8_t { none, hires, multicolor };
inline constexpr std::array<std::string_view, 3> BITMAP_MODE_NAMES{"none", "hires", "multicolor"};

// The text mode a character format draws in: hires characters, multicolour characters or extended
// background colour mode; `none` for every other family (the charset logo's mode is its setting).
enum class TextMode : std::uint8_t { none, hires, multicolor, ecm };
inline constexpr std::array<std::string_view, 4> TEXT_MODE_NAMES{"none", "hires", "multicolor", "ecm"};

// Which setting holds a colour the whole picture shares as its background, when the format has one
// the user may fix: `cells.bg`, `fli.bg` (cells.bg still wins when set) or the characters' first colour.
enum class BackgroundSetting : std::uint8_t { none, cells, fli, chars };
inline constexpr std::array<std::string_view, 4> BACKGROUND_SETTING_NAMES{"none", "cells", "fli", "chars"};

// What the columns the FLI bug leaves out at the left edge show on a C64: light grey on a hires FLI
// picture, each line's background on a multicolour one; `none` where no columns are left out.
enum class BandShows : std::uint8_t { none, light_grey, background };
inline constexpr std::array<std::string_view, 3> BAND_SHOWS_NAMES{"none", "light_grey", "background"};

// A cell's size in the format's own pixels; 0 x 0 for none.
struct CellSize {
    std::size_t w = 0, h = 0;
    friend bool operator==(const CellSize&, const CellSize&) = default;
};

// The screen a format shows: its size in hires pixels and lines, where the standard 320 x 200 window
// lies in it, and the raster line of its first line.
struct ScreenDescriptor {
    std::size_t w, h, x, y, first_line;
    friend bool operator==(const ScreenDescriptor&, const ScreenDescriptor&) = default;
};
inline constexpr ScreenDescriptor STANDARD_SCREEN{320, 200, 0, 0, 51};

// A screen larger than the standard window reaches into the borders: above and below it, and on
// the full screens beside it as well.
constexpr bool opens_borders(const ScreenDescriptor& screen) { return screen != STANDARD_SCREEN; }
constexpr bool opens_side_borders(const ScreenDescriptor& screen) { return screen.w > STANDARD_SCREEN.w; }

// Which borders a screen opens.
enum class BorderKind : std::uint8_t { closed, top_bottom, all_four };
constexpr BorderKind border_kind(const ScreenDescriptor& screen) {
    if (opens_side_borders(screen)) return BorderKind::all_four;
    return opens_borders(screen) ? BorderKind::top_bottom : BorderKind::closed;
}

// The lines of an NTSC frame (the 6567R8), where a picture runs on NTSC only.
inline constexpr std::uint32_t NTSC_FRAME_LINES = 263;

// Whether the user may choose the canvas: a free size is a multiple of the steps up to the maxima.
struct CanvasSize {
    enum class Kind : std::uint8_t { fixed, free };
    Kind kind = Kind::fixed;
    std::size_t max_w = 0, max_h = 0, step_w = 0, step_h = 0;
    friend bool operator==(const CanvasSize&, const CanvasSize&) = default;
};

// How cells limit colours: `none` every pixel any colour; `free` each cw x ch cell `colors` colours
// of its own; `background` one picture-wide background plus `colors` of each cell; `special` the
// format's own solver knows.
struct CellRule {
    enum class Kind : std::uint8_t { none, free, background, special };
    Kind kind = Kind::none;
    std::size_t cw = 0, ch = 0, colors = 0;
    friend bool operator==(const CellRule&, const CellRule&) = default;
};

struct FormatInfo {
    Format id;
    std::string_view name;  // the title the user sees
    FormatGroup group;
    FormatFamily family;
    std::size_t w, h;       // the canvas in the format's own pixels (for a free size, its default)
    PixelShape px;          // one pixel in hires pixels and raster lines
    CanvasSize size;
    CellRule cells;
    bool raced;             // shown by a viewer that races the beam on a turbo clock
    std::vector<std::uint32_t> clocks;  // MHz, in the order offered; empty for a stock C64
    std::size_t band;       // FLI bug columns left out at the left edge, in the format's pixels
    BandShows band_shows;   // what those columns show
    std::optional<std::string_view> video;  // "pal" or "ntsc" when made for one standard only
    std::optional<Format> twin;             // the same picture for the other standard
    bool line_bg, line_border, border;      // takes per-line backgrounds, per-line borders, a border colour
    bool refinable;         // quality best refines the cells a fast conversion chose
    BitmapMode bitmap;
    TextMode text_mode;
    BackgroundSetting background;
    CellSize clash_cell;    // the cell a clash is counted by, for the formats that count them by cell
    bool sized_from_picture;  // a new picture's canvas is sized from it (the free-size element formats)
    bool preshrinks;        // a large source may be shrunk before framing (not where its pixels are read exactly)
    bool packed;            // the picture is packed to fit its viewer, which may not hold every picture
    std::string_view data_name;  // the raw data's export title
    std::string_view data_tag;   // the raw data's file name tag, before its size or band; empty where the
                                 // tag is the bitmap's and its sprites' (or there is none)
    ScreenDescriptor screen;
    std::string_view summary;
};

// The row of `format`.
const FormatInfo& describe_format(Format format);

// The multicolour bitmaps with one background for the whole picture: koala and the five with
// sprites over a multicolour bitmap. Their border follows that background, and they reserve a colour.
inline bool is_multicolor_bitmap(Format format) { return describe_format(format).bitmap == BitmapMode::multicolor; }

// The plain multicolour bitmap (Koala): a file of it holds one background, whatever its lines say.
inline bool is_plain_multicolor_bitmap(Format format) {
    const FormatInfo& info = describe_format(format);
    return info.family == FormatFamily::bitmap && info.bitmap == BitmapMode::multicolor;
}

// Whether a format of a family with a hires and a multicolour member (the FLI and character
// families) is the multicolour one: its pixels are two hires pixels wide.
inline bool has_multicolor_pixels(const FormatInfo& info) { return info.px.w == 2; }

// The formats made for one video standard whose picture opens the borders for it: they run only there.
inline bool opens_borders_for_one_standard(Format format) {
    const FormatInfo& info = describe_format(format);
    return info.video.has_value() && opens_borders(info.screen);
}

// The order the formats are offered in, which is not the order of their numbers: every format once.
inline constexpr std::array<Format, 29> FORMAT_MENU_ORDER{
    Format::hires,          Format::koala,          Format::afli,          Format::fli,
    Format::hiresspr,       Format::koalaspr,       Format::hiresbdr,      Format::koalabdr,
    Format::hiresfull,      Format::koalafull,      Format::hiresbdr_ntsc, Format::koalabdr_ntsc,
    Format::hiresfull_ntsc, Format::koalafull_ntsc, Format::hiresfli,      Format::koalafli,
    Format::hireschars,     Format::mcchars,        Format::ecmchars,      Format::ecm,
    Format::sprites,        Format::hires16,        Format::hires16full,   Format::hires16pal,
    Format::hires240,       Format::mixed,          Format::chunky160,     Format::chunky80,
    Format::koalascpu,
};

// The row as the start-up catalogue sends it: every field by its name; `size`, `cells` and `screen`
// as objects (the first two with their `kind`), `video` and `twin` null when absent.
nlohmann::json format_info_json(const FormatInfo& info);

// Where a picture's top-left pixel lies on the C64 screen, and its video facts.
struct ScreenPlacement {
    std::uint32_t top = 0;   // raster line of the first picture line
    std::int32_t left = 0;   // hires pixels right of the standard 320-pixel window's left edge
    std::optional<std::uint32_t> frame_lines;  // lines a frame has, for NTSC pictures only
    std::optional<std::uint32_t> top_pal;      // the first line when the NTSC-first picture runs on PAL
    std::optional<std::string_view> video;
    friend bool operator==(const ScreenPlacement&, const ScreenPlacement&) = default;
};

// The placement of a w x h picture (the effective canvas, in the format's pixels).
ScreenPlacement place_on_screen(Format format, std::size_t w, std::size_t h);

// The render reply's `screen` object: the fields by name, the optional ones only when present.
nlohmann::json screen_placement_json(const ScreenPlacement& placement);

}  // namespace kelvorin::core
