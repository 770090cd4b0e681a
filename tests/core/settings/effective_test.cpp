/*
 * Checks Settings::effective(), which turns a stored record into one the converters can work with,
 * by fixed tables and by random records. Each table case starts from default settings, changes a
 * few fields, fits them and compares the result; the canvas, band and clock rules have tables or
 * chains of their own. The random test then draws wild records and checks rules that must hold for
 * any of them. Throughout, fitting a fitted record must change nothing, because a record may be
 * fitted again after it was stored in its fitted form.
 */
#include "core/settings/settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace kelvorin::core {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// A NaN compares unequal even to itself, so the cases never expect one back; they compare with the
// value that takes its place.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();

// Leaves all but format and size at their defaults. Assigning its result in a case replaces the
// whole record, so other fields must be set after it.
Settings with_format(Format format, std::uint64_t w = 160, std::uint64_t h = 200) {
    Settings s;
    s.format = format;
    s.w = w;
    s.h = h;
    return s;
}

std::vector<OptionalColor> absent(std::size_t n) { return std::vector<OptionalColor>(n); }

// All n entries are unset but one. An index at or past n throws from at() instead of writing
// outside the list.
std::vector<OptionalColor> with_entry(std::size_t n, std::size_t at, ColorNumber colour) {
    auto list = absent(n);
    list.at(at) = colour;
    return list;
}

// One row of the table below: stored edits a default record in place, and check sees the fitted
// copy. Both are functions so that each case can touch whichever fields it needs.
struct FitCase {
    const char* name;
    std::function<void(Settings&)> stored;
    std::function<void(const Settings&)> check;
};

