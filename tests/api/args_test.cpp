/*
 * Checks how the argument readers turn JSON into typed values, and the exact wording of their
 * failures. Most checks run through one table: each row parses a JSON text, hands it to a reader
 * wrapped in a lambda, and compares the result, flattened to a single string, with the expected
 * text. That lets readers of quite different result types share one loop. Two smaller tests call
 * the name, settings and format readers directly.
 */
#include "api/args.hpp"

#include "core/json/reader.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kelvorin::api {
namespace {

// Text that doesn't parse marks the test as failed but still returns a default value, so the
// remaining rows of the table get their turn.
json::Value parse(std::string_view text) {
    auto v = core::json::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? *v : json::Value();
}

// What a reader gave, as one comparable text: "ok <value>", "none" or "fail <message>".
template <class T>
std::string outcome(const ArgResult<T>& r, std::function<std::string(const T&)> show) {
    // Callers name T explicitly. A lambda isn't a std::function, so the compiler couldn't deduce T
    // from `show`; with T given, the lambda simply converts.
    if (!r) return "fail " + r.error();
    // The "ok" or "none" comes from `show`, since only it knows whether the value is an optional.
    return show(*r);
}

std::string fmt_opts(const ExportOptions& o) {
    // Indexed by the enum's numeric value, so the order here and in `assemblers` must follow the
    // enums. A new enum value needs a new entry, or the index runs past the end.
    constexpr std::array<const char*, 3> aspects{"square", "pal", "ntsc"};
    constexpr std::array<const char*, 3> assemblers{"kickass", "acme", "ca65"};
    // The order is scale, aspect, border, ntsc, assembler, file, with "-" for an absent optional.
    // So [4,"pal",6,true,"acme","f.png"] becomes "4 pal 6 true acme f.png". The inner conditionals
    // need their brackets because + binds tighter than ?:.
    return std::to_string(o.scale) + " " + aspects[static_cast<std::size_t>(o.aspect)] + " " +
           (o.border ? std::to_string(*o.border) : "-") + " " + (o.ntsc ? (*o.ntsc ? "true" : "false") : "-") + " " +
           assemblers[static_cast<std::size_t>(o.asm_)] + " " + o.file.value_or("-");
}

// Stays unsigned throughout, so that the largest 64-bit value, 18446744073709551615, prints in
// full.
std::string show_u64(const std::uint64_t& v) { return "ok " + std::to_string(v); }
template <class T>
std::string show_opt_int(const std::optional<T>& v) {
    // The cast gives one to_string overload for all the integer widths used here. A 64-bit value
    // above 9223372036854775807 would print as negative, so rows that use this helper should stay
    // below that.
    return v ? "ok " + std::to_string(static_cast<long long>(*v)) : std::string("none");
}

TEST(Args, ReadersAndTheirFailureTexts) {
    // `read` takes the whole argument object, not the single value, so a row can also test a
    // missing key or arguments that are no object at all.
    struct Case {
        std::string args;
        std::function<std::string(const json::Value&)> read;
        std::string expected;
    };
    // This and the other keyed helpers take a key and return the reader for it. The returned
    // lambda keeps only a string_view, so the key must outlive the table; the string literals in
    // the rows do.
    const auto str = [](std::string_view key) {
        return [key](const json::Value& a) {
            return outcome<std::string>(arg_string(a, key), [](const std::string& s) { return "ok " + s; });
        };
    };
    // A whole number written as 5.0 is refused as floating point, while -1 is an integer of the
    // wrong value; the two messages differ in "invalid type" and "invalid value".
    const auto u64 = [](std::string_view key) {
        return [key](const json::Value& a) { return outcome<std::uint64_t>(arg_u64(a, key), show_u64); };
    };
    // Bounded by u8 only: 255 passes and 256 fails. The border inside the export options is
    // stricter and stops at 15.
    const auto color = [](std::string_view key) {
        return [key](const json::Value& a) {
            return outcome<std::optional<std::uint8_t>>(arg_opt_color(a, key), show_opt_int<std::uint8_t>);
        };
    };
    // The rows test both sides of the lower limit, -2147483648 and one less, and the first value
    // above the upper limit.
    const auto i32 = [](std::string_view key) {
        return [key](const json::Value& a) {
            return outcome<std::int32_t>(arg_i32(a, key), [](const std::int32_t& v) { return "ok " + std::to_string(v); });
        };
    };
    // Null gives "none", but an array must hold exactly two elements. One element fails with its
    // length against a tuple of size 2, three with "expected fewer elements in array".
    const auto pair = [](std::string_view key) {
        return [key](const json::Value& a) {
            return outcome<std::optional<std::array<std::uint64_t, 2>>>(arg_opt_pair(a, key), [](const auto& p) {
                return p ? "ok " + std::to_string((*p)[0]) + "," + std::to_string((*p)[1]) : std::string("none");
            });
        };
    };
    // Keeps three results apart: "none" for an absent value must not be confused with an explicit
    // false.
    const auto opt_bool = [](std::string_view key) {
        return [key](const json::Value& a) {
            return outcome<std::optional<bool>>(arg_opt_bool(a, key), [](const std::optional<bool>& b) {
                return b ? (*b ? "ok true" : "ok false") : std::string("none");
            });
        };
    };
    // Takes no key, because arg_path looks up "path" itself. An empty path is accepted and shows
    // as "ok " with a trailing space, but a NUL character anywhere in it is refused.
    const auto path = [](const json::Value& a) {
        return outcome<std::string>(arg_path(a), [](const std::string& s) { return "ok " + s; });
    };
    // 2e3 is refused although it equals 2000, because its exponent makes it a floating point
    // number; the message prints it as `2000.0`.
    const auto max = [](const json::Value& a) {
        return outcome<std::optional<std::uint32_t>>(arg_max(a), show_opt_int<std::uint32_t>);
    };
    const auto step = [](const json::Value& a) {
        return outcome<std::optional<std::uint64_t>>(arg_step(a), show_opt_int<std::uint64_t>);
    };
    // One element of the wrong type fails the whole list: ["a",1] reports the integer 1, without
    // its position.
    const auto remove = [](const json::Value& a) {
        return outcome<std::vector<std::string>>(arg_remove(a), [](const auto& v) { return "ok " + std::to_string(v.size()); });
    };
    const auto guides = [](const json::Value& a) {
        return outcome<std::vector<core::Guide>>(arg_guides(a), [](const auto& v) {
            // An empty list leaves just "ok", which differs from the failure that a missing list
            // gives.
            std::string out = "ok";
            // Each guide adds its axis and position, sign included: axis x at -5 adds " x-5".
            for (const auto& g : v) out += std::string(" ") + (g.axis == core::GuideAxis::x ? "x" : "y") + std::to_string(g.at);
            return out;
        });
    };
    // fmt_opts puts no "ok" in front, so the expected text of a good row starts with the scale.
    const auto opts = [](const json::Value& a) {
        return outcome<ExportOptions>(arg_export_options(a), fmt_opts);
    };

    // The rows pin down some less obvious rules. A missing key reads like null, and keys are
    // case-sensitive. Guides and options may be written as objects or as arrays in field order,
    // and options left out take their defaults, as `{}` giving "2 square - - kickass -" shows. A
    // border in the options is checked twice: 300 fails as a u8, while 16 fits a u8 but fails the
    // range 0 to 15.
    const std::vector<Case> cases{
        {R"({})", str("name"), "fail name: invalid type: null, expected a string"},
        {R"({"name":null})", str("name"), "fail name: invalid type: null, expected a string"},
        {R"({"name":3})", str("name"), "fail name: invalid type: integer `3`, expected a string"},
        {R"({"Name":"x"})", str("name"), "fail name: invalid type: null, expected a string"},
        {R"({"name":"x"})", str("name"), "ok x"},
        {R"({"done":5.0})", u64("done"), "fail done: invalid type: floating point `5.0`, expected usize"},
        {R"({"done":-1})", u64("done"), "fail done: invalid value: integer `-1`, expected usize"},
        {R"({"done":1.5})", u64("done"), "fail done: invalid type: floating point `1.5`, expected usize"},
        {R"({"done":"1"})", u64("done"), "fail done: invalid type: string \"1\", expected usize"},
        {R"({"done":true})", u64("done"), "fail done: invalid type: boolean `true`, expected usize"},
        {R"({"done":18446744073709551615})", u64("done"), "ok 18446744073709551615"},
        {R"({"border":255})", color("border"), "ok 255"},
        {R"({"border":256})", color("border"), "fail border: invalid value: integer `256`, expected u8"},
        {R"({"border":-1})", color("border"), "fail border: invalid value: integer `-1`, expected u8"},
        {R"({"border":null})", color("border"), "none"},
        {R"({"x":2147483648})", i32("x"), "fail x: invalid value: integer `2147483648`, expected i32"},
        {R"({"x":-2147483648})", i32("x"), "ok -2147483648"},
        {R"({"x":-2147483649})", i32("x"), "fail x: invalid value: integer `-2147483649`, expected i32"},
        {R"({})", i32("x"), "fail x: invalid type: null, expected i32"},
        {R"({"size":[320]})", pair("size"), "fail size: invalid length 1, expected a tuple of size 2"},
        {R"({"size":[]})", pair("size"), "fail size: invalid length 0, expected a tuple of size 2"},
        {R"({"size":[320,200,1]})", pair("size"), "fail size: invalid length 3, expected fewer elements in array"},
        {R"({"size":[320,-2]})", pair("size"), "fail size: invalid value: integer `-2`, expected usize"},
        {R"({"size":{"w":1}})", pair("size"), "fail size: invalid type: map, expected a tuple of size 2"},
        {R"({"size":null})", pair("size"), "none"},
        {R"({"size":[320,200]})", pair("size"), "ok 320,200"},
        {R"({"keep":1})", opt_bool("keep"), "fail keep: invalid type: integer `1`, expected a boolean"},
        {R"({"keep":false})", opt_bool("keep"), "ok false"},
        {R"({})", path, "fail path: invalid type: null, expected path string"},
        {R"({"path":[1]})", path, "fail path: invalid type: sequence, expected path string"},
        {R"({"path":""})", path, "ok "},
        {R"({"path":"\u0000"})", path, R"(fail path: invalid value: string "\u{0}", expected a path without a NUL character)"},
        {R"({"path":"x\u0000.kelvorin"})", path,
         R"(fail path: invalid value: string "x\u{0}.kelvorin", expected a path without a NUL character)"},
        {R"({"max":4294967296})", max, "fail max: invalid value: integer `4294967296`, expected u32"},
        {R"({"max":-1})", max, "fail max: invalid value: integer `-1`, expected u32"},
        {R"({"max":2e3})", max, "fail max: invalid type: floating point `2000.0`, expected u32"},
        {R"({"step":-3})", step, "fail step: invalid value: integer `-3`, expected u64"},
        {R"({"remove":"a"})", remove, "fail remove: invalid type: string \"a\", expected a sequence"},
        {R"({"remove":["a",1]})", remove, "fail remove: invalid type: integer `1`, expected a string"},
        // Arguments that are no object: required readers fail as for a missing key, optional give none.
        {R"(["name"])", str("name"), "fail name: invalid type: null, expected a string"},
        {R"([1])", color("border"), "none"},
        {R"(7)", opt_bool("keep"), "none"},
        // Guides.
        {R"({"guides":[]})", guides, "ok"},
        {R"({"guides":[{"axis":"y","at":100}]})", guides, "ok y100"},
        {R"({"guides":[["y",100]]})", guides, "ok y100"},
        {R"({"guides":[{"axis":{"x":null},"at":-5,"other":1}]})", guides, "ok x-5"},
        {R"({"guides":[{"at":5}]})", guides, "fail guides: missing field `axis`"},
        {R"({"guides":[{}]})", guides, "fail guides: missing field `axis`"},
        {R"({"guides":[{"axis":"x"}]})", guides, "fail guides: missing field `at`"},
        {R"({"guides":[{"axis":"z","at":1}]})", guides, "fail guides: unknown variant `z`, expected `x` or `y`"},
        {R"({"guides":[["x"]]})", guides, "fail guides: invalid length 1, expected struct Guide with 2 elements"},
        {R"({"guides":[["x",1,2]]})", guides, "fail guides: invalid length 3, expected fewer elements in array"},
        {R"({"guides":[5]})", guides, "fail guides: invalid type: integer `5`, expected struct Guide"},
        {R"({"guides":[{"axis":"x","at":2147483648}]})", guides,
         "fail guides: invalid value: integer `2147483648`, expected i32"},
        {R"({})", guides, "fail guides: invalid type: null, expected a sequence"},
        // Export options.
        {R"({})", opts, "2 square - - kickass -"},
        {R"({"opts":{"scale":3}})", opts, "3 square - - kickass -"},
        {R"({"opts":[]})", opts, "2 square - - kickass -"},
        {R"({"opts":[4,"pal",6,true,"acme","f.png"]})", opts, "4 pal 6 true acme f.png"},
        {R"({"opts":{"asm":"nasm"}})", opts,
         "fail opts: unknown variant `nasm`, expected one of `kickass`, `acme`, `ca65`"},
        {R"({"opts":{"aspect":"wide"}})", opts,
         "fail opts: unknown variant `wide`, expected one of `square`, `pal`, `ntsc`"},
        {R"({"opts":{"border":300}})", opts, "fail opts: invalid value: integer `300`, expected u8"},
        {R"({"opts":{"border":15}})", opts, "2 square 15 - kickass -"},
        {R"({"opts":{"border":16}})", opts, "fail opts: border: 0 to 15"},
        {R"({"opts":[2,"square",99]})", opts, "fail opts: border: 0 to 15"},
        {R"({"opts":{"scale":-1}})", opts, "fail opts: invalid value: integer `-1`, expected usize"},
        {R"({"opts":{"ntsc":"yes"}})", opts, "fail opts: invalid type: string \"yes\", expected a boolean"},
        {R"({"opts":[2,"square",null,null,"ca65",null,1]})", opts,
         "fail opts: invalid length 7, expected fewer elements in array"},
        {R"({"opts":"big"})", opts, "fail opts: invalid type: string \"big\", expected struct ExportOptions"},
    };
    // EXPECT carries on after a mismatch, so one run reports each wrong row, named by its JSON
    // text.
    for (const auto& c : cases) EXPECT_EQ(c.read(parse(c.args)), c.expected) << c.args;
}

TEST(Args, NameReaders) {
    EXPECT_EQ(read_sprite_kind_name(json::Value("mc")).value(), SpriteKindName::mc);
    // A name may also come as an object whose one key is the name and whose value is null; the
    // guides' axis accepts that form too.
    EXPECT_EQ(read_sprite_kind_name(json::Value({{"hires", nullptr}})).value(), SpriteKindName::hires);
    // No key stands in front of this message, unlike those of the arg_ readers.
    EXPECT_EQ(read_sprite_kind_name(json::Value("multi")).error(), "unknown variant `multi`, expected `hires` or `mc`");
    EXPECT_EQ(read_assembler_name(json::Value("ca65")).value(), Assembler::ca65);
}

TEST(Args, SettingsAndFormat) {
    EXPECT_EQ(arg_settings(parse("{}")).error(), "settings: invalid type: null, expected struct Settings");
    // An empty object is enough, so no field of the settings is required.
    EXPECT_TRUE(arg_settings(parse(R"({"settings":{}})")).has_value());
    EXPECT_EQ(arg_format(parse(R"({"format":"hires"})")).value(), core::Format::hires);
    // Compares just the first eight characters, the key with its colon and space; the wording
    // after them is left open.
    EXPECT_EQ(arg_format(parse("{}")).error().substr(0, 8), "format: ");
}

}  // namespace
}  // namespace kelvorin::api
