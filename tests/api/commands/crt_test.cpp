/*
 * Checks how a converted picture is framed for the CRT signal and what the crt_signal command
 * replies. The CrtFraming tests call the framing functions directly, with chosen colours and
 * numbered pixels, for the border colour, the strip added at the left and the fixed top. The
 * CrtCommand tests go through the app: they open a picture, change settings or paint, ask for the
 * signal and compare samples of it with the palette. Asking for the signal must leave the
 * document's state as it was.
 */
#include "api/commands/crt.hpp"

#include "api/app.hpp"
#include "api/channel.hpp"
#include "core/catalogue/catalogue.hpp"
#include "core/json/reader.hpp"
#include "tests/api/test_pictures.hpp"
#include "tests/core/crt/half_floats.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace kelvorin::api {
namespace {

using core::Format;
using core::IndexImage;

json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

TEST(CrtFraming, BorderColourByFormat) {
    struct Case {
        Format format;
        core::OptionalColor setting, background;
        std::uint8_t argument, expected;
    };
    // The first four formats take the argument and ignore setting and background. The others
    // ignore the argument: the setting comes first, then the background for koala and
    // koalafull_ntsc, and black if neither applies. The colour is cut to its low four bits: 17
    // gives 1, 0x1D gives 13 and 0x1B gives 11.
    const Case cases[] = {
        {Format::ecm, 5, 3, 17, 1},          // no border of its own: the argument's low four bits
        {Format::hireschars, std::nullopt, std::nullopt, 9, 9},
        {Format::hires16pal, 2, 3, 4, 4},
        {Format::hires240, std::nullopt, 7, 0, 0},
        {Format::hires, std::nullopt, 3, 9, 0},  // the argument is ignored: black
        {Format::hires, 0x1D, 3, 9, 13},
        {Format::koala, std::nullopt, 6, 9, 6},  // a multicolour bitmap shows its background
        {Format::koala, std::nullopt, std::nullopt, 9, 0},
        {Format::koalafull_ntsc, std::nullopt, 0x1B, 0, 11},
        {Format::koala, 4, 6, 9, 4},
        {Format::hiresspr, std::nullopt, 6, 9, 0},
        {Format::fli, std::nullopt, 6, 9, 0},
        {Format::koalascpu, std::nullopt, 6, 9, 0},
        {Format::koalascpu, 8, 6, 9, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(crt_border_color(c.format, c.setting, c.background, c.argument), c.expected) << c.format.name();
}

// Neighbours differ by 1 across and by 3 down, modulo 16, so a picture placed one column or row
// off is noticed: (5, 2) holds 11, (6, 2) holds 12 and (5, 3) holds 14.
IndexImage numbered(std::size_t w, std::size_t h) {
    IndexImage out(w, h);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) out.at(x, y) = static_cast<std::uint8_t>((x + 3 * y) % 16);
    return out;
}

TEST(CrtFraming, ThePictureTheSetIsShown) {
    const nlohmann::json no_report = nlohmann::json::object();

    const IndexImage afli_shown = numbered(296, 200);
    const CrtPicture afli = crt_picture(Format::afli, afli_shown, no_report, std::nullopt, 4);
    // 24 columns are put before the 296. They are colour 15, not the border colour 4 passed in.
    ASSERT_EQ(afli.pixels.w, 320u);
    EXPECT_EQ(afli.scale, core::describe_format(Format::afli).px);
    for (std::size_t y : {0u, 199u}) {
        for (std::size_t x = 0; x < 24; ++x) EXPECT_EQ(afli.pixels.at(x, y), 15);
        for (std::size_t x = 0; x < 296; ++x) ASSERT_EQ(afli.pixels.at(24 + x, y), afli_shown.at(x, y));
    }

    const IndexImage fli_shown = numbered(148, 200);
    const std::vector<std::uint8_t> backgrounds{1, 2, 3};  // shorter than the picture
    const CrtPicture fli = crt_picture(Format::fli, fli_shown, no_report, backgrounds, 9);
    ASSERT_EQ(fli.pixels.w, 160u);
    EXPECT_EQ(fli.scale, (core::PixelShape{2, 1}));  // 12 wide pixels: 24 screen pixels
    // Each row of the strip takes its own background. Rows 3 and 4 lie past the end of the list
    // and fall back to the border, 9.
    const std::uint8_t band[] = {1, 2, 3, 9, 9};
    for (std::size_t y = 0; y < 5; ++y) {
        for (std::size_t x = 0; x < 12; ++x) EXPECT_EQ(fli.pixels.at(x, y), band[y]) << y;
        EXPECT_EQ(fli.pixels.at(12, y), fli_shown.at(0, y));
    }
    // Without a list the border colours the strip from the top row on.
    const CrtPicture plain_fli = crt_picture(Format::fli, fli_shown, no_report, std::nullopt, 9);
    EXPECT_EQ(plain_fli.pixels.at(0, 0), 9);

    const IndexImage scpu_shown = numbered(160, 200);
    // The edge list colours screen column 0, one entry a row. An entry that doesn't count becomes
    // 0 and keeps its row, so the 6 stays in row 4; row 5 is past the list and is 0 too.
    nlohmann::json report = {{"kind", "koalascpu"}, {"edge", {0x1F3, -1, "x", 7.5, 6}}};
    const CrtPicture scpu = crt_picture(Format::koalascpu, scpu_shown, report, std::nullopt, 9);
    ASSERT_EQ(scpu.pixels.w, 320u);
    EXPECT_EQ(scpu.scale, (core::PixelShape{1, 1}));
    const std::uint8_t edge[] = {0xF3, 0, 0, 0, 6, 0};  // low 8 bits; only non-negative integers count
    for (std::size_t y = 0; y < 6; ++y) EXPECT_EQ(scpu.pixels.at(0, y), edge[y]) << y;
    // The wide pixels are doubled and moved right by one column: source pixel 0 fills columns 1
    // and 2. The last, 159, gets column 319 alone, as its second half would fall outside.
    for (std::size_t k = 0; k + 1 < 320; ++k) ASSERT_EQ(scpu.pixels.at(k + 1, 7), scpu_shown.at(k / 2, 7)) << k;
    EXPECT_EQ(crt_picture(Format::koalascpu, scpu_shown, no_report, std::nullopt, 9).pixels.at(0, 0), 0);

    const IndexImage koala_shown = numbered(160, 200);
    // Koala is already 160 wide pixels across, so no strip is added and the backgrounds have no
    // effect.
    const CrtPicture koala = crt_picture(Format::koala, koala_shown, no_report, backgrounds, 9);
    EXPECT_EQ(koala.pixels, koala_shown);
    EXPECT_EQ(koala.scale, (core::PixelShape{2, 1}));
}

TEST(CrtFraming, FixedTops) {
    // The top may depend on the chip: hires16full differs by one line between the 6569 and the two
    // 6567 chips. No value means that the format has no fixed top.
    EXPECT_EQ(crt_picture_top(Format::hires16pal, core::VicChip::mos6569), -35);
    EXPECT_EQ(crt_picture_top(Format::hires16pal, core::VicChip::mos6567r8), -35);
    EXPECT_EQ(crt_picture_top(Format::hires16full, core::VicChip::mos6569), -19);
    EXPECT_EQ(crt_picture_top(Format::hires16full, core::VicChip::mos6567r8), -20);
    EXPECT_EQ(crt_picture_top(Format::hires16full, core::VicChip::mos6567r56a), -20);
    EXPECT_EQ(crt_picture_top(Format::hires16, core::VicChip::mos6569), std::nullopt);
    EXPECT_EQ(crt_picture_top(Format::koala, core::VicChip::mos6567r8), std::nullopt);
}

struct CrtCommand : ::testing::Test {
    App app{default_pipeline(), std::filesystem::temp_directory_path() / "kelvorin-crt-test"};

    CommandReply run(std::string_view name, std::string_view args, std::span<const std::uint8_t> body = {}) {
        return run_command_caught(app, name, parse(args), body);
    }
    json::Value state() { return run("state", "{}").json; }
    void open_picture() {
        const std::vector<std::uint8_t> png = testing::png_of(testing::few_colors(160, 100, 6, 10));
        ASSERT_TRUE(run("open_file_bytes", R"({"name":"bands.png"})", png).ok());
    }
    void set(std::string_view key, const json::Value& value) {
        // The command takes the whole settings object, so one key is changed in a fresh copy and
        // the others go back as they were.
        json::Value s = state()["settings"];
        s[std::string(key)] = value;
        ASSERT_TRUE(run_command_caught(app, "set_settings", {{"settings", s}}, {}).ok());
    }
    // The colour of an unblanked border sample over RGB, as 0-255.
    std::array<float, 3> border_sample(std::string_view args) {
        const CommandReply r = run("crt_signal", args);
        EXPECT_TRUE(r.ok()) << r.failure.value_or("");
        // An ASSERT can't stand in a function that returns a value, so a failed reply is left by
        // hand before its samples are read.
        if (!r.ok()) return {};
        // Row 10 lies above the picture, which begins at frame row 37, so the sample is border.
        const auto p = core::testing::rgb_at(r.bytes, r.json["samples"].get<std::size_t>(), 10, 900);
        return {p.r * 255, p.g * 255, p.b * 255};
    }
};

TEST_F(CrtCommand, RepliesTheFrameAndItsGeometry) {
    const CommandReply r = run("crt_signal", "{}");
    ASSERT_TRUE(r.ok()) << *r.failure;
    EXPECT_EQ(r.json.size(), 21u);
    EXPECT_EQ(r.bytes.size(), 3'188'160u);
    // The second number is the frame row of the picture's first line. The tests that read samples
    // by row depend on it.
    EXPECT_EQ(r.json["picture"], json::Value::array({51, 37, 320, 200}));
    EXPECT_TRUE(r.json["ms"].is_number_float());
    EXPECT_EQ(r.json["frames"], 1);
    const CommandReply ntsc = run("crt_signal", R"({"vic":"6567r8"})");
    EXPECT_EQ(ntsc.bytes.size(), 4'370'520u);
    EXPECT_EQ(ntsc.json["frames"], 2);
    EXPECT_EQ(ntsc.json["standard"], "ntsc");
    EXPECT_EQ(ntsc.json["vic"], "6567r8");
    // The body is not read.
    const std::vector<std::uint8_t> body{1, 2, 3};
    EXPECT_EQ(run("crt_signal", "{}", body).bytes, r.bytes);
}

TEST_F(CrtCommand, TheBorderAroundThePicture) {
    open_picture();
    // The background comes from the conversion, so it is asked for instead of being written here
    // as a fixed number.
    const json::Value bg = run("render", "{}").json["bg"];
    ASSERT_TRUE(bg.is_number());
    const auto& palette = core::BUILTIN_PALETTES[0].rgb;
    const auto expect_colour = [&](const std::array<float, 3>& got, std::size_t c) {
        // The tolerance leaves room for the rounding of the samples, but is too small to take one
        // byte value for the next.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], palette[c][k], 0.2f) << "colour " << c << " channel " << k;
    };
    // A koala without a border setting: its background; the argument is ignored.
    expect_colour(border_sample(R"({"options":{"connection":"rgb"},"border":5})"), bg.get<std::size_t>());
    set("border", 0x1D);
    // The setting now wins over the background, and its low four bits, 13, are what reaches the
    // signal.
    expect_colour(border_sample(R"({"options":{"connection":"rgb"}})"), 13);
    set("border", nullptr);
    set("format", "hires");
    expect_colour(border_sample(R"({"options":{"connection":"rgb"},"border":5})"), 0);
}

TEST_F(CrtCommand, NothingChangesTheDocument) {
    open_picture();
    set("border", 3);
    const json::Value before = state();
    // Comparing the state says more when there is a history to lose, so the opening and the
    // setting must have left one.
    ASSERT_FALSE(before["history"].empty());
    const std::pair<std::string_view, std::string_view> bad[] = {
        {R"({"vic":"6510"})", "vic: unknown variant `6510`, expected one of `6569`, `6567r8`, `6567r56a`"},
        {R"({"options":{"connection":"svideo"}})",
         "options: unknown variant `svideo`, expected one of `composite`, `yc`, `rgb`"},
        {R"({"border":300})", "border: invalid value: integer `300`, expected u8"},
    };
    for (const auto& [args, message] : bad) {
        const CommandReply r = run("crt_signal", args);
        ASSERT_FALSE(r.ok()) << args;
        EXPECT_EQ(*r.failure, message);
        EXPECT_TRUE(r.bytes.empty());
    }
    // A request that succeeds must leave the state alone as well. Here the options are a list
    // instead of an object.
    ASSERT_TRUE(run("crt_signal", R"({"vic":"6567r56a","options":["yc"],"border":1})").ok());
    EXPECT_EQ(state(), before);
}

TEST_F(CrtCommand, HandEditsAreShown) {
    open_picture();
    const CommandReply before = run("crt_signal", R"({"options":["rgb"]})");
    std::vector<std::uint8_t> stroke;
    for (std::uint32_t pos = 160 * 100; pos < 160 * 101; ++pos) {
        for (int i = 0; i < 4; ++i) stroke.push_back(static_cast<std::uint8_t>(pos >> (8 * i)));
        stroke.push_back(7);
    }
    ASSERT_TRUE(run("paint", R"({"label":"Pen","size":[160,200]})", stroke).ok());
    const CommandReply after = run("crt_signal", R"({"options":["rgb"]})");
    EXPECT_NE(after.bytes, before.bytes);
    // Picture line 100 is frame row 137: yellow across the window.
    const auto p = core::testing::rgb_at(after.bytes, 1845, 137, 1000);
    const auto& yellow = core::BUILTIN_PALETTES[0].rgb[7];
    EXPECT_NEAR(p.r * 255, yellow[0], 0.2f);
    EXPECT_NEAR(p.b * 255, yellow[2], 0.2f);
}

}  // namespace
}  // namespace kelvorin::api
