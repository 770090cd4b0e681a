// The JSON form of the settings: every record described once, for the three sources it is read
// from (a value tree, JSON text, the PNG note's bytes) and the three forms it is written in (a
// tree, indented project text, compact note text).
//
// Keys, their order, defaults, required keys and the `avoid` alias live in the descriptions below;
// the readers and writers are the JSON layer's (core/json/record.hpp), so any record R of the
// settings reads with json::from_value<R>(tree) or json::from_text<R>(reader) and writes with
// json::to_value(r), json::put_entry(object, key, r) or json::write_entry(writer, key, r). The named
// entry points (Settings::from_json_value and the others in the records' headers, and the ones
// below) are the ones the rest of the program calls. The readers check kinds and integer widths
// only: fitting what was read to a format is `Settings::effective`.
//
// What differs by source: a tree's messages carry no position, an array too long is "invalid
// length {n}, expected fewer elements in array", and an enumeration of the wrong JSON type
// "expected string or map"; text adds " at line L column C", says "trailing characters" (or
// "trailing comma") at the first element too many and "expected value" for an enumeration of the
// wrong type, and refuses a key given twice. The note's entries are text too and may be null.
#pragma once

#include "core/json/record.hpp"
#include "core/settings/settings.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvorin::core {

namespace json {

namespace detail {
inline std::array<float, 2> curve_point_form(const CurvePoint& p) { return {p.x, p.y}; }
inline CurvePoint curve_point_from(std::array<float, 2> a) { return {a[0], a[1]}; }
}  // namespace detail

// A tone curve point is the pair [x, y].
template <>
struct KindFor<CurvePoint> {
    using type = Mapped<CurvePoint, Fixed<Float<float>, 2>, &detail::curve_point_form, &detail::curve_point_from>;
};

template <>
struct Description<FrameSettings> {
    static constexpr std::string_view name = "FrameSettings";
    static constexpr std::array fields{
        field<&FrameSettings::mode>("mode"),
        field<&FrameSettings::zoom>("zoom"),
        field<&FrameSettings::pan>("pan"),
        field<&FrameSettings::place>("place", {.omit_when_absent = true}),
        field<&FrameSettings::rotate>("rotate"),
        field<&FrameSettings::flip_h>("flip_h"),
        field<&FrameSettings::flip_v>("flip_v"),
        field<&FrameSettings::aspect>("aspect"),
        field<&FrameSettings::filter>("filter"),
        field<&FrameSettings::matte>("matte"),
    };
};

template <>
struct Description<Tone> {
    static constexpr std::string_view name = "Tone";
    static constexpr std::array fields{
        field<&Tone::brightness>("brightness"), field<&Tone::contrast>("contrast"),
        field<&Tone::gamma>("gamma"),           field<&Tone::saturation>("saturation"),
        field<&Tone::hue>("hue"),               field<&Tone::sharpen>("sharpen"),
        field<&Tone::black>("black"),           field<&Tone::curve>("curve"),
    };
};

template <>
struct Description<Palette> {
    static constexpr std::string_view name = "Palette";
    static constexpr std::array fields{field<&Palette::rgb>("rgb", {.required = true})};
};

template <>
struct Description<Dither> {
    static constexpr std::string_view name = "Dither";
    static constexpr std::array fields{
        field<&Dither::method>("method"),   field<&Dither::strength>("strength"),
        field<&Dither::spread>("spread"),   field<&Dither::serpentine>("serpentine"),
        field<&Dither::wide>("wide"),       field<&Dither::pattern>("pattern"),
        field<&Dither::simplify>("simplify"),
    };
};

template <>
struct Description<Edges> {
    static constexpr std::string_view name = "Edges";
    static constexpr std::array fields{field<&Edges::protect>("protect"), field<&Edges::grow>("grow")};
};

template <>
struct Description<Cells> {
    static constexpr std::string_view name = "Cells";
    static constexpr std::array fields{field<&Cells::bg>("bg"), field<&Cells::reserve>("reserve")};
};

template <>
struct Description<Mixed> {
    static constexpr std::string_view name = "Mixed";
    static constexpr std::array fields{field<&Mixed::y0>("y0"), field<&Mixed::y1>("y1"),
                                       field<&Mixed::chunky>("chunky")};
};

template <>
struct Description<Ecm> {
    static constexpr std::string_view name = "Ecm";
    static constexpr std::array fields{
        field<&Ecm::shape>("shape"),   field<&Ecm::cut>("cut"),   field<&Ecm::limit>("limit"),
        field<&Ecm::reduce>("reduce"), field<&Ecm::clean>("clean"), field<&Ecm::mode>("mode"),
        field<&Ecm::reserved>("reserved"),
    };
};

template <>
struct Description<Chars> {
    static constexpr std::string_view name = "Chars";
    static constexpr std::array fields{
        field<&Chars::colors>("colors"), field<&Chars::per_char>("per_char"), field<&Chars::limit>("limit"),
        field<&Chars::reduce>("reduce"), field<&Chars::reserved>("reserved"),
    };
};

template <>
struct Description<SpriteSheet> {
    static constexpr std::string_view name = "SpriteSheet";
    static constexpr std::array fields{
        field<&SpriteSheet::colors>("colors"), field<&SpriteSheet::clear>("clear"),
        field<&SpriteSheet::matches>("matches"), field<&SpriteSheet::owns>("owns"),
        field<&SpriteSheet::auto_>("auto"),
    };
};

template <>
struct Description<Pin> {
    static constexpr std::string_view name = "Pin";
    static constexpr std::array fields{
        field<&Pin::x>("x", {.required = true}), field<&Pin::y>("y", {.required = true}),
        field<&Pin::kind>("kind"), field<&Pin::own>("own"), field<&Pin::id>("id"),
    };
};

template <>
struct Description<Zone> {
    static constexpr std::string_view name = "Zone";
    static constexpr std::array fields{
        field<&Zone::x>("x", {.required = true}), field<&Zone::y>("y", {.required = true}),
        field<&Zone::w>("w"), field<&Zone::h>("h"),
    };
};

template <>
struct Description<KoalaSprites> {
    static constexpr std::string_view name = "KoalaSprites";
    static constexpr std::array fields{
        field<&KoalaSprites::auto_>("auto"),
        field<&KoalaSprites::kinds>("kinds"),
        field<&KoalaSprites::d025>("d025"),
        field<&KoalaSprites::d026>("d026"),
        field<&KoalaSprites::blend>("blend"),
        field<&KoalaSprites::pins>("pins"),
        field<&KoalaSprites::zones>("zones", {.alias = "avoid"}),
        field<&KoalaSprites::zone_dma>("zone_dma"),
    };
};

template <>
struct Description<Fli> {
    static constexpr std::string_view name = "Fli";
    static constexpr std::array fields{
        field<&Fli::d025>("d025"), field<&Fli::d026>("d026"), field<&Fli::owns>("owns"),
        field<&Fli::picked>("picked"), field<&Fli::bg>("bg"),
    };
};

template <>
struct Description<Scpu> {
    static constexpr std::string_view name = "Scpu";
    static constexpr std::array fields{field<&Scpu::vic>("vic")};
};

template <>
struct Description<LineColors> {
    static constexpr std::string_view name = "LineColors";
    static constexpr std::array fields{field<&LineColors::bg>("bg"), field<&LineColors::border>("border")};
};

template <>
struct Description<Settings> {
    static constexpr std::string_view name = "Settings";
    static constexpr std::array fields{
        field<&Settings::format>("format"),
        field<&Settings::w>("w"),
        field<&Settings::h>("h"),
        field<&Settings::frame>("frame"),
        field<&Settings::tone>("tone"),
        field<&Settings::palette>("palette"),
        field<&Settings::custom_palette>("custom_palette"),
        field<&Settings::allowed>("allowed"),
        field<&Settings::dither>("dither"),
        field<&Settings::edges>("edges"),
        field<&Settings::cells>("cells"),
        field<&Settings::mixed>("mixed"),
        field<&Settings::ecm>("ecm"),
        field<&Settings::chars>("chars"),
        field<&Settings::sprites>("sprites"),
        field<&Settings::ks>("ks"),
        field<&Settings::fli>("fli"),
        field<&Settings::scpu>("scpu"),
        field<&Settings::lines>("lines"),
        field<&Settings::border>("border"),
        field<&Settings::quality>("quality"),
        field<&Settings::clock>("clock"),
        field<&Settings::clock_choice>("clock_choice", {.omit_when_absent = true}),
    };
};

namespace detail {
// The descriptions and the records' own key tables must never drift apart.
template <class R>
constexpr bool keys_match_record() {
    const auto& fields = Description<R>::fields;
    if (fields.size() != R::keys.size()) return false;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].key != R::keys[i] || R::field_index(fields[i].key) != i) return false;
    return true;
}
}  // namespace detail

