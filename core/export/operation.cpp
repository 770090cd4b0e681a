// The export operation and its file names (declared in core/export/mod.hpp).
#include "core/export/mod.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/chars/picture.hpp"
#include "core/export/bitmap.hpp"
#include "core/export/descriptions.hpp"
#include "core/export/elements/ctm.hpp"
#include "core/export/elements/spd.hpp"
#include "core/export/files.hpp"
#include "core/export/pictures.hpp"
#include "core/export/program.hpp"
#include "core/export/source.hpp"
#include "core/export/targets.hpp"
#include "core/export/viewer_source/viewer_source.hpp"
#include "core/fli/files.hpp"
#include "core/prg/program.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The writers of the targets that come with later work.
EngineError not_yet(const ExportTarget& target) {
    return EngineError::msg(fmt::format("{} export isn't available in this build yet.", target.name));
}

// Gets the bitmap data in the form the row's writer expects, chooses a border colour, and lets the
// writer place the pieces. The writers panic when the data's size or the row's mode doesn't fit,
// so the row must suit the conversion; export_picture sees to that by accepting listed targets
// alone.
Result<Bytes> standard_file(const Conversion& c, const IndexImage& shown, const StandardFile& row,
                            const ExportOptions& options) {
    const FormatInfo& info = describe_format(c.settings.format);
    Bytes data;
    if (info.family == FormatFamily::bitmap_sprites) {
        // The plain data goes to the writer as it is: bitmap, screen (colour RAM, background).
        auto plain = bitmap_data_without_sprites(c, shown);
        // A picture with sprites in use has no plain bitmap that shows the same, so reaching this
        // point with one is a caller's mistake.
        ensure(plain.has_value(), "a standard file of a picture that placed sprites");
        data = std::move(*plain);
    } else if (row.multicolor) {
        data = encode_koala_data(c, shown).data;
    } else {
        data = encode_hires_bitmap(shown, c.palette).data;
    }
    std::uint8_t border = 0;
    // The user's choice comes first. A hires row then takes the colour export_border_colour finds,
    // or 0. A multicolour row takes the settings' border, or else the background colour of a
    // multicolour bitmap, and otherwise stays 0. The writers mask the value to four bits and drop
    // it when the row has no border byte.
    if (options.border) {
        border = *options.border;
    } else if (!row.multicolor) {
        border = export_border_colour(c.settings, c.background).value_or(0);
    } else if (c.settings.border) {
        border = *c.settings.border & 15;
    } else if (info.bitmap == BitmapMode::multicolor) {
        // The background is read from the data just encoded, so the border is the same colour as
        // the background in the file.
        border = data.at(DATA_BACKGROUND) & 15;
    }
    return row.multicolor ? write_multicolor_standard_file(row, data, border)
                          : write_hires_standard_file(row, data, border);
}

// ECM data is the charset, then one glyph number a cell.
struct EcmPieces {
    // Both are views into the data they were cut from, which must outlive them.
    std::span<const std::uint8_t> charset, map;
};
// Cuts from the end, because the map's length is known from the canvas while the charset's varies.
// At 320 x 200 the map is 40 x 25 = 1,000 bytes, so 1,512 bytes of data leave 512 for the charset,
// which is 64 glyphs.
Result<EcmPieces> ecm_pieces(const Conversion& c, std::span<const std::uint8_t> data) {
    const std::size_t cells = (c.settings.w / 8) * (c.settings.h / 8);
    // The length is compared before the subtraction, which would wrap on shorter data. The rest
    // must divide into whole glyphs of 8 bytes.
    if (data.size() < cells || (data.size() - cells) % 8 != 0)
        return std::unexpected(EngineError::msg("the charset data isn't a charset and a map"));
    return EcmPieces{data.first(data.size() - cells), data.last(cells)};
}