TEST(Effective, EdgeCases) {
    // Colour numbers of 16 and more are treated in two ways: line and border colours wrap, 19 to 3
    // and 18 to 2, while those of cells, chars, ks and fli become absent. Numbers that aren't
    // finite take a default instead of the nearest bound, so an infinite zoom gives 1 and not
    // 1000.
    const FitCase cases[] = {
        {"ecm 0x0 takes its defaults", [](Settings& s) { s = with_format(Format::ecm, 0, 0); },
         [](const Settings& e) { EXPECT_EQ(e.w, 320u); EXPECT_EQ(e.h, 64u); }},
        {"ecm w 5 is one step wide", [](Settings& s) { s = with_format(Format::ecm, 5, 64); },
         [](const Settings& e) { EXPECT_EQ(e.w, 8u); }},
        {"sprites 100x50 become 96x42", [](Settings& s) { s = with_format(Format::sprites, 100, 50); },
         [](const Settings& e) { EXPECT_EQ(e.w, 96u); EXPECT_EQ(e.h, 42u); }},
        {"koalaspr w 160 is 320x200", [](Settings& s) { s = with_format(Format::koalaspr, 160, 200); },
         [](const Settings& e) { EXPECT_EQ(e.w, 320u); EXPECT_EQ(e.h, 200u); }},
        {"koala w 320 is 160x200", [](Settings& s) { s = with_format(Format::koala, 320, 200); },
         [](const Settings& e) { EXPECT_EQ(e.w, 160u); EXPECT_EQ(e.h, 200u); }},
        {"mixed w 383 is 320", [](Settings& s) { s = with_format(Format::mixed, 383, 200); },
         [](const Settings& e) { EXPECT_EQ(e.w, 320u); }},
        {"mixed w 384 stays", [](Settings& s) { s = with_format(Format::mixed, 384, 200); },
         [](const Settings& e) { EXPECT_EQ(e.w, 384u); }},
        {"mixed w 0 is 320", [](Settings& s) { s = with_format(Format::mixed, 0, 200); },
         [](const Settings& e) { EXPECT_EQ(e.w, 320u); }},
        {"zoom 0 is 0.001", [](Settings& s) { s.frame.zoom = 0; },
         [](const Settings& e) { EXPECT_EQ(e.frame.zoom, 0.001); }},
        {"zoom above 1000", [](Settings& s) { s.frame.zoom = 5000; },
         [](const Settings& e) { EXPECT_EQ(e.frame.zoom, 1000.0); }},
        {"zoom not finite is 1", [](Settings& s) { s.frame.zoom = inf; },
         [](const Settings& e) { EXPECT_EQ(e.frame.zoom, 1.0); }},
        {"pan [5, -3] is [2, -1]", [](Settings& s) { s.frame.pan = {5, -3}; },
         [](const Settings& e) { EXPECT_EQ(e.frame.pan, (std::array<double, 2>{2, -1})); }},
        {"pan not finite is 0.5", [](Settings& s) { s.frame.pan = {nan, -inf}; },
         [](const Settings& e) { EXPECT_EQ(e.frame.pan, (std::array<double, 2>{0.5, 0.5})); }},
        {"rotate 725 stays", [](Settings& s) { s.frame.rotate = 725; },
         [](const Settings& e) { EXPECT_EQ(e.frame.rotate, 725.0); }},
        {"rotate not finite is 0", [](Settings& s) { s.frame.rotate = nan; },
         [](const Settings& e) { EXPECT_EQ(e.frame.rotate, 0.0); }},
        {"place far right on 320x200",
         [](Settings& s) { s = with_format(Format::hires, 320, 200); s.frame.place = {{2000, 0, 2000, 1}}; },
         [](const Settings& e) {
             // Both x edges are held to 1000, which would leave no width. The right edge stays and
             // the left one steps back by one pixel of the 320, to 999.996875.
             EXPECT_EQ(e.frame.place, (std::array<double, 4>{1000 - 1.0 / 320, 0, 1000, 1}));
         }},
        {"inverted place becomes the smallest non-empty one",
         [](Settings& s) { s = with_format(Format::hires); s.frame.place = {{0.5, 0.5, 0.2, -3}}; },
         [](const Settings& e) {
             // The right and lower edges lie before the left and upper ones, so they move to one
             // pixel past them. The step across is 1 / 320 although the stored width is 160: the
             // place is fitted against the format's fitted canvas.
             EXPECT_EQ(e.frame.place, (std::array<double, 4>{0.5, 0.5, 0.5 + 1.0 / 320, 0.5 + 1.0 / 200}));
         }},
        {"place on afli counts the FLI bug columns",
         [](Settings& s) { s = with_format(Format::afli); s.frame.place = {{1, 0, 0, 1}}; },
         [](const Settings& e) { EXPECT_EQ((*e.frame.place)[2], 1 + 1.0 / 320); }},
        {"place on fli counts the FLI bug columns",
         [](Settings& s) { s = with_format(Format::fli); s.frame.place = {{1, 0, 0, 1}}; },
         [](const Settings& e) { EXPECT_EQ((*e.frame.place)[2], 1 + 1.0 / 160); }},
        {"place with a coordinate not finite is dropped", [](Settings& s) { s.frame.place = {{0, 0, nan, 1}}; },
         [](const Settings& e) { EXPECT_FALSE(e.frame.place.has_value()); }},
        {"matte with blanks and capitals", [](Settings& s) { s.frame.matte = "  #A0B1C2\t"; },
         [](const Settings& e) { EXPECT_EQ(e.frame.matte, "#a0b1c2"); }},
        {"matte red", [](Settings& s) { s.frame.matte = "red"; },
         [](const Settings& e) { EXPECT_EQ(e.frame.matte, "#000000"); }},
        {"matte with five digits", [](Settings& s) { s.frame.matte = "#12345"; },
         [](const Settings& e) { EXPECT_EQ(e.frame.matte, "#000000"); }},
        {"tone held to its ranges",
         [](Settings& s) { s.tone.black = 2; s.tone.contrast = -1; s.tone.gamma = 0; },
         [](const Settings& e) {
             // Exact comparison works because the bound is the same float literal; a bound
             // computed in double could differ in the last bit.
             EXPECT_EQ(e.tone.black, 0.95f);
             EXPECT_EQ(e.tone.contrast, 0.0f);
             EXPECT_EQ(e.tone.gamma, 0.05f);
         }},
        {"tone upper bounds", [](Settings& s) { s.tone.black = -1; s.tone.contrast = 11; s.tone.gamma = 11; },
         [](const Settings& e) {
             EXPECT_EQ(e.tone.black, 0.0f);
             EXPECT_EQ(e.tone.contrast, 10.0f);
             EXPECT_EQ(e.tone.gamma, 10.0f);
         }},
        {"brightness, saturation, hue and sharpen pass unchanged",
         [](Settings& s) { s.tone.brightness = 7; s.tone.saturation = -2; s.tone.hue = 725; s.tone.sharpen = 40; },
         [](const Settings& e) {
             // These four have no range, so even a saturation of -2 stays. The next case shows
             // that they must still be finite.
             EXPECT_EQ(e.tone.brightness, 7.0f);
             EXPECT_EQ(e.tone.saturation, -2.0f);
             EXPECT_EQ(e.tone.hue, 725.0f);
             EXPECT_EQ(e.tone.sharpen, 40.0f);
         }},
        {"tone numbers not finite take their defaults",
         [](Settings& s) {
             // The values are given in the order of Tone's fields and cover its seven numbers; the
             // last entry is the curve. One field left out of the finite check would make the
             // comparison with Tone{} fail.
             s.tone = {nan_f, inf_f, -inf_f, nan_f, inf_f, nan_f, nan_f, {}};
         },
         [](const Settings& e) { EXPECT_EQ(e.tone, Tone{}); }},
        {"tone curve cleaned", [](Settings& s) { s.tone.curve = {{1, 1}, {0, 0}}; },
         [](const Settings& e) { EXPECT_TRUE(e.tone.curve.empty()); }},
        {"dither held", [](Settings& s) { s.dither.strength = 9; s.dither.spread = -1; s.dither.simplify = 3; },
         [](const Settings& e) {
             // Strength is held at 4 from above, spread at 0 from below and simplify at 1 from
             // above.
             EXPECT_EQ(e.dither.strength, 4.0f);
             EXPECT_EQ(e.dither.spread, 0.0f);
             EXPECT_EQ(e.dither.simplify, 1.0f);
         }},
        {"dither not finite takes its defaults",
         [](Settings& s) { s.dither.strength = nan_f; s.dither.spread = inf_f; s.dither.simplify = nan_f; },
         [](const Settings& e) { EXPECT_EQ(e.dither, Dither{}); }},
        {"edges held", [](Settings& s) { s.edges = {3, 20}; },
         [](const Settings& e) { EXPECT_EQ(e.edges, (Edges{1, 8})); }},
        {"edges protect not finite is 0", [](Settings& s) { s.edges = {nan_f, 8}; },
         [](const Settings& e) { EXPECT_EQ(e.edges, (Edges{0, 8})); }},
        {"cells of 16 and more are absent", [](Settings& s) { s.cells = {21, 16}; },
         [](const Settings& e) { EXPECT_EQ(e.cells, Cells{}); }},
        {"cells below 16 stay", [](Settings& s) { s.cells = {15, 0}; },
         [](const Settings& e) { EXPECT_EQ(e.cells, (Cells{15, 0})); }},
        {"ecm cut held", [](Settings& s) { s.ecm.cut = 0; },
         [](const Settings& e) { EXPECT_EQ(e.ecm.cut, 0.01f); }},
        {"ecm cut upper bound", [](Settings& s) { s.ecm.cut = 1; },
         [](const Settings& e) { EXPECT_EQ(e.ecm.cut, 0.99f); }},
        {"ecm cut not finite is 0.5", [](Settings& s) { s.ecm.cut = nan_f; },
         [](const Settings& e) { EXPECT_EQ(e.ecm.cut, 0.5f); }},
        {"chars limit 0 is 1", [](Settings& s) { s.chars.limit = 0; },
         [](const Settings& e) { EXPECT_EQ(e.chars.limit, 1u); }},
        {"chars limit 1000 is 256, reserved 300 is 255", [](Settings& s) { s.chars.limit = 1000; s.chars.reserved = 300; },
         [](const Settings& e) { EXPECT_EQ(e.chars.limit, 256u); EXPECT_EQ(e.chars.reserved, 255u); }},
        {"chars colours of 16 and more are absent", [](Settings& s) { s.chars.colors = {0, std::nullopt, 16, 20}; },
         [](const Settings& e) {
             // Colour 0 is a real colour and must survive; absent is a state of its own and not
             // the number 0.
             EXPECT_EQ(e.chars.colors, (std::array<OptionalColor, 4>{0, std::nullopt, std::nullopt, std::nullopt}));
         }},
        {"ks blend held", [](Settings& s) { s.ks.blend = 2; },
         [](const Settings& e) { EXPECT_EQ(e.ks.blend, 1.0f); }},
        {"ks blend not finite is 0.5", [](Settings& s) { s.ks.blend = -inf_f; },
         [](const Settings& e) { EXPECT_EQ(e.ks.blend, 0.5f); }},
        {"ks d025 5 and d026 5", [](Settings& s) { s.ks.d025 = 5; s.ks.d026 = 5; },
         [](const Settings& e) { EXPECT_EQ(e.ks.d025, OptionalColor{5}); EXPECT_EQ(e.ks.d026, std::nullopt); }},
        {"ks d025 20 and d026 5", [](Settings& s) { s.ks.d025 = 20; s.ks.d026 = 5; },
         [](const Settings& e) { EXPECT_EQ(e.ks.d025, std::nullopt); EXPECT_EQ(e.ks.d026, OptionalColor{5}); }},
        {"ks d025 21 and d026 21: both dropped", [](Settings& s) { s.ks.d025 = 21; s.ks.d026 = 21; },
         [](const Settings& e) { EXPECT_EQ(e.ks.d025, std::nullopt); EXPECT_EQ(e.ks.d026, std::nullopt); }},
        {"ks pins get unique ids", [](Settings& s) { s.ks.pins = {{0, 0, {}, {}, 7}, {1, 1, {}, {}, 7}, {2, 2, {}, {}, 0}}; },
         [](const Settings& e) {
             // The first pin with id 7 keeps it, so references to it stay good. The second 7 and
             // the 0 get the next free numbers in list order, 8 and 9; 0 doesn't count as an id.
             ASSERT_EQ(e.ks.pins.size(), 3u);
             EXPECT_EQ(e.ks.pins[0].id, 7u);
             EXPECT_EQ(e.ks.pins[1].id, 8u);
             EXPECT_EQ(e.ks.pins[2].id, 9u);
         }},
        {"fli owns of 40 cut to 36", [](Settings& s) { s.fli.owns = std::vector<OptionalColor>(40, 3); },
         [](const Settings& e) { EXPECT_EQ(e.fli.owns, std::vector<OptionalColor>(36, 3)); }},
        {"fli owns [null, 3] fixes slot 1 and clears its pick",
         [](Settings& s) { s.fli.owns = {std::nullopt, 3}; s.fli.picked = {4, 5}; },
         [](const Settings& e) {
             // A list with at least one usable entry is filled up to full length, 36 for owns and
             // 38 for picked, so that a slot's number can index it directly. A list with none
             // becomes empty.
             EXPECT_EQ(e.fli.owns, with_entry(36, 1, 3));
             // Slot 1 is fixed to 3, so the 5 picked for it is dropped and the 4 in slot 0 stays.
             // Entries 36 and 37 of picked belong to d025 and d026 and follow the same rule in a
             // later case.
             EXPECT_EQ(e.fli.picked, with_entry(38, 0, 4));
         }},
        {"fli owns all of 16 and more is empty", [](Settings& s) { s.fli.owns = {16, 200}; },
         [](const Settings& e) { EXPECT_TRUE(e.fli.owns.empty()); }},
        {"fli picked of shared colours cleared when fixed",
         [](Settings& s) { s.fli.d025 = 1; s.fli.d026 = 2; s.fli.picked = with_entry(38, 36, 9); s.fli.picked[37] = 9; },
         [](const Settings& e) { EXPECT_TRUE(e.fli.picked.empty()); }},
        {"fli picked of 16 and more dropped", [](Settings& s) { s.fli.picked = {17, std::nullopt, 2}; },
         [](const Settings& e) { EXPECT_EQ(e.fli.picked, with_entry(38, 2, 2)); }},
        {"fli d025 20 is absent", [](Settings& s) { s.fli.d025 = 20; s.fli.d026 = 15; },
         [](const Settings& e) { EXPECT_EQ(e.fli.d025, std::nullopt); EXPECT_EQ(e.fli.d026, OptionalColor{15}); }},
        {"fli bg gives way to the cells bg", [](Settings& s) { s.fli.bg = 3; s.cells.bg = 4; },
         [](const Settings& e) { EXPECT_EQ(e.fli.bg, std::nullopt); }},
        {"fli bg gives way only to a cells bg that survives fitting", [](Settings& s) { s.fli.bg = 3; s.cells.bg = 40; },
         [](const Settings& e) { EXPECT_EQ(e.fli.bg, OptionalColor{3}); }},
        {"fli bg of 16 and more", [](Settings& s) { s.fli.bg = 16; },
         [](const Settings& e) { EXPECT_EQ(e.fli.bg, std::nullopt); }},
        {"lines bg [null, 3] on 200 lines", [](Settings& s) { s.lines.bg = {std::nullopt, 3}; },
         [](const Settings& e) { EXPECT_EQ(e.lines.bg, with_entry(200, 1, 3)); }},
        {"lines bg [19] is colour 3 on line 0", [](Settings& s) { s.lines.bg = {19}; },
         [](const Settings& e) { EXPECT_EQ(e.lines.bg, with_entry(200, 0, 3)); }},
        {"lines bg [null, null] is empty", [](Settings& s) { s.lines.bg = absent(2); },
         [](const Settings& e) { EXPECT_TRUE(e.lines.bg.empty()); }},
        // Past the picture a set entry sets no line: the fitted list is empty, not 200 unset entries.
        {"lines set only below the picture are empty", [](Settings& s) { s.lines.border = with_entry(300, 250, 4); },
         [](const Settings& e) { EXPECT_TRUE(e.lines.border.empty()); }},
        {"lines cut to the picture", [](Settings& s) { s.lines.border = with_entry(300, 199, 4); },
         [](const Settings& e) { EXPECT_EQ(e.lines.border, with_entry(200, 199, 4)); }},
        {"lines sized to a fitted height",
         [](Settings& s) { s = with_format(Format::ecm, 320, 0); s.lines.bg = {1}; },
         [](const Settings& e) { EXPECT_EQ(e.lines.bg.size(), 64u); }},
        {"border 18 is 2", [](Settings& s) { s.border = 18; },
         [](const Settings& e) { EXPECT_EQ(e.border, OptionalColor{2}); }},
        {"what fitting does not name passes unchanged",
         [](Settings& s) {
             // Several values here are out of any useful range on purpose, such as owns of 99 and
             // an ecm limit of 9999. Fitting must not touch them: the ecm limit, for one, is held
             // to the capacity when Ecm::character_limit() is read.
             s.palette = "custom";
             s.custom_palette = Palette{};
             s.allowed.fill(false);
             s.quality = Quality::best;
             s.sprites.colors = {40, 40, 40, 40};
             s.sprites.owns = {99};
             s.scpu.vic = VicModel::c64c;
             s.dither.method = DitherMethod::hand4;
             s.dither.serpentine = false;
             s.frame.flip_h = true;
             s.frame.filter = ResampleFilter::majority;
             s.ecm.limit = 9999;
             s.ks.auto_ = 500;
             s.ks.zones = {{-5, -5, -1, 0}};
         },
         [](const Settings& e) {
             EXPECT_EQ(e.palette, "custom");
             EXPECT_TRUE(e.custom_palette.has_value());
             EXPECT_EQ(e.allowed, (std::array<bool, 16>{}));
             EXPECT_EQ(e.quality, Quality::best);
             EXPECT_EQ(e.sprites.owns, std::vector<std::uint8_t>{99});
             EXPECT_EQ(e.scpu.vic, VicModel::c64c);
             EXPECT_EQ(e.dither.method, DitherMethod::hand4);
             EXPECT_FALSE(e.dither.serpentine);
             EXPECT_TRUE(e.frame.flip_h);
             EXPECT_EQ(e.frame.filter, ResampleFilter::majority);
             EXPECT_EQ(e.ecm.limit, 9999u);
             EXPECT_EQ(e.ks.auto_, 500u);
             EXPECT_EQ(e.ks.zones, (std::vector<Zone>{{-5, -5, -1, 0}}));
         }},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh default record for each case, so nothing set by an earlier one leaks in.
        Settings stored;
        c.stored(stored);
        const Settings fitted = stored.effective();
        c.check(fitted);
        // Fitting must be stable for each case. A rule that moves a value again on the second
        // pass, say by rounding an already rounded edge, fails here.
        EXPECT_EQ(fitted.effective(), fitted);
    }
}

