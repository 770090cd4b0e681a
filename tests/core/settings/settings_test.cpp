/*
 * Pins the values that a default-built Settings and its nested records hold, the key order that
 * field_index reports, and the results derived from settings: the allowed mask, the export border
 * colour and the active palette. The expectations are literal copies, so a changed default or a
 * moved key must be changed here too. The tests share no state: those that need a Settings build
 * their own and set just the fields under test.
 */
#include "core/settings/settings.hpp"

#include "core/catalogue/catalogue.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

TEST(Settings, Defaults) {
    const Settings s;
    EXPECT_EQ(s.format, Format::koala);
    EXPECT_EQ(s.w, 160u);
    EXPECT_EQ(s.h, 200u);
    EXPECT_EQ(s.palette, "colodore");
    EXPECT_FALSE(s.custom_palette.has_value());
    for (bool a : s.allowed) EXPECT_TRUE(a);
    EXPECT_EQ(s.edges, (Edges{0, 0}));
    EXPECT_EQ(s.cells, (Cells{std::nullopt, std::nullopt}));
    EXPECT_TRUE(s.lines.bg.empty());
    EXPECT_TRUE(s.lines.border.empty());
    EXPECT_FALSE(s.border.has_value());
    EXPECT_EQ(s.quality, Quality::fast);
    EXPECT_EQ(s.clock, Clock::mhz64);
    EXPECT_FALSE(s.clock_choice.has_value());

    const FrameSettings& f = s.frame;
    EXPECT_EQ(f.mode, FrameMode::fill);
    EXPECT_EQ(f.zoom, 1.0);
    EXPECT_EQ(f.pan, (std::array<double, 2>{0.5, 0.5}));
    EXPECT_FALSE(f.place.has_value());
    EXPECT_EQ(f.rotate, 0.0);
    EXPECT_FALSE(f.flip_h);
    EXPECT_FALSE(f.flip_v);
    EXPECT_EQ(f.aspect, PixelAspect::square);
    EXPECT_EQ(f.filter, ResampleFilter::lanczos);
    EXPECT_EQ(f.matte, "#000000");

    const Tone& t = s.tone;
    EXPECT_EQ(t.brightness, 0.0f);
    EXPECT_EQ(t.contrast, 1.0f);
    EXPECT_EQ(t.gamma, 1.0f);
    EXPECT_EQ(t.saturation, 1.0f);
    EXPECT_EQ(t.hue, 0.0f);
    EXPECT_EQ(t.sharpen, 0.0f);
    EXPECT_EQ(t.black, 0.0f);
    EXPECT_TRUE(t.curve.empty());

    const Dither& d = s.dither;
    EXPECT_EQ(d.method, DitherMethod::pair2);
    EXPECT_EQ(d.strength, 1.0f);
    // 0.15 has no exact binary form, so the f suffix matters: a float holding 0.15 compares
    // unequal to the double literal 0.15.
    EXPECT_EQ(d.spread, 0.15f);
    EXPECT_TRUE(d.serpentine);
    EXPECT_EQ(d.wide, WidePixels::diagonal);
    EXPECT_EQ(d.pattern, DitherPattern::off);
    EXPECT_EQ(d.simplify, 0.5f);

    EXPECT_EQ(s.mixed.y0, 64u);
    EXPECT_EQ(s.mixed.y1, 128u);
    EXPECT_EQ(s.mixed.chunky, Chunky::c2x2);

    const Ecm& e = s.ecm;
    EXPECT_EQ(e.shape, EcmShape::automatic);
    EXPECT_EQ(e.cut, 0.5f);
    EXPECT_EQ(e.limit, 64u);
    EXPECT_TRUE(e.reduce);
    EXPECT_TRUE(e.clean);
    EXPECT_EQ(e.mode, EcmMode::ecm);
    EXPECT_EQ(e.reserved, 0u);

    const Chars& c = s.chars;
    for (const OptionalColor& colour : c.colors) EXPECT_FALSE(colour.has_value());
    EXPECT_FALSE(c.per_char);
    EXPECT_EQ(c.limit, 256u);
    EXPECT_TRUE(c.reduce);
    EXPECT_EQ(c.reserved, 0u);

    const SpriteSheet& sheet = s.sprites;
    EXPECT_EQ(sheet.colors, (std::array<std::uint8_t, 4>{4, 0, 12, 1}));
    EXPECT_EQ(sheet.clear, 0);
    EXPECT_EQ(sheet.matches, (std::array<std::string, 4>{"#ff00ff", "#000000", "#808080", "#ffffff"}));
    // Parentheses pick the count-and-value constructor, giving eight entries of 12; braces would
    // build the two entries 8 and 12.
    EXPECT_EQ(sheet.owns, std::vector<std::uint8_t>(8, 12));
    EXPECT_TRUE(sheet.auto_);

    const KoalaSprites& ks = s.ks;
    EXPECT_EQ(ks.auto_, 64u);
    EXPECT_EQ(ks.kinds, SpriteKinds::both);
    EXPECT_FALSE(ks.d025.has_value());
    EXPECT_FALSE(ks.d026.has_value());
    EXPECT_EQ(ks.blend, 0.5f);
    EXPECT_TRUE(ks.pins.empty());
    EXPECT_TRUE(ks.zones.empty());
    EXPECT_TRUE(ks.zone_dma);
    // The default lists are empty, so the defaults of a single pin and zone are checked on values
    // built here.
    EXPECT_EQ(Pin{}, (Pin{0, 0, PinKind::automatic, std::nullopt, 0}));
    EXPECT_EQ(Zone{}, (Zone{0, 0, 24, 21}));

    EXPECT_EQ(s.fli, (Fli{std::nullopt, std::nullopt, {}, {}, std::nullopt}));
    EXPECT_EQ(s.scpu.vic, VicModel::c64);
}

