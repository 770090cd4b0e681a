// Per-line colours: the background ($D021) and border ($D020) colour that single raster lines of a
// picture set for themselves, and how those lists become one colour a picture line.
//
// The operations read settings fitted by `Settings::effective` (its `format`, `h` and `lines`), but
// take lists of any length. No list (std::nullopt) is distinct from an empty list: it tells the
// caller that the whole picture uses its single colour.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/json/fwd.hpp"
#include "core/settings/fields.hpp"

namespace kelvorin::core {

struct Settings;

// One colour index 0-15 a picture line, line 0 the top one.
using LineList = std::vector<std::uint8_t>;

struct ResolvedLines {
    std::optional<LineList> bg;
    std::optional<LineList> border;
    friend bool operator==(const ResolvedLines&, const ResolvedLines&) = default;
};

// The user's choices, one optional entry a picture line; once fitted each list is empty or `h` long.
struct LineColors {
    std::vector<OptionalColor> bg;
    std::vector<OptionalColor> border;

    // The lists of the formats that have them, unset lines taking the fill colours; none for a
    // format without that kind of list or a list with no set entry.
    static ResolvedLines resolve(const Settings& settings, std::uint8_t bg_fill, std::uint8_t border_fill);

    static constexpr std::array<std::string_view, 2> keys{"bg", "border"};
    static constexpr std::size_t field_index(std::string_view key) { return key_index(keys, key); }
    // JSON forms (core/settings/json.hpp): the value of `lines`, and the PNG note's entry "lines",
    // which may be null.
    static json::JsonResult<LineColors> from_json_value(const json::Value& value);
    static json::JsonResult<std::optional<LineColors>> from_json_bytes(json::TextReader& reader);
    static void to_json_compact(json::TextWriter& writer, const std::optional<LineColors>& lines);
    friend bool operator==(const LineColors&, const LineColors&) = default;
};

// None when no entry is set; otherwise `lines` colours, entry i's where it is set and `fill`
// elsewhere, all cut to their low four bits. Entries past `lines` are ignored.
std::optional<LineList> expand_line_list(std::span<const OptionalColor> list, std::size_t lines, std::uint8_t fill);

// koalafli changes its background only every other line: line 0 alone, then the pairs (1, 2),
// (3, 4), …; both lines of a pair take the first line's entry when it is set, else the second's.
std::vector<OptionalColor> pair_koalafli_backgrounds(std::vector<OptionalColor> list);

// The background behind every line: the resolved list, or `h` copies of `background` & 15.
LineList line_backgrounds(const Settings& settings, std::uint8_t background);

// The border beside every line, unset lines taking `border`; none when no line sets one. With
// `fli_rule` and format fli, the VIC's FLI limit on border changes is applied.
std::optional<LineList> line_borders(const Settings& settings, std::uint8_t background, std::uint8_t border,
                                     bool fli_rule);

// The borders FLI can show: on lines 1-196 a line whose background changes keeps the previous line's
// border unless its own border equals its new background. As long as the shorter input.
LineList fli_border_lines(std::span<const std::uint8_t> backgrounds, std::span<const std::uint8_t> borders);

}  // namespace kelvorin::core