// Cases that expect defaults back, such as Tone{} and Dither{}, rest on this: if fitting changed a
// default, those comparisons could not hold.
TEST(Effective, DefaultsAreAlreadyFitted) {
    const Settings defaults;
    EXPECT_EQ(defaults.effective(), defaults);
}

// One format's canvas for three stored sizes. Equal numbers in all three pairs mean a fixed
// canvas; differing ones show the steps and bounds of a free size.
struct CanvasCase {
    Format format;
    std::uint64_t w, h;        // the fitted size of the default 160 × 200
    std::uint64_t w0, h0;      // of 0 × 0
    std::uint64_t w_odd, h_odd;  // of 101 × 77
};

// Free sizes round down to whole steps: 101 x 77 becomes 96 x 72 for ecm with steps of 8, 100 x 72
// for mcchars, and 96 x 63 for sprites of 24 x 21. A size of 0 gives the format's default instead.
// The 296 of afli and the 148 of fli leave out 24 and 12 columns, which the place cases above
// count again by stepping 1 / 320 and 1 / 160.
TEST(Effective, CanvasOfEveryFormat) {
    using F = Format;
    const CanvasCase cases[] = {
        {F::hires, 320, 200, 320, 200, 320, 200},
        {F::koala, 160, 200, 160, 200, 160, 200},
        {F::hiresspr, 320, 200, 320, 200, 320, 200},
        {F::koalaspr, 320, 200, 320, 200, 320, 200},
        {F::hiresbdr, 320, 264, 320, 264, 320, 264},
        {F::koalabdr, 320, 264, 320, 264, 320, 264},
        {F::hiresfull, 384, 264, 384, 264, 384, 264},
        {F::koalafull, 384, 264, 384, 264, 384, 264},
        {F::hiresbdr_ntsc, 320, 232, 320, 232, 320, 232},
        {F::koalabdr_ntsc, 320, 232, 320, 232, 320, 232},
        {F::hiresfull_ntsc, 384, 232, 384, 232, 384, 232},
        {F::koalafull_ntsc, 384, 232, 384, 232, 384, 232},
        {F::hiresfli, 320, 200, 320, 200, 320, 200},
        {F::koalafli, 160, 200, 160, 200, 160, 200},
        {F::afli, 296, 200, 296, 200, 296, 200},
        {F::fli, 148, 200, 148, 200, 148, 200},
        {F::ecm, 160, 200, 320, 64, 96, 72},
        {F::hireschars, 160, 200, 320, 200, 96, 72},
        {F::mcchars, 160, 200, 160, 200, 100, 72},
        {F::ecmchars, 160, 200, 320, 200, 96, 72},
        {F::sprites, 96, 189, 96, 42, 96, 63},
        {F::hires16, 160, 200, 320, 200, 101, 77},
        {F::hires16full, 384, 240, 384, 240, 384, 240},
        {F::hires16pal, 384, 272, 384, 272, 384, 272},
        {F::mixed, 320, 200, 320, 200, 320, 77},
        {F::chunky160, 160, 200, 160, 200, 160, 200},
        {F::chunky80, 80, 50, 80, 50, 80, 50},
        {F::hires240, 160, 200, 320, 200, 96, 77},
        {F::koalascpu, 160, 200, 160, 200, 160, 200},
    };
    // A new format without a row here stops the test before the loop.
    ASSERT_EQ(std::size(cases), Format::count());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const CanvasCase& c = cases[i];
        SCOPED_TRACE(Format(c.format).name());
        // Rows must stand in the order of the formats' indices. With the count checked as well,
        // each format is covered exactly once.
        EXPECT_EQ(Format(c.format).index(), i);
        const Settings fitted = with_format(c.format).effective();
        EXPECT_EQ(fitted.w, c.w);
        EXPECT_EQ(fitted.h, c.h);
        const Settings zero = with_format(c.format, 0, 0).effective();
        EXPECT_EQ(zero.w, c.w0);
        EXPECT_EQ(zero.h, c.h0);
        const Settings odd = with_format(c.format, 101, 77).effective();
        EXPECT_EQ(odd.w, c.w_odd);
        EXPECT_EQ(odd.h, c.h_odd);
        // The largest 64-bit number: adding to it before holding it to a bound would wrap around
        // to a small size. The results must stay within 384 x 272, the largest canvas in the
        // table.
        const Settings huge = with_format(c.format, ~std::uint64_t{0}, ~std::uint64_t{0}).effective();
        EXPECT_GE(huge.w, 1u);
        EXPECT_LE(huge.w, 384u);
        EXPECT_LE(huge.h, 272u);
    }
}

