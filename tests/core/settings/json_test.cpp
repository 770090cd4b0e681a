/*
 * Checks how the settings record and its parts are read from JSON and written to it. Reading has
 * two main paths, one over a parsed `json::Value` tree and one straight over text with a
 * `json::TextReader`; they must give equal records, but word some failures differently, and the
 * text path adds line and column. A third path reads the entries of a PNG note. Small helpers turn
 * each path into a message or a record, tables of cases pin the wording, and exact texts pin the
 * writers. Random records then go through every written form and back, and Python reads the same
 * texts for comparison.
 */
#include "core/settings/json.hpp"

#include "core/json/reader.hpp"
#include "core/json/writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace kelvorin::core {
namespace {

// Both readers give a `JsonError`; its `message` field is the bare text, while the display used
// here also carries the position when the error has one. Failures found in a tree have none, those
// found in text end in `at line L column C`.
std::string message_of(const JsonError& error) { return EngineError(error).display(); }

// Reading `input` as settings from a parsed tree (the command channel parses its arguments keeping
// the last of repeated keys): the message, or "" when it reads.
std::string tree_message(const std::string& input) {
    // Syntax errors come from this parse and so carry a position even on the tree path. Once the
    // tree stands, a failure in `from_json_value` is reported without one, which is why the two
    // expectations of a case often differ by just that suffix.
    auto tree = json::parse(input);
    if (!tree) return message_of(tree.error());
    auto settings = Settings::from_json_value(*tree);
    return settings ? "" : message_of(settings.error());
}

// The same straight from the text, as the project file reads its `settings` entry.
std::string text_message(const std::string& input) {
    // `from_json` stops right after the record, so text behind it would go unnoticed without
    // `finish`. For `{"w": 1} x` the record itself reads and `finish` reports the trailing
    // characters at column 10.
    json::TextReader reader(input);
    auto settings = Settings::from_json(reader);
    if (!settings) return message_of(settings.error());
    auto end = reader.finish();
    return end ? "" : message_of(end.error());
}

// A PNG note's entries read by their byte readers; the note's other entries are skipped as the
// note's own.
struct NoteEntries {
    // An entry stays empty when its key is absent or its value is null, so the two cannot be told
    // apart afterwards. The sprite sheet goes by `sheet` in a note but by `sprites` in the
    // settings, where `sheet` is an unknown key and is skipped.
    std::optional<KoalaSprites> ks;
    std::optional<Mixed> mixed;
    std::optional<SpriteSheet> sheet;
    std::optional<Chars> chars;
    std::optional<LineColors> lines;
    std::optional<Clock> clock;
};

// Pulls the note apart key by key: open the object, take a key, hand the reader to the entry's own
// byte reader, and repeat until no key is left. The reader moves forward only, so each branch must
// consume exactly the value behind its key before the next key can be asked for.
json::JsonResult<NoteEntries> read_note(std::string_view text) {
    NoteEntries out;
    json::TextReader reader(text);
    KELVORIN_JSON_TRY(reader.begin_object());
    for (;;) {
        auto key = reader.next_key();
        // `next_key` answers on two levels: the outer result is an error in the text, an empty
        // inner optional means the object has no more keys. Hence the double dereference further
        // down.
        if (!key) return std::unexpected(key.error());
        if (!*key) break;
        // Generic in both the field and the reader function, because the six entries have
        // different types. The field is assigned after a successful read, so a failure leaves it
        // as it was and passes the error up.
        auto into = [&](auto& field, auto read) -> json::JsonResult<void> {
            auto value = read(reader);
            if (!value) return std::unexpected(value.error());
            field = std::move(*value);
            return {};
        };
        const std::string& k = **key;
        // Each branch is the bare macro and a semicolon, so the macro has to expand to a single
        // statement for the `else` chain to parse.
        if (k == "ks") KELVORIN_JSON_TRY(into(out.ks, &KoalaSprites::from_json_bytes));
        else if (k == "mixed") KELVORIN_JSON_TRY(into(out.mixed, &Mixed::from_json_bytes));
        else if (k == "sheet") KELVORIN_JSON_TRY(into(out.sheet, &SpriteSheet::from_json_bytes));
        else if (k == "chars") KELVORIN_JSON_TRY(into(out.chars, &Chars::from_json_bytes));
        else if (k == "lines") KELVORIN_JSON_TRY(into(out.lines, &LineColors::from_json_bytes));
        else if (k == "clock") KELVORIN_JSON_TRY(into(out.clock, &Clock::from_json_bytes));
        else KELVORIN_JSON_TRY(reader.skip_value());
    }
    // The loop ends when no key is left, but the object still has to be closed, and `finish` then
    // refuses anything that follows it.
    KELVORIN_JSON_TRY(reader.end_object());
    KELVORIN_JSON_TRY(reader.finish());
    return out;
}

// An empty string means the note reads, as in the two helpers above, so one table of expectations
// serves all three paths.
std::string note_message(const std::string& input) {
    auto note = read_note(input);
    return note ? "" : message_of(note.error());
}

// The separator is a comma and a space, put between elements and not at the ends; zero elements
// give an empty string. The columns expected below count those spaces: fifteen `true` take 15 * 4
// + 14 * 2 = 88 characters, after the 13 of `{"allowed": [`, so the closing bracket is at column
// 102.
std::string repeated(std::string_view element, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += (i ? ", " : "") + std::string(element);
    return out;
}

// The note reader is run on a case only when it names what the note reader says; `same_as_text`
// stands for the text reader's message, which the byte readers share.
const std::string not_a_note = "(not read as a note)";
// An empty string already means that a note reads, so these two markers need texts of their own.
// They are compared by value and must differ from any real message.
const std::string same_as_text = "(as the text reader)";

// One input with what each path says about it. Tree and text are checked for every case; the note
// field is left at its default where the input has nothing to say about notes, for instance when
// it tests a key that a note does not have.
struct Case {
    std::string input;
    std::string tree;  // "" reads
    std::string text;  // "" reads
    std::string note = not_a_note;
};

// Most cases break one thing only, so that the message shows which check spoke. Where two things
// are wrong, the case is about which of them is met first.
TEST(SettingsJson, MessagesOfEverySource) {
    // Includes the leading `one of`, so it can be put straight after `expected `. Taking it from
    // the type keeps the long list of formats out of this table.
    const std::string formats = Format::expected_names();
    // Exactly the length `allowed` demands; the same list with 15 or 17 elements is refused in the
    // cases on fixed-length arrays.
    const std::string sixteen = repeated("true", 16);
    // Sixteen rows of three, the shape a palette must have. The values do not matter here, just
    // the counts.
    const std::string palette16 = repeated("[1, 2, 3]", 16);
    // 23 elements that read well, as the array form of the default record.
    const std::string positional =
        R"("koala", 160, 200, {}, {}, "colodore", null, [)" + sixteen +
        R"(], {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, null, "fast", "64", null)";
    // A column counts from 1 and mostly names the last byte read. In `{"w": -1}` the number ends
    // at column 8, and for a repeated key it is the closing quote of the second one. A surplus
    // array element is reported at its first byte: the text reader meets it without knowing the
    // total and says `trailing characters`, whereas the tree knows the length and names it. So the
    // 24th element of the record gives `invalid length 24` in a tree and column 215 in text.
    const Case cases[] = {
        // the whole record
        {"{}", "", "", same_as_text},
        {"[]", "", ""},
        {R"(["hires", 320, 200])", "", ""},
        {"[" + positional + "]", "", ""},
        {"[" + positional + ", 0]", "invalid length 24, expected fewer elements in array",
         "trailing characters at line 1 column 215"},
        {R"("koala")", "invalid type: string \"koala\", expected struct Settings",
         "invalid type: string \"koala\", expected struct Settings at line 1 column 7"},
        {"null", "invalid type: null, expected struct Settings",
         "invalid type: null, expected struct Settings at line 1 column 4"},
        {"", "EOF while parsing a value at line 1 column 0", "EOF while parsing a value at line 1 column 0"},
        // keys: exact, unknown ones skipped at any level and however often
        {R"({"Format": "hires", "zoom": "wide", "frame": {"Zoom": 3, "x": 1, "x": [{"y": null}]}})", "", ""},
        {R"({"w": 1, "w": 2})", "", "duplicate field `w` at line 1 column 12"},
        {R"({"frame": {"zoom": 1, "zoom": 2}})", "", "duplicate field `zoom` at line 1 column 28"},
        // the first failure: byte order in a tree, text order in text
        {R"({"w": -1, "h": -2})", "invalid value: integer `-2`, expected usize",
         "invalid value: integer `-1`, expected usize at line 1 column 8"},
        // enumerations
        {R"({"format": "Koala"})", "unknown variant `Koala`, expected " + formats,
         "unknown variant `Koala`, expected " + formats + " at line 1 column 18"},
        {R"({"format": {"hires": null}})", "", ""},
        {R"({"format": {"hires": 1}})", "invalid type: integer `1`, expected unit",
         "invalid type: integer `1`, expected unit at line 1 column 22"},
        {R"({"format": {}})", "invalid value: map, expected map with a single key", "expected value at line 1 column 13"},
        {R"({"format": {"hires": null, "koala": null}})", "invalid value: map, expected map with a single key",
         "expected value at line 1 column 25"},
        {R"({"format": 1})", "invalid type: integer `1`, expected string or map", "expected value at line 1 column 12"},
        {R"({"format": null})", "invalid type: null, expected string or map", "expected value at line 1 column 12"},
        {R"({"format": ["hires"]})", "invalid type: sequence, expected string or map",
         "expected value at line 1 column 12"},
        {R"({"quality": "Best"})", "unknown variant `Best`, expected `fast` or `best`",
         "unknown variant `Best`, expected `fast` or `best` at line 1 column 18"},
        {R"({"dither": {"pattern": "x"}})",
         "unknown variant `x`, expected one of `none`, `off`, `bayer2`, `bayer4`, `bayer8`, `blue`",
         "unknown variant `x`, expected one of `none`, `off`, `bayer2`, `bayer4`, `bayer8`, `blue` at line 1 column 26"},
        {R"({"dither": {"pattern": "none", "method": "none"}})", "", ""},
        {R"({"clock": {"48": null}})", "", "", same_as_text},
        {R"({"clock": 64})", "invalid type: integer `64`, expected string or map", "expected value at line 1 column 11",
         same_as_text},
        {R"({"clock": "32"})", "unknown variant `32`, expected `64` or `48`",
         "unknown variant `32`, expected `64` or `48` at line 1 column 14", same_as_text},
        {R"({"clock": {"48": 1}})", "invalid type: integer `1`, expected unit",
         "invalid type: integer `1`, expected unit at line 1 column 18", same_as_text},
        {R"({"clock": {}})", "invalid value: map, expected map with a single key", "expected value at line 1 column 12",
         same_as_text},
        {R"({"clock_choice": null})", "", ""},
        {R"({"clock_choice": "48"})", "", ""},
        {R"({"scpu": {"vic": "C64"}})", "unknown variant `C64`, expected `c64` or `c64c`",
         "unknown variant `C64`, expected `c64` or `c64c` at line 1 column 22"},
        {R"({"ks": {"kinds": "Hires"}})", "unknown variant `Hires`, expected one of `both`, `hires`, `mc`",
         "unknown variant `Hires`, expected one of `both`, `hires`, `mc` at line 1 column 24", same_as_text},
        {R"({"ks": {"pins": [{"x": 1, "y": 2, "kind": "MC"}]}})",
         "unknown variant `MC`, expected one of `auto`, `hires`, `mc`",
         "unknown variant `MC`, expected one of `auto`, `hires`, `mc` at line 1 column 46", same_as_text},
        // integers
        {R"({"w": 160.0})", "invalid type: floating point `160.0`, expected usize",
         "invalid type: floating point `160.0`, expected usize at line 1 column 11"},
        {R"({"w": 1e2})", "invalid type: floating point `100.0`, expected usize",
         "invalid type: floating point `100.0`, expected usize at line 1 column 9"},
        {R"({"w": -1})", "invalid value: integer `-1`, expected usize",
         "invalid value: integer `-1`, expected usize at line 1 column 8"},
        {R"({"w": null})", "invalid type: null, expected usize", "invalid type: null, expected usize at line 1 column 10"},
        {R"({"w": "160"})", "invalid type: string \"160\", expected usize",
         "invalid type: string \"160\", expected usize at line 1 column 11"},
        {R"({"w": 18446744073709551615})", "", ""},
        {R"({"w": 18446744073709551616})", "invalid type: floating point `1.8446744073709552e+19`, expected usize",
         "invalid type: floating point `1.8446744073709552e+19`, expected usize at line 1 column 26"},
        {R"({"border": null})", "", ""},
        {R"({"border": 16})", "", ""},
        {R"({"border": 256})", "invalid value: integer `256`, expected u8",
         "invalid value: integer `256`, expected u8 at line 1 column 14"},
        {R"({"border": 300})", "invalid value: integer `300`, expected u8",
         "invalid value: integer `300`, expected u8 at line 1 column 14"},
        {R"({"edges": {"grow": 4294967296}})", "invalid value: integer `4294967296`, expected u32",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 29"},
        {R"({"cells": {"bg": 21}})", "", ""},
        {R"({"cells": {"reserve": -1}})", "invalid value: integer `-1`, expected u8",
         "invalid value: integer `-1`, expected u8 at line 1 column 24"},
        // floats
        {R"({"dither": {"strength": 1}})", "", ""},
        {R"({"dither": {"spread": null}})", "invalid type: null, expected f32",
         "invalid type: null, expected f32 at line 1 column 26"},
        {R"({"tone": {"brightness": null}})", "invalid type: null, expected f32",
         "invalid type: null, expected f32 at line 1 column 28"},
        {R"({"tone": {"brightness": 1e39}})", "", ""},
        {R"({"frame": {"zoom": null}})", "invalid type: null, expected f64",
         "invalid type: null, expected f64 at line 1 column 23"},
        {R"({"frame": {"rotate": true}})", "invalid type: boolean `true`, expected f64",
         "invalid type: boolean `true`, expected f64 at line 1 column 25"},
        {R"({"ks": {"blend": "0.5"}})", "invalid type: string \"0.5\", expected f32",
         "invalid type: string \"0.5\", expected f32 at line 1 column 22", same_as_text},
        // booleans and strings
        {R"({"dither": {"serpentine": 1}})", "invalid type: integer `1`, expected a boolean",
         "invalid type: integer `1`, expected a boolean at line 1 column 27"},
        {R"({"frame": {"flip_h": 1}})", "invalid type: integer `1`, expected a boolean",
         "invalid type: integer `1`, expected a boolean at line 1 column 22"},
        {R"({"ks": {"zone_dma": 1}})", "invalid type: integer `1`, expected a boolean",
         "invalid type: integer `1`, expected a boolean at line 1 column 21", same_as_text},
        {R"({"palette": 3})", "invalid type: integer `3`, expected a string",
         "invalid type: integer `3`, expected a string at line 1 column 13"},
        {R"({"frame": {"matte": "red"}})", "", ""},
        {R"({"frame": {"matte": "say \"hi\"\\"}})", "", ""},
        {R"({"frame": {"matte": null}})", "invalid type: null, expected a string",
         "invalid type: null, expected a string at line 1 column 24"},
        // fixed-length arrays
        {R"({"allowed": [)" + repeated("true", 15) + "]}", "invalid length 15, expected an array of length 16",
         "invalid length 15, expected an array of length 16 at line 1 column 102"},
        {R"({"allowed": [)" + repeated("true", 17) + "]}", "invalid length 17, expected fewer elements in array",
         "trailing characters at line 1 column 110"},
        {R"({"allowed": [1, )" + repeated("true", 15) + "]}", "invalid type: integer `1`, expected a boolean",
         "invalid type: integer `1`, expected a boolean at line 1 column 14"},
        {R"({"allowed": [0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1]})",
         "invalid type: integer `0`, expected a boolean", "invalid type: integer `0`, expected a boolean at line 1 column 14"},
        {R"({"allowed": null})", "invalid type: null, expected an array of length 16",
         "invalid type: null, expected an array of length 16 at line 1 column 16"},
        {R"({"frame": {"pan": [0.2]}})", "invalid length 1, expected an array of length 2",
         "invalid length 1, expected an array of length 2 at line 1 column 23"},
        {R"({"frame": {"pan": [0.2, 0.3, 0.4]}})", "invalid length 3, expected fewer elements in array",
         "trailing characters at line 1 column 30"},
        {R"({"frame": {"place": null}})", "", ""},
        {R"({"frame": {"place": [0.1, 0, 0.9, 1]}})", "", ""},
        {R"({"frame": {"place": [0, 0, 1]}})", "invalid length 3, expected an array of length 4",
         "invalid length 3, expected an array of length 4 at line 1 column 29"},
        {R"({"tone": {"curve": [[0.5]]}})", "invalid length 1, expected an array of length 2",
         "invalid length 1, expected an array of length 2 at line 1 column 25"},
        {R"({"tone": {"curve": [[0, 0.5, 1]]}})", "invalid length 3, expected fewer elements in array",
         "trailing characters at line 1 column 30"},
        {R"({"tone": {"curve": [{"x": 0, "y": 1}]}})", "invalid type: map, expected an array of length 2",
         "invalid type: map, expected an array of length 2 at line 1 column 20"},
        {R"({"tone": {"contrast": 2, "curve": [[0, 0.1], [1, 0.9]]}})", "", ""},
        {R"({"chars": {"colors": [null, 6]}})", "invalid length 2, expected an array of length 4",
         "invalid length 2, expected an array of length 4 at line 1 column 30", same_as_text},
        {R"({"chars": {"colors": [null, 6, null, null]}})", "", "", same_as_text},
        {R"({"chars": {"colors": [0, null, null, 300]}})", "invalid value: integer `300`, expected u8",
         "invalid value: integer `300`, expected u8 at line 1 column 40", same_as_text},
        {R"({"chars": {"colors": [0, null, null, 20]}})", "", "", same_as_text},
        {R"({"sprites": {"colors": [4, 0, 12, null]}})", "invalid type: null, expected u8",
         "invalid type: null, expected u8 at line 1 column 38"},
        {R"({"sheet": {"colors": [4, 0, 12, null]}})", "", "", "invalid type: null, expected u8 at line 1 column 36"},
        {R"({"sheet": {"matches": ["#ff00ff", "#000000", "#808080"]}})", "", "",
         "invalid length 3, expected an array of length 4 at line 1 column 55"},
        {R"({"sheet": {"matches": [1, 2, 3, 4]}})", "", "", "invalid type: integer `1`, expected a string at line 1 column 24"},
        {R"({"sprites": {"clear": 7, "owns": []}})", "", ""},
        {R"({"sprites": {"owns": [256]}})", "invalid value: integer `256`, expected u8",
         "invalid value: integer `256`, expected u8 at line 1 column 25"},
        // lists
        {R"({"fli": {"owns": [null, 3], "picked": [5]}})", "", ""},
        {R"({"fli": {"owns": null}})", "invalid type: null, expected a sequence",
         "invalid type: null, expected a sequence at line 1 column 21"},
        {R"({"fli": {"d025": null, "d026": 300}})", "invalid value: integer `300`, expected u8",
         "invalid value: integer `300`, expected u8 at line 1 column 34"},
        {R"({"lines": {"bg": [null, null]}})", "", "", same_as_text},
        {R"({"lines": {"bg": 5}})", "invalid type: integer `5`, expected a sequence",
         "invalid type: integer `5`, expected a sequence at line 1 column 18", same_as_text},
        {R"({"lines": {"border": [1, null, 300]}})", "invalid value: integer `300`, expected u8",
         "invalid value: integer `300`, expected u8 at line 1 column 34", same_as_text},
        {R"({"lines": [[1], [null]]})", "", "", same_as_text},
        {R"({"lines": [[], [], []]})", "invalid length 3, expected fewer elements in array",
         "trailing characters at line 1 column 20", same_as_text},
        {R"({"ks": {"pins": null}})", "invalid type: null, expected a sequence",
         "invalid type: null, expected a sequence at line 1 column 20", same_as_text},
        {R"({"ks": {"zones": null}})", "invalid type: null, expected a sequence",
         "invalid type: null, expected a sequence at line 1 column 21", same_as_text},
        // records inside
        {R"({"frame": null})", "invalid type: null, expected struct FrameSettings",
         "invalid type: null, expected struct FrameSettings at line 1 column 14"},
        {R"({"frame": ["fit", 2]})", "", ""},
        {R"({"frame": {"zoom": 2}})", "", ""},
        {R"({"dither": null})", "invalid type: null, expected struct Dither",
         "invalid type: null, expected struct Dither at line 1 column 15"},
        {R"({"dither": ["floyd"]})", "", ""},
        {R"({"dither": {"strength": 0.5}})", "", ""},
        {R"({"dither": 7})", "invalid type: integer `7`, expected struct Dither",
         "invalid type: integer `7`, expected struct Dither at line 1 column 12"},
        {R"({"edges": [0.5, 2]})", "", ""},
        {R"({"edges": [0.5, 2, 3]})", "invalid length 3, expected fewer elements in array",
         "trailing characters at line 1 column 20"},
        {R"({"tone": "bright"})", "invalid type: string \"bright\", expected struct Tone",
         "invalid type: string \"bright\", expected struct Tone at line 1 column 17"},
        {R"({"cells": true})", "invalid type: boolean `true`, expected struct Cells",
         "invalid type: boolean `true`, expected struct Cells at line 1 column 14"},
        {R"({"mixed": null})", "invalid type: null, expected struct Mixed",
         "invalid type: null, expected struct Mixed at line 1 column 14", ""},
        {R"({"mixed": [0, 200, "4x4"]})", "", "", same_as_text},
        {R"({"mixed": [0, 200, "4x4", 1]})", "invalid length 4, expected fewer elements in array",
         "trailing characters at line 1 column 27", same_as_text},
        {R"({"mixed": {"y0": 64.0}})", "invalid type: floating point `64.0`, expected usize",
         "invalid type: floating point `64.0`, expected usize at line 1 column 21", same_as_text},
        {R"({"mixed": {"y1": -8}})", "invalid value: integer `-8`, expected usize",
         "invalid value: integer `-8`, expected usize at line 1 column 19", same_as_text},
        {R"({"mixed": {"chunky": "3x3"}})", "unknown variant `3x3`, expected one of `2x1`, `2x2`, `4x4`",
         "unknown variant `3x3`, expected one of `2x1`, `2x2`, `4x4` at line 1 column 26", same_as_text},
        {R"({"ecm": []})", "", ""},
        {R"({"ecm": ["dark", 0.3]})", "", ""},
        {R"({"ecm": {"shape": "round"}})", "unknown variant `round`, expected one of `auto`, `alpha`, `dark`, `light`",
         "unknown variant `round`, expected one of `auto`, `alpha`, `dark`, `light` at line 1 column 25"},
        {R"({"ecm": {"limit": -1}})", "invalid value: integer `-1`, expected usize",
         "invalid value: integer `-1`, expected usize at line 1 column 20"},
        {R"({"chars": null})", "invalid type: null, expected struct Chars",
         "invalid type: null, expected struct Chars at line 1 column 14", ""},
        {R"({"sprites": null})", "invalid type: null, expected struct SpriteSheet",
         "invalid type: null, expected struct SpriteSheet at line 1 column 16"},
        {R"({"sheet": null})", "", "", ""},
        {R"({"ks": null})", "invalid type: null, expected struct KoalaSprites",
         "invalid type: null, expected struct KoalaSprites at line 1 column 11", ""},
        {R"({"lines": null})", "invalid type: null, expected struct LineColors",
         "invalid type: null, expected struct LineColors at line 1 column 14", ""},
        {R"({"clock": null})", "invalid type: null, expected string or map", "expected value at line 1 column 11", ""},
        {R"({"fli": "none"})", "invalid type: string \"none\", expected struct Fli",
         "invalid type: string \"none\", expected struct Fli at line 1 column 14"},
        {R"({"scpu": []})", "", ""},
        {R"({"scpu": ["c64c", 1]})", "invalid length 2, expected fewer elements in array",
         "trailing characters at line 1 column 19"},
        // sprite records
        {R"({"ks": []})", "", "", same_as_text},
        {R"({"ks": {"other": 1, "other": [2, {"x": null}], "pins": [{"x": 1, "y": 2, "note": "a", "note": "b"}]}})",
         "", "", same_as_text},
        {R"({"sheet": {"colors": [4, 4, 12, 1], "owns": []}, "lines": {"other": {}}, "mixed": {"y0": 150, "y1": 100}})",
         "", "", ""},
        {R"({"ks": [10, "hires"]})", "", "", same_as_text},
        {R"({"ks": {"avoid": [{"x": 10, "y": 20}]}})", "", "", same_as_text},
        {R"({"ks": {"avoid": [], "zones": []}})", "duplicate field `zones`",
         "duplicate field `zones` at line 1 column 28", same_as_text},
        {R"({"ks": {"zones": [], "avoid": []}})", "duplicate field `zones`",
         "duplicate field `zones` at line 1 column 28", same_as_text},
        {R"({"ks": {"zones": [], "zones": []}})", "", "duplicate field `zones` at line 1 column 28", same_as_text},
        {R"({"ks": {"auto": -1}})", "invalid value: integer `-1`, expected usize",
         "invalid value: integer `-1`, expected usize at line 1 column 18", same_as_text},
        {R"({"ks": {"auto": 1.5}})", "invalid type: floating point `1.5`, expected usize",
         "invalid type: floating point `1.5`, expected usize at line 1 column 19", same_as_text},
        {R"({"ks": {"auto": 100, "blend": 2, "d025": null, "d026": 20}})", "", "", same_as_text},
        {R"({"ks": {"d025": 300}})", "invalid value: integer `300`, expected u8",
         "invalid value: integer `300`, expected u8 at line 1 column 19", same_as_text},
        {R"({"ks": {"pins": [{"y": 5}]}})", "missing field `x`", "missing field `x` at line 1 column 25", same_as_text},
        {R"({"ks": {"pins": [{"x": 5}]}})", "missing field `y`", "missing field `y` at line 1 column 25", same_as_text},
        {R"({"ks": {"pins": [{}]}})", "missing field `x`", "missing field `x` at line 1 column 19", same_as_text},
        {R"({"ks": {"pins": [[8]]}})", "invalid length 1, expected struct Pin with 5 elements",
         "invalid length 1, expected struct Pin with 5 elements at line 1 column 20", same_as_text},
        {R"({"ks": {"pins": [[8, 20]]}})", "", "", same_as_text},
        {R"({"ks": {"pins": [[8, 20, "mc", null, 1, 0]]}})", "invalid length 6, expected fewer elements in array",
         "trailing characters at line 1 column 41", same_as_text},
        {R"({"ks": {"pins": [{"x": "left", "y": 0}]}})", "invalid type: string \"left\", expected i32",
         "invalid type: string \"left\", expected i32 at line 1 column 29", same_as_text},
        {R"({"ks": {"pins": [{"x": 2147483648, "y": 0}]}})", "invalid value: integer `2147483648`, expected i32",
         "invalid value: integer `2147483648`, expected i32 at line 1 column 33", same_as_text},
        {R"({"ks": {"pins": [{"x": 0, "y": 0, "id": -1}]}})", "invalid value: integer `-1`, expected u32",
         "invalid value: integer `-1`, expected u32 at line 1 column 42", same_as_text},
        {R"({"ks": {"pins": [{"x": 0, "y": 0, "x": 1}]}})", "", "duplicate field `x` at line 1 column 37", same_as_text},
        {R"({"ks": {"pins": [null]}})", "invalid type: null, expected struct Pin",
         "invalid type: null, expected struct Pin at line 1 column 21", same_as_text},
        {R"({"ks": {"zones": [[0, 0]]}})", "", "", same_as_text},
        {R"({"ks": {"zones": [[0]]}})", "invalid length 1, expected struct Zone with 4 elements",
         "invalid length 1, expected struct Zone with 4 elements at line 1 column 21", same_as_text},
        {R"({"ks": {"zones": [[1, 2, 3, 4, 5]]}})", "invalid length 5, expected fewer elements in array",
         "trailing characters at line 1 column 32", same_as_text},
        {R"({"ks": {"zones": [{"x": 1}]}})", "missing field `y`", "missing field `y` at line 1 column 26", same_as_text},
        {R"({"ks": {"zones": [{"y": 1, "w": 2, "h": 3}]}})", "missing field `x`",
         "missing field `x` at line 1 column 42", same_as_text},
        {R"({"ks": {"zones": ["here"]}})", "invalid type: string \"here\", expected struct Zone",
         "invalid type: string \"here\", expected struct Zone at line 1 column 24", same_as_text},
        {R"({"ks": {"zones": {"x": 1, "y": 2}}})", "invalid type: map, expected a sequence",
         "invalid type: map, expected a sequence at line 1 column 17", same_as_text},
        // palettes
        {R"({"custom_palette": null})", "", ""},
        {R"({"custom_palette": {}})", "missing field `rgb`", "missing field `rgb` at line 1 column 21"},
        {R"({"custom_palette": []})", "invalid length 0, expected struct Palette with 1 element",
         "invalid length 0, expected struct Palette with 1 element at line 1 column 21"},
        {R"({"custom_palette": {"rgb": [)" + palette16 + R"(], "name": "mine"}})", "", ""},
        {R"({"custom_palette": [[)" + palette16 + R"(]]})", "", ""},
        {R"({"custom_palette": [[)" + palette16 + R"(], 1]})", "invalid length 2, expected fewer elements in array",
         "trailing characters at line 1 column 199"},
        {R"({"custom_palette": {"rgb": [)" + repeated("[1, 2, 3]", 15) + "]}}",
         "invalid length 15, expected an array of length 16",
         "invalid length 15, expected an array of length 16 at line 1 column 192"},
        {R"({"custom_palette": {"rgb": [[1, 2]]}})", "invalid length 2, expected an array of length 3",
         "invalid length 2, expected an array of length 3 at line 1 column 34"},
        {R"({"custom_palette": {"rgb": [[1, 2, 256]]}})", "invalid value: integer `256`, expected u8",
         "invalid value: integer `256`, expected u8 at line 1 column 38"},
        {R"({"custom_palette": "pepto"})", "invalid type: string \"pepto\", expected struct Palette",
         "invalid type: string \"pepto\", expected struct Palette at line 1 column 26"},
        // the note's text is checked for UTF-8 wherever it is read
        {"{\"sheet\": {\"matches\": [\"\xff\", \"#000000\", \"#808080\", \"#ffffff\"]}}",
         "invalid unicode code point at line 1 column 26", "invalid unicode code point at line 1 column 26", same_as_text},
        {"{\"ks\": {\"\xc3\": 1}}", "invalid unicode code point at line 1 column 11",
         "invalid unicode code point at line 1 column 11", same_as_text},
        // syntax
        {R"({"w": 1)", "EOF while parsing an object at line 1 column 7", "EOF while parsing an object at line 1 column 7",
         same_as_text},
        {R"({"ks": {"auto": 1,}})", "trailing comma at line 1 column 19", "trailing comma at line 1 column 19",
         same_as_text},
        {R"({"w": 1} x)", "trailing characters at line 1 column 10", "trailing characters at line 1 column 10"},
        {R"({"tone": {"curve": [[0, 1],]}})", "trailing comma at line 1 column 28", "trailing comma at line 1 column 28"},
    };
    // The input is printed with every mismatch, because the table has no case names. `EXPECT_EQ`
    // rather than `ASSERT_EQ` lets one run show all the cases that a changed wording touches.
    for (const auto& c : cases) {
        EXPECT_EQ(tree_message(c.input), c.tree) << c.input;
        EXPECT_EQ(text_message(c.input), c.text) << c.input;
        // `same_as_text` resolves to this case's text expectation, position included. That holds
        // because the settings texts and the notes have the same outer shape, an object with the
        // entry under its key, so the columns agree.
        if (c.note != not_a_note) {
            EXPECT_EQ(note_message(c.input), c.note == same_as_text ? c.text : c.note) << c.input;
        }
    }
}