// Checks that each key maps to its position in the list, then that the record has no further keys,
// which the loop alone would miss. A key that isn't found yields the number of keys rather than an
// error, so a caller must compare the result with keys.size() before using it as an index. For
// Edges, protect gives 0, grow gives 1, and the unknown and the empty key give 2.
template <class Record>
void expect_keys_in_order(std::initializer_list<std::string_view> keys) {
    std::size_t i = 0;
    for (std::string_view key : keys) EXPECT_EQ(Record::field_index(key), i++) << key;
    EXPECT_EQ(Record::keys.size(), keys.size());
    EXPECT_EQ(Record::field_index("unknown"), keys.size());
    EXPECT_EQ(Record::field_index(""), keys.size());
}

TEST(Settings, FieldIndexOfEveryRecord) {
    expect_keys_in_order<Settings>({"format", "w", "h", "frame", "tone", "palette", "custom_palette", "allowed",
                                    "dither", "edges", "cells", "mixed", "ecm", "chars", "sprites", "ks", "fli",
                                    "scpu", "lines", "border", "quality", "clock", "clock_choice"});
    expect_keys_in_order<FrameSettings>(
        {"mode", "zoom", "pan", "place", "rotate", "flip_h", "flip_v", "aspect", "filter", "matte"});
    expect_keys_in_order<Tone>({"brightness", "contrast", "gamma", "saturation", "hue", "sharpen", "black", "curve"});
    expect_keys_in_order<Dither>({"method", "strength", "spread", "serpentine", "wide", "pattern", "simplify"});
    // The key is plain "auto" though the member is auto_, since auto is a reserved word in C++.
    expect_keys_in_order<KoalaSprites>({"auto", "kinds", "d025", "d026", "blend", "pins", "zones", "zone_dma"});
    expect_keys_in_order<Pin>({"x", "y", "kind", "own", "id"});
    expect_keys_in_order<Zone>({"x", "y", "w", "h"});
    expect_keys_in_order<Ecm>({"shape", "cut", "limit", "reduce", "clean", "mode", "reserved"});
    expect_keys_in_order<Chars>({"colors", "per_char", "limit", "reduce", "reserved"});
    expect_keys_in_order<SpriteSheet>({"colors", "clear", "matches", "owns", "auto"});
    expect_keys_in_order<Mixed>({"y0", "y1", "chunky"});
    expect_keys_in_order<Fli>({"d025", "d026", "owns", "picked", "bg"});
    expect_keys_in_order<Scpu>({"vic"});
    expect_keys_in_order<Palette>({"rgb"});
    expect_keys_in_order<LineColors>({"bg", "border"});
    expect_keys_in_order<Edges>({"protect", "grow"});
    expect_keys_in_order<Cells>({"bg", "reserve"});

    // Keys are exact: no case folding, and the only alias is "avoid" for the zones.
    EXPECT_EQ(Settings::field_index("Format"), 23u);
    EXPECT_EQ(Tone::field_index("Contrast"), 8u);
    EXPECT_EQ(FrameSettings::field_index("Zoom"), 10u);
    EXPECT_EQ(KoalaSprites::field_index("avoid"), 6u);
    // The alias belongs to KoalaSprites, where it shares index 6 with zones; on Settings it is
    // unknown and gives 23, the key count.
    EXPECT_EQ(Settings::field_index("avoid"), 23u);
}