// Stored and fitted edges of the band, y0 its first line and y1 the line after its last, so equal
// edges mean an empty band.
struct BandCase {
    Chunky chunky;
    std::uint64_t y0, y1;
    std::uint64_t want_y0, want_y1;
};

// Both edges are held to the picture's 200 lines and rounded down to the chunky height, then y1 is
// raised to y0 if it lies above. For c4x4, 66 and 130 become 64 and 128; 66 and 10 become 64 and
// 8, and then 64 and 64. For c2x1 the step is one line, so 63 and 127 stay.
TEST(Effective, MixedBand) {
    const BandCase cases[] = {
        {Chunky::c4x4, 66, 130, 64, 128},
        {Chunky::c4x4, 66, 10, 64, 64},    // y1 above the band takes y0: empty
        {Chunky::c4x4, 250, 130, 200, 200},
        {Chunky::c2x2, 150, 100, 150, 150},
        {Chunky::c2x2, 0, 200, 0, 200},
        {Chunky::c2x2, 63, 127, 62, 126},
        {Chunky::c2x1, 63, 127, 63, 127},
        {Chunky::c4x4, 199, 199, 196, 196},  // rounded y1 is raised to the new y0
        {Chunky::c4x4, 198, 500, 196, 200},
        {Chunky::c4x4, 0, 0, 0, 0},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(testing::Message() << Chunky(c.chunky).name() << " " << c.y0 << " " << c.y1);
        Settings s = with_format(Format::mixed, 320, 200);
        s.mixed = {c.y0, c.y1, c.chunky};
        const Settings fitted = s.effective();
        EXPECT_EQ(fitted.mixed.y0, c.want_y0);
        EXPECT_EQ(fitted.mixed.y1, c.want_y1);
        // The edges are made to suit the chunky size and never the other way round.
        EXPECT_EQ(fitted.mixed.chunky, c.chunky);
        EXPECT_EQ(fitted.effective(), fitted);
    }
    // Other formats leave the band alone.
    Settings other = with_format(Format::koala);
    // These edges are reversed, and 150 is no multiple of 4, so any fitting of the band would
    // show.
    other.mixed = {150, 100, Chunky::c4x4};
    EXPECT_EQ(other.effective().mixed, other.mixed);
}

