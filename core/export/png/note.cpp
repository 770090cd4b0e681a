/*
 * Builds the note of a PNG from a conversion, writes it as JSON and reads it back from a file's
 * bytes. On the way out, `Meta::from_document` gathers the settings that matter for the format,
 * with the pins and roles the conversion really used, and `to_json` writes them. On the way in,
 * `parse` finds the text chunk and `from_json` reads it, dropping the whole note on any error. The
 * order of `Meta::keys` ties the reader together: a key's index picks the field to read, its mark
 * in `seen` and its entry in `REQUIRED`.
 */
#include "core/export/png/note.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/chars/picture.hpp"
#include "core/koalaspr/picture.hpp"
#include "core/sprites/sheet.hpp"
#include "core/convert/conversion.hpp"
#include "core/json/reader.hpp"
#include "core/json/record.hpp"
#include "core/json/writer.hpp"
#include "core/settings/json.hpp"
#include "core/settings/pins.hpp"

#include <algorithm>
#include <cstring>

namespace kelvorin::core {
namespace {

// The taken per-line lists of a format, or none when the format has none or no taken line is set.
std::optional<LineColors> note_lines(const Settings& settings) {
    const FormatInfo& info = describe_format(settings.format);
    LineColors taken;
    // A list the format doesn't have stays empty here, so line colours left in the settings from
    // another format don't reach the note.
    if (info.line_bg) taken.bg = settings.lines.bg;
    if (info.line_border) taken.border = settings.lines.border;
    const auto set = [](const OptionalColor& c) { return c.has_value(); };
    if (std::none_of(taken.bg.begin(), taken.bg.end(), set) &&
        std::none_of(taken.border.begin(), taken.border.end(), set))
        return std::nullopt;
    return taken;
}

// Reads the value of the note's field `index` into `meta`.
json::JsonResult<void> read_field(json::TextReader& r, std::size_t index, Meta& meta) {
    // The field is assigned only after its value was read without error; otherwise the error goes
    // up and `read_note` gives no `Meta` at all.
    const auto into = [&r](auto& field, auto read) -> json::JsonResult<void> {
        auto value = read(r);
        if (!value) return std::unexpected(std::move(value.error()));
        field = std::move(*value);
        return {};
    };
    // The field's own type picks the reader, so changing a member's type in `Meta` also changes
    // what is accepted for its key.
    const auto plain = [&into](auto& field) {
        using T = std::remove_reference_t<decltype(field)>;
        return into(field, [](json::TextReader& reader) { return json::from_text<T>(reader); });
    };
    // The case numbers are positions in `Meta::keys`. Moving a key there without moving its case
    // would read values into the wrong field, and the array form, which has no names, depends on
    // the same order.
    switch (index) {
        case 0: return plain(meta.format);
        case 1: return plain(meta.w);
        case 2: return plain(meta.h);
        case 3: return plain(meta.bg);
        case 4: return plain(meta.view);
        case 5: return plain(meta.palette);
        case 6: return into(meta.mixed, &Mixed::from_json_bytes);
        case 7: return into(meta.clock, &Clock::from_json_bytes);
        case 8: return into(meta.ks, &KoalaSprites::from_json_bytes);
        case 9: return into(meta.sheet, &SpriteSheet::from_json_bytes);
        case 10: return plain(meta.reserve);
        case 11: return into(meta.chars, &Chars::from_json_bytes);
        case 12: return plain(meta.at);
        case 13: return into(meta.lines, &LineColors::from_json_bytes);
        case 14: return plain(meta.border);
        case 15: return into(meta.ecm, &Ecm::from_json_bytes);
    }
    // Not reachable from a note's content: unknown keys are skipped before this call and the array
    // form stops at index 14. It catches a key added to `Meta::keys` without a case here.
    throw Panic("Meta: no such field");
}

// The fields a note must have: format, w, h, view and palette.
constexpr std::array<bool, Meta::keys.size()> REQUIRED{true,  true,  true,  false, true,  true,  false, false,
                                                       false, false, false, false, false, false, false, false};

json::JsonResult<Meta> read_note(json::TextReader& r) {
    Meta meta;
    std::array<bool, Meta::keys.size()> seen{};
    switch (r.peek()) {
        case json::Next::object: {
            KELVORIN_JSON_TRY(r.begin_object());
            for (;;) {
                auto key = r.next_key();
                if (!key) return std::unexpected(std::move(key.error()));
                if (!*key) break;
                const std::size_t i = key_index(Meta::keys, **key);
                // `key_index` gives the number of keys for a name it doesn't find. Such a value is
                // read past, so a note with extra keys still opens; extra keys aren't checked for
                // repeats either.
                if (i == Meta::keys.size()) {
                    KELVORIN_JSON_TRY(r.skip_value());
                    continue;
                }
                if (seen[i]) return std::unexpected(r.fail_after_key("a key given twice"));
                seen[i] = true;
                KELVORIN_JSON_TRY(read_field(r, i, meta));
            }
            KELVORIN_JSON_TRY(r.end_object());
            break;
        }
        case json::Next::array: {
            KELVORIN_JSON_TRY(r.begin_array());
            // The array form has no names, so position i is key i, and exactly 15 values are read.
            // `ecm`, at index 15, stays none.
            for (std::size_t i = 0; i < Meta::array_values; ++i) {
                auto more = r.next_element();
                if (!more) return std::unexpected(std::move(more.error()));
                if (!*more) return std::unexpected(r.fail("fewer than the note's values"));
                seen[i] = true;
                KELVORIN_JSON_TRY(read_field(r, i, meta));
            }
            KELVORIN_JSON_TRY(r.end_array());
            break;
        }
        default: return std::unexpected(r.fail_next("a note is an object or an array"));
    }
    // This matters for the object form; the array form has marked all required fields by now. A
    // key added to `Meta::keys` without its own entry in `REQUIRED` counts as optional, since the
    // rest of the array is filled with false.
    for (std::size_t i = 0; i < REQUIRED.size(); ++i)
        if (REQUIRED[i] && !seen[i]) return std::unexpected(r.fail("a required key is missing"));
    return meta;
}

// The caller must make sure that four bytes stand at `at`. Each byte is widened before its shift,
// so a first byte of 128 or more doesn't shift into an int's sign bit. The bytes 0, 0, 1, 44 give
// 300.
std::uint32_t big_endian32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

// The text of the note's chunk, or none.
std::optional<std::string_view> note_chunk_text(std::span<const std::uint8_t> png) {
    // Twenty bytes are the 8-byte signature and the smallest chunk: length, type and CRC of 4
    // bytes each. The first header can then be read within bounds, and the check at the loop's end
    // ensures the same for the later ones.
    if (png.size() < 20) return std::nullopt;
    std::uint64_t at = 8;
    for (;;) {
        const std::uint64_t length = big_endian32(png, at);
        const auto type = png.subspan(at + 4, 4);
        const std::uint64_t data = at + 8;
        // The sum is done in 64 bits, so even the largest 32-bit length can't wrap round and pass.
        if (data + length > png.size()) return std::nullopt;
        const auto is = [&type](const char* name) { return std::memcmp(type.data(), name, 4) == 0; };
        // The length is tested first, so the keyword and its closing zero lie inside the chunk
        // before they are compared. The zero keeps a longer keyword that merely starts the same
        // from matching.
        if (is("tEXt") && length >= NOTE_KEYWORD.size() + 1 &&
            std::memcmp(png.data() + data, NOTE_KEYWORD.data(), NOTE_KEYWORD.size()) == 0 &&
            png[data + NOTE_KEYWORD.size()] == 0) {
            const std::uint64_t text = data + NOTE_KEYWORD.size() + 1;
            // The view points into the caller's bytes and is valid only as long as they are. With
            // the 8-letter keyword and its zero, a chunk of length 109 gives 100 bytes of text.
            return std::string_view(reinterpret_cast<const char*>(png.data() + text), data + length - text);
        }
        if (is("IEND")) return std::nullopt;
        // Length, type and CRC take 12 bytes beside the data: a first chunk at 8 with 13 data
        // bytes puts the next at 33.
        at += 12 + length;
        if (at + 12 > png.size()) return std::nullopt;
    }
}

}  // namespace

Meta Meta::from_document(const Conversion& conversion, std::string_view view) {
    const Settings& s = conversion.settings;
    const FormatInfo& info = describe_format(s.format);
    Meta meta;
    meta.format = s.format;
    meta.w = s.w;
    meta.h = s.h;
    meta.bg = conversion.background;
    // A koala note always names a background: colour 0 stands in when the conversion has none,
    // until the export puts in the one its data was encoded with.
    if (is_plain_multicolor_bitmap(s.format) && !meta.bg) meta.bg = 0;
    meta.view = std::string(view);
    meta.palette = conversion.palette;
    if (info.family == FormatFamily::mixed) meta.mixed = s.mixed;
    // The clock is told where the format lets the user choose it; elsewhere the format fixes it.
    if (FormatClocks::of(s.format).count > 1) meta.clock = s.clock;
    PlacedPins placed = ks_with_placed_pins(conversion);
    meta.ks = std::move(placed.ks);
    meta.sheet = std::move(placed.sheet);
    if (is_multicolor_bitmap(s.format)) meta.reserve = s.cells.reserve;
    // A character picture's settings with its shared colours filled in, so that it opens again alike.
    if (const auto* chars = conversion.picture ? picture_as<CharsPicture>(*conversion.picture) : nullptr) {
        Chars kept = s.chars;
        // Only the colours the mode shares are replaced; the others stay as the user's settings
        // have them.
        for (std::size_t k = 0; k < shared_color_count(chars->setup.mode); ++k) kept.colors[k] = chars->setup.shared[k];
        meta.chars = kept;
    }
    meta.lines = note_lines(s);
    if (info.border) meta.border = s.border;
    if (info.family == FormatFamily::charset_logo) meta.ecm = s.ecm;
    return meta;
}

std::string Meta::to_json() const {
    json::TextWriter out(json::Layout::compact);
    out.begin_object();
    json::write_entry(out, "format", format);
    json::write_entry(out, "w", w);
    json::write_entry(out, "h", h);
    // Written without a test, like `mixed` below, so that an absent value appears as null; the
    // other optional fields are tested first and left out.
    json::write_entry(out, "bg", bg);
    json::write_entry(out, "view", view);
    write_note_palette_compact(out, palette);
    Mixed::to_json_compact(out, mixed);
    if (clock) Clock::to_json_compact(out, clock);
    if (ks) KoalaSprites::to_json_compact(out, ks);
    if (sheet) SpriteSheet::to_json_compact(out, sheet);
    if (reserve) json::write_entry(out, "reserve", reserve);
    if (chars) Chars::to_json_compact(out, chars);
    if (at) write_note_at_compact(out, at);
    if (lines) LineColors::to_json_compact(out, lines);
    if (border) json::write_entry(out, "border", border);
    if (ecm) Ecm::to_json_compact(out, ecm);
    out.end_object();
    return out.take();
}

std::optional<Meta> Meta::from_json(std::string_view text) {
    json::TextReader reader(text);
    auto meta = read_note(reader);
    // `finish` is asked only after a note was read; it turns down text that goes on after the
    // value.
    if (!meta || !reader.finish()) return std::nullopt;
    return std::move(*meta);
}

std::optional<Meta> Meta::parse(std::span<const std::uint8_t> png) {
    const auto text = note_chunk_text(png);
    if (!text) return std::nullopt;
    return from_json(*text);
}

PlacedPins ks_with_placed_pins(const Conversion& conversion) {
    PlacedPins out;
    // A sprite sheet is kept as the roles it was encoded with, so that it converts again alike.
    if (const auto* sheet = conversion.picture ? picture_as<SpriteSheetPicture>(*conversion.picture) : nullptr)
        out.sheet = sheet->roles.to_settings();
    // A bitmap with sprites keeps every sprite it placed, where it is, as a pin.
    if (const auto* ks = conversion.picture ? picture_as<KoalasprPicture>(*conversion.picture) : nullptr) {
        // The pins are built with id 0, as a placed sprite has none of its own;
        // `pin_placed_sprites` gives them their ids.
        std::vector<Pin> placed;
        for (const PlacedSprite& s : ks->sprites)
            placed.push_back({s.x, s.y, s.multicolor ? PinKind::mc : PinKind::hires, s.own, 0});
        out.ks = pin_placed_sprites(conversion.settings.ks, std::move(placed), ks->shared[0], ks->shared[1]);
    }
    return out;
}

KoalaSprites pin_placed_sprites(const KoalaSprites& settings, std::vector<Pin> placed, ColorNumber d025,
                                ColorNumber d026) {
    // One mark for each settings pin, so that no pin hands its id to two sprites. With pins 5 and
    // 7 at the same place, the first sprite there takes 5, the second 7, and a third finds none
    // and keeps 0.
    std::vector<bool> taken(settings.pins.size(), false);
    for (Pin& sprite : placed) {
        sprite.id = 0;
        for (std::size_t i = 0; i < settings.pins.size(); ++i) {
            const Pin& pin = settings.pins[i];
            // Only the place is compared, so a sprite that came out in another kind or colour
            // still keeps its pin's id.
            if (taken[i] || pin.x != sprite.x || pin.y != sprite.y) continue;
            taken[i] = true;
            sprite.id = pin.id;
            break;
        }
    }
    // Runs after all matching, so that the ids carried over are known before the sprites without
    // one are dealt with.
    assign_pin_ids(placed);
    // The copy keeps the remaining sprite settings; pins that no sprite took are dropped with the
    // old list.
    KoalaSprites out = settings;
    out.pins = std::move(placed);
    out.d025 = d025;
    out.d026 = d026;
    return out;
}

}  // namespace kelvorin::core
