/*
 * Decides which downloads a converted picture offers, and in what order. The choice depends on the
 * format's family and flags, on whether the conversion has a picture object, and on trial
 * encodings of the painted image, so a hand edit can add or remove entries. list_export_targets
 * drives it: files for other programs first, then the raw data with its pieces and source, then
 * the images, and last the program, which is moved to the front. Nothing is exported here; a
 * target only names and describes a file.
 */
#include "core/export/targets.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/chars/picture.hpp"
#include "core/export/bitmap.hpp"
#include "core/export/descriptions.hpp"
#include "core/export/files.hpp"
#include "core/fli/file_kind.hpp"
#include "core/prg/fullraced/fit_report.hpp"
#include "core/settings/lines.hpp"

#include <algorithm>

namespace kelvorin::core {
namespace {

// The braces fill ExportTarget by position, so the arguments must keep the order of its fields.
ExportTarget target(std::string_view id, std::string name, std::string_view ext, std::string description,
                    ExportKind kind) {
    return {id, std::move(name), ext, std::move(description), kind};
}

// Encodes the picture just to see whether it works. A missing picture object doesn't count as a
// failure here; the later steps test for it themselves.
bool picture_data_fails(const Conversion& c, const IndexImage& image) {
    return c.picture && !c.picture->data(image).has_value();
}

// The plain bitmaps and the raced formats: their data and viewers are made from their pixels alone.
bool encoded_from_pixels(const FormatInfo& info) { return info.family == FormatFamily::bitmap || info.raced; }

// Koala's per-line backgrounds fit a Koala file only when they all are the picture's one background.
bool line_backgrounds_fit(const Conversion& c) {
    const auto& bg = c.settings.lines.bg;
    // With no line given a color of its own the answer is yes, even when the conversion has no
    // background to compare with.
    if (std::none_of(bg.begin(), bg.end(), [](const OptionalColor& e) { return e.has_value(); })) return true;
    if (!c.background) return false;
    const LineList lines = line_backgrounds(c.settings, *c.background);
    // Compares the resolved color of each line with the low four bits of the background. Entries
    // that merely repeat the background still fit: with background 6, lines set to 6 pass, and a
    // single line resolved to 2 fails.
    return std::all_of(lines.begin(), lines.end(), [&](std::uint8_t v) { return v == (*c.background & 15); });
}

// FLI Designer's files have no background: the picture's must be black on every line.
bool fli_designer_fits(const Conversion& c) {
    // The background must exist and be 0 before the lines are resolved; a line with a color of its
    // own can still break the rule, hence the second test.
    if (!c.background || *c.background != 0) return false;
    const LineList lines = line_backgrounds(c.settings, 0);
    return std::all_of(lines.begin(), lines.end(), [](std::uint8_t v) { return v == 0; });
}

void add_fli_file_targets(std::vector<ExportTarget>& list, const Conversion& c) {
    for (const FliFileKind& row : fli_file_kinds()) {
        // Keeps the file kinds of the picture's own pixel mode: multicolor kinds for multicolor
        // FLI, the others for hires.
        if (row.mc != has_multicolor_pixels(describe_format(c.settings.format))) continue;
        if (row.id == "fli" && !fli_designer_fits(c)) continue;
        std::string name(row.label);
        // A label ending in its own extension in brackets, such as `Name (.ext)`, loses that
        // ending, since the target carries the extension in a field of its own.
        const std::string suffix = " (." + std::string(row.ext) + ")";
        while (name.ends_with(suffix)) name.resize(name.size() - suffix.size());
        // The extension doubles as the id, so two kinds offered for one picture need different
        // extensions to stay distinct.
        list.push_back(target(row.ext, std::move(name), row.ext, std::string(row.description), ExportKind::standardfile));
    }
}

// Table A: the files for other C64 programs.
void add_program_files(std::vector<ExportTarget>& list, const Conversion& c, const IndexImage& image) {
    // The formats below whose files come from the picture object offer nothing without it, so no
    // entry is listed that couldn't be made.
    const bool p = c.picture != nullptr;
    const FormatInfo& info = describe_format(c.settings.format);
    const bool multicolor = info.bitmap == BitmapMode::multicolor;
    switch (info.family) {
        case FormatFamily::bitmap:
            // The background test matters for multicolor alone; hires passes without it.
            if (!multicolor || line_backgrounds_fit(c)) add_standard_file_targets(list, multicolor);
            break;
        // The standard files hold the bitmap within the closed borders.
        case FormatFamily::bitmap_sprites:
            // The call serves as a test and its bytes are dropped: it gives a value only when the
            // painted picture uses no sprites, as the standard files have no room for them.
            if (border_kind(info.screen) == BorderKind::closed && bitmap_data_without_sprites(c, image))
                add_standard_file_targets(list, multicolor);
            break;
        case FormatFamily::fli:
            if (p) add_fli_file_targets(list, c);
            break;
        case FormatFamily::charset_logo:
            if (p)
                list.push_back(target("charpad", "CharPad project", "ctm", charpad_description(c.settings),
                                      ExportKind::standardfile));
            break;
        case FormatFamily::chars:
            // CharPad colours each character once: offered only when every character shows one colour.
            if (const auto* chars = p ? picture_as<CharsPicture>(*c.picture) : nullptr;
                chars && chars_fit_per_char_colors(*chars, image))
                list.push_back(target("charpad", "CharPad project", "ctm", charpad_description(c.settings),
                                      ExportKind::standardfile));
            break;
        case FormatFamily::sprite_sheet:
            if (p)
                list.push_back(target("spritepad", "SpritePad project", "spd", spritepad_description(c.settings),
                                      ExportKind::standardfile));
            break;
        default: break;
    }
}

// Table B: the raw data's name, or none when the picture doesn't offer it.
std::optional<std::string_view> raw_data_name(const Conversion& c) {
    const FormatInfo& info = describe_format(c.settings.format);
    // A Koala file holds one background: per-line backgrounds that differ have no raw data.
    if (is_plain_multicolor_bitmap(c.settings.format) && !line_backgrounds_fit(c)) return std::nullopt;
    // Every other format's data is its picture object's.
    if (!encoded_from_pixels(info) && c.picture == nullptr) return std::nullopt;
    // The result also steers the caller: without a name, the data pieces and the assembly source
    // are left out as well.
    return info.data_name;
}

// Table C: the pieces of the data.
void add_data_pieces(std::vector<ExportTarget>& list, const Conversion& c) {
    const Format f = c.settings.format;
    const Settings& s = c.settings;
    // raw_data_name can offer a format that is encoded from its pixels without a picture object;
    // such a conversion has no pieces to list.
    if (!c.picture) return;
    const FormatFamily family = describe_format(f).family;
    const bool characters = family == FormatFamily::chars;
    // Both character families have a charset and a map, but the logo uses one ink everywhere, so
    // the color map is for the other family alone.
    if (family == FormatFamily::charset_logo || characters) {
        list.push_back(target("charset", "Charset only", "chr", charset_only_description(s), ExportKind::bin));
        list.push_back(target("screen-map", "Screen map only", "bin", screen_map_only_description(s), ExportKind::bin));
    }
    if (characters)
        list.push_back(target("color-map", "Colors only", "bin", colors_only_description(s), ExportKind::bin));
    if (family == FormatFamily::sprite_sheet)
        list.push_back(target("sprite-blocks", "Sprites only", "spr", sprites_only_description(s), ExportKind::bin));
}

void add_picture_targets(std::vector<ExportTarget>& list, const Conversion& c) {
    list.push_back(png_target(c));
    list.push_back(screen_png_target(c));
    // The array is a temporary that lives until the loop ends, so its entries can be moved out
    // instead of copied.
    for (ExportTarget& t : display_targets(c.settings.frame.aspect, c.settings.format)) list.push_back(std::move(t));
}

bool offers_program(const Conversion& c, const IndexImage& image) {
    const Format f = c.settings.format;
    const FormatInfo& info = describe_format(f);
    // A packed picture's viewer holds only what packs into it.
    if (info.packed) {
        // Tries the painted image, not the conversion's pixels: an edit may make a picture too
        // large to pack. A report that can't be made counts as not fitting.
        const auto report = hires16_fit_report(f, image);
        // This depends on neither raw_data_name nor the line backgrounds: a Koala picture whose
        // lines differ has no raw data but still gets its program.
        return report && report->fits;
    }
    // Every other format's viewer is built from its picture object.
    return encoded_from_pixels(info) || c.picture != nullptr;
}

}  // namespace

// Gives the plain bitmap data of a sprite format when no sprite is in use, else nullopt. All tests
// that need no encoding come first, among them the one for a missing picture object, which is used
// right after.
std::optional<std::vector<std::uint8_t>> bitmap_data_without_sprites(const Conversion& c, const IndexImage& image) {
    // Only a picture within the standard screen is a plain bitmap with sprites over it.
    const FormatInfo& info = describe_format(c.settings.format);
    if (info.family != FormatFamily::bitmap_sprites || opens_borders(info.screen) || !c.picture) return std::nullopt;
    auto data = c.picture->data(image);
    if (!data) return std::nullopt;
    // The count is the last of the three extra bytes, so with no sprites the data is exactly plain
    // + 3 bytes long and ends in 0. Both are checked: the last byte of a longer block of sprite
    // data can be 0 too.
    const std::size_t plain = info.bitmap == BitmapMode::hires ? HIRES_DATA_BYTES : MULTICOLOR_DATA_BYTES;
    // The plain data, then $D025, $D026 and the sprite count.
    if (data->size() != plain + 3 || data->back() != 0) return std::nullopt;
    // Cuts off the two shared colors and the count, which leaves what a plain bitmap format would
    // give.
    data->resize(plain);
    return std::move(*data);
}

// The order of the list is the order of the calls. `image` must be the painted picture, as the
// data, the fit and the sprite tests all run on it.
std::vector<ExportTarget> list_export_targets(const Conversion& c, const IndexImage& image) {
    std::vector<ExportTarget> list;
    const Format f = c.settings.format;
    const FormatFamily family = describe_format(f).family;
    const bool characters = family == FormatFamily::chars || family == FormatFamily::charset_logo;
    // Character formats can fail to encode after an edit. Then everything built from the data
    // would fail too, so just the images, which need no charset, are offered.
    if (characters && picture_data_fails(c, image)) {
        add_picture_targets(list, c);
        return list;
    }
    add_program_files(list, c, image);
    const auto raw_name = raw_data_name(c);
    if (raw_name) {
        list.push_back(target("bin", std::string(*raw_name), "bin", raw_data_description(c.settings), ExportKind::bin));
        add_data_pieces(list, c);
        list.push_back(target("asm", "Assembly source", "asm", data_source_description(f), ExportKind::source));
    }
    add_picture_targets(list, c);
    if (offers_program(c, image)) {
        // Put in front of the finished list, while the viewer's source goes to the end, so the
        // program is the first entry whenever there is one.
        list.insert(list.begin(), program_target(c));
        list.push_back(target("viewer-asm", "Viewer source", "asm", std::string(VIEWER_SOURCE_DESCRIPTION),
                              ExportKind::source));
    }
    return list;
}

// The result is an array even when there are no targets. The kind is written by its name, so the
// output doesn't depend on the numbering of ExportKind.
nlohmann::json export_targets_to_json(const std::vector<ExportTarget>& targets) {
    nlohmann::json out = nlohmann::json::array();
    for (const ExportTarget& t : targets)
        out.push_back({{"id", t.id}, {"name", t.name}, {"ext", t.ext}, {"description", t.description},
                       {"kind", t.kind.name()}});
    return out;
}

ExportTarget png_target(const Conversion& c) {
    return target("png", "PNG, 1:1", "png", png_description(c.settings), ExportKind::png);
}

ExportTarget screen_png_target(const Conversion& c) {
    return target("png-screen", "PNG as shown on screen", "png", screen_png_description(c.settings), ExportKind::png);
}

// The GIF has the png kind as well; the extension and the id are what tell the two apart.
std::array<ExportTarget, 2> display_targets(PixelAspect aspect, Format format) {
    return {target("png-display", "PNG as C64 display", "png", display_png_description(aspect, format), ExportKind::png),
            target("gif-display", "GIF as C64 display", "gif", std::string(GIF_DISPLAY_DESCRIPTION), ExportKind::png)};
}

ExportTarget program_target(const Conversion& c) {
    return target("prg", "C64 program", "prg", program_description(c.settings), ExportKind::prg);
}

// Each row needs at least one extension: the first becomes the target's, and front() on an empty
// list is undefined.
void add_standard_file_targets(std::vector<ExportTarget>& list, bool multicolor) {
    for (const StandardFile& row : standard_files())
        if (row.multicolor == multicolor)
            list.push_back(target(row.id, std::string(row.title), row.extensions.front(), std::string(row.description),
                                  ExportKind::standardfile));
}

}  // namespace kelvorin::core