static_assert(detail::keys_match_record<Settings>() && detail::keys_match_record<FrameSettings>() &&
              detail::keys_match_record<Tone>() && detail::keys_match_record<Palette>() &&
              detail::keys_match_record<Dither>() && detail::keys_match_record<Edges>() &&
              detail::keys_match_record<Cells>() && detail::keys_match_record<Mixed>() &&
              detail::keys_match_record<Ecm>() && detail::keys_match_record<Chars>() &&
              detail::keys_match_record<SpriteSheet>() && detail::keys_match_record<Pin>() &&
              detail::keys_match_record<Zone>() && detail::keys_match_record<KoalaSprites>() &&
              detail::keys_match_record<Fli>() && detail::keys_match_record<Scpu>() &&
              detail::keys_match_record<LineColors>());
static_assert(KoalaSprites::field_index("avoid") == 6);

}  // namespace json

// The settings argument of a command (`set_settings`, `set_sheet_roles`): the member `settings`
// of the argument object, which has no default: absent, or arguments that are no object, read as
// null and fail. A failure is "settings: {message}".
Result<Settings> arg_settings(const json::Value& args);

// Settings read back from a preset merged into the current settings' tree; a failure is "the
// preset {name} doesn't fit these settings: {message}".
Result<Settings> settings_from_preset_value(std::string_view preset_name, const json::Value& merged);

// The PNG note's entries that are no settings record: "palette", the note's 16 colours as [r, g, b]
// triples, and "at", a pair of unsigned sizes or null.
void write_note_palette_compact(json::TextWriter& writer, const PaletteColors& colors);
void write_note_at_compact(json::TextWriter& writer, const std::optional<std::array<std::uint64_t, 2>>& at);

}  // namespace kelvorin::core