// Follows one document through changes of format. A format that lacks the stored clock forces one
// it has and remembers the user's in clock_choice; a format that offers the remembered clock
// brings it back. Each step starts from an already fitted record, as the remembered clock is part
// of it.
TEST(Effective, ClockChain) {
    Settings s;
    s.clock = Clock::mhz48;
    s.format = Format::hires16;
    const Settings hires16 = s.effective();
    // hires16 offers 64 MHz alone, so the stored 48 gives way and moves to clock_choice.
    EXPECT_EQ(hires16.clock, Clock::mhz64);
    EXPECT_EQ(hires16.clock_choice, std::optional<Clock>(Clock::mhz48));

    Settings back = hires16;
    back.format = Format::mixed;
    const Settings mixed = back.effective();
    // mixed offers both clocks, so nothing needs forcing: the remembered 48 returns and the memory
    // is cleared, or a later clock chosen here could be overruled by it.
    EXPECT_EQ(mixed.clock, Clock::mhz48);
    EXPECT_EQ(mixed.clock_choice, std::nullopt);

    Settings turned = hires16;
    turned.format = Format::hires240;
    const Settings hires240 = turned.effective();
    // hires240 offers only 48 MHz, which happens to be the remembered clock too. The choice stays
    // remembered here, because the format leaves no choice to restore it to.
    EXPECT_EQ(hires240.clock, Clock::mhz48);
    EXPECT_EQ(hires240.clock_choice, std::optional<Clock>(Clock::mhz48));

    // An earlier remembered clock is not overwritten by a forced one.
    Settings forced = hires240;
    forced.format = Format::hires16pal;
    // The clock before this step was 48 and the memory also says 48, so going from one forcing
    // format to another keeps what the user once chose.
    EXPECT_EQ(forced.effective().clock_choice, std::optional<Clock>(Clock::mhz48));
    EXPECT_EQ(forced.effective().clock, Clock::mhz64);

    // Formats without a turbo viewer leave both as they are.
    Settings plain = hires16;
    plain.format = Format::koala;
    // The forced 64 isn't turned back either: koala has no clock list, so there is nothing to
    // check it against, and the memory waits for a format that has one.
    EXPECT_EQ(plain.effective().clock, Clock::mhz64);
    EXPECT_EQ(plain.effective().clock_choice, std::optional<Clock>(Clock::mhz48));

    // The lists behind the chain above: one entry means the clock is forced, two leave it to the
    // user, and an empty list leaves both fields alone.
    const std::pair<Format, std::vector<Clock>> clocks[] = {
        {Format::hires16, {Clock::mhz64}},  {Format::hires16full, {Clock::mhz64}},
        {Format::hires16pal, {Clock::mhz64}}, {Format::mixed, {Clock::mhz64, Clock::mhz48}},
        {Format::chunky160, {Clock::mhz64, Clock::mhz48}}, {Format::chunky80, {Clock::mhz64, Clock::mhz48}},
        {Format::hires240, {Clock::mhz48}},  {Format::koala, {}}, {Format::koalascpu, {}}, {Format::fli, {}},
    };
    for (const auto& [format, want] : clocks) {
        const auto got = FormatClocks::of(format).list();
        EXPECT_EQ(std::vector<Clock>(got.begin(), got.end()), want) << Format(format).name();
    }
}

