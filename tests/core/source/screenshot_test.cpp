#include "core/source/screenshot.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvorin::core {
namespace {

// A picture of C64 colour indices, turned into RGBA with a palette for the tests.
struct Indexed {
    std::vector<std::uint8_t> px;
    std::size_t w = 0, h = 0;
    std::uint8_t& at(std::size_t x, std::size_t y) { return px[y * w + x]; }
};

Indexed blank(std::size_t w, std::size_t h, std::uint8_t fill = 0) { return {std::vector<std::uint8_t>(w * h, fill), w, h}; }

struct Lcg {
    std::uint32_t state;
    std::uint32_t next() { return state = state * 1664525u + 1013904223u, state >> 8; }
};

// 320 x 200, two colours in every 8 x 8 cell, every colour used, no two neighbours paired.
Indexed hires_picture(std::uint32_t seed = 1) {
    Indexed p = blank(320, 200);
    Lcg random{seed};
    for (std::size_t cy = 0; cy < 25; ++cy)
        for (std::size_t cx = 0; cx < 40; ++cx) {
            const std::uint8_t a = static_cast<std::uint8_t>((cx * 7 + cy * 3) % 16);
            const std::uint8_t b = static_cast<std::uint8_t>((a + 1 + (cx + cy) % 15) % 16);
            for (std::size_t y = 0; y < 8; ++y)
                for (std::size_t x = 0; x < 8; ++x) p.at(cx * 8 + x, cy * 8 + y) = (random.next() & 1) ? a : b;
        }
    return p;
}

// 160 x 200 multicolour pixels on the common background `background`, three other colours a cell
// (never `avoid`), then doubled across to 320 x 200.
Indexed koala_picture(std::uint8_t background, std::uint8_t avoid = 255, std::uint32_t seed = 7) {
    Indexed half = blank(160, 200);
    Lcg random{seed};
    std::vector<std::uint8_t> others;
    for (std::uint8_t c = 0; c < 16; ++c)
        if (c != background && c != avoid) others.push_back(c);
    for (std::size_t cy = 0; cy < 25; ++cy)
        for (std::size_t cx = 0; cx < 40; ++cx) {
            const std::size_t base = (cx * 5 + cy * 11) % others.size();
            const std::uint8_t cell[4] = {background, others[base], others[(base + 1) % others.size()],
                                          others[(base + 2) % others.size()]};
            for (std::size_t y = 0; y < 8; ++y)
                for (std::size_t x = 0; x < 4; ++x) {
                    const std::uint32_t r = random.next() % 10;
                    half.at(cx * 4 + x, cy * 8 + y) = cell[r < 4 ? 0 : 1 + r % 3];
                }
        }
    Indexed full = blank(320, 200);
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 320; ++x) full.at(x, y) = half.at(x / 2, y);
    return full;
}

Indexed scaled(const Indexed& p, std::size_t k) {
    Indexed out = blank(p.w * k, p.h * k);
    for (std::size_t y = 0; y < out.h; ++y)
        for (std::size_t x = 0; x < out.w; ++x) out.at(x, y) = p.px[(y / k) * p.w + x / k];
    return out;
}

Indexed in_frame(const Indexed& p, std::size_t fw, std::size_t fh, std::size_t x0, std::size_t y0, std::uint8_t border) {
    Indexed out = blank(fw, fh, border);
    for (std::size_t y = 0; y < p.h; ++y)
        for (std::size_t x = 0; x < p.w; ++x) out.at(x0 + x, y0 + y) = p.px[y * p.w + x];
    return out;
}

SourcePicture to_source(const Indexed& p, const PaletteColors& palette) {
    SourcePicture s;
    s.w = static_cast<std::uint32_t>(p.w);
    s.h = static_cast<std::uint32_t>(p.h);
    for (const std::uint8_t v : p.px) s.rgba.insert(s.rgba.end(), {palette[v][0], palette[v][1], palette[v][2], 255});
    return s;
}

const PaletteColors& colodore() { return BUILTIN_PALETTES[0].rgb; }
const PaletteColors& pepto() { return BUILTIN_PALETTES[1].rgb; }