// Reads `input` through both sources, which must agree.
Settings read_both(const std::string& input) {
    // Inputs here must not repeat a known key: the tree would keep the last value while the text
    // reader refuses the second, and the two could not agree.
    auto tree = json::parse(input);
    EXPECT_TRUE(tree) << input;
    auto from_tree = Settings::from_json_value(*tree);
    json::TextReader reader(input);
    auto from_text = Settings::from_json(reader);
    EXPECT_TRUE(from_tree && from_text) << input;
    // `ASSERT_*` cannot be used in a function that returns a value, so a failed read is recorded
    // as a failure and the default record is returned. The caller's own comparison still runs on
    // something valid.
    Settings out;
    if (from_tree && from_text) {
        // Compared before the move below, which leaves `from_text` without its contents.
        EXPECT_EQ(*from_tree, *from_text) << input;
        out = std::move(*from_text);
    }
    return out;
}

TEST(SettingsJson, WhatReadsAndTheDefaultsMissingKeysTake) {
    // Expected records are built from a default one by changing single fields, or compared field
    // by field. The comparison with the whole default shows that nothing else was touched by the
    // input.
    const Settings defaults;
    // A record may be given as an object or as an array of its fields in order; empty, both mean
    // the same.
    EXPECT_EQ(read_both("{}"), defaults);
    EXPECT_EQ(read_both("[]"), defaults);
    // Keys are matched exactly. `Format` is not `format`, so it is skipped like `zoom`, which
    // belongs to `frame` and is unknown at this level.
    EXPECT_EQ(read_both(R"({"Format": "hires", "zoom": "wide"})"), defaults);

    Settings hires;
    hires.format = Format::hires;
    // The array form fills fields from the front and leaves the rest at their defaults. Choosing
    // the format does not change the size: `w` stays at 160 here until it is given.
    EXPECT_EQ(read_both(R"(["hires"])"), hires);
    hires.w = 320;
    EXPECT_EQ(read_both(R"(["hires", 320, 200])"), hires);
    // An enumeration can also be an object with its name as the single key and null as the value.
    // The height is left out because 200 is the default.
    EXPECT_EQ(read_both(R"({"format": {"hires": null}, "w": 320})"), hires);

    // A record given in part takes its own defaults for the rest, not the enclosing settings'.
    const Settings dither = read_both(R"({"dither": {"strength": 0.5}})");
    // The fields stand in their declared order: method, strength, spread, serpentine, wide,
    // pattern, simplify. Just the strength differs from the default of 1.0; the 0.5 at the end is
    // the default of `simplify`.
    EXPECT_EQ(dither.dither, (Dither{DitherMethod::pair2, 0.5f, 0.15f, true, WidePixels::diagonal,
                                     DitherPattern::off, 0.5f}));
    EXPECT_EQ(read_both(R"({"dither": ["floyd"]})").dither.method, DitherMethod::floyd);
    // The same word means two things: for the pattern it is an alias of `off`, for the method it
    // is a value of its own. Both are checked together so that one reading cannot leak into the
    // other.
    const Settings none = read_both(R"({"dither": {"pattern": "none", "method": "none"}})");
    EXPECT_EQ(none.dither.pattern, DitherPattern::off);
    EXPECT_EQ(none.dither.method, DitherMethod::none);
    // Floats accept integers, but not the other way round: `160.0` for `w` is an error in the
    // message table even though its value is whole.
    EXPECT_EQ(read_both(R"({"dither": {"strength": 1}})").dither.strength, 1.0f);

    // The array stops after mode and zoom, so `pan` keeps its default of the middle, 0.5 and 0.5.
    const Settings frame = read_both(R"({"frame": ["fit", 2]})");
    EXPECT_EQ(frame.frame.mode, FrameMode::fit);
    EXPECT_EQ(frame.frame.zoom, 2.0);
    EXPECT_EQ(frame.frame.pan, (std::array<double, 2>{0.5, 0.5}));
    // `Zoom` neither overwrites `zoom` nor counts as a duplicate of it.
    EXPECT_EQ(read_both(R"({"frame": {"zoom": 2, "Zoom": 3}})").frame.zoom, 2.0);
    EXPECT_EQ(read_both(R"({"frame": {"matte": "red"}})").frame.matte, "red");
    // Integers and fractions may be mixed within one list. All four numbers are required once
    // `place` is given; three are refused in the message table.
    EXPECT_EQ(read_both(R"({"frame": {"place": [0.1, 0, 0.9, 1]}})").frame.place,
              (std::optional<std::array<double, 4>>({0.1, 0, 0.9, 1})));

    // Curve points are pairs in array form; the message table shows that an object with `x` and
    // `y` is not taken for one. `Contrast` must not replace the 2.
    const Settings tone = read_both(R"({"tone": {"contrast": 2, "curve": [[0, 0.1], [1, 0.9]], "Contrast": 5}})");
    EXPECT_EQ(tone.tone.contrast, 2.0f);
    EXPECT_EQ(tone.tone.gamma, 1.0f);
    EXPECT_EQ(tone.tone.curve, (std::vector<CurvePoint>{{0, 0.1f}, {1, 0.9f}}));
    // 1e39 is a finite double but lies above the largest 32-bit float, about 3.4e38, so narrowing
    // gives infinity and not an error.
    EXPECT_TRUE(std::isinf(read_both(R"({"tone": {"brightness": 1e39}})").tone.brightness));

    EXPECT_EQ(read_both(R"({"edges": [0.5, 2]})").edges, (Edges{0.5f, 2}));
    EXPECT_EQ(read_both(R"({"edges": [0.5]})").edges, (Edges{0.5f, 0}));
    // Colour numbers are checked against the 8-bit type and not against the sixteen palette
    // entries: 16 and 21 read, 256 is refused.
    EXPECT_EQ(read_both(R"({"cells": {"bg": 21}})").cells.bg, OptionalColor(21));
    EXPECT_EQ(read_both(R"({"border": 16})").border, OptionalColor(16));
    // For these two, null means the same as leaving the key out. `clock` itself is not optional,
    // and null is an error there.
    EXPECT_EQ(read_both(R"({"border": null, "clock_choice": null})"), defaults);
    EXPECT_EQ(read_both(R"({"clock": {"48": null}})").clock, Clock::mhz48);

    // Nested records take the array form as well, and a one-field record such as `scpu` is then a
    // list of one.
    const Settings mixed = read_both(R"({"mixed": [0, 200, "4x4"], "scpu": ["c64c"]})");
    EXPECT_EQ(mixed.mixed, (Mixed{0, 200, Chunky::c4x4}));
    EXPECT_EQ(mixed.scpu.vic, VicModel::c64c);

    const Settings ecm = read_both(R"({"ecm": ["dark", 0.3], "chars": {"colors": [null, 6, null, null]}})");
    // After shape and cut the defaults follow: limit 64, reduce, clean, mode, reserved.
    EXPECT_EQ(ecm.ecm, (Ecm{EcmShape::dark, 0.3f, 64, true, true, EcmMode::ecm, 0}));
    // Null marks a colour as not fixed, which is different from colour 0. The list must have four
    // places even if most of them are empty.
    EXPECT_EQ(ecm.chars.colors, (std::array<OptionalColor, 4>{std::nullopt, 6, std::nullopt, std::nullopt}));
    EXPECT_EQ(ecm.chars.limit, 256u);
    // Choosing the `charset` mode does not raise the limit to the 256 that `chars` starts with;
    // each record has its own default.
    EXPECT_EQ(read_both(R"({"ecm": {"mode": "charset"}})").ecm.limit, 64u);

    const Settings sheet = read_both(R"({"sprites": {"colors": [4, 0, 5, 1], "clear": 7}})");
    // A missing `owns` takes the default of eight entries of 12, while an explicit empty list
    // stays empty, as checked below. Both must remain distinguishable, since the list has no fixed
    // length.
    EXPECT_EQ(sheet.sprites.owns, std::vector<std::uint8_t>(8, 12));
    EXPECT_EQ(sheet.sprites.clear, 7);
    EXPECT_TRUE(read_both(R"({"sprites": {"owns": []}})").sprites.owns.empty());

    const Settings ks = read_both(R"({"ks": {"avoid": [{"x": 10, "y": 20}], "pins": [[8, 20], {"x": -3, "y": 5,
        "kind": {"mc": null}, "own": 200, "id": 4294967295}]}})");
    // `avoid` is a second name for `zones`. A zone needs just `x` and `y`; width and height
    // default to 24 and 21. Because both names fill one field, giving both is a duplicate even in
    // a tree, where a repeated `zones` alone would have been merged by the parse.
    EXPECT_EQ(ks.ks.zones, (std::vector<Zone>{{10, 20, 24, 21}}));
    // The two pins mix the array and the object form within one list. `[8, 20]` leaves kind, own
    // colour and id at their defaults; the second pin has a negative position and the largest id
    // that 32 bits hold, 4294967295.
    EXPECT_EQ(ks.ks.pins, (std::vector<Pin>{{8, 20, PinKind::automatic, std::nullopt, 0},
                                            {-3, 5, PinKind::mc, 200, 4294967295u}}));
    const Settings counted = read_both(R"({"ks": [10, "hires"]})");
    // The JSON key is `auto`; the field ends in an underscore because `auto` is a C++ keyword.
    EXPECT_EQ(counted.ks.auto_, 10u);
    EXPECT_EQ(counted.ks.kinds, SpriteKinds::hires);
    EXPECT_EQ(counted.ks.blend, 0.5f);
    EXPECT_EQ(read_both(R"({"ks": {"zones": [[0, 0]]}})").ks.zones, (std::vector<Zone>{{0, 0, 24, 21}}));

    const Settings fli = read_both(R"({"fli": {"owns": [null, 3], "picked": [5], "d025": null}})");
    // These lists keep the length they are given. They are not padded or cut to the number of
    // slots while reading, and an entry of null keeps its place so that later ones do not move up.
    EXPECT_EQ(fli.fli.owns, (std::vector<OptionalColor>{std::nullopt, 3}));
    EXPECT_EQ(fli.fli.picked, (std::vector<OptionalColor>{5}));
    // Two nulls make a list of two empty entries, not an empty list.
    EXPECT_EQ(read_both(R"({"lines": {"bg": [null, null]}})").lines.bg, (std::vector<OptionalColor>(2)));
    EXPECT_EQ(read_both(R"({"lines": [[1], [null, 2]]})").lines,
              (LineColors{{1}, {std::nullopt, 2}}));

    PaletteColors rgb{};
    rgb[15] = {255, 128, 0};
    // `repeated` puts no separator at the start, so one is inserted to join the 14 middle rows to
    // the first. With the first and the last that makes 1 + 14 + 1 = 16 rows, and the one that is
    // not black lands at index 15.
    const std::string rows = "[[0, 0, 0]" + repeated("[0, 0, 0]", 14).insert(0, ", ") + ", [255, 128, 0]]";
    EXPECT_EQ(read_both(R"({"custom_palette": {"rgb": )" + rows + R"(, "name": 1}})").custom_palette, Palette{rgb});
    // The record has one field, so its array form wraps the list of rows in one more pair of
    // brackets. The extra `name` in the object form above is skipped.
    EXPECT_EQ(read_both(R"({"custom_palette": [)" + rows + "]}").custom_palette, Palette{rgb});
}

