/*
 * Joins the settings records' named entry points to the generic JSON templates, which find the
 * field descriptions by the type they are given. Value trees go in through `from_value`, text
 * through `from_text`, and records go out through `to_value` or `write_entry`. Records come back
 * as read, not yet fitted to a format. The last two functions take settings from a command's
 * arguments or a merged preset and turn a JSON error into an engine error whose prefix says where
 * it arose.
 */
#include "core/settings/json.hpp"

#include "core/json/reader.hpp"
#include "core/json/writer.hpp"

namespace kelvorin::core {

json::JsonResult<Settings> Settings::from_json_value(const json::Value& value) {
    return json::from_value<Settings>(value);
}

json::JsonResult<Settings> Settings::from_json(json::TextReader& reader) { return json::from_text<Settings>(reader); }

json::Value Settings::to_json_value() const { return json::to_value(*this); }

void Settings::to_json(json::TextWriter& writer) const { json::write_entry(writer, "settings", *this); }

// Reading as an optional makes null a success that holds no palette, so a caller has to test the
// result first and then the optional inside it.
json::JsonResult<std::optional<Palette>> Palette::from_json_value(const json::Value& value) {
    return json::from_value<std::optional<Palette>>(value);
}

json::JsonResult<Dither> Dither::from_json_value(const json::Value& value) { return json::from_value<Dither>(value); }

json::JsonResult<LineColors> LineColors::from_json_value(const json::Value& value) {
    return json::from_value<LineColors>(value);
}

// Asking for the vector type makes one call read the whole list, though the function belongs to a
// single zone.
json::JsonResult<std::vector<Zone>> Zone::from_json(json::TextReader& reader) {
    return json::from_text<std::vector<Zone>>(reader);
}

// The note's entries: the text reader checks every string and key for UTF-8 already, and null is
// the entry's "no record".

json::JsonResult<std::optional<KoalaSprites>> KoalaSprites::from_json_bytes(json::TextReader& reader) {
    // There are three outcomes here and in the note readers below: an error, a success holding
    // nothing for null, and a success holding a record.
    return json::from_text<std::optional<KoalaSprites>>(reader);
}

json::JsonResult<std::optional<Mixed>> Mixed::from_json_bytes(json::TextReader& reader) {
    return json::from_text<std::optional<Mixed>>(reader);
}

json::JsonResult<std::optional<SpriteSheet>> SpriteSheet::from_json_bytes(json::TextReader& reader) {
    return json::from_text<std::optional<SpriteSheet>>(reader);
}

json::JsonResult<std::optional<Chars>> Chars::from_json_bytes(json::TextReader& reader) {
    return json::from_text<std::optional<Chars>>(reader);
}

json::JsonResult<std::optional<LineColors>> LineColors::from_json_bytes(json::TextReader& reader) {
    return json::from_text<std::optional<LineColors>>(reader);
}

json::JsonResult<std::optional<Clock>> Clock::from_json_bytes(json::TextReader& reader) {
    return json::from_text<std::optional<Clock>>(reader);
}

json::JsonResult<std::optional<Ecm>> Ecm::from_json_bytes(json::TextReader& reader) {
    return json::from_text<std::optional<Ecm>>(reader);
}

// Uses the same `write_entry` as the indented project text; the call passes no layout, so
// compactness depends on the writer handed in.
void KoalaSprites::to_json_compact(json::TextWriter& writer, const std::optional<KoalaSprites>& ks) {
    json::write_entry(writer, "ks", ks);
}

void Mixed::to_json_compact(json::TextWriter& writer, const std::optional<Mixed>& mixed) {
    json::write_entry(writer, "mixed", mixed);
}

void SpriteSheet::to_json_compact(json::TextWriter& writer, const std::optional<SpriteSheet>& sheet) {
    json::write_entry(writer, "sheet", sheet);
}

void Chars::to_json_compact(json::TextWriter& writer, const std::optional<Chars>& chars) {
    json::write_entry(writer, "chars", chars);
}

void LineColors::to_json_compact(json::TextWriter& writer, const std::optional<LineColors>& lines) {
    json::write_entry(writer, "lines", lines);
}

void Clock::to_json_compact(json::TextWriter& writer, const std::optional<Clock>& clock) {
    json::write_entry(writer, "clock", clock);
}

void Ecm::to_json_compact(json::TextWriter& writer, const std::optional<Ecm>& ecm) {
    json::write_entry(writer, "ecm", ecm);
}

// The colours are no optional, unlike the other note entries, so this one has no absent form.
void write_note_palette_compact(json::TextWriter& writer, const PaletteColors& colors) {
    json::write_entry(writer, "palette", colors);
}

void write_note_at_compact(json::TextWriter& writer, const std::optional<std::array<std::uint64_t, 2>>& at) {
    json::write_entry(writer, "at", at);
}

Result<Settings> arg_settings(const json::Value& args) {
    // Gives the reference below a named null to bind to, one that outlives the statement.
    static const json::Value null_value;
    // `is_object` is tested first, so `contains` and `at` are reached only for an object.
    const json::Value& value = args.is_object() && args.contains("settings") ? args.at("settings") : null_value;
    auto settings = Settings::from_json_value(value);
    if (!settings) return std::unexpected(EngineError::msg("settings: " + EngineError(settings.error()).display()));
    return std::move(*settings);
}

// Nothing is merged here: `merged` must already be the complete tree, and the name serves only the
// error message.
Result<Settings> settings_from_preset_value(std::string_view preset_name, const json::Value& merged) {
    auto settings = Settings::from_json_value(merged);
    if (!settings)
        return std::unexpected(EngineError::msg("the preset " + std::string(preset_name) +
                                                " doesn't fit these settings: " +
                                                EngineError(settings.error()).display()));
    // The move hands the record over to the other result type without copying its strings and
    // lists.
    return std::move(*settings);
}

}  // namespace kelvorin::core
