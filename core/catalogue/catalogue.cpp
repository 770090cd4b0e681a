/*
 * Keeps the fixed table of the 29 picture formats, turns its rows into FormatInfo records, and
 * works out where a picture lands on the C64 screen. The compile-time rows are converted once, on
 * the first lookup, and later lookups index that shared table by the format's number, so a row's
 * position is part of its meaning. Placement tries the formats with fixed positions first, then
 * screens with open borders, then the columns the FLI bug takes, and centres by family last; an
 * earlier case can also match a later one, so the order counts. The JSON functions write records
 * and placements out, with enum values as names.
 */
#include "core/catalogue/catalogue.hpp"

#include <algorithm>

namespace kelvorin::core {
namespace {

// The facts written out per format, in the order of FormatInfo; a clock of 0 is none.
struct Row {
    // Its index must equal the row's position in `rows`; describe_format checks this while it
    // builds its table.
    Format id;
    // This and the other string views point at string literals, which live as long as the program,
    // so copying the views into a FormatInfo leaves nothing dangling.
    std::string_view name;
    FormatGroup group;
    FormatFamily family;
    // For a free size this default must itself obey the rule in `size`: the sprite sheet's 96 x 42
    // is 8 steps of 12 by 2 steps of 21, within 96 x 189.
    std::size_t w, h;
    // Multiplies the format's own pixels up to hires pixels and lines: koala's 160 x 200 at {2, 1}
    // covers 320 x 200, and chunky80's 80 x 50 at {4, 4} covers the same area.
    PixelShape px;
    CanvasSize size;
    CellRule cells;
    // True in exactly the rows whose first clock is not 0; keep the two in step when adding a row.
    bool raced;
    // A fixed pair, because a vector holding heap memory cannot be part of a constexpr table;
    // info_of turns it into the vector and drops the zeros.
    std::array<std::uint32_t, 2> clocks;
    // Counted in the format's own pixels, so afli's 24 and fli's 12 are the same strip: 24 x 1 and
    // 12 x 2 both give 24 hires pixels, which place_on_screen uses as the picture's left. With 24
    // pixels gone, 296 of the 320 remain, and fli's 148 wide pixels fill them exactly.
    std::size_t band;
    // Stays `none` wherever `band` is 0; afli and fli are the two rows that set both.
    BandShows band_shows;
    // place_on_screen compares this text with "ntsc" to decide whether a placement carries a frame
    // length, so the spelling matters.
    std::optional<std::string_view> video;
    // Twins name each other in both directions, as hiresbdr and hiresbdr_ntsc do, so a change to
    // one row needs its partner checked. A format for one standard may have no twin: hires16pal
    // has a video standard and none here.
    std::optional<Format> twin;
    // Three flags of one type side by side: swapping two of them in a row still compiles, so count
    // positions when editing. koalafli's true, false, true means line backgrounds and a border
    // colour but no line borders.
    bool line_bg, line_border, border;
    bool refinable;
    // Rows of the FLI families hold `none` here, so is_multicolor_bitmap answers false for fli and
    // koalafli although their pixels are two hires pixels wide.
    BitmapMode bitmap;
    TextMode text_mode;
    BackgroundSetting background;
    // Equals the cell in `cells` where that rule gives a size (8 x 8 for hires, 8 x 1 for afli).
    // koalafli's rule is special and gives none, so its 4 x 2 is written here alone.
    CellSize clash_cell;
    // A free size does not imply sized_from_picture: hires16, mixed and hires240 let the canvas
    // vary but keep the flag false. Like the line flags, these three are told apart by position
    // only.
    bool sized_from_picture, preshrinks, packed;
    std::string_view data_name;
    std::string_view data_tag;
    // Anything but STANDARD_SCREEN makes opens_borders true and sends place_on_screen down the
    // border path. hires16full and hires16pal keep the standard screen although their pictures are
    // larger, because their positions are written out in place_on_screen.
    ScreenDescriptor screen;
    std::string_view summary;
};

// The screens with open borders: 32 lines above and below the window on PAL, 16 on NTSC, and on
// the full screens 32 pixels beside it.
constexpr ScreenDescriptor PAL_OPEN_TOP_BOTTOM{320, 264, 0, 32, 19};
constexpr ScreenDescriptor PAL_OPEN_ALL{384, 264, 32, 32, 19};
// The same sums with 16 lines: 200 + 2 x 16 = 232, and 51 - 16 = 35. With x at 0 the picture
// starts at the window's left edge.
constexpr ScreenDescriptor NTSC_OPEN_TOP_BOTTOM{320, 232, 0, 16, 35};
constexpr ScreenDescriptor NTSC_OPEN_ALL{384, 232, 32, 16, 35};

// Relies on CanvasSize's defaults: kind fixed, with the maxima and steps at 0, so those four
// numbers mean nothing for a fixed canvas.
constexpr CanvasSize fixed() { return {}; }
// Sizes and steps are in the format's own pixels, so mcchars steps by 4 x 8 wide pixels where
// hireschars steps by 8 x 8 for the same character.
constexpr CanvasSize free_size(std::size_t max_w, std::size_t max_h, std::size_t step_w, std::size_t step_h) {
    return {CanvasSize::Kind::free, max_w, max_h, step_w, step_h};
}
constexpr CellRule no_cells() { return {}; }
// Leaves cw, ch and colors at 0; cells_json therefore writes such a rule as its kind alone.
constexpr CellRule special_cells() { return {CellRule::Kind::special}; }
// `colors` counts everything a cell may show, as there is no shared colour: two for a hires cell.
constexpr CellRule free_cells(std::size_t cw, std::size_t ch, std::size_t colors) {
    return {CellRule::Kind::free, cw, ch, colors};
}
// `colors` leaves the shared background out: koala's 3 means up to four different colours in a 4 x
// 8 cell, the background and three more.
constexpr CellRule background_cells(std::size_t cw, std::size_t ch, std::size_t colors) {
    return {CellRule::Kind::background, cw, ch, colors};
}

// clang-format off
constexpr std::array<Row, 29> rows{{
        {Format::hires, "Hires bitmap", FormatGroup::standard, FormatFamily::bitmap, 320, 200, {1, 1}, fixed(), free_cells(8, 8, 2), false, {0, 0}, 0, BandShows::none, std::nullopt, std::nullopt, false, true, true, true, BitmapMode::hires, TextMode::none, BackgroundSetting::none, {8, 8}, false, true, false, "Hires data", "", STANDARD_SCREEN,
         "320 × 200, two colors in each 8 × 8 cell. Any C64."},
        {Format::koala, "Multicolor bitmap (Koala)", FormatGroup::standard, FormatFamily::bitmap, 160, 200, {2, 1}, fixed(), background_cells(4, 8, 3), false, {0, 0}, 0, BandShows::none, std::nullopt, std::nullopt, true, true, true, true, BitmapMode::multicolor, TextMode::none, BackgroundSetting::cells, {4, 8}, false, true, false, "Koala data", "", STANDARD_SCREEN,
         "160 × 200 wide pixels: one background color for the whole picture and three more in each 4 × 8 cell. Any C64."},
        {Format::hiresspr, "Hires + sprites", FormatGroup::enhanced, FormatFamily::bitmap_sprites, 320, 200, {1, 1}, fixed(), special_cells(), false, {0, 0}, 0, BandShows::none, std::nullopt, std::nullopt, false, false, true, false, BitmapMode::hires, TextMode::none, BackgroundSetting::none, {0, 0}, false, true, false, "Bitmap and sprites", "", STANDARD_SCREEN,
         "A hires bitmap with up to 64 multiplexed sprites behind it for more color. Any C64, PAL or NTSC."},
        {Format::koalaspr, "Multicolor + sprites", FormatGroup::enhanced, FormatFamily::bitmap_sprites, 320, 200, {1, 1}, fixed(), special_cells(), false, {0, 0}, 0, BandShows::none, std::nullopt, std::nullopt, false, false, true, false, BitmapMode::multicolor, TextMode::none, BackgroundSetting::cells, {0, 0}, false, true, false, "Bitmap and sprites", "", STANDARD_SCREEN,
         "A Koala picture with up to 64 multiplexed sprites over it for more color and detail. Any C64, PAL or NTSC."},
        {Format::hiresbdr, "Hires + sprites, open borders", FormatGroup::borders, FormatFamily::bitmap_sprites, 320, 264, {1, 1}, fixed(), special_cells(), false, {0, 0}, 0, BandShows::none, "pal", Format::hiresbdr_ntsc, false, false, true, false, BitmapMode::hires, TextMode::none, BackgroundSetting::none, {0, 0}, false, true, false, "Bitmap and sprites", "", PAL_OPEN_TOP_BOTTOM,
         "Hires + sprites with the top and bottom borders opened: 320 × 264, the bitmap's 200 lines with 32 lines of border above and below, where only sprites show, over black. For a PAL C64 (its NTSC version: Video)."},
        {Format::koalabdr, "Multicolor + sprites, open borders", FormatGroup::borders, FormatFamily::bitmap_sprites, 320, 264, {1, 1}, fixed(), special_cells(), false, {0, 0}, 0, BandShows::none, "pal", Format::koalabdr_ntsc, false, false, true, false, BitmapMode::multicolor, TextMode::none, BackgroundSetting::cells, {0, 0}, false, true, false, "Bitmap and sprites", "", PAL_OPEN_TOP_BOTTOM,
         "Multicolor + sprites with the top and bottom borders opened: 320 × 264, the Koala's 200 lines with 32 lines of border above and below, where only sprites show, over the Koala's background. For a PAL C64 (its NTSC version: Video)."},
        {Format::hiresfull, "Hires + sprites, full screen", FormatGroup::borders, FormatFamily::bitmap_sprites, 384, 264, {1, 1}, fixed(), special_cells(), false, {0, 0}, 0, BandShows::none, "pal", Format::hiresfull_ntsc, false, false, true, false, BitmapMode::hires, TextMode::none, BackgroundSetting::none, {0, 0}, false, true, false, "Bitmap and sprites", "", PAL_OPEN_ALL,
         "Hires + sprites with all four borders opened: 384 × 264, the bitmap's 320 × 200 in the middle, 32 pixels of border around it where only sprites show, over black above and below and column 39's background beside it. For a PAL C64 (its NTSC version: Video)."},
        {Format::koalafull, "Multicolor + sprites, full screen", FormatGroup::borders, FormatFamily::bitmap_sprites, 384, 264, {1, 1}, fixed(), special_cells(), false, {0, 0}, 0, BandShows::none, "pal", Format::koalafull_ntsc, false, false, true, false, BitmapMode::multicolor, TextMode::none, BackgroundSetting::cells, {0, 0}, false, true, false, "Bitmap and sprites", "", PAL_OPEN_ALL,
         "Multicolor + sprites with all four borders opened: 384 × 264, the Koala's 320 × 200 in the middle, 32 pixels of border around it where only sprites show, over the Koala's background. For a PAL C64 (its NTSC version: Video)."},
        {Format::hiresbdr_ntsc, "Hires + sprites, open borders (NTSC)", FormatGroup::borders, FormatFamily::bitmap_sprites, 320, 232, {1, 1}, fixed(), special_cells(), false, {0, 0}, 0, BandShows::none, "ntsc", Format::hiresbdr, false, false, true, false, BitmapMode::hires, TextMode::none, BackgroundSetting::none, {0, 0}, false, true, false, "Bitmap and sprites", "", NTSC_OPEN_TOP_BOTTOM,
         "Hires + sprites with the top and bottom borders opened on NTSC: 320 × 232, the bitmap's 200 lines with 16 lines of border above and below, where only sprites show, over black. NTSC only (the 6567R8)."},
        {Format::koalabdr_ntsc, "Multicolor + sprites, open borders (NTSC)", FormatGroup::borders, FormatFamily::bitmap_sprites, 320, 232, {1, 1}, fixed(), special_cells(), false, {0, 0}, 0, BandShows::none, "ntsc", Format::koalabdr, false, false, true, false, BitmapMode::multicolor, TextMode::none, BackgroundSetting::cells, {0, 0}, false, true, false, "Bitmap and sprites", "", NTSC_OPEN_TOP_BOTTOM,
         "Multicolor + sprites with the top and bottom borders opened on NTSC: 320 × 232, the Koala's 200 lines with 16 lines of border above and below, where only sprites show, over the Koala's background. NTSC only (the 6567R8)."},
        {Format::hiresfull_ntsc, "Hires + sprites, full screen (NTSC)", FormatGroup::borders, FormatFamily::bitmap_sprites, 384, 232, {1, 1}, fixed(), special_cells(), false, {0, 0}, 0, BandShows::none, "ntsc", Format::hiresfull, false, false, true, false, BitmapMode::hires, TextMode::none, BackgroundSetting::none, {0, 0}, false, true, false, "Bitmap and sprites", "", NTSC_OPEN_ALL,
         "Hires + sprites with all four borders opened on NTSC: 384 × 232, the bitmap's 320 × 200 in the middle, 32 pixels of border beside it and 16 lines above and below where only sprites show, over black above and below and column 39's background beside it. NTSC only (the 6567R8)."},
        {Format::koalafull_ntsc, "Multicolor + sprites, full screen (NTSC)", FormatGroup::borders, FormatFamily::bitmap_sprites, 384, 232, {1, 1}, fixed(), special_cells(), false, {0, 0}, 0, BandShows::none, "ntsc", Format::koalafull, false, false, true, false, BitmapMode::multicolor, TextMode::none, BackgroundSetting::cells, {0, 0}, false, true, false, "Bitmap and sprites", "", NTSC_OPEN_ALL,
         "Multicolor + sprites with all four borders opened on NTSC: 384 × 232, the Koala's 320 × 200 in the middle, 32 pixels of border beside it and 16 lines above and below where only sprites show, over the Koala's background. NTSC only (the 6567R8)."},
        {Format::hiresfli, "Hires FLI + sprites", FormatGroup::enhanced, FormatFamily::fli_sprites, 320, 200, {1, 1}, fixed(), free_cells(8, 2, 2), false, {0, 0}, 0, BandShows::none, std::nullopt, std::nullopt, false, false, true, true, BitmapMode::none, TextMode::none, BackgroundSetting::none, {8, 2}, false, true, false, "FLI and sprites", "hfli", STANDARD_SCREEN,
         "Hires FLI (two colors in each 8 × 2 cell) with a grid of sprites behind it. Any PAL or NTSC C64 but the oldest NTSC ones (6567R56A)."},
        {Format::koalafli, "Multicolor FLI + sprites", FormatGroup::enhanced, FormatFamily::fli_sprites, 160, 200, {2, 1}, fixed(), special_cells(), false, {0, 0}, 0, BandShows::none, std::nullopt, std::nullopt, true, false, true, true, BitmapMode::none, TextMode::none, BackgroundSetting::fli, {4, 2}, false, true, false, "FLI and sprites", "kfli", STANDARD_SCREEN,
         "Multicolor FLI (the background and three colors in each 4 × 2 cell) with a grid of sprites in front of it. Any PAL or NTSC C64 but the oldest NTSC ones (6567R56A)."},
        {Format::afli, "Hires FLI (AFLI)", FormatGroup::standard, FormatFamily::fli, 296, 200, {1, 1}, fixed(), free_cells(8, 1, 2), false, {0, 0}, 24, BandShows::light_grey, std::nullopt, std::nullopt, false, true, true, true, BitmapMode::none, TextMode::none, BackgroundSetting::none, {8, 1}, false, true, false, "AFLI data", "afli", STANDARD_SCREEN,
         "296 × 200, two colors in each 8 × 1 cell: new colors every line. The screen's left 24 pixels are the FLI bug, left out of the picture: a C64 shows light gray there, other viewers garbage or nothing. Lines 197-199 keep line 196's colors. Saved as AFLI (.afl). Any PAL or NTSC C64 but the oldest NTSC ones (6567R56A)."},
        {Format::fli, "Multicolor FLI", FormatGroup::standard, FormatFamily::fli, 148, 200, {2, 1}, fixed(), special_cells(), false, {0, 0}, 12, BandShows::background, std::nullopt, std::nullopt, true, true, true, true, BitmapMode::none, TextMode::none, BackgroundSetting::cells, {0, 0}, false, true, false, "FLI data", "fli", STANDARD_SCREEN,
         "148 × 200 wide pixels: one background, two colors of each 4 × 1 cell's own (new every line) and one more per 4 × 8. The screen's left 12 wide pixels are the FLI bug, left out of the picture: they show the background on a C64, garbage or nothing in other viewers. Lines 197-199 keep line 196's colors. Saved as Blackmail FLI (.bml), or FLI Designer (.fli) when the background is black. Any PAL or NTSC C64 but the oldest NTSC ones (6567R56A)."},
        {Format::ecm, "Charset logo (ECM)", FormatGroup::elements, FormatFamily::charset_logo, 320, 64, {1, 1}, free_size(320, 200, 8, 8), special_cells(), false, {0, 0}, 0, BandShows::none, std::nullopt, std::nullopt, false, false, false, false, BitmapMode::none, TextMode::none, BackgroundSetting::none, {0, 0}, true, false, false, "Charset and screen map", "ecm", STANDARD_SCREEN,
         "A two-color logo in 8 × 8 characters, fitted into a charset: 64 glyphs in extended color mode, or 256 in plain character mode."},
        {Format::hireschars, "Hires characters", FormatGroup::elements, FormatFamily::chars, 320, 200, {1, 1}, free_size(320, 200, 8, 8), special_cells(), false, {0, 0}, 0, BandShows::none, std::nullopt, std::nullopt, false, false, false, false, BitmapMode::none, TextMode::hires, BackgroundSetting::chars, {0, 0}, true, true, false, "Charset, screen and colors", "hchars", STANDARD_SCREEN,
         "A picture in 8 × 8 characters of a charset (up to 256): one background ($D021) for the whole picture, one color of each cell's own. Any C64."},
        {Format::mcchars, "Multicolor characters", FormatGroup::elements, FormatFamily::chars, 160, 200, {2, 1}, free_size(160, 200, 4, 8), special_cells(), false, {0, 0}, 0, BandShows::none, std::nullopt, std::nullopt, false, false, false, false, BitmapMode::none, TextMode::multicolor, BackgroundSetting::chars, {0, 0}, true, true, false, "Charset, screen and colors", "mchars", STANDARD_SCREEN,
         "A picture in 4 × 8 multicolor characters of a charset (up to 256), wide pixels: three colors for the whole picture ($D021-$D023), one of each cell's own (colors 0-7). Any C64."},
        {Format::ecmchars, "ECM characters", FormatGroup::elements, FormatFamily::chars, 320, 200, {1, 1}, free_size(320, 200, 8, 8), special_cells(), false, {0, 0}, 0, BandShows::none, std::nullopt, std::nullopt, false, false, false, false, BitmapMode::none, TextMode::ecm, BackgroundSetting::chars, {0, 0}, true, true, false, "Charset, screen and colors", "echars", STANDARD_SCREEN,
         "A picture in 8 × 8 characters in extended color mode (a charset of 64): each cell one of four backgrounds ($D021-$D024) and a color of its own. Any C64."},
        {Format::sprites, "Sprite sheet (multicolor)", FormatGroup::elements, FormatFamily::sprite_sheet, 96, 42, {2, 1}, free_size(96, 189, 12, 21), special_cells(), false, {0, 0}, 0, BandShows::none, std::nullopt, std::nullopt, false, false, false, false, BitmapMode::none, TextMode::none, BackgroundSetting::none, {0, 0}, true, false, false, "Sprites and colors", "spr", STANDARD_SCREEN,
         "Multicolor sprites, 12 × 21 wide pixels each, up to 8 across: transparent, two shared colors and one of each column's own."},
        {Format::hires16, "Hires, 16 colors per pixel", FormatGroup::ultimate, FormatFamily::color16, 320, 200, {1, 1}, free_size(384, 200, 1, 1), no_cells(), true, {64, 0}, 0, BandShows::none, std::nullopt, std::nullopt, false, false, false, false, BitmapMode::none, TextMode::none, BackgroundSetting::none, {0, 0}, false, true, false, "Raced data", "hires16", STANDARD_SCREEN,
         "Every hires pixel any of the 16 colors, up to 384 × 200 (border to border). Needs 64 MHz: a C64 Ultimate or Ultimate 64 Elite-II."},
        {Format::hires16full, "Full screen, 16 colors per pixel", FormatGroup::ultimate, FormatFamily::color16, 384, 240, {1, 1}, fixed(), no_cells(), true, {64, 0}, 0, BandShows::none, std::nullopt, std::nullopt, false, false, false, false, BitmapMode::none, TextMode::none, BackgroundSetting::none, {0, 0}, false, true, true, "Raced data", "hires16full", STANDARD_SCREEN,
         "The Ultimate's whole NTSC picture, 384 × 240, border to border and top to bottom, every pixel any of the 16 colors; on PAL the same picture with 16 lines of border above and below. Needs 64 MHz: a C64 Ultimate or Ultimate 64 Elite-II, NTSC or PAL."},
        {Format::hires16pal, "Full screen PAL, 16 colors per pixel", FormatGroup::ultimate, FormatFamily::color16, 384, 272, {1, 1}, fixed(), no_cells(), true, {64, 0}, 0, BandShows::none, "pal", std::nullopt, false, false, false, false, BitmapMode::none, TextMode::none, BackgroundSetting::none, {0, 0}, false, true, true, "Raced data", "hires16pal", STANDARD_SCREEN,
         "The Ultimate's whole PAL picture, 384 × 272, border to border and top to bottom, every pixel any of the 16 colors. Needs 64 MHz and PAL: a C64 Ultimate or Ultimate 64 Elite-II with System Mode PAL."},
        {Format::mixed, "Hires band + chunky", FormatGroup::ultimate, FormatFamily::mixed, 320, 200, {1, 1}, free_size(384, 200, 64, 1), no_cells(), true, {64, 48}, 0, BandShows::none, std::nullopt, std::nullopt, false, false, false, false, BitmapMode::none, TextMode::none, BackgroundSetting::none, {0, 0}, false, true, false, "Raced data", "mixed", STANDARD_SCREEN,
         "16-color hires lines in a band, 16-color chunky blocks above and below. At 64 MHz (C64 Ultimate, Ultimate 64 Elite-II) the band has every hires pixel; at 48 MHz Hires 240's pixels, 1, 1 and 2 hires pixels wide."},
        {Format::chunky160, "Chunky 160 × 200", FormatGroup::ultimate, FormatFamily::color16, 160, 200, {2, 1}, fixed(), no_cells(), true, {64, 48}, 0, BandShows::none, std::nullopt, std::nullopt, false, false, false, false, BitmapMode::none, TextMode::none, BackgroundSetting::none, {0, 0}, false, true, false, "Raced data", "chunky160", STANDARD_SCREEN,
         "Any of the 16 colors on every wide pixel. C64 Ultimate or Ultimate 64 Elite-II at 64 or 48 MHz."},
        {Format::chunky80, "Chunky 80 × 50", FormatGroup::ultimate, FormatFamily::color16, 80, 50, {4, 4}, fixed(), no_cells(), true, {64, 48}, 0, BandShows::none, std::nullopt, std::nullopt, false, false, false, false, BitmapMode::none, TextMode::none, BackgroundSetting::none, {0, 0}, false, true, false, "Raced data", "chunky80", STANDARD_SCREEN,
         "Any of the 16 colors on every 4 × 4 block. C64 Ultimate or Ultimate 64 Elite-II at 64 or 48 MHz."},
        {Format::hires240, "Hires 240, 16 colors per pixel", FormatGroup::ultimate, FormatFamily::hires240, 320, 200, {1, 1}, free_size(384, 200, 8, 1), no_cells(), true, {48, 0}, 0, BandShows::none, std::nullopt, std::nullopt, false, false, false, false, BitmapMode::none, TextMode::none, BackgroundSetting::none, {0, 0}, false, true, false, "Raced data", "hires240", STANDARD_SCREEN,
         "240 pixels across the 320, 1, 1 and 2 hires pixels wide in turn (of every 4 hires columns the last two are one pixel), each any of the 16 colors; up to 384 × 200 (288 pixels, border to border). Raced at 48 MHz: made for the C64 Ultimate (tested) and Ultimate 64 Elite-II (untested, as is any other machine); the viewer says so on the screen when it can't run."},
        {Format::koalascpu, "Multicolor, background per 4 × 1", FormatGroup::supercpu, FormatFamily::scpu, 160, 200, {2, 1}, fixed(), special_cells(), false, {0, 0}, 0, BandShows::none, std::nullopt, std::nullopt, false, false, true, true, BitmapMode::none, TextMode::none, BackgroundSetting::none, {0, 0}, false, true, false, "SuperCPU multicolor data", "scpu", STANDARD_SCREEN,
         "160 × 200 wide pixels: three colors in each 4 × 8 cell, and a background of each 4 × 1 cell's own (on a character row's first line, its badline, one background for the whole line). The picture sits one hires pixel right of a Koala's: the screen's first hires column shows each line's first background, the last wide pixel's right half is under the border. Needs a SuperCPU (20 MHz), PAL or NTSC. A C64C's VIC-II (8565 / 8562) shows a light gray dot at each background write: with the VIC-II option on C64C the converter keeps the background off the pixels the dots fall on (each 4 × 1 cell's last pixel). Timed in VICE: on a real SuperCPU the viewer's + and - keys move the backgrounds a step if they look 8 pixels off, T shows a test pattern."},
}};
// clang-format on

FormatInfo info_of(const Row& row) {
    // Keeps the order of the row and skips the zeros: {64, 48} becomes [64, 48], {48, 0} becomes
    // [48], and {0, 0} becomes an empty list, the mark of a stock C64.
    std::vector<std::uint32_t> clocks;
    for (const std::uint32_t mhz : row.clocks)
        if (mhz != 0) clocks.push_back(mhz);
    // Fills FormatInfo by position, so this list must follow the order of its declaration.
    // Neighbours of one type, such as the flags or the string views, could change places without a
    // compile error.
    return {row.id,         row.name,     row.group,      row.family,     row.w,
            row.h,          row.px,       row.size,       row.cells,      row.raced,
            std::move(clocks), row.band,  row.band_shows, row.video,      row.twin,       row.line_bg,
            row.line_border, row.border,  row.refinable,  row.bitmap,     row.text_mode,  row.background,
            row.clash_cell, row.sized_from_picture, row.preshrinks, row.packed, row.data_name, row.data_tag,
            row.screen,     row.summary};
}

}  // namespace

// The reference points into a table that lasts until the program ends, so callers may keep it and
// need not copy the row.
const FormatInfo& describe_format(Format format) {
    // A function-local static is built by the first call, and the language makes other threads
    // arriving meanwhile wait for it. After that the table is const and can be read without a
    // lock. The 29 must match the size of `rows`, since the loop below writes one entry for each
    // row.
    static const std::array<FormatInfo, 29> table = [] {
        std::array<FormatInfo, 29> out;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Lookups go by position alone, so a row in the wrong place would silently answer for
            // another format. Checking the whole table on the first call shows a misplaced row
            // whichever format was asked for.
            ensure(rows[i].id.index() == i, "describe_format: the catalogue is out of order");
            out[i] = info_of(rows[i]);
        }
        return out;
    }();
    // at() throws std::out_of_range for an index of 29 or more instead of reading past the table.
    return table.at(format.index());
}