TEST(SettingsJson, RecordReadersOfTheirOwnValues) {
    // A palette is optional where it is used, so its reader takes null and gives an empty
    // optional. That is why two steps are checked: the read succeeded, and it holds no palette.
    // `LineColors` refuses the same null below.
    auto palette = Palette::from_json_value(nullptr);
    ASSERT_TRUE(palette);
    EXPECT_FALSE(*palette);
    EXPECT_EQ(Palette::from_json_value(json::Value::array()).error().message,
              "invalid length 0, expected struct Palette with 1 element");
    // The first element is read before the surplus one is counted, so the short list of rows is
    // reported and not the extra `1`.
    EXPECT_EQ(Palette::from_json_value(*json::parse("[[], 1]")).error().message,
              "invalid length 0, expected an array of length 16");

    auto lines = LineColors::from_json_value(*json::parse(R"({"bg": [1, null], "other": "x"})"));
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (LineColors{{1, std::nullopt}, {}}));
    EXPECT_EQ(LineColors::from_json_value(nullptr).error().message, "invalid type: null, expected struct LineColors");

    // All seven fields in array form, with values that differ from the defaults except for the
    // method's type of check: a field read into the wrong place would show.
    auto dither = Dither::from_json_value(*json::parse(R"(["floyd", 0.5, 0.25, false, "rows", "blue", 1])"));
    ASSERT_TRUE(dither);
    EXPECT_EQ(*dither, (Dither{DitherMethod::floyd, 0.5f, 0.25f, false, WidePixels::rows, DitherPattern::blue, 1.0f}));
    EXPECT_EQ(Dither::from_json_value("floyd").error().message,
              "invalid type: string \"floyd\", expected struct Dither");

    // The zone list is read where the reader stands, and the reader is left right after it.
    json::TextReader reader(R"(  [{"x": 1, "y": 2, "note": [1]}, [3, 4, 5, 6]] , 7)");
    // Reads a whole list of zones, not a single one. The unknown `note` has to be skipped together
    // with its nested array, or the second zone would be read from the wrong place.
    auto zones = Zone::from_json(reader);
    ASSERT_TRUE(zones);
    EXPECT_EQ(*zones, (std::vector<Zone>{{1, 2, 24, 21}, {3, 4, 5, 6}}));
    // The reader stands at the comma, past the blank in front of it. `finish` is not called here,
    // because the text goes on after the list on purpose.
    EXPECT_TRUE(reader.next_is(','));
    for (const auto& [input, message] : std::vector<std::pair<std::string, std::string>>{
             {"", "EOF while parsing a value at line 1 column 0"},
             {"  {}", "invalid type: map, expected a sequence at line 1 column 2"},
             {"[[1]]", "invalid length 1, expected struct Zone with 4 elements at line 1 column 4"},
             {"[{\"x\": 1, \"x\": 2, \"y\": 3}]", "duplicate field `x` at line 1 column 13"},
         }) {
        json::TextReader r(input);
        // Called on a bare list, so the columns count from the list itself. In `[[1]]` the inner
        // bracket closes at column 4; in the last case the second `"x"` ends at column 13.
        auto z = Zone::from_json(r);
        // `error()` may be asked for only when the read failed, so the check has to come first and
        // end the test otherwise.
        ASSERT_FALSE(z) << input;
        EXPECT_EQ(message_of(z.error()), message) << input;
    }
}