// Serves the three character exports of a logo from one set of data: the project file, the charset
// or the map. data owns the bytes that pieces views, so it has to stay in scope to the end.
Result<Bytes> ecm_piece(const Conversion& c, const IndexImage& shown, const ExportTarget& target) {
    auto data = native_data(c, shown);
    if (!data) return std::unexpected(std::move(data.error()));
    auto pieces = ecm_pieces(c, *data);
    if (!pieces) return std::unexpected(std::move(pieces.error()));
    if (target.id == "charpad") {
        // Only the glyphs the map uses go into the project.
        const std::size_t glyphs =
            pieces->map.empty() ? 1 : std::size_t{*std::max_element(pieces->map.begin(), pieces->map.end())} + 1;
        // Glyph numbers start at 0, so a highest number of 11 means 12 glyphs, or 96 bytes. The
        // minimum keeps first() inside the charset when the map names a glyph beyond its end.
        const std::size_t kept = std::min(pieces->charset.size(), glyphs * 8);
        return write_logo_ctm(pieces->charset.first(kept), pieces->map, c.settings.w / 8,
                              c.settings.ecm.mode == EcmMode::charset);
    }
    const auto piece = target.id == "charset" ? pieces->charset : pieces->map;
    // Copied into a vector of its own, because the views end with data when the method returns.
    return Bytes(piece.begin(), piece.end());
}

// The character pieces: CharPad's file, or the data cut at the charset's capacity and the cells.
Result<Bytes> chars_piece(const Conversion& c, const IndexImage& shown, const ExportTarget& target) {
    const auto* chars = c.picture ? picture_as<CharsPicture>(*c.picture) : nullptr;
    ensure(chars != nullptr, "a character piece without its character picture");
    // The project file is made from the picture object itself, so the data and its offsets below
    // aren't needed for it.
    if (target.id == "charpad") return check_per_char_colors(*chars, shown);
    auto data = native_data(c, shown);
    if (!data) return std::unexpected(std::move(data.error()));
    // The charset takes its full capacity in the data, used or not, which fixes where the maps
    // begin. With a capacity of 256 it is 2,048 bytes; for 40 x 25 cells the screen map then
    // starts at 2,048 and the colour map at 3,048.
    const std::size_t charset = chars->limits.capacity * 8;
    const std::size_t cells = shown.w / cell_width(chars->setup.mode) * (shown.h / 8);
    // Makes sure that charset and both maps are there before the iterators below are formed.
    // Longer data is accepted and its tail left out.
    ensure(data->size() >= charset + 2 * cells, "the character data is shorter than its charset and maps");
    // Both choices end in a default: an id that is neither "charset" nor "screen-map" gets the
    // colour map, so the caller must let no other id through.
    const std::size_t from = target.id == "charset" ? 0 : target.id == "screen-map" ? charset : charset + cells;
    const std::size_t size = target.id == "charset" ? charset : cells;
    return Bytes(data->begin() + static_cast<std::ptrdiff_t>(from), data->begin() + static_cast<std::ptrdiff_t>(from + size));
}