// A record whose every field is drawn wide: out of range, not finite, of any length.
Settings random_settings(std::mt19937_64& rng) {
    // Gives 0 to n - 1. n must be at least 1, since 0 - 1 would wrap to the largest 64-bit number.
    auto pick = [&](std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng); };
    auto chance = [&](int percent) { return pick(100) < static_cast<std::uint64_t>(percent); };
    auto number = [&]() -> double {
        // Three draws in eight aren't finite, one is far out of range and the other four lie
        // between -3 and 3, where many of the bounds are, so values on both sides of a bound turn
        // up.
        switch (pick(8)) {
            case 0: return nan;
            case 1: return inf;
            case 2: return -inf;
            case 3: return std::uniform_real_distribution<double>(-5000, 5000)(rng);
            default: return std::uniform_real_distribution<double>(-3, 3)(rng);
        }
    };
    auto number_f = [&] { return static_cast<float>(number()); };
    auto size = [&]() -> std::uint64_t {
        // A quarter of the sizes are 0, a quarter any 64-bit number and half below 500, near the
        // real canvases.
        switch (pick(4)) {
            case 0: return 0;
            case 1: return rng();
            default: return pick(500);
        }
    };
    // Absent in 40 of 100 draws. Of the 256 numbers only 16 are real colours, so most set entries
    // test the wrapping or dropping of the rest.
    auto colour = [&]() -> OptionalColor { return chance(40) ? OptionalColor{} : OptionalColor(pick(256)); };
    auto colours = [&](std::size_t most) {
        // Any length from 0 to most, both included; the callers pass numbers above the full
        // lengths so that cutting is tested as well as filling up.
        std::vector<OptionalColor> list(pick(most + 1));
        for (auto& c : list) c = colour();
        return list;
    };

    Settings s;
    s.format = *Format::from_index(pick(Format::count()));
    s.w = size();
    s.h = size();
    s.frame.zoom = number();
    s.frame.pan = {number(), number()};
    if (chance(50)) s.frame.place = {{number(), number(), number(), number()}};
    s.frame.rotate = number();
    // Two that can be read, one in capitals and one with blanks around it, then a word, five
    // digits, an empty text and seven digits.
    const char* mattes[] = {"#A0b1C2", " #ffffff ", "red", "#12345", "", "#0000001"};
    s.frame.matte = mattes[pick(std::size(mattes))];
    // Entries of a braced list are evaluated from left to right, so the draws happen in a fixed
    // order and the same seed fills the same fields. Arguments of a plain call would have no such
    // order.
    s.tone = {number_f(), number_f(), number_f(), number_f(), number_f(), number_f(), number_f(), {}};
    // Up to 19 points in any order, with coordinates that may not be finite or may repeat, so the
    // curve's cleaning has work to do.
    for (std::size_t i = pick(20); i > 0; --i) s.tone.curve.push_back({number_f(), number_f()});
    for (bool& a : s.allowed) a = chance(50);
    s.dither.strength = number_f();
    s.dither.spread = number_f();
    s.dither.simplify = number_f();
    s.edges = {number_f(), static_cast<std::uint32_t>(rng())};
    s.cells = {colour(), colour()};
    s.mixed = {size(), size(), *Chunky::from_index(pick(Chunky::count()))};
    s.ecm.cut = number_f();
    s.chars.colors = {colour(), colour(), colour(), colour()};
    s.chars.limit = size();
    s.chars.reserved = size();
    s.ks.blend = number_f();
    s.ks.d025 = colour();
    // Two independent draws would seldom be equal, so 30 in 100 copy d025 to reach the rule that
    // drops a d026 of the same colour.
    s.ks.d026 = chance(30) ? s.ks.d025 : colour();
    for (std::size_t i = pick(6); i > 0; --i) {
        // Small ids collide often and 0 asks for a new one. 4294967295 is the largest 32-bit
        // number, where simply taking the next one would wrap to 0.
        const std::uint32_t ids[] = {0, 1, 2, 4294967295u, static_cast<std::uint32_t>(rng())};
        s.ks.pins.push_back({0, 0, {}, colour(), ids[pick(std::size(ids))]});
    }
    // 45 is longer than both full lengths, 36 for owns and 38 for picked.
    s.fli = {colour(), colour(), colours(45), colours(45), colour()};
    // 300 is more than the tallest canvas of 272 lines, so lists are cut as well as filled up.
    s.lines = {colours(300), colours(300)};
    s.border = colour();
    s.clock = *Clock::from_index(pick(2));
    if (chance(50)) s.clock_choice = *Clock::from_index(pick(2));
    return s;
}