TEST(SettingsJson, CommandArgumentAndPresetFailuresNameTheirSource) {
    auto args = json::parse(R"({"settings": {"format": "hires", "w": 1, "w": 320}})");
    ASSERT_TRUE(args);
    // Takes the whole argument object and reads the record from its `settings` entry.
    auto settings = arg_settings(*args);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->w, 320u);  // the command channel's parse keeps the last of repeated keys

    // Four ways of having no settings: key absent, key null, arguments null, and arguments that
    // are not an object. They must give one and the same message, as if null had been passed for
    // the entry.
    for (const auto& input : {std::string("{}"), std::string(R"({"settings": null})"), std::string("null"),
                              std::string("[1]")}) {
        auto missing = arg_settings(*json::parse(input));
        ASSERT_FALSE(missing) << input;
        EXPECT_EQ(missing.error().display(), "settings: invalid type: null, expected struct Settings") << input;
    }
    // The name of the argument is put in front of the reader's own message, which has no position
    // since it comes from a tree.
    EXPECT_EQ(arg_settings(*json::parse(R"({"settings": {"w": -1}})")).error().display(),
              "settings: invalid value: integer `-1`, expected usize");

    const Settings defaults;
    // Starts from a complete tree, so that the one key changed afterwards is the only thing that
    // can fail.
    json::Value merged = defaults.to_json_value();
    merged["w"] = "wide";
    auto preset = settings_from_preset_value("Bright", merged);
    ASSERT_FALSE(preset);
    EXPECT_EQ(preset.error().display(),
              "the preset Bright doesn't fit these settings: invalid type: string \"wide\", expected usize");
    // The same tree with just this key mended reads, which shows that the failure above came from
    // `w` and not from the way the tree was built.
    merged["w"] = 320;
    ASSERT_TRUE(settings_from_preset_value("Bright", merged));
    EXPECT_EQ(settings_from_preset_value("Bright", merged)->w, 320u);
}

