/*
 * Tests the 18000-byte picture data from both ends: reading and writing its bytes, and turning the
 * decoded codes, cell colours and strip backgrounds into a picture. Hand-set bytes fix the layout,
 * while seeded random data covers round trips and odd input. Rendering comes plain or as a chip
 * shows it, where the C64C puts a grey dot on certain background pixels, and the colour masks must
 * agree with that. A last test has a separate Python decoder read the written file and compares
 * its pixels with the plain rendering.
 */
#include "core/scpu/data.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/scpu/masks.hpp"
#include "tests/core/run_tool.hpp"
#include "tests/core/scpu/scpu_pictures.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::random_scpu_data;

// Offsets into the file: the bitmap fills 0 to 7999, then come 1000 screen bytes, 1000 colour RAM
// bytes and 8000 backgrounds, 40 strips for each of 200 lines.
constexpr std::size_t SCREEN = 8000, COLOR_RAM = 9000, BACKGROUNDS = 10'000;

// The standard fixes mt19937's sequence for a given seed, so the bytes are the same on every run.
Bytes random_bytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (std::uint8_t& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

// The data's picture is the format's canvas.
TEST(ScpuData, IsTheCataloguesCanvas) {
    const FormatInfo& info = describe_format(Format::koalascpu);
    EXPECT_EQ(info.family, FormatFamily::scpu);
    EXPECT_EQ(info.w, SCPU_WIDTH);
    EXPECT_EQ(info.h, SCPU_HEIGHT);
}

TEST(ReadScpuData, TakesOnlyEighteenThousandBytes) {
    // One byte either side of the right length, two more as a file with a two-byte prefix would
    // have, an empty file and exactly double.
    for (const std::size_t n : {0u, 1u, 17'999u, 18'001u, 18'002u, 36'000u}) {
        const auto read = read_scpu_data(Bytes(n, 0));
        ASSERT_FALSE(read) << n;
        EXPECT_EQ(read.error().display(), fmt::format("SuperCPU multicolor data is {} bytes, not 18000", n));
    }
    EXPECT_TRUE(read_scpu_data(Bytes(18'000, 0)));
}

TEST(ReadScpuData, ReadsEachPartWhereTheLayoutPutsIt) {
    Bytes file(18'000, 0);
    // Cell 41 (row 1, column 1), its line 3: picture line 11, pixels 4-7.
    file[41 * 8 + 3] = 0b11'10'01'00;
    // The high nybble is the cell's first colour, 10, and the low one its second, 7. The third
    // comes from the low nybble of the colour RAM, 5; the F above it is dropped.
    file[SCREEN + 41] = 0xA7;
    file[COLOR_RAM + 41] = 0xF5;
    file[BACKGROUNDS + 11 * 40 + 1] = 0xE3;
    const ScpuData data = *read_scpu_data(file);
    ASSERT_EQ(data.codes.size(), 32'000u);
    ASSERT_EQ(data.cells.size(), 1'000u);
    ASSERT_EQ(data.backgrounds.size(), 8'000u);
    // Each pixel is two bits, the leftmost in the highest, so 11 10 01 00 reads as 3, 2, 1, 0.
    EXPECT_EQ(Bytes(data.codes.begin() + 11 * 160 + 4, data.codes.begin() + 11 * 160 + 8), (Bytes{3, 2, 1, 0}));
    EXPECT_EQ(data.cells[41], (ScpuCell{10, 7, 5}));
    EXPECT_EQ(data.backgrounds[11 * 40 + 1], 3);
    const IndexImage picture = render_scpu(data);
    // Codes 1, 2 and 3 pick the cell's first, second and third colour and code 0 the strip's
    // background, so 3, 2, 1, 0 shows as 5, 7, 10, 3.
    EXPECT_EQ(Bytes(picture.data.begin() + 11 * 160 + 4, picture.data.begin() + 11 * 160 + 8), (Bytes{5, 7, 10, 3}));
}

// Random bytes read and written back: the bitmap and screen as they were, the high nybbles of the
// colour RAM and backgrounds 0, and each badline's strips its first's colour; nothing else differs.
TEST(ReadScpuData, WritingBackDiffersOnlyInBadlineStripsAndHighNybbles) {
    const Bytes file = random_bytes(18'000, 7);
    const ScpuData data = *read_scpu_data(file);
    Bytes want = file;
    // Runs from the colour RAM to the end of the file, so the backgrounds are masked as well,
    // before the strips are compared below.
    for (std::size_t i = COLOR_RAM; i < want.size(); ++i) want[i] &= 15;
    std::size_t spread = 0;
    for (std::size_t y = 0; y < 200; y += 8)
        for (std::size_t c = 1; c < 40; ++c) {
            std::uint8_t& strip = want[BACKGROUNDS + y * 40 + c];
            // Counted before the strip is overwritten on the next line; afterwards the two would
            // be equal.
            spread += strip != want[BACKGROUNDS + y * 40];
            strip = want[BACKGROUNDS + y * 40];
        }
    // Of the 25 * 39 = 975 strips about 15 in 16 should differ at random, some 914. Without such
    // differences the spreading would go untested.
    ASSERT_GT(spread, 900u);
    EXPECT_EQ(scpu_data_bytes(data), want);
    // The badline colours are the ones the reader spread.
    const auto badlines = scpu_badline_colors(data);
    // A badline comes every 8 lines of 40 strips, hence the step of 320.
    for (std::size_t r = 0; r < 25; ++r) EXPECT_EQ(badlines[r], file[BACKGROUNDS + r * 320] & 15) << r;
}

// Cut short, grown or random: the length sentence or a picture, never a fault.
TEST(ScpuDataHostile, CutShortGrownOrRandomBytesGiveTheSentenceOrAPicture) {
    const Bytes valid = scpu_data_bytes(random_scpu_data(9, VicModel::c64));
    std::vector<Bytes> inputs;
    // The cuts at 8000 and 10000 fall exactly on the end of the bitmap and of the colour RAM.
    for (const std::size_t n : {0u, 1u, 2u, 8'000u, 10'000u, 17'999u}) inputs.emplace_back(valid.begin(), valid.begin() + n);
    for (const std::size_t extra : {1u, 2u, 18'000u, 65'536u}) {
        Bytes grown = valid;
        grown.resize(valid.size() + extra, 0xFF);
        inputs.push_back(std::move(grown));
    }
    for (std::uint32_t seed = 0; seed < 8; ++seed) inputs.push_back(random_bytes(18'000, 100 + seed));
    inputs.emplace_back(18'000, 0xFF);
    for (const Bytes& input : inputs) {
        const auto read = read_scpu_data(input);
        // The length alone decides: any 18000 bytes must read, whatever they hold.
        ASSERT_EQ(read.has_value(), input.size() == 18'000) << input.size();
        if (!read) {
            EXPECT_EQ(read.error().display(), fmt::format("SuperCPU multicolor data is {} bytes, not 18000", input.size()));
            continue;
        }
        for (const VicModel vic : {VicModel::c64, VicModel::c64c}) {
            const IndexImage shown = render_scpu_shown(*read, vic);
            ASSERT_EQ(shown.w * shown.h, 32'000u);
            // High nybbles set in the file must not leak into a colour number, even when all the
            // bytes are 0xFF.
            EXPECT_TRUE(std::ranges::all_of(shown.data, [](std::uint8_t c) { return c < 16; }));
        }
    }
}

TEST(ScpuDataBytes, RoundTripsThroughTheReader) {
    for (const VicModel vic : {VicModel::c64, VicModel::c64c}) {
        const ScpuData data = random_scpu_data(11, vic);
        const Bytes bytes = scpu_data_bytes(data);
        ASSERT_EQ(bytes.size(), 18'000u);
        EXPECT_EQ(*read_scpu_data(bytes), data);
    }
}

TEST(ScpuDataBytes, KeepsTheLowBitsAndToleratesAShortBackgroundList) {
    ScpuData data = testing::plain_scpu_data(0);
    data.codes[0] = 0x07;              // code 3
    data.codes[1] = 0xFE;              // code 2
    data.cells[0] = {0x1F, 0x2E, 0xFD};
    data.backgrounds.assign(41, 0xF9);  // the first line and one strip of the next
    // Only low bits reach the file: codes 3 and 2 land in the top four bits of the first byte,
    // 0x1F and 0x2E pack into 0xFE, and 0xFD leaves 0x0D. The 41 backgrounds given become 9 and
    // the strips beyond them 0.
    const Bytes bytes = scpu_data_bytes(data);
    EXPECT_EQ(bytes[0], 0b11'10'00'00);
    EXPECT_EQ(bytes[SCREEN], 0xFE);
    EXPECT_EQ(bytes[COLOR_RAM], 0x0D);
    for (std::size_t k = 0; k < 41; ++k) ASSERT_EQ(bytes[BACKGROUNDS + k], 9) << k;
    for (std::size_t k = 41; k < 8000; ++k) ASSERT_EQ(bytes[BACKGROUNDS + k], 0) << k;
}

TEST(ScpuData, ListsShorterThanThePictureAreABrokenInvariant) {
    const ScpuData full = random_scpu_data(3, VicModel::c64);
    ScpuData no_codes = full, no_cells = full, no_backgrounds = full;
    no_codes.codes.pop_back();
    no_cells.cells.pop_back();
    no_backgrounds.backgrounds.pop_back();
    // The writer refuses short codes or cells only, since it fills up missing backgrounds with 0;
    // the renderers below refuse all three.
    EXPECT_THROW((void)scpu_data_bytes(no_codes), Panic);
    EXPECT_THROW((void)scpu_data_bytes(no_cells), Panic);
    for (const ScpuData* short_data : {&no_codes, &no_cells, &no_backgrounds}) {
        EXPECT_THROW((void)render_scpu(*short_data), Panic);
        EXPECT_THROW((void)render_scpu_shown(*short_data, VicModel::c64c), Panic);
    }
    EXPECT_THROW((void)scpu_badline_colors(no_backgrounds), Panic);
    EXPECT_THROW((void)scpu_pixel_color_masks(no_cells.cells, full.backgrounds, VicModel::c64), Panic);
    EXPECT_THROW((void)scpu_pixel_color_masks(full.cells, no_backgrounds.backgrounds, VicModel::c64), Panic);
}

TEST(GreyDotPixel, FallsOnTheLastPixelOfTheStripsWhoseBackgroundIsWritten) {
    struct Case {
        std::size_t x, y;
        bool grey;
    };
    // On a badline (y = 0, 8 and so on) the dot falls only at x = 151 and 155. On other lines it
    // is the last pixel of each strip but the last: 3, 7 and so on up to 155.
    for (const Case& c : {Case{155, 0, true}, {151, 8, true}, {155, 1, true}, {3, 9, true}, {155, 199, true},
                          {159, 1, false}, {3, 0, false}, {147, 0, false}, {159, 0, false}, {154, 1, false},
                          {2, 9, false}}) {
        EXPECT_EQ(is_grey_dot_pixel(c.x, c.y, VicModel::c64c), c.grey) << c.x << ", " << c.y;
    }
    std::size_t c64c = 0, c64 = 0;
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 160; ++x) {
            c64c += is_grey_dot_pixel(x, y, VicModel::c64c);
            c64 += is_grey_dot_pixel(x, y, VicModel::c64);
        }
    // 175 ordinary lines with 39 dots and 25 badlines with 2 make 6875 pixels.
    EXPECT_EQ(c64c, 175u * 39 + 25 * 2);
    EXPECT_EQ(c64, 0u);
}

TEST(RenderScpuShown, PutsTheGreyDotOnCodeZeroPixelsOfTheC64C) {
    // Every pixel shows background 6, which is neither a cell colour nor the dot's 15, so each dot
    // shows up as a change in the count below.
    ScpuData data = testing::plain_scpu_data(6);
    for (ScpuCell& cell : data.cells) cell = {1, 2, 3};
    const IndexImage plain = render_scpu(data);
    EXPECT_EQ(plain.at(7, 1), 6);
    EXPECT_EQ(render_scpu_shown(data, VicModel::c64), plain);
    const IndexImage c64c = render_scpu_shown(data, VicModel::c64c);
    EXPECT_EQ(c64c.at(7, 1), 15);
    EXPECT_EQ(c64c.at(159, 1), 6);
    EXPECT_EQ(c64c.at(7, 0), 6);
    EXPECT_EQ(c64c.at(151, 0), 15);
    // A grey-dot pixel showing a cell colour keeps it.
    data.codes[1 * 160 + 7] = 2;
    EXPECT_EQ(render_scpu_shown(data, VicModel::c64c).at(7, 1), 2);
    // Only the grey-dot pixels change.
    std::size_t changed = 0;
    for (std::size_t i = 0; i < c64c.data.size(); ++i) changed += c64c.data[i] != plain.data[i];
    EXPECT_EQ(changed, 175u * 39 + 25 * 2);
}

TEST(ScpuPixelColorMasks, AllowTheCellColoursAndTheBackgroundButAtAGreyDot) {
    const ScpuData data = random_scpu_data(5, VicModel::c64, false);
    const auto c64 = scpu_pixel_color_masks(data.cells, data.backgrounds, VicModel::c64);
    const auto c64c = scpu_pixel_color_masks(data.cells, data.backgrounds, VicModel::c64c);
    ASSERT_EQ(c64.size(), 32'000u);
    ASSERT_EQ(c64c.size(), 32'000u);
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 160; ++x) {
            // Cells span eight lines but backgrounds change on each: pixel (5, 17) belongs to cell
            // 2 * 40 + 1 = 81 and to strip 17 * 40 + 1 = 681.
            const ScpuCell& cell = data.cells[y / 8 * 40 + x / 4];
            const ColorMask colours = static_cast<ColorMask>(1u << cell[0] | 1u << cell[1] | 1u << cell[2]);
            // The strip's own stored background is used on badlines too, not the row's first.
            const ColorMask with_background = colours | static_cast<ColorMask>(1u << data.backgrounds[y * 40 + x / 4]);
            ASSERT_EQ(c64[y * 160 + x], with_background) << x << ", " << y;
            ASSERT_EQ(c64c[y * 160 + x], is_grey_dot_pixel(x, y, VicModel::c64c) ? colours : with_background)
                << x << ", " << y;
        }
}

// Our data file decoded by an independent reader (plain Python, from the file's layout alone) gives
// our rendering, strip backgrounds of badlines included as stored.
TEST(ScpuDataBytes, TheIndependentDecoderSeesOurRendering) {
    testing::TempFolder folder;
    const std::string python = "/usr/bin/python3";
    // ok() needs a clean exit as well as a start, so a Python that is there but broken skips the
    // test instead of failing it.
    if (!testing::run_tool({python, "-c", "pass"}, folder).ok()) GTEST_SKIP() << "no Python (scripts/setup)";
    for (const bool shown_exactly : {true, false}) {
        const ScpuData data = random_scpu_data(shown_exactly ? 21 : 22, VicModel::c64c, shown_exactly);
        const Bytes bytes = scpu_data_bytes(data);
        // Built from a range, not from a C string, because the data may hold zero bytes that would
        // cut it short.
        testing::put_file(folder / "picture.scpu", std::string(bytes.begin(), bytes.end()));
        const auto run = testing::run_tool({python, KELVORIN_TEST_DATA "/../core/scpu/decode_scpu_data.py",
                                            folder / "picture.scpu", folder / "picture.raw"},
                                           folder);
        ASSERT_TRUE(run.ok()) << run.err;
        const std::string decoded = testing::file_text(folder / "picture.raw");
        // The decoder writes one byte per pixel in the same line order, so the raw file must equal
        // the rendering's data byte for byte.
        EXPECT_EQ(Bytes(decoded.begin(), decoded.end()), render_scpu(data).data);
    }
}

}  // namespace
}  // namespace kelvorin::core
