/*
 * Checks the JSON writer on exact strings first and then against Python's json module. The first
 * tests call the writer step by step, or print a finished tree, and fix layout, number notation,
 * escaping and key order. The Python tests exchange files through a temporary folder and compare
 * the script's printed verdict, and they are skipped where python3 does not run.
 */
#include "core/json/writer.hpp"

#include "core/json/reader.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

namespace kelvorin::core::json {
namespace {

TEST(JsonWriter, IndentedLayoutPutsEveryElementOnItsOwnLine) {
    // The calls name only keys, values and brackets. Commas, colons, line breaks and indentation
    // come from the writer, which has to track the nesting depth and whether an element came
    // before.
    TextWriter w(Layout::indented);
    w.begin_object();
    w.key("kelvorin");
    w.unsigned_integer(1);
    w.key("settings");
    w.begin_object();
    w.key("format");
    w.string("koala");
    w.key("w");
    w.unsigned_integer(160);
    w.key("frame");
    w.begin_object();
    w.key("zoom");
    w.f64(1.0);
    w.key("pan");
    w.begin_array();
    w.f64(0.5);
    w.f64(0.5);
    w.end_array();
    w.key("rotate");
    w.f64(-0.0);
    w.end_object();
    w.key("curve");
    // Opened and closed with nothing between, an array prints as [] on one line, and the empty
    // object below as {}.
    w.begin_array();
    w.end_array();
    w.key("spread");
    w.f32(0.15f);
    w.key("none");
    w.begin_object();
    w.end_object();
    w.key("border");
    w.null();
    w.end_object();
    w.end_object();
    EXPECT_EQ(w.text(),
              "{\n"
              "  \"kelvorin\": 1,\n"
              "  \"settings\": {\n"
              "    \"format\": \"koala\",\n"
              "    \"w\": 160,\n"
              "    \"frame\": {\n"
              "      \"zoom\": 1.0,\n"
              "      \"pan\": [\n"
              "        0.5,\n"
              "        0.5\n"
              "      ],\n"
              "      \"rotate\": -0.0\n"
              "    },\n"
              "    \"curve\": [],\n"
              "    \"spread\": 0.15,\n"
              "    \"none\": {},\n"
              "    \"border\": null\n"
              "  }\n"
              "}");
}

TEST(JsonWriter, CompactLayoutHasNoWhiteSpace) {
    TextWriter w;
    w.begin_object();
    w.key("mixed");
    w.begin_object();
    w.key("y0");
    w.unsigned_integer(64);
    w.key("y1");
    w.unsigned_integer(128);
    w.key("chunky");
    w.string("2x2");
    w.end_object();
    w.key("at");
    w.begin_array();
    w.signed_integer(-3);
    // The same magnitude goes in as float and as double because their notations differ: 1e13
    // prints as 1e+13 for a float and as 10000000000000.0 for a double, and 1e-6 as 0.000001 and
    // 1e-6.
    w.f32(1e13f);
    w.f64(1e13);
    w.f32(1e-6f);
    w.f64(1e-6);
    w.end_array();
    w.end_object();
    EXPECT_EQ(w.text(), R"({"mixed":{"y0":64,"y1":128,"chunky":"2x2"},"at":[-3,1e+13,10000000000000.0,0.000001,1e-6]})");
}

// JSON has no notation for infinity or NaN, so null stands in for them, also when the number sits
// in a tree. The finite 2.0 at the end shows that the commas still come out right.
TEST(JsonWriter, NonFiniteNumbersAreNull) {
    TextWriter w;
    w.begin_array();
    w.f32(std::numeric_limits<float>::infinity());
    w.f32(std::nanf(""));
    w.f64(-std::numeric_limits<double>::infinity());
    w.f64(std::nan(""));
    w.value(Value(std::nan("")));
    w.f64(2.0);
    w.end_array();
    EXPECT_EQ(w.text(), "[null,null,null,null,null,2.0]");
}

TEST(JsonWriter, StringsEscapeQuotesBackslashesAndControlCharacters) {
    // The string with a zero byte needs its length of 4, or it would end at that byte. The literal
    // after \xff is split because b would otherwise be read as another hex digit. In the last row
    // each of the three bytes of an encoded surrogate is replaced on its own.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", R"("plain")"},
        {"\"q\" \\ /", R"("\"q\" \\ /")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
        {"é€😀", "\"é€😀\""},
        // Bytes that are not UTF-8 become U+FFFD, so the text always reads back.
        {"a\xff" "b\xc3", "\"a\xef\xbf\xbd" "b\xef\xbf\xbd\""},
        {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
    };
    for (const auto& [text, expected] : cases) {
        std::string out;
        append_string(out, text);
        EXPECT_EQ(out, expected);
        EXPECT_TRUE(parse(out)) << out;
    }
}

TEST(JsonWriter, TreesPrintTheirKeysInByteOrderAndFloatsAsDoubles) {
    Value tree = Value::object();
    tree["w"] = 160;
    tree["allowed"] = Value::array({true, false});
    tree["spread"] = static_cast<double>(0.15f);
    // An upper-case letter sorts before all lower-case ones in byte order, so Z is printed first
    // although it was added fourth.
    tree["Z"] = Value::object();
    tree["border"] = nullptr;
    EXPECT_EQ(compact_text(tree),
              R"({"Z":{},"allowed":[true,false],"border":null,"spread":0.15000000596046448,"w":160})");
    EXPECT_EQ(indented_text(tree),
              "{\n  \"Z\": {},\n  \"allowed\": [\n    true,\n    false\n  ],\n  \"border\": null,\n"
              "  \"spread\": 0.15000000596046448,\n  \"w\": 160\n}");
}

// Python's json module as the outside judge of what we write.
class JsonPythonCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip leaves SetUp at once, so dir_ stays empty and the test body does not run.
        if (std::system("python3 -c 'import json, struct' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
        // The process id and the test name keep folders apart when several tests run at the same
        // time.
        dir_ = std::filesystem::temp_directory_path() /
               ("kelvorin-json-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // TearDown also runs after a skip; without this check it would be handed an empty path.
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    void write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk before Python opens the file.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs a Python script in the folder and returns what it prints.
    std::string run(const std::string& script) {
        write("check.py", script);
        // Changing into the folder lets scripts use bare file names. Error output is merged in, so
        // a Python traceback lands in the compared text and shows in the failure.
        const std::string command = "cd '" + dir_.string() + "' && python3 check.py 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return "(python did not start)";
        std::string out;
        // A line longer than the buffer arrives in pieces, which the loop simply joins.
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
        return out;
    }

    std::filesystem::path dir_;
};

// Hexadecimal notation is exact and does not depend on the decimal printing under test. Python
// reads it back with float.fromhex. Floats are widened on the way in without loss.
std::string hex_of(double d) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", d);
    return buffer;
}

TEST_F(JsonPythonCheck, PythonReadsOurLayoutsAsItWouldWriteThem) {
    // Python's output can match byte for byte only because sort_keys orders by code point, which
    // for UTF-8 is the same as byte order, and ensure_ascii=False leaves é as it is.
    auto tree = parse(R"({"settings": {"format": "koala", "w": 160, "allowed": [true, false, true],
        "custom_palette": null, "curve": [], "none": {}, "big": 18446744073709551615, "low": -9223372036854775808,
        "text": "quote \" backslash \\ tab \t nul \u0000 del \u007f é € 😀", "nested": [[[]], [{"a": [1, -2]}]],
        "é": 1, "Z": 2, "zoom": 1.0, "spread": 0.15000000596046448, "huge": 1e+16}})");
    ASSERT_TRUE(tree);
    write("compact.json", compact_text(*tree));
    write("indented.json", indented_text(*tree));
    EXPECT_EQ(run(R"(
import json
for name, options in (("compact.json", {"separators": (",", ":")}), ("indented.json", {"indent": 2})):
    text = open(name, encoding="utf-8").read()
    again = json.dumps(json.loads(text), ensure_ascii=False, sort_keys=True, **options)
    print("ok" if again == text else "differs: " + name + "\n" + again + "\n" + text)
)"),
              "ok\nok\n");
}

TEST_F(JsonPythonCheck, PythonReadsOurNumbersAsTheSameValues) {
    // The fixed seed gives the same numbers on each run, so a failing index can be looked up
    // again.
    std::mt19937_64 random(11);
    std::vector<double> doubles = {0.0, -0.0, 1.0, 0.15, 1e-5, 1e-6, 1e15, 1e16, 5e-324, 1.7976931348623157e308,
                                   static_cast<double>(0.15f), 1.8446744073709552e19};
    std::vector<float> floats = {0.15f, 1e-6f, 1e-7f, 1e12f, 1e13f, 3.4028235e38f, 1e-45f, -0.0f};
    while (doubles.size() < 3000) {
        // Random bits read as a number reach all exponents, including tiny and huge ones.
        // Infinities and NaNs are dropped because they would be written as null and have no value
        // to compare.
        const std::uint64_t bits = random();
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d)) doubles.push_back(d);
        float f = 0;
        const auto small = static_cast<std::uint32_t>(bits >> 7);
        std::memcpy(&f, &small, sizeof f);
        if (std::isfinite(f)) floats.push_back(f);
        // Ordinary magnitudes too, where the plain notation is used.
        doubles.push_back(std::ldexp(static_cast<double>(bits % 1000000) + 0.5, static_cast<int>(bits % 60) - 40));
        floats.push_back(static_cast<float>(doubles.back()));
    }
    TextWriter d_text(Layout::indented);
    d_text.begin_array();
    std::string d_hex;
    for (double d : doubles) {
        d_text.f64(d);
        d_hex += hex_of(d) + "\n";
    }
    d_text.end_array();
    TextWriter f_text;
    f_text.begin_array();
    std::string f_hex;
    for (float f : floats) {
        f_text.f32(f);
        f_hex += hex_of(f) + "\n";
    }
    // One extra element without a line in floats.hex. Python must see it as None, which is why the
    // script expects one more number than there are hex lines.
    f_text.f32(std::numeric_limits<float>::infinity());
    f_text.end_array();
    write("doubles.json", d_text.text());
    write("doubles.hex", d_hex);
    write("floats.json", f_text.text());
    write("floats.hex", f_hex);
    // The isinstance check catches a float printed without a decimal point or exponent, which
    // Python would load as int. Floats are rounded to 32 bits before the comparison, since their
    // short text gives a slightly different double.
    EXPECT_EQ(run(R"(
import json, math, struct
def same(a, b):
    return a == b and math.copysign(1, a) == math.copysign(1, b)
ds = json.load(open("doubles.json"))
want = [float.fromhex(h) for h in open("doubles.hex").read().split()]
bad = [i for i, (d, w) in enumerate(zip(ds, want)) if not (isinstance(d, float) and same(d, w))]
print("doubles", len(ds) == len(want), bad[:5])
fs = json.load(open("floats.json"))
want = [float.fromhex(h) for h in open("floats.hex").read().split()]
f32 = lambda x: struct.unpack("<f", struct.pack("<f", x))[0]
bad = [i for i, (f, w) in enumerate(zip(fs, want)) if not (isinstance(f, float) and same(f32(f), w))]
print("floats", len(fs) == len(want) + 1, fs[-1], bad[:5])
)"),
              "doubles True []\nfloats True None []\n");
}