// The default record's entry in a project file, every line of it; it begins as the project file's
// own example does, up to "rotate".
const std::string default_project_text = R"({
  "settings": {
    "format": "koala",
    "w": 160,
    "h": 200,
    "frame": {
      "mode": "fill",
      "zoom": 1.0,
      "pan": [
        0.5,
        0.5
      ],
      "rotate": 0.0,
      "flip_h": false,
      "flip_v": false,
      "aspect": "square",
      "filter": "lanczos",
      "matte": "#000000"
    },
    "tone": {
      "brightness": 0.0,
      "contrast": 1.0,
      "gamma": 1.0,
      "saturation": 1.0,
      "hue": 0.0,
      "sharpen": 0.0,
      "black": 0.0,
      "curve": []
    },
    "palette": "colodore",
    "custom_palette": null,
    "allowed": [
      true,
      true,
      true,
      true,
      true,
      true,
      true,
      true,
      true,
      true,
      true,
      true,
      true,
      true,
      true,
      true
    ],
    "dither": {
      "method": "pair2",
      "strength": 1.0,
      "spread": 0.15,
      "serpentine": true,
      "wide": "diagonal",
      "pattern": "off",
      "simplify": 0.5
    },
    "edges": {
      "protect": 0.0,
      "grow": 0
    },
    "cells": {
      "bg": null,
      "reserve": null
    },
    "mixed": {
      "y0": 64,
      "y1": 128,
      "chunky": "2x2"
    },
    "ecm": {
      "shape": "auto",
      "cut": 0.5,
      "limit": 64,
      "reduce": true,
      "clean": true,
      "mode": "ecm",
      "reserved": 0
    },
    "chars": {
      "colors": [
        null,
        null,
        null,
        null
      ],
      "per_char": false,
      "limit": 256,
      "reduce": true,
      "reserved": 0
    },
    "sprites": {
      "colors": [
        4,
        0,
        12,
        1
      ],
      "clear": 0,
      "matches": [
        "#ff00ff",
        "#000000",
        "#808080",
        "#ffffff"
      ],
      "owns": [
        12,
        12,
        12,
        12,
        12,
        12,
        12,
        12
      ],
      "auto": true
    },
    "ks": {
      "auto": 64,
      "kinds": "both",
      "d025": null,
      "d026": null,
      "blend": 0.5,
      "pins": [],
      "zones": [],
      "zone_dma": true
    },
    "fli": {
      "d025": null,
      "d026": null,
      "owns": [],
      "picked": [],
      "bg": null
    },
    "scpu": {
      "vic": "c64"
    },
    "lines": {
      "bg": [],
      "border": []
    },
    "border": null,
    "quality": "fast",
    "clock": "64"
  }
})";