namespace {

nlohmann::json size_json(const CanvasSize& size) {
    // A fixed canvas sends no limits, so a reader must look at `kind` before asking for max_w or
    // the steps.
    if (size.kind == CanvasSize::Kind::fixed) return {{"kind", "fixed"}};
    return {{"kind", "free"}, {"max_w", size.max_w}, {"max_h", size.max_h}, {"step_w", size.step_w}, {"step_h", size.step_h}};
}

nlohmann::json cells_json(const CellRule& cells) {
    // Indexed by the enum's value, so the names must stay in the order of CellRule::Kind; a new
    // kind needs its name at the same position, or at() throws.
    constexpr std::array<std::string_view, 4> kinds{"none", "free", "background", "special"};
    nlohmann::json out = {{"kind", kinds.at(static_cast<std::size_t>(cells.kind))}};
    // Only these two kinds carry numbers. hires gives kind "free" with cw 8, ch 8 and colors 2,
    // while ecm gives just "special".
    if (cells.kind == CellRule::Kind::free || cells.kind == CellRule::Kind::background) {
        out["cw"] = cells.cw;
        out["ch"] = cells.ch;
        out["colors"] = cells.colors;
    }
    return out;
}

// All five numbers go out for every format, standard screens included, so a reader never has to
// fill in a default.
nlohmann::json screen_json(const ScreenDescriptor& screen) {
    return {{"w", screen.w}, {"h", screen.h}, {"x", screen.x}, {"y", screen.y}, {"first_line", screen.first_line}};
}

}  // namespace