// The most frequent colour, the lowest index on a tie: the first fill candidate without a border.
std::uint8_t most_frequent(const Indexed& p) {
    std::array<std::size_t, 16> counts{};
    for (const std::uint8_t v : p.px) ++counts[v];
    return static_cast<std::uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

TEST(DetectScreenshot, HiresInColodoreAtScalesOneToThree) {
    const Indexed picture = hires_picture();
    for (const std::size_t k : {1u, 2u, 3u}) {
        SCOPED_TRACE(k);
        const auto match = detect_c64_screenshot(to_source(scaled(picture, k), colodore()));
        ASSERT_TRUE(match);
        EXPECT_EQ(match->format, Format::hires);
        EXPECT_FALSE(match->multicolor);
        EXPECT_EQ(match->scale, k);
        EXPECT_EQ(match->palette_id, "colodore");
        EXPECT_EQ(match->palette_name, std::nullopt);
        EXPECT_EQ(match->colors, colodore());
        EXPECT_EQ(match->frame_place, (std::array<double, 4>{0, 0, 1, 1}));
        EXPECT_EQ(match->picture_w, 320u);
        EXPECT_EQ(match->picture_h, 200u);
        EXPECT_EQ(match->fill_color, most_frequent(picture));
        EXPECT_EQ(match->background, std::nullopt);  // a hires bitmap has none to force into its cells
        EXPECT_EQ(match->border_color, std::nullopt);
    }
}

TEST(DetectScreenshot, KoalaInPeptoAloneAndInAnEmulatorBorder) {
    const Indexed picture = koala_picture(6, 14);
    const auto match = detect_c64_screenshot(to_source(picture, pepto()));
    ASSERT_TRUE(match);
    EXPECT_EQ(match->format, Format::koala);
    EXPECT_TRUE(match->multicolor);
    EXPECT_EQ(match->picture_w, 160u);
    EXPECT_EQ(match->picture_h, 200u);
    // "pepto-pal" holds the same colours; the built-in row wins the tie.
    EXPECT_EQ(match->palette_id, "pepto");
    EXPECT_EQ(match->palette_name, std::nullopt);
    EXPECT_EQ(match->background, 6);
    EXPECT_EQ(match->frame_place, (std::array<double, 4>{0, 0, 1, 1}));

    // VICE's PAL frame: 384 x 272 with the picture 32 pixels in and 36 down, border light blue.
    for (const std::size_t k : {1u, 2u}) {
        SCOPED_TRACE(k);
        const auto framed = detect_c64_screenshot(to_source(scaled(in_frame(picture, 384, 272, 32, 36, 14), k), pepto()));
        ASSERT_TRUE(framed);
        EXPECT_EQ(framed->format, Format::koala);
        EXPECT_EQ(framed->scale, k);
        EXPECT_EQ(framed->border_color, 14);
        EXPECT_EQ(framed->fill_color, 14);  // the border is the first candidate
        EXPECT_EQ(framed->background, 6);
        EXPECT_EQ(framed->picture_w, 160u);
        // The frame reaches past the canvas so that the picture area lands on it exactly.
        const std::array<double, 4> place{-32.0 / 320, -36.0 / 200, (-32.0 + 384) / 320, (-36.0 + 272) / 200};
        for (std::size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(framed->frame_place[i], place[i]) << i;
    }
}

TEST(DetectScreenshot, RefusesWhatCannotBeABitmap) {
    SourcePicture translucent = to_source(hires_picture(), colodore());
    translucent.rgba[4 * 1000 + 3] = 128;
    EXPECT_FALSE(detect_c64_screenshot(translucent)) << "a semi-transparent pixel";

    SourcePicture seventeen = to_source(hires_picture(), colodore());
    seventeen.rgba[0] = 1, seventeen.rgba[1] = 2, seventeen.rgba[2] = 3;
    EXPECT_FALSE(detect_c64_screenshot(seventeen)) << "17 colours";

    Indexed wide = blank(4033, 8);
    for (std::size_t x = 0; x < wide.w; x += 2) wide.at(x, 0) = 1;
    EXPECT_FALSE(detect_c64_screenshot(to_source(wide, colodore()))) << "4033 wide";

    Indexed clash = hires_picture();
    clash.at(3, 3) = static_cast<std::uint8_t>((clash.at(0, 0) + 5) % 16);  // a third colour in a cell
    clash.at(4, 3) = static_cast<std::uint8_t>((clash.at(0, 0) + 9) % 16);  // a third colour in a cell
    EXPECT_FALSE(detect_c64_screenshot(to_source(clash, colodore()))) << "three colours in a hires cell";

    EXPECT_FALSE(detect_c64_screenshot(to_source(blank(320, 200, 5), colodore()))) << "one colour only";
    EXPECT_FALSE(detect_c64_screenshot(SourcePicture{})) << "no pixels";
}

TEST(DetectScreenshot, PaletteRowsAndTheirTieBreaks) {
    const Indexed picture = hires_picture();

    // Within 6 of colodore in every channel: colodore by id, with its own colours.
    PaletteColors near = colodore();
    for (std::size_t i = 0; i < 16; ++i)
        for (std::size_t c = 0; c < 3; ++c) near[i][c] = static_cast<std::uint8_t>(std::clamp(int(near[i][c]) + ((i + c) % 2 ? 5 : -5), 0, 255));
    auto match = detect_c64_screenshot(to_source(picture, near));
    ASSERT_TRUE(match);
    EXPECT_EQ(match->palette_id, "colodore");
    EXPECT_EQ(match->colors, colodore());

    // Exactly a VICE row: named, with the picture's own colours.
    const PaletteEntry& vice_colodore = VICE_PALETTES[4];
    match = detect_c64_screenshot(to_source(picture, vice_colodore.rgb));
    ASSERT_TRUE(match);
    EXPECT_EQ(match->palette_id, std::nullopt);
    EXPECT_EQ(match->palette_name, "VICE's Colodore (PAL) or THE64");
    EXPECT_EQ(match->colors, vice_colodore.rgb);

    // "pepto-ntsc" lies within 1 of the built-in pepto: the VICE row's score 0 is strictly lower.
    const PaletteEntry& pepto_ntsc = VICE_PALETTES[16];
    ASSERT_EQ(pepto_ntsc.id, "pepto-ntsc");
    match = detect_c64_screenshot(to_source(picture, pepto_ntsc.rgb));
    ASSERT_TRUE(match);
    EXPECT_EQ(match->palette_id, std::nullopt);
    EXPECT_EQ(match->palette_name, "VICE's Pepto (NTSC)");
    EXPECT_EQ(match->colors, pepto_ntsc.rgb);
    // "pepto-pal" holds exactly pepto's colours: equal scores keep the built-in row.
    match = detect_c64_screenshot(to_source(picture, VICE_PALETTES[17].rgb));
    ASSERT_TRUE(match);
    EXPECT_EQ(match->palette_id, "pepto");
    EXPECT_EQ(match->palette_name, std::nullopt);

    // Every colour 10 off colodore: only a loose match, neither id nor name, the picture's colours.
    PaletteColors off = colodore();
    for (auto& c : off) c[1] = static_cast<std::uint8_t>(c[1] > 128 ? c[1] - 10 : c[1] + 10);
    match = detect_c64_screenshot(to_source(picture, off));
    ASSERT_TRUE(match);
    EXPECT_EQ(match->palette_id, std::nullopt);
    EXPECT_EQ(match->palette_name, std::nullopt);
    EXPECT_EQ(match->colors, off);
}

TEST(DetectScreenshot, SmallPictureTriesTheNearestAlignedPositionFirst) {
    // 100 x 50, two colours in every 8 x 8 cell counted from its top-left: the preferred position
    // is (110, 75), and the aligned (112, 72) nearest it passes first.
    Indexed small = blank(100, 50);
    Lcg random{3};
    for (std::size_t y = 0; y < 50; ++y)
        for (std::size_t x = 0; x < 100; ++x) small.at(x, y) = (random.next() & 1) ? 2 : 7;
    const auto match = detect_c64_screenshot(to_source(small, colodore()));
    ASSERT_TRUE(match);
    EXPECT_EQ(match->format, Format::hires);
    EXPECT_EQ(match->picture_w, 100u);
    EXPECT_EQ(match->picture_h, 50u);
    const std::array<double, 4> place{112.0 / 320, 72.0 / 200, 212.0 / 320, 122.0 / 200};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(match->frame_place[i], place[i]) << i;
}

TEST(DetectScreenshot, TransparentPixelsOpenTheirCellsToTheFill) {
    // A 320 x 200 hires picture with its first cell transparent: that cell takes the fill.
    Indexed picture = hires_picture();
    SourcePicture source = to_source(picture, colodore());
    for (std::size_t y = 0; y < 8; ++y)
        for (std::size_t x = 0; x < 8; ++x) source.rgba[(y * 320 + x) * 4 + 3] = 0;
    const auto match = detect_c64_screenshot(source);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->format, Format::hires);
    EXPECT_EQ(match->frame_place, (std::array<double, 4>{0, 0, 1, 1}));
}

TEST(DetectScreenshot, ViceTableRowsAndTheirBoostedTwins) {
    ASSERT_EQ(VICE_PALETTES.size(), 43u);
    EXPECT_EQ(VICE_PALETTES[0].id, "c64hq");
    EXPECT_EQ(VICE_PALETTES[0].rgb[0], (std::array<std::uint8_t, 3>{0x0a, 0x0a, 0x0a}));
    EXPECT_EQ(VICE_PALETTES[21].id, "vice");
    EXPECT_EQ(VICE_PALETTES[42].rgb[15], (std::array<std::uint8_t, 3>{0xcd, 0xd1, 0xc9}));
    // Rows 22-42 are rows 0-21 without "frodo", in the same order, renamed.
    std::size_t twin = 22;
    for (std::size_t i = 0; i < 22; ++i) {
        if (VICE_PALETTES[i].id == "frodo") continue;
        ASSERT_LT(twin, 43u);
        EXPECT_EQ(VICE_PALETTES[twin].id, std::string(VICE_PALETTES[i].id) + "-boosted");
        EXPECT_EQ(VICE_PALETTES[twin].name, std::string(VICE_PALETTES[i].name) + ", at VICE's default settings");
        ++twin;
    }
    EXPECT_EQ(twin, 43u);
}

TEST(DetectScreenshot, DamagedScreenshotsNeverBreakIt) {
    // Screenshots scaled, framed, cut and spoiled at random: whatever comes back keeps its rules.
    Lcg random{99};
    const Indexed bases[] = {hires_picture(5), koala_picture(0, 1, 11), blank(160, 200, 3)};
    const std::pair<std::size_t, std::size_t> frames[] = {{384, 272}, {384, 247}, {384, 240}, {403, 284}, {504, 312}};
    for (int trial = 0; trial < 80; ++trial) {
        Indexed p = bases[random.next() % 3];
        if (random.next() % 2) {
            const auto [fw, fh] = frames[random.next() % 5];
            p = in_frame(p, fw, fh, random.next() % (fw - p.w + 1), random.next() % (fh - p.h + 1), 1);
        }
        for (int spoil = random.next() % 4; spoil > 0; --spoil) p.at(random.next() % p.w, random.next() % p.h) = random.next() % 16;
        const std::size_t k = 1 + random.next() % 3;
        SourcePicture source = to_source(scaled(p, k), BUILTIN_PALETTES[random.next() % 5].rgb);
        if (random.next() % 3 == 0)
            for (std::size_t i = random.next() % 64; i < source.rgba.size() / 4; i += 1 + random.next() % 5000)
                source.rgba[i * 4 + 3] = 0;
        const auto match = detect_c64_screenshot(source);
        if (!match) continue;
        SCOPED_TRACE(trial);
        EXPECT_GE(match->scale, 1u);
        EXPECT_LE(match->scale, 8u);
        EXPECT_EQ(match->multicolor, match->format == Format::koala);
        EXPECT_TRUE(match->format == Format::hires || match->format == Format::koala);
        EXPECT_EQ(match->background.has_value(), match->multicolor);
        EXPECT_LT(match->fill_color, 16);
        EXPECT_LE(match->picture_w, match->multicolor ? 160u : 320u);
        EXPECT_LE(match->picture_h, 200u);
        EXPECT_LT(match->frame_place[0], match->frame_place[2]);
        EXPECT_LT(match->frame_place[1], match->frame_place[3]);
    }
}

}  // namespace
}  // namespace kelvorin::core