// `to_json` writes the key `settings` as well as the record, so an object must already be open
// when it is called and has to be closed by the caller. `take` hands over the finished text.
std::string project_text(const Settings& settings) {
    json::TextWriter writer(json::Layout::indented);
    writer.begin_object();
    settings.to_json(writer);
    writer.end_object();
    return writer.take();
}

TEST(SettingsJson, ProjectTextOfTheDefaults) {
    const Settings defaults;
    const std::string text = project_text(defaults);
    // Compared as a whole, so the order of keys, the indentation and the form of each number are
    // part of what is pinned.
    EXPECT_EQ(text, default_project_text);

    // Read back from inside the project object, the reader stops right after the record.
    json::TextReader reader(text);
    // The object and the key have to be consumed first; `Settings::from_json` expects the reader
    // to stand at the record's value.
    ASSERT_TRUE(reader.begin_object());
    auto key = reader.next_key();
    ASSERT_TRUE(key && *key && **key == "settings");
    auto back = Settings::from_json(reader);
    ASSERT_TRUE(back) << message_of(back.error());
    EXPECT_EQ(*back, defaults);
    // This succeeds only if the record reader took its own closing brace and not the outer one as
    // well.
    ASSERT_TRUE(reader.end_object());
    EXPECT_TRUE(reader.finish());
}

TEST(SettingsJson, TreeOfTheDefaultsKeepsItsKeysInByteOrder) {
    const Settings defaults;
    // The text writer keeps the order in which the fields are declared, starting with `format`;
    // the tree sorts its keys, so here `allowed` comes first. Anything that depends on the order
    // of keys must therefore know which of the two forms it is looking at.
    EXPECT_EQ(json::compact_text(defaults.to_json_value()),
              R"({"allowed":[true,true,true,true,true,true,true,true,true,true,true,true,true,true,true,true],)"
              R"("border":null,"cells":{"bg":null,"reserve":null},)"
              R"("chars":{"colors":[null,null,null,null],"limit":256,"per_char":false,"reduce":true,"reserved":0},)"
              R"("clock":"64","custom_palette":null,)"
              R"("dither":{"method":"pair2","pattern":"off","serpentine":true,"simplify":0.5,)"
              R"("spread":0.15000000596046448,"strength":1.0,"wide":"diagonal"},)"
              R"("ecm":{"clean":true,"cut":0.5,"limit":64,"mode":"ecm","reduce":true,"reserved":0,"shape":"auto"},)"
              R"("edges":{"grow":0,"protect":0.0},"fli":{"bg":null,"d025":null,"d026":null,"owns":[],"picked":[]},)"
              R"("format":"koala","frame":{"aspect":"square","filter":"lanczos","flip_h":false,"flip_v":false,)"
              R"("matte":"#000000","mode":"fill","pan":[0.5,0.5],"rotate":0.0,"zoom":1.0},"h":200,)"
              R"("ks":{"auto":64,"blend":0.5,"d025":null,"d026":null,"kinds":"both","pins":[],"zone_dma":true,"zones":[]},)"
              R"("lines":{"bg":[],"border":[]},"mixed":{"chunky":"2x2","y0":64,"y1":128},"palette":"colodore",)"
              R"("quality":"fast","scpu":{"vic":"c64"},)"
              R"("sprites":{"auto":true,"clear":0,"colors":[4,0,12,1],"matches":["#ff00ff","#000000","#808080","#ffffff"],)"
              R"("owns":[12,12,12,12,12,12,12,12]},)"
              R"("tone":{"black":0.0,"brightness":0.0,"contrast":1.0,"curve":[],"gamma":1.0,"hue":0.0,"saturation":1.0,)"
              R"("sharpen":0.0},"w":160})");
    // A 32-bit float is held as the double of its value: read back it is the same float.
    const json::Value tree = defaults.to_json_value();
    EXPECT_EQ(tree.at("dither").at("spread").get<double>(), static_cast<double>(0.15f));
    // The tree prints the shortest text of the double, 0.15000000596046448, while the text writer
    // below knows that the field is a 32-bit float and prints 0.15. The two texts differ, yet both
    // read back to the same float.
    EXPECT_NE(json::indented_text(tree).find("\"spread\": 0.15000000596046448,"), std::string::npos);
    EXPECT_NE(project_text(defaults).find("\"spread\": 0.15,"), std::string::npos);
}

TEST(SettingsJson, ValueFormsOfTheWriters) {
    // Collects values whose written form is easy to get wrong. NaN and infinity stand for what
    // JSON cannot express, the small and large numbers for the switch to exponents, and the string
    // for the escapes.
    Settings s;
    s.frame.place = std::array<double, 4>{0.1, 0, 0.9, 1};
    // The sign of a negative zero must be written, although the value compares equal to 0.0.
    s.frame.rotate = -0.0;
    // There is no JSON number for NaN, so it is written as null; the infinite curve value in the
    // next line goes the same way.
    s.frame.zoom = std::nan("");
    s.tone.curve = {{0, std::numeric_limits<float>::infinity()}};
    // The two float widths switch to exponents in different ways. As a 32-bit float 1e-6 becomes
    // `0.000001` and 1e13 becomes `1e+13`; the doubles in `pan` become `1e-6` and
    // `10000000000000.0`.
    s.tone.brightness = 1e-6f;
    s.tone.hue = 1e13f;
    s.frame.pan = {1e-6, 1e13};
    s.dither.pattern = *DitherPattern::from_name("none");
    s.ks.pins = {{-3, 4, PinKind::hires, std::nullopt, 0}};
    s.ks.zones = {{10, 20, 24, 21}};
    s.frame.matte = "q\"b\\t\tn\nc\x01é";
    s.clock_choice = Clock::mhz48;
    s.fli.owns = {std::nullopt, 3};
    s.fli.picked = {5};
    json::TextWriter writer;
    writer.begin_object();
    s.to_json(writer);
    writer.end_object();
    const std::string text = writer.take();
    // Looks for pieces instead of the whole text, so just the values set above are pinned. On a
    // mismatch the full text is printed, since the piece alone does not show what was written
    // instead.
    for (const std::string_view part : {
             R"("frame":{"mode":"fill","zoom":null,"pan":[1e-6,10000000000000.0],"place":[0.1,0.0,0.9,1.0],"rotate":-0.0,)",
             R"("matte":"q\"b\\t\tn\nc\u0001é"})",
             R"("tone":{"brightness":0.000001,"contrast":1.0,"gamma":1.0,"saturation":1.0,"hue":1e+13,)",
             R"("curve":[[0.0,null]]})",
             R"("pattern":"off")",
             R"("pins":[{"x":-3,"y":4,"kind":"hires","own":null,"id":0}],"zones":[{"x":10,"y":20,"w":24,"h":21}])",
             R"("fli":{"d025":null,"d026":null,"owns":[null,3],"picked":[5],"bg":null})",
             R"("clock":"64","clock_choice":"48"}})",
         })
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    const json::Value tree = s.to_json_value();
    // The choice is kept beside `clock`, which still holds its own default of 64.
    EXPECT_EQ(tree.at("clock_choice"), "48");
    EXPECT_TRUE(tree.at("frame").at("zoom").is_null());
    EXPECT_EQ(json::compact_text(tree.at("frame").at("pan")), "[1e-6,10000000000000.0]");
    // The tree holds the double value of the float nearest to 1e13, which is 9999999827968; here
    // that shows, where the text writer gave `1e+13`.
    EXPECT_EQ(json::compact_text(tree.at("tone").at("hue")), "9999999827968.0");

    // Unset, the two optional keys are left out of both forms.
    const Settings defaults;
    // Left out and not written as null, unlike `border` or `custom_palette`, whose keys stay in
    // the default text with null.
    EXPECT_FALSE(defaults.to_json_value().contains("clock_choice"));
    EXPECT_FALSE(defaults.to_json_value().at("frame").contains("place"));
    EXPECT_EQ(project_text(defaults).find("clock_choice"), std::string::npos);
    EXPECT_EQ(project_text(defaults).find("place"), std::string::npos);

    // A float beyond the 32-bit range reads as infinite, is written null and does not read back.
    auto big = Settings::from_json_value(*json::parse(R"({"tone": {"brightness": 1e39}})"));
    ASSERT_TRUE(big);
    EXPECT_TRUE(big->to_json_value().at("tone").at("brightness").is_null());
    EXPECT_EQ(Settings::from_json_value(big->to_json_value()).error().message, "invalid type: null, expected f32");
    // A named string, so that the text outlives the reader that walks over it.
    const std::string big_text = project_text(*big);
    json::TextReader reader(big_text);
    ASSERT_TRUE(reader.begin_object() && reader.next_key());
    EXPECT_EQ(message_of(Settings::from_json(reader).error()), "invalid type: null, expected f32 at line 21 column 24");
}

// A note's entries as the note writer lays them out, in its order.
std::string note_text(const PaletteColors& colours, const std::optional<Mixed>& mixed, const std::optional<Clock>& clock,
                      const std::optional<KoalaSprites>& ks, const std::optional<SpriteSheet>& sheet,
                      const std::optional<Chars>& chars, const std::optional<std::array<std::uint64_t, 2>>& at,
                      const std::optional<LineColors>& lines) {
    json::TextWriter writer(json::Layout::compact);
    writer.begin_object();
    // The palette and the `mixed` entry are written in every note. For the others the caller tests
    // the optional first, because their writers would put out the key with null instead of leaving
    // it out.
    write_note_palette_compact(writer, colours);
    Mixed::to_json_compact(writer, mixed);
    if (clock) Clock::to_json_compact(writer, clock);
    if (ks) KoalaSprites::to_json_compact(writer, ks);
    if (sheet) SpriteSheet::to_json_compact(writer, sheet);
    if (chars) Chars::to_json_compact(writer, chars);
    if (at) write_note_at_compact(writer, at);
    if (lines) LineColors::to_json_compact(writer, lines);
    writer.end_object();
    return writer.take();
}