TEST_F(JsonPythonCheck, WeReadWhatPythonWrites) {
    const std::string out = run(R"(
import json
value = {"s": "\u00e9\U0001F600\u0000\"\\", "n": [1e-7, 1e22, -0.0, 12345678901234567890, -5, 0.1], "t": True}
open("python.json", "w").write(json.dumps(value, ensure_ascii=True, indent=4))
print("written")
)");
    // Stops the test if the script failed, as python.json would then be absent or incomplete.
    ASSERT_EQ(out, "written\n");
    auto tree = parse(read("python.json"));
    ASSERT_TRUE(tree) << EngineError(tree.error()).display();
    EXPECT_EQ(tree->at("s"), "\xc3\xa9\xf0\x9f\x98\x80" + std::string("\0", 1) + "\"\\");
    // 12345678901234567890 is above the signed 64-bit range but within the unsigned one, so it
    // must still arrive as an integer. The sign of -0.0 needs the check below, as strict equality
    // ignores it.
    EXPECT_TRUE(strictly_equal(tree->at("n"), *parse("[1e-7, 1e22, -0.0, 12345678901234567890, -5, 0.1]")));
    EXPECT_TRUE(std::signbit(tree->at("n")[2].get<double>()));
}

}  // namespace
}  // namespace kelvorin::core::json