// Each enum is written through its name array by position, so an enumerator and its name must be
// added at the same place; at() throws when the array is too short. `px` and `clash_cell` become
// two-number arrays, such as [2, 1], and empty `clocks` an empty array. `twin` is the other
// format's name, not its row, which keeps twins that point at each other from nesting without end.
nlohmann::json format_info_json(const FormatInfo& info) {
    return {{"id", info.id.name()},
            {"name", info.name},
            {"group", FORMAT_GROUP_NAMES.at(static_cast<std::size_t>(info.group))},
            {"family", FORMAT_FAMILY_NAMES.at(static_cast<std::size_t>(info.family))},
            {"w", info.w},
            {"h", info.h},
            {"px", {info.px.w, info.px.h}},
            {"size", size_json(info.size)},
            {"cells", cells_json(info.cells)},
            {"raced", info.raced},
            {"clocks", info.clocks},
            {"band", info.band},
            {"band_shows", BAND_SHOWS_NAMES.at(static_cast<std::size_t>(info.band_shows))},
            {"video", info.video ? nlohmann::json(*info.video) : nlohmann::json(nullptr)},
            {"twin", info.twin ? nlohmann::json(info.twin->name()) : nlohmann::json(nullptr)},
            {"line_bg", info.line_bg},
            {"line_border", info.line_border},
            {"border", info.border},
            {"refinable", info.refinable},
            {"bitmap", BITMAP_MODE_NAMES.at(static_cast<std::size_t>(info.bitmap))},
            {"text_mode", TEXT_MODE_NAMES.at(static_cast<std::size_t>(info.text_mode))},
            {"background", BACKGROUND_SETTING_NAMES.at(static_cast<std::size_t>(info.background))},
            {"clash_cell", {info.clash_cell.w, info.clash_cell.h}},
            {"sized_from_picture", info.sized_from_picture},
            {"preshrinks", info.preshrinks},
            {"packed", info.packed},
            {"data_name", info.data_name},
            {"data_tag", info.data_tag},
            {"screen", screen_json(info.screen)},
            {"summary", info.summary}};
}