TEST(SettingsJson, NoteEntriesAreCompact) {
    // The braces set the rows to zero, so just the two rows given below differ from black in the
    // expected text.
    PaletteColors colours{};
    colours[1] = {255, 255, 255};
    colours[15] = {149, 149, 149};
    KoalaSprites ks;
    ks.pins = {{-3, 4, PinKind::mc, 7, 2}};
    ks.zones = {{10, 20, 24, 21}};
    Chars chars;
    chars.colors[2] = 6;
    const std::string palette = R"("palette":[[0,0,0],[255,255,255],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],)"
                                R"([0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[149,149,149]])";
    // All entries are present here, which also fixes their order: palette, mixed, clock, ks,
    // sheet, chars, at, lines.
    EXPECT_EQ(note_text(colours, Mixed{}, Clock::mhz48, ks, SpriteSheet{}, chars, std::array<std::uint64_t, 2>{8, 16},
                        LineColors{{std::nullopt, 3}, {}}),
              "{" + palette + R"(,"mixed":{"y0":64,"y1":128,"chunky":"2x2"},"clock":"48",)"
                  R"("ks":{"auto":64,"kinds":"both","d025":null,"d026":null,"blend":0.5,)"
                  R"("pins":[{"x":-3,"y":4,"kind":"mc","own":7,"id":2}],"zones":[{"x":10,"y":20,"w":24,"h":21}],)"
                  R"("zone_dma":true},)"
                  R"("sheet":{"colors":[4,0,12,1],"clear":0,"matches":["#ff00ff","#000000","#808080","#ffffff"],)"
                  R"("owns":[12,12,12,12,12,12,12,12],"auto":true},)"
                  R"("chars":{"colors":[null,null,6,null],"per_char":false,"limit":256,"reduce":true,"reserved":0},)"
                  R"("at":[8,16],"lines":{"bg":[null,3],"border":[]}})");
    // Without a mixed record the note still carries the entry, as null; the others are left out.
    EXPECT_EQ(note_text(colours, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt),
              "{" + palette + R"(,"mixed":null})");
    // Each entry writer, handed nothing, writes its key with null.
    json::TextWriter writer;
    // The writers put out key and value, so they need an open object around them.
    writer.begin_object();
    Clock::to_json_compact(writer, std::nullopt);
    KoalaSprites::to_json_compact(writer, std::nullopt);
    SpriteSheet::to_json_compact(writer, std::nullopt);
    Chars::to_json_compact(writer, std::nullopt);
    write_note_at_compact(writer, std::nullopt);
    LineColors::to_json_compact(writer, std::nullopt);
    writer.end_object();
    EXPECT_EQ(writer.text(), R"({"clock":null,"ks":null,"sheet":null,"chars":null,"at":null,"lines":null})");
    // The note reader takes null for each of the five entries it knows here, and skips `at`, which
    // it does not read.
    EXPECT_EQ(note_message(writer.text()), "");
}

// Random records of every field, all floats finite, texts valid UTF-8 with every kind of escape.
class RandomSettings {
public:
    // The same seed gives the same sequence of raw numbers, so a failing record can be met again
    // by running the test once more.
    explicit RandomSettings(std::uint64_t seed) : random_(seed) {}

    // Every field draws from the one generator in turn, so adding, removing or moving a draw
    // changes all values after it. Braced lists are evaluated from left to right, which keeps
    // draws such as `{f64(), f64()}` in a fixed order. A new field of the settings has to be given
    // a value here, or the round trips will see just its default.
    Settings next() {
        Settings s;
        s.format = pick<Format>();
        // Sizes are not kept within what a picture could have; reading and writing must carry the
        // full 64-bit range.
        s.w = size();
        s.h = size();
        s.frame.mode = pick<FrameMode>();
        s.frame.zoom = f64();
        s.frame.pan = {f64(), f64()};
        // Set in about half of the records, so both the written and the left-out key are met.
        if (chance()) s.frame.place = std::array<double, 4>{f64(), f64(), f64(), f64()};
        s.frame.rotate = f64();
        s.frame.flip_h = chance();
        s.frame.flip_v = chance();
        s.frame.aspect = pick<PixelAspect>();
        s.frame.filter = pick<ResampleFilter>();
        s.frame.matte = text();
        // Goes over the addresses, so that one statement fills all seven tone values in place.
        for (float* f : {&s.tone.brightness, &s.tone.contrast, &s.tone.gamma, &s.tone.saturation, &s.tone.hue,
                         &s.tone.sharpen, &s.tone.black})
            *f = f32();
        s.tone.curve.resize(count(5));
        for (auto& p : s.tone.curve) p = {f32(), f32()};
        s.palette = text();
        if (chance()) {
            s.custom_palette = Palette{};
            for (auto& rgb : s.custom_palette->rgb)
                for (auto& c : rgb) c = byte();
        }
        for (auto&& a : s.allowed) a = chance();
        s.dither = {pick<DitherMethod>(), f32(), f32(), chance(), pick<WidePixels>(), pick<DitherPattern>(), f32()};
        s.edges = {f32(), static_cast<std::uint32_t>(random_())};
        s.cells = {colour(), colour()};
        s.mixed = {size(), size(), pick<Chunky>()};
        s.ecm = {pick<EcmShape>(), f32(), size(), chance(), chance(), pick<EcmMode>(), size()};
        s.chars = {{colour(), colour(), colour(), colour()}, chance(), size(), chance(), size()};
        s.sprites.colors = {byte(), byte(), byte(), byte()};
        s.sprites.clear = byte();
        for (auto& m : s.sprites.matches) m = text();
        // Zero to ten entries: shorter and longer than the default of eight, and sometimes empty.
        s.sprites.owns.resize(count(10));
        for (auto& o : s.sprites.owns) o = byte();
        s.sprites.auto_ = chance();
        s.ks.auto_ = size();
        s.ks.kinds = pick<SpriteKinds>();
        s.ks.d025 = colour();
        s.ks.d026 = colour();
        s.ks.blend = f32();
        s.ks.pins.resize(count(4));
        for (auto& p : s.ks.pins)
            p = {i32(), i32(), pick<PinKind>(), colour(), static_cast<std::uint32_t>(random_())};
        s.ks.zones.resize(count(4));
        for (auto& z : s.ks.zones) z = {i32(), i32(), i32(), i32()};
        s.ks.zone_dma = chance();
        // Up to 40 entries, more than the 36 that `set_slot_colour` leaves in `owns`, because JSON
        // must return these lists at whatever length they have.
        s.fli = {colour(), colour(), colours(40), colours(40), colour()};
        s.scpu.vic = pick<VicModel>();
        s.lines = {colours(30), colours(30)};
        s.border = colour();
        s.quality = pick<Quality>();
        s.clock = pick<Clock>();
        if (chance()) s.clock_choice = pick<Clock>();
        return s;
    }

    PaletteColors palette() {
        PaletteColors out{};
        for (auto& rgb : out)
            for (auto& c : rgb) c = byte();
        return out;
    }
    // The pair for the note's `at` entry, which the note reader skips, so its value matters just
    // for the text.
    std::array<std::uint64_t, 2> pair() { return {size(), size()}; }
    bool chance() { return random_() & 1; }

private:
    template <class E>
    E pick() {
        // The remainder is below `count()`, so the index is valid and the optional can be
        // dereferenced without a check.
        return *E::from_index(random_() % E::count());
    }
    // The bound is included: `count(5)` gives 0 to 5. Adding one also keeps the divisor from being
    // zero for `count(0)`.
    std::size_t count(std::size_t most) { return random_() % (most + 1); }
    // Keeps the low 8 bits, so colours above 15 turn up too, as the readers accept them.
    std::uint8_t byte() { return static_cast<std::uint8_t>(random_()); }
    OptionalColor colour() { return chance() ? OptionalColor(byte()) : std::nullopt; }
    std::vector<OptionalColor> colours(std::size_t most) {
        std::vector<OptionalColor> out(count(most));
        for (auto& c : out) c = colour();
        return out;
    }
    std::uint64_t size() {
        // Three kinds of size: small ones from 0 to 399, any 64-bit value, and the top three up to
        // 18446744073709551615. A double cannot hold the last kind exactly, so a path that went
        // through one would be noticed.
        switch (random_() % 3) {
            case 0: return random_() % 400;
            case 1: return random_();
            default: return std::numeric_limits<std::uint64_t>::max() - random_() % 3;
        }
    }
    // The low 32 bits taken as a signed number, which covers the whole range including negative
    // values.
    std::int32_t i32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(random_())); }
    // Any finite value, by bit pattern (subnormals and the extremes included), or a plain one.
    float f32() {
        // A quarter of the values are plain: -1000 to 1000 divided by 8, so -125 to 125 in steps
        // of 0.125. The cast to `int` has to come before the subtraction, because `random_()` is
        // unsigned and a small remainder less 1000 would wrap around.
        if (random_() % 4 == 0) return static_cast<float>(static_cast<int>(random_() % 2001) - 1000) / 8.0f;
        for (;;) {
            const auto bits = static_cast<std::uint32_t>(random_());
            float f;
            std::memcpy(&f, &bits, sizeof f);
            // NaN and infinity are drawn again, since they are written as null and would not read
            // back. One pattern in 256 is of that kind, so the loop rarely runs twice.
            if (std::isfinite(f)) return f;
        }
    }
    double f64() {
        // The same for doubles in steps of 0.0625, from -62.5 to 62.5.
        if (random_() % 4 == 0) return static_cast<double>(static_cast<int>(random_() % 2001) - 1000) / 16.0;
        for (;;) {
            const std::uint64_t bits = random_();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            // Here the exponent has 11 bits, so one pattern in 2048 is drawn again.
            if (std::isfinite(d)) return d;
        }
    }
    std::string text() {
        // The characters beyond ASCII are whole sequences of two, three and four bytes, so any
        // chain of pieces is valid UTF-8. The control characters cover those with a short escape
        // and those without.
        static const char* const pieces[] = {"a", "Z", "#", "0", " ", "\"", "\\", "/", "\n", "\t", "\x01", "\x1f",
                                             "\x7f", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\b", "\f", "\r"};
        std::string out;
        // Zero pieces are possible, which gives the empty string.
        for (std::size_t i = count(8); i > 0; --i) out += pieces[random_() % std::size(pieces)];
        return out;
    }

    // Advanced by each draw, also by the ones that `write_all` makes between two records.
    std::mt19937_64 random_;
};

// Every text written for one record: project entry, the tree printed both ways, and a note.
struct WrittenForms {
    // Kept together so that the round-trip test and the Python test look at the same four texts.
    std::string project;
    std::string tree_compact;
    std::string tree_indented;
    std::string note;
};