// Splits the sheet's data into sprite blocks and colours, then writes it as bare sprites or as a
// project. The two kinds differ in the shared colours, which go to the project writer alone.
Result<Bytes> sprite_sheet_piece(const Conversion& c, const IndexImage& shown, const ExportTarget& target) {
    ensure(c.picture != nullptr, "a sprite sheet's piece without its picture");
    auto data = c.picture->data(shown);
    if (!data) return std::unexpected(std::move(data.error()));
    const SheetSize sheet = sheet_size(c.settings);
    // The size must fit exactly, since the offsets below rest on it. Eight sprites in four columns
    // need 8 x 64 + 2 + 4 = 518 bytes: $D025 is at 512, $D026 at 513 and the column colours at 514
    // to 517.
    if (data->size() != sheet.count() * 64 + 2 + sheet.across)
        return std::unexpected(EngineError::msg("the sprite data isn't its sprites and their colors"));
    // n blocks, $D025, $D026, then each column's own colour; a sprite takes its column's.
    const std::span<const std::uint8_t> bytes(*data);
    const std::span<const std::uint8_t> blocks = bytes.first(sheet.count() * 64);
    const std::uint8_t d025 = bytes[blocks.size()], d026 = bytes[blocks.size() + 1];
    const std::span<const std::uint8_t> own = bytes.subspan(blocks.size() + 2, sheet.across);
    std::vector<std::uint8_t> sprite_colors(sheet.count());
    // Sprites are numbered row by row, so the remainder is the column: with four columns, sprite 5
    // takes colour 1 of own.
    for (std::size_t i = 0; i < sprite_colors.size(); ++i) sprite_colors[i] = own[i % sheet.across];
    // Returns before show() is called, as this kind doesn't use the first colour.
    if (target.id == "sprite-blocks") return spr_bytes(blocks, sprite_colors);
    // The sheet's first colour is the first of the report's colours, when it is a colour number.
    std::uint8_t first = 0;
    // Kept in a local variable because the iterator and the reference below point into it.
    const nlohmann::json report = c.picture->show(shown).report;
    // A report without colours, with something other than a list, or with an empty list leaves
    // first at 0.
    if (const auto colors = report.find("colors"); colors != report.end() && colors->is_array() && !colors->empty()) {
        const nlohmann::json& head = colors->front();
        // Unsigned values are tested first, so a signed one is read as std::int64_t just to rule
        // out negatives. Text or null at the head of the list also leaves first at 0.
        if (head.is_number_unsigned() || (head.is_number_integer() && head.get<std::int64_t>() >= 0))
            first = static_cast<std::uint8_t>(head.get<std::uint64_t>() & 15);
    }
    return write_spd(blocks, sprite_colors, {first, d025, d026});
}

// An FLI file: the picture's memory image, decoded and laid out as the kind's file.
Result<Bytes> fli_file(const Conversion& c, const IndexImage& shown, const FliFileKind& kind) {
    // The data is decoded and laid out anew because the file's arrangement is its kind's own. A
    // failure in making or decoding the data goes back to the caller as it is.
    auto data = native_data(c, shown);
    if (!data) return std::unexpected(std::move(data.error()));
    auto decoded = decode_fli_memory(*data, kind.mc);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    return write_fli_file(kind, *decoded);
}

// Gathers what the picture writers share, then picks one by id. The last return takes whatever id
// is left, so export_picture must send just the four picture ids here.
Result<Bytes> picture_file(const Conversion& c, const IndexImage& shown, std::string_view id,
                           const ExportOptions& options) {
    OptionalColor data_background;
    // Other formats leave the background unset, which differs from colour 0.
    if (is_plain_multicolor_bitmap(c.settings.format)) data_background = encode_koala_data(c, shown).background;
    const IndexImage as_shown = picture_as_shown(c, shown);
    const PictureExport input{c, shown, as_shown, data_background};
    if (id == "png") return write_native_png(input);
    if (id == "png-screen") return write_screen_png(input, options);
    if (id == "png-display") return write_display_png(input, options);
    return write_display_gif(input, options);
}

Result<Bytes> program_file(const Conversion& c, const IndexImage& shown) {
    auto program = export_program(c, shown);
    if (!program) return std::unexpected(std::move(program.error()));
    // Moved out of the program, which isn't needed any more, instead of copying its bytes.
    return std::move(program->prg);
}

}  // namespace

