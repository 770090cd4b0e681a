// The project file ".kelvorin": one open picture kept between sessions as an indented JSON text, and
// the records it is read into. Pictures are never embedded: the source stays a file beside the
// project and the layers are run-length texts.
//
// The parts a damaged file may lose one by one (settings, edits, sketch, selections, guides) are
// read as plain JSON values first and turned into their records by the project reader, so one
// broken part never costs the others.
#pragma once

#include "core/document/guides.hpp"
#include "core/json/record.hpp"
#include "core/layers/savedsel.hpp"
#include "core/settings/json.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace kelvorin::core {

inline constexpr std::uint32_t PROJECT_FORMAT_VERSION = 1;
// No project, however many layers and selections it keeps, comes near this.
inline constexpr std::uint64_t MAX_PROJECT_FILE_BYTES = 256ull << 20;

// The conversion quality the hand edits were painted on.
struct PaintedQuality : Enumeration<PaintedQuality> {
    enum Value : std::uint8_t { fast, best };
    static constexpr std::array<std::string_view, 2> names{"fast", "best"};
    constexpr PaintedQuality(Value v = fast) : Enumeration(static_cast<std::uint8_t>(v)) {}
    constexpr operator Value() const { return static_cast<Value>(index()); }
};

struct GuideAxisName : Enumeration<GuideAxisName> {
    enum Value : std::uint8_t { x, y };
    static constexpr std::array<std::string_view, 2> names{"x", "y"};
    constexpr GuideAxisName(Value v = x) : Enumeration(static_cast<std::uint8_t>(v)) {}
    constexpr operator Value() const { return static_cast<Value>(index()); }
};

// `imported` as stored.
struct ImportFileRecord {
    std::string name;
    std::string read_as;
    Settings settings;
    std::string picture;  // the file's own pixels as edit-layer text
};

// A project file as read, before its parts are checked.
struct ProjectFile {
    std::uint32_t kelvorin = 0;
    json::Value settings;
    std::optional<std::string> source;
    std::optional<std::string> source_abs;
    std::optional<std::string> edits;
    std::optional<std::string> sketch;
    std::optional<ImportFileRecord> imported;
    std::optional<PaintedQuality> painted;
    std::optional<json::Value> selections;
    std::optional<json::Value> guides;
    std::optional<json::Value> recovery;
};

namespace json {

namespace detail {
inline GuideAxisName guide_axis_form(GuideAxis a) { return a == GuideAxis::x ? GuideAxisName::x : GuideAxisName::y; }
inline GuideAxis guide_axis_from(GuideAxisName a) { return a == GuideAxisName::x ? GuideAxis::x : GuideAxis::y; }
}  // namespace detail

// Any value, kept as a tree; a key given twice fails as everywhere else in the file.
struct StrictAny {
    using Type = Value;
    static JsonResult<Value> from_value(const Value& v) { return v; }
    static JsonResult<Value> from_text(TextReader& r) { return r.value(DuplicateKeys::refuse); }
    static Value to_value(const Value& v) { return v; }
    static void to_text(TextWriter& w, const Value& v) { w.value(v); }
};

template <>
struct KindFor<GuideAxis> {
    using type = Mapped<GuideAxis, Enum<GuideAxisName>, &detail::guide_axis_form, &detail::guide_axis_from>;
};

template <>
struct Description<Guide> {
    static constexpr std::string_view name = "Guide";
    static constexpr std::array fields{
        field<&Guide::axis>("axis", {.required = true}),
        field<&Guide::at>("at", {.required = true}),
    };
};

template <>
struct Description<SelectionFile> {
    static constexpr std::string_view name = "SelectionFile";
    static constexpr std::array fields{
        field<&SelectionFile::name>("name", {.required = true}), field<&SelectionFile::w>("w", {.required = true}),
        field<&SelectionFile::h>("h", {.required = true}),       field<&SelectionFile::px>("px", {.required = true}),
        field<&SelectionFile::mask>("mask", {.required = true}),
    };
};

template <>
struct Description<ImportFileRecord> {
    static constexpr std::string_view name = "ImportFile";
    static constexpr std::array fields{
        field<&ImportFileRecord::name>("name", {.required = true}),
        field<&ImportFileRecord::read_as>("read_as", {.required = true}),
        field<&ImportFileRecord::settings>("settings", {.required = true}),
        field<&ImportFileRecord::picture>("picture", {.required = true}),
    };
};

template <>
struct Description<ProjectFile> {
    static constexpr std::string_view name = "ProjectFile";
    static constexpr std::array fields{
        field<&ProjectFile::kelvorin>("kelvorin", {.required = true}),
        field<&ProjectFile::settings, StrictAny>("settings", {.required = true}),
        field<&ProjectFile::source>("source"),
        field<&ProjectFile::source_abs>("source_abs"),
        field<&ProjectFile::edits>("edits"),
        field<&ProjectFile::sketch>("sketch", {.omit_when_absent = true}),
        field<&ProjectFile::imported>("imported", {.omit_when_absent = true}),
        field<&ProjectFile::painted>("painted", {.omit_when_absent = true}),
        field<&ProjectFile::selections, Optional<StrictAny>>("selections", {.omit_when_absent = true}),
        field<&ProjectFile::guides, Optional<StrictAny>>("guides", {.omit_when_absent = true}),
        field<&ProjectFile::recovery>("recovery", {.omit_when_absent = true}),
    };
};

}  // namespace json

}  // namespace kelvorin::core