TEST(Settings, AllowedMask) {
    Settings s;
    EXPECT_EQ(s.allowed_mask(), 0xffff);
    s.allowed.fill(false);
    // With every flag off the mask is full again, the same as with every flag on, so the mask
    // can't tell the two apart.
    EXPECT_EQ(s.allowed_mask(), 0xffff);
    s.allowed[0] = true;
    s.allowed[15] = true;
    // Flag i becomes bit i: 0 gives 0x0001 and 15 gives 0x8000, together 0x8001.
    EXPECT_EQ(s.allowed_mask(), 0x8001);
    s.allowed[0] = false;
    s.allowed[5] = true;
    EXPECT_EQ(s.allowed_mask(), 0x8020);
}

TEST(Settings, ExportBorderColour) {
    struct Case {
        Format format;
        OptionalColor border;
        OptionalColor background;
        OptionalColor want;
    };
    const OptionalColor none;
    // A set border wins over the background, and either is cut to its low four bits: 22 gives 6
    // and 18 gives 2. Without a border, the rows that want 9 take the background, and koala falls
    // to 0 when that is missing too. koalafli, fli, koalascpu and hires ignore the background and
    // give 0. In the last four rows the result is empty even where a border is set.
    const Case cases[] = {
        {Format::koala, none, 6, 6},
        {Format::koala, none, none, 0},
        {Format::koala, none, 22, 6},
        {Format::koala, 18, 6, 2},
        {Format::koalaspr, none, 9, 9},
        {Format::koalabdr, none, 9, 9},
        {Format::koalafull, none, 9, 9},
        {Format::koalabdr_ntsc, none, 9, 9},
        {Format::koalafull_ntsc, none, 9, 9},
        {Format::koalafli, none, 9, 0},
        {Format::fli, none, 9, 0},
        {Format::koalascpu, none, 9, 0},
        {Format::hires, none, 9, 0},
        {Format::hires, 14, 9, 14},
        {Format::afli, 3, 9, 3},
        {Format::mixed, 3, 9, none},
        {Format::ecm, 3, 9, none},
        {Format::hires240, 3, 9, none},
        {Format::sprites, none, 9, none},
    };
    for (const Case& c : cases) {
        Settings s;
        s.format = c.format;
        s.border = c.border;
        EXPECT_EQ(export_border_colour(s, c.background), c.want) << Format(c.format).name();
    }
    // The formats whose catalogue row has no border, and only those, write none.
    for (std::size_t i = 0; i < Format::count(); ++i) {
        Settings s;
        s.format = *Format::from_index(i);
        // Both a border and a background are supplied, so an empty result can come from the format
        // alone.
        s.border = 1;
        EXPECT_EQ(export_border_colour(s, 2).has_value(), describe_format(s.format).border) << s.format.name();
    }
}

}  // namespace
}  // namespace kelvorin::core

namespace kelvorin::core {
namespace {

TEST(SettingsPalette, CustomOnlyWhenNamedAndPresent) {
    Settings s;
    s.palette = "custom";
    // The name custom without stored colours falls back to the first built-in row.
    EXPECT_EQ(s.palette_colors(), BUILTIN_PALETTES[0].rgb);
    Palette mine;
    mine.rgb[3] = {9, 8, 7};
    s.custom_palette = mine;
    EXPECT_EQ(s.palette_colors(), mine.rgb);
    // custom_palette stays set here, which shows that the name decides and stored colours alone
    // change nothing.
    s.palette = "pepto";
    EXPECT_EQ(s.palette_colors(), BUILTIN_PALETTES[1].rgb);
}

}  // namespace
}  // namespace kelvorin::core