// Checks the request, then goes through the ids until one writer takes it. The conversion supplies
// settings and palette, while shown supplies the pixels, so hand edits reach the file. Ids that
// mean the same for all formats come first, and those that depend on the format's family come
// after.
Result<Bytes> export_picture(const Conversion& c, const IndexImage& shown, std::string_view id,
                             const ExportOptions& options) {
    const Settings& s = c.settings;
    // The helpers take the size from either side: ecm_pieces counts cells from the settings,
    // chars_piece from the pixels. They agree just because a mismatch is refused here.
    if (shown.w != s.w || shown.h != s.h)
        return std::unexpected(
            EngineError::msg(fmt::format("the picture is {} × {}, its settings {} × {}", shown.w, shown.h, s.w, s.h)));
    const std::vector<ExportTarget> targets = list_export_targets(c, shown);
    const auto found = std::find_if(targets.begin(), targets.end(), [&](const ExportTarget& t) { return t.id == id; });
    // The target list says what this picture can have, so a known id is still refused when the
    // picture doesn't offer it. The helpers lean on this: several of them panic on a picture of
    // the wrong kind.
    if (found == targets.end())
        return std::unexpected(EngineError::msg(fmt::format("{} isn't an export this picture can have", id)));
    const ExportTarget& target = *found;

    if (id == "bin") return native_data(c, shown);
    if (id == "asm") {
        auto data = native_data(c, shown);
        if (!data) return std::unexpected(std::move(data.error()));
        // The layout word is the tag as the opener reads it from a file name: without its dot.
        const std::string tag = bin_file_tag(c, *data);
        // A tag of ".k" becomes the layout word "k", and an empty tag stays empty.
        // open_data_source passes this word on just as it would a file name's tag, so both ways
        // lead to the same layout.
        return write_data_source(c, *data, std::string_view(tag).substr(tag.starts_with('.') ? 1 : 0), options.asm_);
    }
    if (id == "png" || id == "png-screen" || id == "png-display" || id == "gif-display")
        return picture_file(c, shown, id, options);
    if (id == "prg") return program_file(c, shown);
    if (id == "viewer-asm") {
        if (options.asm_ == Assembler::ca65)
            return std::unexpected(EngineError::msg(
                "The viewer source is for KickAssembler or ACME: the assemblers it is checked with, byte for byte "
                "(64tass and ca65 aren't)."));
        // The source is written from the finished program, so a picture whose program can't be
        // made fails here with that error.
        auto program = export_program(c, shown);
        if (!program) return std::unexpected(std::move(program.error()));
        auto source = write_viewer_source(s, *program, options.asm_, options.file);
        if (!source) return std::unexpected(std::move(source.error()));
        return Bytes(source->begin(), source->end());
    }
    // The standard files' export ids are their table ids, so a new row gets its writer without a
    // change here.
    if (const StandardFile* row = StandardFile::by_id(id)) return standard_file(c, shown, *row, options);
    // "charset", "screen-map" and "charpad" belong to two families whose data is laid out
    // differently, so the id alone can't choose the writer.
    const FormatFamily family = describe_format(s.format).family;
    if (family == FormatFamily::charset_logo && (id == "charset" || id == "screen-map" || id == "charpad"))
        return ecm_piece(c, shown, target);
    if (family == FormatFamily::sprite_sheet && (id == "spritepad" || id == "sprite-blocks"))
        return sprite_sheet_piece(c, shown, target);
    if (family == FormatFamily::chars && (id == "charset" || id == "screen-map" || id == "color-map" || id == "charpad"))
        return chars_piece(c, shown, target);
    for (const FliFileKind& kind : fli_file_kinds())
        if (kind.id == id) return fli_file(c, shown, kind);
    // The targets whose writers come later.
    return std::unexpected(not_yet(target));
}

// Makes names that open_picture_file can read again: what a reader needs to know of the layout
// stands between the stem and the extension. data is used for "bin" alone, whose tag may depend on
// the bytes.
std::string export_file_name(const Conversion& c, const IndexImage& shown, std::string_view id, std::string_view stem,
                             std::span<const std::uint8_t> data) {
    struct Named {
        std::string_view id, suffix;
    };
    static constexpr std::array<Named, 7> fixed{{
        {"png", ".png"},
        {"png-screen", ".screen.png"},
        {"png-display", ".display.png"},
        {"gif-display", ".display.gif"},
        {"screen-map", ".map.bin"},
        {"color-map", ".colors.bin"},
        {"viewer-asm", ".viewer.asm"},
    }};
    for (const Named& row : fixed)
        if (row.id == id) return fmt::format("{}{}", stem, row.suffix);
    // The tag brings its own dot, or is empty: stem "pic" gives "pic.kb-12.bin" or plain
    // "pic.bin".
    if (id == "bin") return fmt::format("{}{}.bin", stem, bin_file_tag(c, data));
    if (id == "spritepad" || id == "sprite-blocks") {
        const SheetSize sheet = sheet_size(c.settings);
        // A sheet of 4 by 2 is named "pic.spr-4x2.spd", and split_file_name later finds "spr-4x2"
        // as the tag, which the sprite readers receive. When the sheet doesn't ask for this, the
        // plain extension below is used.
        if (sheet.width_in_name())
            return fmt::format("{}.spr-{}x{}.{}", stem, sheet.across, sheet.down, id == "spritepad" ? "spd" : "spr");
    }
    const std::vector<ExportTarget> targets = list_export_targets(c, shown);
    const auto found = std::find_if(targets.begin(), targets.end(), [&](const ExportTarget& t) { return t.id == id; });
    // An id missing from the list still gets a name, ending in ".bin", since this method has no
    // way to report an error.
    return fmt::format("{}.{}", stem, found == targets.end() ? std::string_view("bin") : found->ext);
}