// Names each field by hand, so a new number in Settings goes unchecked until it is added here.
bool all_finite(const Settings& s) {
    const auto& f = s.frame;
    bool ok = std::isfinite(f.zoom) && std::isfinite(f.pan[0]) && std::isfinite(f.pan[1]) && std::isfinite(f.rotate);
    if (f.place)
        for (double v : *f.place) ok = ok && std::isfinite(v);
    const auto& t = s.tone;
    // The list compiles because all its entries are float; the frame's numbers are double and are
    // tested separately above.
    for (float v : {t.brightness, t.contrast, t.gamma, t.saturation, t.hue, t.sharpen, t.black, s.dither.strength,
                    s.dither.spread, s.dither.simplify, s.edges.protect, s.ecm.cut, s.ks.blend})
        ok = ok && std::isfinite(v);
    for (const CurvePoint& p : t.curve) ok = ok && std::isfinite(p.x) && std::isfinite(p.y);
    return ok;
}

bool colours_below_16(const std::vector<OptionalColor>& list) {
    // Absent entries pass, and so does an empty list, for which all_of is true.
    return std::all_of(list.begin(), list.end(), [](const OptionalColor& c) { return !c || *c < 16; });
}

TEST(Effective, FittingTwiceIsFittingOnceAndKeepsNothingNotFinite) {
    // A fixed seed makes a failure repeatable. The engine's numbers are the same everywhere, but
    // the distributions may differ between standard libraries, so record numbers compare only
    // within one.
    std::mt19937_64 rng(20261219);
    for (int i = 0; i < 3000; ++i) {
        const Settings stored = random_settings(rng);
        const Settings fitted = stored.effective();
        SCOPED_TRACE(testing::Message() << "record " << i << ", format " << fitted.format.name());
        // Stops at the first bad record. Checked before the comparison below, since a NaN left in
        // a field would make that fail too and hide the cause.
        ASSERT_TRUE(all_finite(fitted));
        ASSERT_EQ(fitted.effective(), fitted);
        // Either no line is set, or there is one entry for each line of the fitted height, not of
        // the stored one.
        EXPECT_TRUE(fitted.lines.bg.empty() || fitted.lines.bg.size() == fitted.h);
        EXPECT_TRUE(fitted.lines.border.empty() || fitted.lines.border.size() == fitted.h);
        EXPECT_TRUE(colours_below_16(fitted.lines.bg) && colours_below_16(fitted.lines.border));
        EXPECT_TRUE(colours_below_16(fitted.fli.owns) && colours_below_16(fitted.fli.picked));
        if (fitted.format == Format::mixed) {
            // Equal edges are allowed, as a band may be empty.
            EXPECT_LE(fitted.mixed.y0, fitted.mixed.y1);
            EXPECT_LE(fitted.mixed.y1, fitted.h);
        }
        if (fitted.frame.place) {
            const auto& p = *fitted.frame.place;
            // Strictly less, unlike the band: a place always keeps some width and height, even
            // when its stored edges were equal or reversed.
            EXPECT_LT(p[0], p[2]);
            EXPECT_LT(p[1], p[3]);
        }
    }
}

}  // namespace
}  // namespace kelvorin::core