// The generator is taken by reference, because the note needs further draws for its palette, its
// `at` pair and the choice of entries.
WrittenForms write_all(const Settings& s, RandomSettings& random) {
    const json::Value tree = s.to_json_value();
    // One draw decides on clock, ks, sheet, chars, at and lines together. The round-trip test
    // relies on that when it looks at `ks` alone before using the others.
    const bool with = random.chance();
    return {project_text(s), json::compact_text(tree), json::indented_text(tree),
            note_text(random.palette(), random.chance() ? std::optional(s.mixed) : std::nullopt,
                      with ? std::optional(s.clock) : std::nullopt, with ? std::optional(s.ks) : std::nullopt,
                      with ? std::optional(s.sprites) : std::nullopt, with ? std::optional(s.chars) : std::nullopt,
                      with ? std::optional(random.pair()) : std::nullopt, with ? std::optional(s.lines) : std::nullopt)};
}

TEST(SettingsJson, RandomRecordsReadBackFromEveryForm) {
    RandomSettings random(20261219);
    // Each record goes through all four texts. An `ASSERT` ends the whole test, because after a
    // failed read there is no record left to compare.
    for (int n = 0; n < 300; ++n) {
        const Settings s = random.next();
        const WrittenForms written = write_all(s, random);

        // The value tree, as it is and printed as text.
        auto from_tree = Settings::from_json_value(s.to_json_value());
        ASSERT_TRUE(from_tree) << message_of(from_tree.error());
        // The direct tree comes first: if this fails, the fault lies in the tree forms and not in
        // printing or parsing.
        EXPECT_EQ(*from_tree, s);
        for (const std::string* printed : {&written.tree_compact, &written.tree_indented}) {
            auto parsed = json::parse(*printed);
            ASSERT_TRUE(parsed) << message_of(parsed.error());
            // The trees are compared in addition to the records, because a stray key would be
            // skipped by the settings reader and so would not show in the record.
            EXPECT_TRUE(json::strictly_equal(*parsed, s.to_json_value()));
            auto again = Settings::from_json_value(*parsed);
            ASSERT_TRUE(again) << message_of(again.error());
            EXPECT_EQ(*again, s);
        }

        // The project text, inside its object; written again it is the same text, negative zeros included.
        json::TextReader reader(written.project);
        ASSERT_TRUE(reader.begin_object());
        auto key = reader.next_key();
        // Takes the `settings` key; both a read error and a missing key count as failure here.
        ASSERT_TRUE(key && *key);
        auto from_text = Settings::from_json(reader);
        ASSERT_TRUE(from_text) << message_of(from_text.error()) << "\n" << written.project;
        EXPECT_EQ(*from_text, s);
        // Writing again catches what comparing records cannot: -0.0 equals 0.0 as a number, but
        // the texts differ.
        EXPECT_EQ(project_text(*from_text), written.project);
        EXPECT_TRUE(reader.end_object() && reader.finish());

        // The note's entries.
        auto note = read_note(written.note);
        ASSERT_TRUE(note) << message_of(note.error()) << "\n" << written.note;
        // `ks` stands for all the entries written under the shared draw, so the dereferences below
        // are valid whenever it is there.
        if (note->ks) {
            EXPECT_EQ(*note->ks, s.ks);
            EXPECT_EQ(*note->sheet, s.sprites);
            EXPECT_EQ(*note->chars, s.chars);
            EXPECT_EQ(*note->lines, s.lines);
            EXPECT_EQ(*note->clock, s.clock);
        }
        // Has a draw of its own. When the draw was against it, the note holds `"mixed":null` and
        // the entry stays empty.
        if (note->mixed) {
            EXPECT_EQ(*note->mixed, s.mixed);
        }
    }
}

// Every value of a text in the order it stands, numbers by their bits and texts by their bytes, so
// two readers can be compared exactly.
json::JsonResult<void> canonical(json::TextReader& reader, std::string& out) {
    // Texts are put down as hex, so quotes, commas or line breaks in them cannot be mistaken for
    // the structure around them.
    auto hex = [&](std::string_view bytes) {
        static constexpr char digits[] = "0123456789abcdef";
        for (const char c : bytes) {
            // `char` may be signed; without the cast a byte above 127 would give a negative index
            // into the digits. The byte 0xc3 becomes `c3`.
            out += digits[static_cast<unsigned char>(c) >> 4];
            out += digits[static_cast<unsigned char>(c) & 15];
        }
    };
    // `peek` tells what kind of value comes next without consuming it, so each branch can call the
    // matching read function.
    switch (reader.peek()) {
        case json::Next::null: out += "null"; return reader.null();
        case json::Next::boolean: {
            auto b = reader.boolean();
            if (!b) return std::unexpected(b.error());
            out += *b ? "true" : "false";
            return {};
        }
        case json::Next::number: {
            auto n = reader.number();
            if (!n) return std::unexpected(n.error());
            // Both integer kinds share the mark `i:`, since Python has a single integer type. A
            // float has `f:`, so `1` and `1.0` stay different.
            if (n->kind == json::Number::Kind::unsigned_integer) out += "i:" + std::to_string(n->u);
            else if (n->kind == json::Number::Kind::negative_integer) out += "i:" + std::to_string(n->i);
            else {
                // The bits are printed as 16 hex digits with the highest first, as
                // `struct.pack(">d", v).hex()` does on the Python side: 1.0 gives
                // `f:3ff0000000000000`, and -0.0 differs from 0.0 in the first digit. Two marks,
                // 16 digits and the end byte fit in the 24 of the buffer.
                std::uint64_t bits;
                std::memcpy(&bits, &n->f, sizeof bits);
                char buffer[24];
                std::snprintf(buffer, sizeof buffer, "f:%016llx", static_cast<unsigned long long>(bits));
                out += buffer;
            }
            return {};
        }
        case json::Next::string: {
            auto text = reader.string();
            if (!text) return std::unexpected(text.error());
            out += "s:";
            hex(*text);
            return {};
        }
        case json::Next::array: {
            KELVORIN_JSON_TRY(reader.begin_array());
            out += '[';
            // The loop has no condition: it ends when the reader reports no further element.
            // `first` just decides whether a comma goes in front.
            for (bool first = true;; first = false) {
                auto more = reader.next_element();
                if (!more) return std::unexpected(more.error());
                if (!*more) break;
                if (!first) out += ',';
                // Recurses for nested values with the same reader and the same output, so the call
                // must leave the reader right behind the value it has read.
                KELVORIN_JSON_TRY(canonical(reader, out));
            }
            out += ']';
            return reader.end_array();
        }
        case json::Next::object: {
            KELVORIN_JSON_TRY(reader.begin_object());
            out += '{';
            for (bool first = true;; first = false) {
                // Keys are taken in the order of the text and repeats are kept, so a different
                // order of keys gives a different line.
                auto key = reader.next_key();
                if (!key) return std::unexpected(key.error());
                if (!*key) break;
                if (!first) out += ',';
                out += "s:";
                hex(**key);
                out += ':';
                KELVORIN_JSON_TRY(canonical(reader, out));
            }
            out += '}';
            return reader.end_object();
        }
        // What cannot start a value, including the end of the text, ends here as an error at the
        // place where the reader stands.
        default: return std::unexpected(reader.fail_next("expected value"));
    }
}

// Python's json module as the outside judge: it must read every text we write, and read there
// exactly the values, texts and key order that our reader reads.
TEST(SettingsJson, PythonReadsEveryTextWeWrite) {
    // Runs the very imports the script needs, so a machine without a working Python skips the test
    // instead of failing it.
    if (std::system("python3 -c 'import json, struct' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    // The process id keeps two test runs at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("kelvorin-settings-json-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);

    std::vector<std::string> texts;
    const Settings defaults;
    RandomSettings random(7);
    // The defaults are always among the texts; their random part is just the note's palette and
    // choice of entries.
    for (const WrittenForms& w : {write_all(defaults, random), write_all(random.next(), random)}) {
        texts.insert(texts.end(), {w.project, w.tree_compact, w.tree_indented, w.note});
    }
    // With the two records above that makes 62 records of four texts, 248 files.
    for (int n = 0; n < 60; ++n) {
        const WrittenForms w = write_all(random.next(), random);
        texts.insert(texts.end(), {w.project, w.tree_compact, w.tree_indented, w.note});
    }
    std::string expected;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before Python opens it. Binary mode keeps the bytes as they were written.
        std::ofstream(dir / (std::to_string(i) + ".json"), std::ios::binary) << texts[i];
        json::TextReader reader(texts[i]);
        std::string line;
        auto walked = canonical(reader, line);
        // Our own reader has to accept the text to its very end before its line can serve as the
        // expected one.
        ASSERT_TRUE(walked && reader.finish()) << texts[i];
        expected += line + "\n";
    }
    // Mirrors `canonical` above, and the two must be changed together. True and False are tested
    // before the integers, because Python counts a bool as an int. `Pairs` keeps an object as a
    // list of key and value, with order and repeats, and must be tested before the last line,
    // which takes any other list for an array.
    std::ofstream(dir / "check.py") << R"(
import json, struct, sys

class Pairs(list):
    pass

def canonical(v):
    if v is None: return "null"
    if v is True: return "true"
    if v is False: return "false"
    if isinstance(v, int): return "i:%d" % v
    if isinstance(v, float): return "f:" + struct.pack(">d", v).hex()
    if isinstance(v, str): return "s:" + v.encode("utf-8").hex()
    if isinstance(v, Pairs): return "{" + ",".join("s:" + k.encode("utf-8").hex() + ":" + canonical(x) for k, x in v) + "}"
    return "[" + ",".join(canonical(x) for x in v) + "]"

for i in range(int(sys.argv[1])):
    with open("%d.json" % i, encoding="utf-8", errors="strict") as f:
        print(canonical(json.loads(f.read(), object_pairs_hook=Pairs)))
)";
    // The script opens its files by bare number, so it has to run inside the directory. With
    // `2>&1` a Python traceback lands in the output and shows up in the failed comparison.
    const std::string command =
        "cd '" + dir.string() + "' && python3 check.py " + std::to_string(texts.size()) + " 2>&1";
    std::string out;
    // If the pipe cannot be opened, `out` stays empty and the comparison below fails, so a check
    // that did not run is not taken for a pass.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    std::filesystem::remove_all(dir);
    // One line per file in both, in the order of their numbers, so the first differing line tells
    // which text was read differently.
    EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace kelvorin::core