// Builds the part of a .bin name that describes data which has no header to do so. It starts with
// a dot, or is empty for a format without a tag, and callers add it straight after the stem.
std::string bin_file_tag(const Conversion& c, std::span<const std::uint8_t> data) {
    const Settings& s = c.settings;
    const Format f = s.format;
    const FormatInfo& info = describe_format(f);
    if (info.family == FormatFamily::bitmap_sprites) {
        // "h" or "k" for the bitmap, "s", "b" or "f" for the borders it opens, "n" for NTSC; then the
        // sprite count, which follows the plain bitmap data and $D025, $D026.
        static constexpr std::array<std::string_view, 3> borders{"s", "b", "f"};
        const bool hires = info.bitmap == BitmapMode::hires;
        // The count stands after the plain data and two colour bytes: offset 9,002 for hires,
        // 10,003 for multicolour.
        const std::size_t at = hires ? HIRES_DATA_BYTES + 2 : MULTICOLOR_DATA_BYTES + 2;
        // Data that ends before the count gives 0 instead of a read past the end.
        const unsigned count = data.size() > at ? data[at] : 0;
        // A multicolour picture with border kind 1, NTSC video and 12 sprites becomes ".kbn-12".
        // The lookup uses at(), so a border kind outside the three letters throws.
        return fmt::format(".{}{}{}-{}", hires ? "h" : "k",
                           borders.at(static_cast<std::size_t>(border_kind(info.screen))),
                           info.video == "ntsc" ? "n" : "", count);
    }
    const std::string_view tag = info.data_tag;
    if (tag.empty()) return "";
    // A 48 MHz picture's tag says so where the format lets the user choose its clock.
    const std::string_view mhz48 = FormatClocks::of(f).count > 1 && s.clock == Clock::mhz48 ? "-48" : "";
    switch (info.family) {
        case FormatFamily::charset_logo:
        case FormatFamily::chars: {
            // Counted in characters, not pixels, because the maps in the data have one entry a
            // cell.
            const CellCount cells = character_cells(s);
            return fmt::format(".{}-{}x{}", tag, cells.across, cells.down);
        }
        case FormatFamily::sprite_sheet: {
            const SheetSize sheet = sheet_size(s);
            return fmt::format(".{}-{}x{}", tag, sheet.across, sheet.down);
        }
        case FormatFamily::mixed:
            // The height, the two y values, the chunky mode and the clock all go into the name,
            // since the settings don't travel with the raw bytes.
            return fmt::format(".{}-h{}-y{}-{}-{}{}", tag, s.h, s.mixed.y0, s.mixed.y1, s.mixed.chunky.name(), mhz48);
        default: break;
    }
    // A free-size picture's tag records its size.
    if (info.size.kind == CanvasSize::Kind::free) return fmt::format(".{}-{}x{}", tag, s.w, s.h);
    // Formats of fixed size need no measurements, so the tag stands alone, with the clock added
    // where it applies.
    return fmt::format(".{}{}", tag, mhz48);
}

}  // namespace kelvorin::core