namespace {

// Halves and rounds down, also below zero, where C++ division would round towards zero: 17 gives
// 8, and -3 gives -2 where -3 / 2 would give -1.
std::int64_t floor_half(std::int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// A placement without video facts.
ScreenPlacement at(std::int64_t top, std::int64_t left) {
    // The three optional fields stay empty. The callers in this namespace pass a top of at least
    // 51, so the cast to unsigned keeps its value; left may be negative and stays signed.
    ScreenPlacement placement;
    placement.top = static_cast<std::uint32_t>(top);
    placement.left = static_cast<std::int32_t>(left);
    return placement;
}

// Character pictures: whole cells centred on the 40 x 25 screen; `width` in hires pixels.
ScreenPlacement centred_in_cells(std::size_t width, std::size_t h) {
    // Whole cells only: the divisions drop a partly filled row or column.
    const auto rows = static_cast<std::int64_t>(h / 8), columns = static_cast<std::int64_t>(width / 8);
    // Moves in steps of 8 lines, so the picture stays on the character grid, and an odd spare row
    // goes below it. A logo 64 lines high has 8 rows; 25 - 8 = 17, half of that is 8, and the top
    // is 51 + 64 = 115. The limit 207 is the largest height that still counts as 25 rows.
    const std::int64_t top = h > 207 ? 51 : 51 + 8 * floor_half(25 - rows);
    // The same across: up to 327 pixels count as 40 columns or fewer. 160 pixels are 20 columns,
    // so 20 are spare and the picture starts 10 columns in, at 80.
    const std::int64_t left = width > 327 ? 0 : 8 * floor_half(40 - columns);
    return at(static_cast<std::int64_t>(top), static_cast<std::int64_t>(left));
}

// Sprite sheets: 12 x 21 sprites, at least six lines below the window's top.
ScreenPlacement centred_in_sprites(std::size_t w, std::size_t h) {
    // Here w is in wide pixels and is not scaled by the caller, unlike the character pictures: 12
    // of them make one sprite, 24 hires pixels across.
    const std::size_t rows = h / 21, columns = w / 12;
    // The subtraction is unsigned, so the test must come first: nine rows take 189 of the 200
    // lines, but ten would need 210 and the result would wrap to a huge number.
    const std::size_t spare = rows > 9 ? 0 : (200 - 21 * rows) / 2;
    // The default sheet of two rows leaves (200 - 42) / 2 = 79 lines and starts at 130. Nine rows
    // leave only 5, so the minimum of 6 takes over and the top is 57. The template argument is
    // needed because 6 is an int and `spare` is not.
    const std::size_t top = 51 + std::max<std::size_t>(6, spare);
    // Guards the unsigned subtraction in the same way. Eight sprites across are 192 pixels, which
    // leaves 64 on each side.
    const std::size_t left = 24 * columns > 320 ? 0 : (320 - 24 * columns) / 2;
    return at(static_cast<std::int64_t>(top), static_cast<std::int64_t>(left));
}

// The 16-colour pictures: centred on the 320 x 200 window, or on the 384-pixel screen when wider.
ScreenPlacement centred_on_screen(Format format, std::size_t w, std::size_t h) {
    const FormatInfo& info = describe_format(format);
    // Scaled to hires pixels and lines first, so that chunky80's 80 x 50 is measured as 320 x 200
    // and fills the window.
    const std::size_t W = w * info.px.w, H = h * info.px.h;
    // A picture higher than the window starts at its first line, which also keeps 200 - H from
    // wrapping; one 100 lines high starts at 51 + 50 = 101.
    const std::size_t top = H > 200 ? 51 : 51 + (200 - H) / 2;
    // `m` is the margin inside whichever screen was chosen, 320 or 384 pixels wide. Capping W at
    // 384 keeps the unsigned subtraction from wrapping, so a wider picture gets a margin of 0.
    std::size_t m = ((W <= 320 ? 320 : 384) - std::min<std::size_t>(W, 384)) / 2;
    // Hires 240's pixels come in groups of four hires columns.
    if (info.family == FormatFamily::hires240) m = m / 4 * 4;
    // The 384-pixel screen begins 32 pixels left of the window that `left` is measured from. Width
    // 352 has a margin of 16 and lands at -16, width 384 at -32, and width 300 stays on the window
    // at 10. The cast comes before the subtraction because the result may be negative.
    const std::int64_t left = W > 320 ? static_cast<std::int64_t>(m) - 32 : static_cast<std::int64_t>(m);
    return at(static_cast<std::int64_t>(top), static_cast<std::int64_t>(left));
}

}  // namespace

// The first match wins. The size counts only for the families centred in the last switch; the
// cases before it and its default return the same place for any w and h.
ScreenPlacement place_on_screen(Format format, std::size_t w, std::size_t h) {
    // The formats with a placement of their own.
    switch (format) {
        case Format::hires16full: return {31, -32, NTSC_FRAME_LINES, 32, std::nullopt};
        case Format::hires16pal: return {16, -32, std::nullopt, std::nullopt, "pal"};
        // Sits one hires pixel right of a Koala picture; the scpu family would otherwise take the
        // default at left 0.
        case Format::koalascpu: return at(51, 1);
        default: break;
    }
    const FormatInfo& info = describe_format(format);
    // A screen that opens the borders starts where its screen does, for its one standard.
    if (opens_borders(info.screen)) {
        // An empty video compares unequal to "ntsc", so a frame length is given only where the row
        // names NTSC.
        const bool ntsc = info.video == "ntsc";
        // `x` is how far the window lies inside the screen, so its negative is where the screen
        // starts seen from the window. It is made signed before the minus, as negating a size_t
        // would wrap. koalafull gives top 19 and left -32 for "pal"; hiresbdr_ntsc gives 35 and 0,
        // with 263 frame lines.
        return {static_cast<std::uint32_t>(info.screen.first_line), -static_cast<std::int32_t>(info.screen.x),
                ntsc ? std::optional(NTSC_FRAME_LINES) : std::nullopt, std::nullopt, info.video};
    }
    // FLI pictures start right of the columns the FLI bug leaves out.
    if (info.band != 0) return at(51, static_cast<std::int64_t>(info.band * info.px.w));
    // afli and fli have returned by now because their band is not 0, and so have the sprite
    // formats with open borders.
    switch (info.family) {
        case FormatFamily::chars:
        // Passes the width in hires pixels but the height as it is, since the pixels of these
        // families are one line high: mcchars at 160 arrives as 320, or 40 columns.
        case FormatFamily::charset_logo: return centred_in_cells(w * info.px.w, h);
        case FormatFamily::sprite_sheet: return centred_in_sprites(w, h);
        case FormatFamily::color16:
        case FormatFamily::mixed:
        case FormatFamily::hires240: return centred_on_screen(format, w, h);
        // The bitmaps, with or without sprites, and the FLI pictures with sprites fill the 320 x
        // 200 window exactly, so there is nothing to centre.
        default: return at(51, 0);
    }
}

// An empty optional leaves its key out, where format_info_json writes null, so readers must test
// for the key. A koala picture gives just top 51 and left 0; hires16full adds frame_lines 263 and
// top_pal 32.
nlohmann::json screen_placement_json(const ScreenPlacement& placement) {
    nlohmann::json out = {{"top", placement.top}, {"left", placement.left}};
    // Tests whether a value is present, not whether it is zero, so a stored 0 would still be
    // written.
    if (placement.frame_lines) out["frame_lines"] = *placement.frame_lines;
    if (placement.top_pal) out["top_pal"] = *placement.top_pal;
    if (placement.video) out["video"] = std::string(*placement.video);
    return out;
}

}  // namespace kelvorin::core
