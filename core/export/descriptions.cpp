/*
 * Puts into words what each kind of export holds, how large it is and what it needs to run. The
 * functions look up the format's entry with describe_format, branch on its family, and refine the
 * wording by text mode, pixel shape, video standard or clock. Sizes that depend on the picture are
 * worked out from the settings through the shared helpers for cells, glyphs and sheets, while
 * fixed layouts have their totals written in the text. Those literals are not tied to the
 * encoders, so a change of layout has to be carried over here by hand. No state is kept between
 * calls.
 */
#include "core/export/descriptions.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/error.hpp"
#include "core/export/display/display.hpp"

#include <fmt/format.h>

namespace kelvorin::core {
namespace {

// The C64 program's line for the machines any C64 runs.
constexpr std::string_view ANY_C64 = "LOAD and RUN it on any C64, PAL or NTSC (or an emulator).";
// Joined directly to "each part's size" in data_source_description, hence the leading space; " and
// layout" takes its place for formats that don't choose it.
constexpr std::string_view KELVORIN_VIEWER = " and the addresses Kelvorin's viewer uses";

// Gives the figure alone; the sentence around it supplies the word "bytes" and its plural.
std::string bytes(std::uint64_t n) { return format_thousands(n); }

// The bitmap with sprite overlays.
bool has_sprite_overlays(Format f) { return describe_format(f).family == FormatFamily::bitmap_sprites; }

// A format with no fixed standard has an empty video value, which compares unequal to any string,
// so it counts as not NTSC-only.
bool is_ntsc_only(const FormatInfo& info) { return info.video == "ntsc"; }

// By the borders the picture opens and its standard.
std::string_view sprite_data_ending(Format f) {
    const FormatInfo& info = describe_format(f);
    const bool ntsc = is_ntsc_only(info);
    switch (border_kind(info.screen)) {
        case BorderKind::top_bottom:
            return ntsc ? " The bitmap is the picture's middle 200 lines; a sprite's Y is its register's (the raster "
                          "line before its first)."
                        : " The bitmap is the picture's middle 200 lines; a sprite's Y is its register's (the raster "
                          "line before its first, its low byte), and flag bit 2 says that line is past 255.";
        // The wrapping X range differs by standard because a PAL line is 63 cycles of 8 pixels,
        // 504 in all, so its X values end at 503. Both texts name the eight values just before the
        // wrap.
        case BorderKind::all_four:
            return ntsc ? " The bitmap is the picture's middle 320 × 200; a sprite's X and Y are its registers' (X "
                          "504-511 wrap to the screen's left edge; Y the raster line before its first)."
                        : " The bitmap is the picture's middle 320 × 200; a sprite's X and Y are its registers' (X "
                          "496-503 wrap to the screen's left edge; Y the raster line before its first, its low "
                          "byte), and flag bit 2 says that line is past 255.";
        case BorderKind::closed: return "";
    }
    // Reached only by a value that none of the cases names; the caller then appends nothing.
    return "";
}

// Anything that is neither multicolour nor ECM is called hires, so this makes sense only for a
// format already known to show characters.
std::string_view character_mode_name(Format f) {
    switch (describe_format(f).text_mode) {
        case TextMode::multicolor: return "multicolor characters";
        case TextMode::ecm: return "ECM characters";
        default: return "hires characters";
    }
}

TextMode text_mode_of(const Settings& s) { return describe_format(s.format).text_mode; }

// False for a charset logo, which is a family of its own. Functions that serve both kinds test for
// the logo separately, because it takes its mode from the settings and not from the format.
bool is_character_format(Format f) { return describe_format(f).family == FormatFamily::chars; }

// w - w / 2 is half the width rounded up, so an odd last column still gets a byte on every line: 5
// × 200 gives 3 × 200 = 600 bytes, and 320 × 200 gives 32,000.
std::uint64_t nybble_bytes(std::uint64_t w, std::uint64_t h) { return h * (w - w / 2); }

// The rest follows the closing bracket with nothing between, so callers begin it with a comma and
// a space.
std::string turbo_registers(std::string_view rest) {
    return fmt::format("with Turbo Control set to its turbo registers (C64U Turbo Registers, or U64 Turbo Registers "
                       "on an Ultimate 64){}",
                       rest);
}

}  // namespace

// The plural is made by adding an s, so the noun must be one that takes it. Zero is plural too: "0
// sprites", "1 sprite", "1,024 sprites".
std::string count_text(std::uint64_t n, std::string_view noun) {
    return fmt::format("{} {}{}", format_thousands(n), noun, n == 1 ? "" : "s");
}

// A multicolour sprite is 12 double-wide pixels by 21 lines, and the width is counted in those
// pixels. A 96 × 42 sheet is 8 across and 2 down; a remainder too small for a whole sprite is
// dropped by the division.
SheetSize sheet_size(const Settings& settings) { return {settings.w / 12, settings.h / 21}; }

// A multicolour cell is 4 double-wide pixels across and any other 8 single ones, so a width of 160
// in the first case and 320 in the second both give 40 cells. Dividing by the wrong one would
// halve or double every size derived from the count.
CellCount character_cells(const Settings& settings) {
    return {text_mode_of(settings) == TextMode::multicolor ? settings.w / 4 : settings.w / 8, settings.h / 8};
}

// In ECM the top two bits of a screen code choose the background register, which leaves six bits
// for the glyph: 64 glyphs instead of 256.
std::uint64_t glyph_count(const Settings& settings) {
    // The logo's mode is a setting, so the format's text mode must not decide here.
    if (describe_format(settings.format).family == FormatFamily::charset_logo)
        return settings.ecm.mode == EcmMode::ecm ? 64 : 256;
    return text_mode_of(settings) == TextMode::ecm ? 64 : 256;
}

// Sprite overlays and character formats are answered before the switch, which leaves their
// families without a text of their own there. Whatever no branch answers gets an empty string.
std::string raw_data_description(const Settings& s) {
    const Format f = s.format;
    if (has_sprite_overlays(f)) {
        // The two sizes are HIRES_DATA_BYTES and MULTICOLOR_DATA_BYTES of the bitmap encoders,
        // written out. Every sprite then adds 6 + 64 = 70 bytes.
        const bool hires = describe_format(f).bitmap == BitmapMode::hires;
        return fmt::format("The {} data ({} bytes), then $D025, $D026, the sprite count, and for each sprite a 6-byte "
                           "record (position, color, kind, hardware sprite) and its 64-byte block.{}",
                           hires ? "hires" : "Koala", hires ? "9,000" : "10,001", sprite_data_ending(f));
    }
    if (is_character_format(f)) {
        // For a 40 × 25 multicolour picture: 256 × 8 = 2,048 bytes of charset, 1,000 of map, 1,000
        // of colour RAM and 4 colours, 4,052 in all. Bit 3 of a colour RAM byte is what makes the
        // VIC-II show that cell in multicolour, which leaves the cell's own colour the values 0 to
        // 7.
        const CellCount cells = character_cells(s);
        const std::uint64_t glyphs = glyph_count(s);
        return fmt::format("The {}-glyph charset ({} bytes, 8 a glyph), the screen map (a screen code for each of the "
                           "{} × {} cells, row by row{}: {} bytes), color RAM (a byte a cell{}: {} bytes), then "
                           "$D021-$D024 (4 bytes). No load address.",
                           glyphs, bytes(glyphs * 8), cells.across, cells.down,
                           text_mode_of(s) == TextMode::ecm ? ", the background register in bits 6-7" : "",
                           bytes(cells.count()), text_mode_of(s) == TextMode::multicolor ? ", bit 3 set" : "",
                           bytes(cells.count()));
    }
    const FormatInfo& info = describe_format(f);
    const bool mc = has_multicolor_pixels(info);
    switch (info.family) {
        case FormatFamily::bitmap:
            if (info.bitmap == BitmapMode::hires)
                return "Bitmap (8,000 bytes) and screen (1,000): 9,000 bytes, no load address.";
            return "Bitmap (8,000 bytes), screen (1,000), color RAM (1,000), background (1): 10,001 bytes, a Koala "
                   "Painter file without its load address.";
        case FormatFamily::fli_sprites:
            // The hires total is 8,000 + 4 × 1,000 + 2 + 36 + 36 × 64 = 14,342. Multicolour adds
            // 1,000 of colour RAM, 1 background and 200 line backgrounds, which makes 15,543. A
            // change to any one piece changes these literals as well.
            return fmt::format("The {} bitmap (8,000 bytes), its four screens (1,000 each, a character row's line "
                               "pairs){}, $D025 and $D026, the 36 sprite bands' own colors and their 64-byte "
                               "blocks{}: {} bytes, no load address, as Kelvorin's viewer reads them.",
                               mc ? "Koala FLI" : "hires FLI", mc ? ", the color RAM (1,000) and the background (1)" : "",
                               mc ? ", then each line's background (200)" : "", mc ? "15,543" : "14,342");
        case FormatFamily::fli:
            // Each screen takes a full 1,024 bytes although only 1,000 are cells. In the AFLI file
            // the eight come to 8,192, leaving 8,191 of the 16,383 for the bitmap's part, more
            // than its 8,000 bytes of pixels.
            if (!mc)
                return "The AFLI file without its load address (16,383 bytes): eight screens of 1,024 bytes, then the "
                       "bitmap.";
            return "The Blackmail FLI file without its load address (17,472 bytes): a background for each line, color "
                   "RAM, eight screens, the bitmap.";
        case FormatFamily::charset_logo: {
            // Logo cells are 8 pixels wide in both of its modes, so the width is divided by 8
            // directly and character_cells is not asked. A 320 × 64 logo has 40 × 8 = 320 map
            // bytes after its charset of 2,048, or of 512 in ECM.
            const std::uint64_t glyphs = glyph_count(s), across = s.w / 8, down = s.h / 8;
            return fmt::format("The {}-glyph charset ({} bytes, 8 a glyph), then the screen map: a glyph number for "
                               "each of the {} × {} cells, row by row ({} bytes). No load address.",
                               glyphs, bytes(glyphs * 8), across, down, bytes(across * down));
        }
        case FormatFamily::sprite_sheet: {
            // A sheet 8 across and 2 down is 16 × 64 = 1,024 bytes of blocks, then 2 shared
            // colours and 8 column colours: 1,034. The colours go by column, so their number
            // follows the width and not the sprite count.
            const SheetSize sheet = sheet_size(s);
            return fmt::format("{} ({} across, {} down) as 64-byte blocks, row by row ({} bytes), then $D025, $D026 "
                               "and each column's own color ({} byte{}). No load address.",
                               count_text(sheet.count(), "sprite"), sheet.across, sheet.down,
                               bytes(sheet.count() * 64), bytes(sheet.across), sheet.across == 1 ? "" : "s");
        }
        case FormatFamily::color16:
            // Tested before the pixel width, so a packed format gets this text whatever its
            // pixels' shape. The size given is the unpacked picture's, larger or smaller than what
            // the .prg holds.
            if (info.packed)
                return fmt::format("{} × {} pixels, two a byte (the left one in the low 4 bits), column pairs top to "
                                   "bottom: {} bytes, the picture the full-screen viewer unpacks (its .prg holds it "
                                   "packed).",
                                   s.w, s.h, bytes(nybble_bytes(s.w, s.h)));
            if (info.px.w == 1)
                return fmt::format("{} × {} pixels, two a byte (the left one in the low 4 bits), column pairs top to "
                                   "bottom: {} bytes, what the hires-16 viewer reads. The file name records the size.",
                                   s.w, s.h, bytes(nybble_bytes(s.w, s.h)));
            // Pixels wider than one hires pixel are stored unpaired, so the size is the plain
            // product: 160 × 100 is 16,000 bytes.
            return fmt::format("{} × {} pixels, a byte each, column by column ({} bytes), for the chunky viewer.", s.w,
                               s.h, bytes(s.w * s.h));
        case FormatFamily::mixed: {
            // Any clock other than 48 MHz is described as 64, here and in program_description, so
            // another speed would need its own wording in both.
            const bool mhz48 = s.clock == Clock::mhz48;
            return fmt::format("The {}-line picture's hires band (lines {}-{}{}) and chunky parts as the {} MHz raced "
                               "viewer reads them. The file name records the band, so Kelvorin can open it again.",
                               s.h, s.mixed.y0, s.mixed.y1, mhz48 ? ", Hires 240's pixels" : "", mhz48 ? 48 : 64);
        }
        case FormatFamily::hires240: {
            // The settings' width counts hires pixels, while the data stores three pixels of
            // widths 1, 1 and 2 for every four of them. 320 becomes 320 - 80 = 240 stored pixels,
            // and over 200 lines nybble_bytes gives 24,000.
            const std::uint64_t u = s.w - s.w / 4;
            return fmt::format("Its {} × {} pixels (1, 1, 2 hires pixels wide), two a byte (the left one in the low 4 "
                               "bits), column pairs top to bottom: {} bytes, what the 48 MHz Hires 240 viewer reads. "
                               "The file name records the size.",
                               u, s.h, bytes(nybble_bytes(u, s.h)));
        }
        // The backgrounds are 200 lines × 40 cells = 8,000 bytes, which with 8,000 + 1,000 + 1,000
        // makes the 18,000.
        case FormatFamily::scpu:
            return "Bitmap (8,000 bytes, a Koala's layout), screen (1,000), color RAM (1,000), then each line's 40 "
                   "backgrounds ($D021 for each 4 × 1 cell, line by line; a badline's 40 all its one color: 8,000): "
                   "18,000 bytes, no load address.";
        // Both were answered above the switch.
        case FormatFamily::bitmap_sprites:
        case FormatFamily::chars: break;
    }
    return "";
}

// 2,048 bytes for 256 glyphs, 512 for the 64 of ECM.
std::string charset_only_description(const Settings& s) {
    const std::uint64_t glyphs = glyph_count(s);
    return fmt::format("The {}-glyph charset alone, 8 bytes a glyph ({} bytes, no load address).", glyphs,
                       bytes(glyphs * 8));
}

std::string screen_map_only_description(const Settings& s) {
    // The logo needs its own branch: its entries are described as glyph numbers, and its cells are
    // 8 wide whatever text mode the format has.
    if (describe_format(s.format).family == FormatFamily::charset_logo) {
        const std::uint64_t across = s.w / 8, down = s.h / 8;
        return fmt::format("A glyph number for each of the {} × {} cells, row by row ({} bytes, no load address).",
                           across, down, bytes(across * down));
    }
    // In ECM one byte carries both choices: glyph 5 on background register 2 is 2 × 64 + 5 = 133.
    const CellCount cells = character_cells(s);
    return fmt::format("A screen code for each of the {} × {} cells, row by row{} ({} bytes, no load address).",
                       cells.across, cells.down,
                       text_mode_of(s) == TextMode::ecm ? ": the glyph in bits 0-5, the background register in bits 6-7"
                                                        : "",
                       bytes(cells.count()));
}

// There is no branch for the logo, as its data is only charset and map, with no colour RAM to
// export.
std::string colors_only_description(const Settings& s) {
    const CellCount cells = character_cells(s);
    return fmt::format("Color RAM: a byte for each of the {} × {} cells, row by row{} ({} bytes, no load address).",
                       cells.across, cells.down, text_mode_of(s) == TextMode::multicolor ? ", bit 3 set" : "",
                       bytes(cells.count()));
}

std::string sprites_only_description(const Settings& s) {
    // A sprite's pixels fill 63 bytes, 21 lines of 3, so the 64th is free to carry the colour:
    // multicolour with own colour 5 is $85. Raw sheet data lists the colours after the blocks
    // instead.
    const SheetSize sheet = sheet_size(s);
    return fmt::format("The {} alone, 64 bytes each, row by row ({} bytes, no load address). Each sprite's 64th byte "
                       "is its color byte, as in SpritePad's: bit 7 multicolor, the low 4 bits its own color{}.",
                       count_text(sheet.count(), "sprite"), bytes(sheet.count() * 64),
                       sheet.width_in_name() ? "; the file name keeps the sheet's width for Kelvorin" : "");
}

// Takes only the format, so it names the parts in their order but can give no sizes. Parts and
// ending start with general wording, and a branch replaces just what it can state more exactly.
std::string data_source_description(Format f) {
    std::string_view parts = "the picture data";
    std::string_view ending = " and layout";
    if (has_sprite_overlays(f)) {
        parts = "bitmap, screen, then the sprites' colors, records and blocks";
        ending = KELVORIN_VIEWER;
    } else if (is_character_format(f)) {
        parts = "charset, screen map, color RAM, shared colors";
        ending = KELVORIN_VIEWER;
    } else {
        const FormatInfo& info = describe_format(f);
        switch (info.family) {
            case FormatFamily::bitmap:
                parts = info.bitmap == BitmapMode::hires ? "bitmap, screen" : "bitmap, screen, colors, background";
                ending = KELVORIN_VIEWER;
                break;
            // Sets the parts only; the ending stays " and layout".
            case FormatFamily::fli:
                parts = has_multicolor_pixels(info) ? "line backgrounds, color RAM, screens, bitmap" : "screens, bitmap";
                break;
            case FormatFamily::charset_logo: parts = "charset, map", ending = KELVORIN_VIEWER; break;
            case FormatFamily::sprite_sheet:
                parts = "sprites, their shared and own colors", ending = KELVORIN_VIEWER;
                break;
            case FormatFamily::scpu: parts = "bitmap, screen, colors, line backgrounds", ending = KELVORIN_VIEWER; break;
            // The families without a case, FLI with sprites, 16-colour, mixed and Hires 240, keep
            // both general phrases.
            default: break;
        }
    }
    return fmt::format("The data as byte lines under labels ({}), with a header that gives each part's size{}. For "
                       "KickAssembler, ACME or 64tass / ca65 (choose below).",
                       parts, ending);
}

// The logo's colours are fixed, so its text can name them; for character formats each character
// brings its own.
std::string charpad_description(const Settings& s) {
    if (describe_format(s.format).family == FormatFamily::charset_logo)
        return fmt::format("The charset and the {} × {} screen map in {}, for CharPad 2.7 or later (a CTM version 7 "
                           "file) and C64 Studio: the letters white (background 1), the ink black (the character "
                           "color).",
                           s.w / 8, s.h / 8, s.ecm.mode == EcmMode::ecm ? "ECM" : "hires character mode");
    const CellCount cells = character_cells(s);
    return fmt::format("The charset and the {} × {} map in {}, each character with its color (CharPad's "
                       "per-character coloring), for CharPad 2.7 or later (a CTM version 7 file) and C64 Studio.",
                       cells.across, cells.down, character_mode_name(s.format));
}

std::string spritepad_description(const Settings& s) {
    // The note about the file name is added only when width_in_name says so, the same test as in
    // sprites_only_description, so the two exports describe the width alike.
    const SheetSize sheet = sheet_size(s);
    return fmt::format("The {} and their colors, for SpritePad (a version 1 file, SpritePad 2.0's), Spritemate and "
                       "C64 Studio. SpritePad lists sprites without a grid{}.",
                       count_text(sheet.count(), "multicolor sprite"),
                       sheet.width_in_name() ? ": the file name keeps the sheet's width for Kelvorin" : "");
}

std::string png_description(const Settings& s) {
    const PixelShape px = describe_format(s.format).px;
    std::string note;
    // The square case has to come first: a 2 × 2 pixel also passes the width test, which would
    // mention only its width. A 2 × 1 pixel gets "each 2 pixels wide", and a 1 × 1 pixel no note.
    if (px.w == px.h && px.w > 1)
        note = fmt::format(" (a C64 shows each as a {} × {} block)", px.w, px.h);
    else if (px.w > 1)
        note = fmt::format(" (a C64 shows each {} pixels wide)", px.w);
    // An FLI + sprites picture's PNG holds no sprite grid.
    const bool placed_again = describe_format(s.format).family == FormatFamily::fli_sprites;
    return fmt::format("One PNG pixel per C64 pixel: {} × {}{}. {}", s.w, s.h, note,
                       placed_again ? "Kelvorin opens it again as a picture to edit: the sprites are placed again, "
                                      "and some cells may not fit."
                                    : "Kelvorin opens it again exactly.");
}

// Unlike png_description, this multiplies the size by the pixel shape: 160 × 200 with pixels 2 × 1
// is given as 320 × 200.
std::string screen_png_description(const Settings& s) {
    const PixelShape px = describe_format(s.format).px;
    // Pixels one screen pixel wide fall four on three NTSC columns at 1×, their colours mixed: in
    // many palettes two pairs mix alike, so no reading can tell them apart.
    const std::string_view mixed = px.w == 1 ? " At 1× in NTSC shape every four pixels share three columns, so "
                                               "Kelvorin can't open that PNG again exactly."
                                             : "";
    return fmt::format("The picture as a screen shows it: {} × {} screen pixels at 1×, times the scale you choose, in "
                       "square, PAL or NTSC pixel shape.{}",
                       px.w * s.w, px.h * s.h, mixed);
}

std::string display_png_description(PixelAspect aspect, Format format) {
    const auto screen = [](const DisplayGeometry& g) {
        return fmt::format("{} × {} ({}, lines {}-{})", g.w, g.h, g.label, g.top_line, g.top_line + g.h - 1);
    };
    // Empty when the format isn't tied to a standard, and then both screens are listed. It must be
    // tested before it is read; a value other than "pal" is taken as NTSC.
    const auto video = describe_format(format).video;
    const std::string screens = video ? screen(*video == "pal" ? PAL_DISPLAY : NTSC_DISPLAY)
                                      : fmt::format("{} or {}, as chosen below", screen(PAL_DISPLAY), screen(NTSC_DISPLAY));
    return fmt::format("The C64's screen with its border, as VICE shows it: {}, the picture where its viewer puts it, "
                       "a pixel a hires pixel. The PNG records the pixels' shape, {}, for programs that show them so. "
                       "Kelvorin opens it again exactly.",
                       screens, aspect == PixelAspect::square ? "square" : "the screen's (PAL or NTSC)");
}

std::string program_description(const Settings& s) {
    const Format f = s.format;
    const FormatInfo& info = describe_format(f);
    // Opening the borders depends on the standard's raster timing, so these formats must be caught
    // before the switch, whose text for the same family promises any C64. A sprite bitmap with
    // closed borders goes on to that text.
    if (info.family == FormatFamily::bitmap_sprites && opens_borders(info.screen)) {
        const bool all_four = border_kind(info.screen) == BorderKind::all_four;
        // A format not fixed to NTSC is described as PAL here, so one with open borders that ran
        // on both would need a third wording.
        const bool ntsc = is_ntsc_only(info);
        return fmt::format("Shows the picture with {} open. LOAD and RUN it on {}; on another it says so on the "
                           "screen.",
                           all_four ? "all four borders" : "the top and bottom borders",
                           ntsc ? "an NTSC C64 (the 6567R8, most NTSC C64s; or an emulator set to NTSC)"
                                : "a PAL C64 (or an emulator set to PAL)");
    }
    // Answered ahead of the switch, where the character family only breaks out to the empty
    // string.
    if (is_character_format(f))
        return fmt::format("Shows the picture centered on the screen in {}, the cells around it blank, the border the "
                           "background color. {}",
                           character_mode_name(f), ANY_C64);
    switch (info.family) {
        case FormatFamily::bitmap:
        case FormatFamily::bitmap_sprites:
        case FormatFamily::fli_sprites:
        case FormatFamily::fli: return fmt::format("Shows the picture. {}", ANY_C64);
        case FormatFamily::charset_logo:
            return fmt::format("Shows the logo centered on the screen in {}, white letters on black ink. {}",
                               s.ecm.mode == EcmMode::ecm ? "extended color mode (ECM)" : "character mode", ANY_C64);
        case FormatFamily::sprite_sheet: {
            const SheetSize sheet = sheet_size(s);
            return fmt::format("Shows the {} edge to edge, {} across and {} down, over the transparent color. {}",
                               count_text(sheet.count(), "sprite"), sheet.across, sheet.down, ANY_C64);
        }
        case FormatFamily::color16:
        case FormatFamily::mixed:
        case FormatFamily::hires240:
            // Comes before the clock test, so a packed format is described at 64 MHz whatever
            // clock the settings hold.
            if (info.packed) {
                // When false, the text covers both standards, which is why it gives two start-up
                // times and the PAL border; when true, it also warns that the viewer refuses NTSC.
                const bool pal = info.video == "pal";
                return fmt::format("Runs at 64 MHz: needs a C64 Ultimate or Ultimate 64 Elite-II {}. The picture is "
                                   "packed in the program: the screen stays black for about {} seconds while the turbo "
                                   "starts and the picture unpacks, then it shows; when the machine isn't running 64 "
                                   "MHz{} the viewer says so on the screen instead.",
                                   turbo_registers(pal ? ", with System Mode PAL"
                                                       : ", NTSC (the whole screen) or PAL (16 lines of border above "
                                                         "and below)"),
                                   pal ? "6" : "5.5 (6 on PAL)", pal ? ", or runs NTSC," : "");
            }
            if (s.clock == Clock::mhz48)
                return fmt::format(
                    "Runs at 48 MHz: made for the C64 Ultimate (tested) and Ultimate 64 Elite-II (untested, as is any "
                    "other machine) {}. The screen stays black for about 6 seconds while the turbo starts, then the "
                    "picture shows; the viewer measures the speed first and, when it can't race the picture (another "
                    "Turbo Control setting, or a 48 MHz that isn't 47 cycles a phi2), says so on the screen instead.",
                    turbo_registers(", PAL or NTSC"));
            return fmt::format("Runs at 64 MHz: needs a C64 Ultimate or Ultimate 64 Elite-II {}. The screen stays "
                               "black for about 6 seconds while the turbo starts, then the picture shows; when the "
                               "machine isn't running 64 MHz the viewer says so on the screen instead.",
                               turbo_registers(", PAL or NTSC"));
        // Depends on nothing in the settings beyond the format; the keys and the timing caveat
        // belong to this viewer alone.
        case FormatFamily::scpu:
            return "Needs a SuperCPU set to Turbo (20 MHz; VICE's xscpu64 runs it), PAL or NTSC; without one, or at 1 "
                   "MHz, it says so and returns to BASIC. The timing was measured in VICE only: if the backgrounds look "
                   "8 pixels off on a real SuperCPU, + and - move them a step right or left, and T shows a test "
                   "pattern (plain 8-pixel columns of one color each when the timing is right; thin stripes of the "
                   "other color in each column when it is off) and T again the picture.";
        case FormatFamily::chars: break;
    }
    return "";
}

}  // namespace kelvorin::core
