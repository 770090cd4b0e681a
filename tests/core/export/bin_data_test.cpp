/*
 * Checks how raw picture data without a header is recognised from the tag in its name and from its
 * size. The main table runs open_bin_data over tag and size pairs and expects a picture, a failure
 * with its exact text, or a success that holds nothing. The tests after it look at what was
 * decoded: the pixels, the background, the line colours and the band of a mixed picture. Sizes of
 * mixed data come from plan_mixed_parts, so those cases check that the opener agrees with the
 * planner, not that a size is a certain number.
 */
#include "core/export/bin_data.hpp"

#include "core/mixed/mixed.hpp"
#include "core/scpu/data.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The whole refusal is compared, and the ks-3 and hfli cases share it.
constexpr std::string_view PLACED =
    "This is a bitmap + sprites or FLI + sprites picture's data: it doesn't keep where the conversion put its sprites, "
    "so it can't be opened again. Open its project or its PNG instead.";

// Byte i holds i modulo 256, since the 8-bit counter wraps. The data is therefore not uniform, and
// a reader that takes bytes from the wrong offset is likely to show it.
Bytes counting(std::size_t size) {
    Bytes b(size);
    std::iota(b.begin(), b.end(), std::uint8_t{0});
    return b;
}

// The defaults follow the tag's: clock48 is set only for names that end in -48, whose parts are
// planned separately and may add up differently.
std::size_t mixed_size(std::size_t h, const Mixed& mixed, std::size_t w, bool clock48 = false) {
    std::size_t total = 0;
    for (const MixedPart& part : plan_mixed_parts(h, mixed, w, clock48).parts) total += part.size;
    return total;
}

// A recognised result, or "error: ...", or "not recognised".
struct Expect {
    // An empty clock means that the name or format sets none, and an empty note that the user is
    // told nothing; both are compared, so an unexpected one fails too.
    std::string read_as;
    Format format = Format::koala;
    std::size_t w = 0, h = 0;
    std::optional<Clock> clock{};
    std::optional<std::string> note{};
};

TEST(OpenBinData, ReadsByTagThenBySize) {
    const std::size_t band_size = mixed_size(100, Mixed{64, 100, Chunky::c2x2}, 320);
    const std::string hires16_32000 =
        "Read as a 320 × 200 hires-16 picture (32,000 bytes is also a chunky 160 × 200 picture: name it "
        "NAME.chunky160.bin to open it as one).";
    struct Case {
        std::string tag;
        std::size_t size;
        // A failure and "not recognised" are different outcomes: the first is an error with a
        // text, the second a successful call with an empty optional.
        std::variant<Expect, std::string, std::nullopt_t> want;  // the picture, the failure, or not recognised
    };
    // Hires-16 packs two pixels a byte with rows rounded up: 321 pixels take 161 bytes, and 200
    // rows 32,200. Without a tag the size decides: 33,600 bytes are 175 rows of 192, while 32,160
    // would need 201 rows of 160 and isn't recognised. Size 0 is refused even where it agrees with
    // the name, as in hires16-0x200. A malformed mixed or spr tag falls back to the size, so 9,000
    // bytes open as hires, but a malformed hires240 tag is an error. A height too large for 64
    // bits must fail as a wrong size, not wrap.
    const std::vector<Case> cases = {
        {"chunky80", 4'000, Expect{"chunky 80 × 50 data (.bin)", Format::chunky80, 80, 50}},
        {"chunky80-48", 4'000, Expect{"chunky 80 × 50 data (.bin)", Format::chunky80, 80, 50, Clock::mhz48}},
        {"", 4'000,
         Expect{"chunky 80 × 50 data (.bin)", Format::chunky80, 80, 50, std::nullopt,
                "Read as chunky 80 × 50 (4,000 bytes is also a 320 × 25 hires-16 picture: name it "
                "NAME.hires16-320x25.bin to open it as one)."}},
        {"hires16-320x25", 4'000, Expect{"hires-16 data (.bin)", Format::hires16, 320, 25}},
        {"chunky80", 4'001, std::string("the chunky data isn't the size its name says")},
        {"chunky160-48", 32'000, Expect{"chunky 160 × 200 data (.bin)", Format::chunky160, 160, 200, Clock::mhz48}},
        {"chunky160", 31'999, std::string("the chunky data isn't the size its name says")},
        {"", 32'000, Expect{"hires-16 data (.bin)", Format::hires16, 320, 200, std::nullopt, hires16_32000}},
        {"", 8'000, Expect{"hires-16 data (.bin)", Format::hires16, 320, 50, std::nullopt,
                           "Read as a 320 × 50 hires-16 picture."}},
        {"", 38'400, Expect{"hires-16 data (.bin)", Format::hires16, 384, 200, std::nullopt,
                            "Read as a 384 × 200 hires-16 picture."}},
        {"hires16-321x200", 32'200, Expect{"hires-16 data (.bin)", Format::hires16, 321, 200}},
        {"hires16-321x200", 32'000, std::string("the hires-16 data isn't the size its name says")},
        {"hires16-0x200", 0, std::string("the hires-16 data isn't the size its name says")},
        {"hires240-320x200", 24'000, Expect{"Hires 240 data (.bin)", Format::hires240, 320, 200}},
        {"hires240-324x200", 24'300, std::string("the Hires 240 data isn't the size its name says")},
        {"hires240-axb", 24'000, std::string("the Hires 240 data isn't the size its name says")},
        {"hires16full", 52'224, std::string("the Full screen, 16 colors per pixel data isn't 46080 bytes")},
        {"hires16pal", 46'080, std::string("the Full screen PAL, 16 colors per pixel data isn't 52224 bytes")},
        {"hires16full", 46'080, Expect{"full-screen hires-16 data (.bin)", Format::hires16full, 384, 240}},
        {"", 52'224, Expect{"full-screen hires-16 data (.bin)", Format::hires16pal, 384, 272}},
        {"mixed-h100-y64-300-2x2", band_size, Expect{"mixed data (.bin)", Format::mixed, 320, 100, Clock::mhz64}},
        {"mixed-h100-y64-300-2x2", band_size + 1, std::string("the mixed picture's data isn't the size its name says")},
        {"mixed-h100-y64-300-2x2-48", mixed_size(100, Mixed{64, 100, Chunky::c2x2}, 320, true),
         Expect{"mixed data (.bin)", Format::mixed, 320, 100, Clock::mhz48}},
        {"mixed-h1x0-y64-128-2x2", 9'000, Expect{"hires data (.bin)", Format::hires, 320, 200}},
        {"mixed-h100-y64-128-3x3", 9'000, Expect{"hires data (.bin)", Format::hires, 320, 200}},
        {"mixed-h999999999999-y0-1-2x2", 9'000, std::string("the mixed picture's data isn't the size its name says")},
        {"mixed-h99999999999999999999999999-y0-1-2x2", 9'000,
         std::string("the mixed picture's data isn't the size its name says")},
        {"mixed-h0-y0-1-2x2", 0, std::string("the mixed picture's data isn't the size its name says")},
        {"ks-3", 10'001, std::string(PLACED)},
        {"hfli", 9'000, std::string(PLACED)},
        {"kfl", 9'000, Expect{"hires data (.bin)", Format::hires, 320, 200}},
        {"", 16'383, Expect{"AFLI data (.bin)", Format::afli, 296, 200}},
        {"fli", 16'383, std::nullopt},
        {"", 17'472, Expect{"FLI data (.bin)", Format::fli, 148, 200}},
        {"afli", 17'472, Expect{"hires-16 data (.bin)", Format::hires16, 384, 91, std::nullopt,
                                "Read as a 384 × 91 hires-16 picture."}},
        {"", 18'000, Expect{"SuperCPU multicolor data (.bin)", Format::koalascpu, 160, 200}},
        {"scpu", 18'000, Expect{"SuperCPU multicolor data (.bin)", Format::koalascpu, 160, 200}},
        {"scpu", 17'999, std::nullopt},
        {"spr-4x2", 1'000, "the sprite sheet's data isn't the size its name says"},
        {"ecm-10x4", 1'000, "the charset logo's data isn't the size its name says"},
        {"mchars-10x4", 1'000, "the characters' data isn't the size its name says"},
        {"spr-four", 9'000, Expect{"hires data (.bin)", Format::hires, 320, 200}},
        {"", 9'000, Expect{"hires data (.bin)", Format::hires, 320, 200}},
        {"", 0, std::nullopt},
        {"", 12'345, std::nullopt},
        {"", 32'160, std::nullopt},
        {"", 33'600, Expect{"hires-16 data (.bin)", Format::hires16, 384, 175, std::nullopt,
                            "Read as a 384 × 175 hires-16 picture."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag + " with " + std::to_string(c.size) + " bytes");
        const Bytes data = counting(c.size);
        // Only the size and the tag vary between cases; the content has no say in which outcome is
        // expected.
        const auto opened = open_bin_data(data, c.tag);
        if (const auto* failure = std::get_if<std::string>(&c.want)) {
            ASSERT_FALSE(opened);
            EXPECT_EQ(opened.error().display(), *failure);
        } else if (std::holds_alternative<std::nullopt_t>(c.want)) {
            ASSERT_TRUE(opened) << opened.error().display();
            EXPECT_FALSE(*opened);
        } else {
            const Expect& e = std::get<Expect>(c.want);
            // ASSERT leaves the whole test, so the cases after a failing one don't run. It is
            // needed here because the lines below dereference first the result and then the
            // optional in it.
            ASSERT_TRUE(opened) << opened.error().display();
            ASSERT_TRUE(*opened);
            const OpenedFile& file = **opened;
            EXPECT_EQ(file.read_as, e.read_as);
            EXPECT_EQ(file.format, e.format);
            EXPECT_EQ(file.picture.w, e.w);
            EXPECT_EQ(file.picture.h, e.h);
            EXPECT_EQ(file.clock, e.clock);
            EXPECT_EQ(file.note, e.note);
        }
    }
}

TEST(OpenBinData, SuperCpuDataIsThePictureItsReaderRenders) {
    Bytes data = counting(18'000);
    // Offset 10,323 held 0x53 from counting(), so this changes the colour in the low nybble from 3
    // to 7 and leaves 5 in the high one.
    data[10'000 + 8 * 40 + 3] = 0x57;  // a badline strip off its line's colour, with a high nybble
    const auto opened = open_bin_data(data, "scpu");
    ASSERT_TRUE(opened && *opened);
    const auto read = read_scpu_data(data);
    ASSERT_TRUE(read);
    // Both sides use the same reader and renderer, so this proves that the opener passes the data
    // through them unchanged, not that the rendering is right.
    EXPECT_EQ((*opened)->picture, render_scpu(*read));
    EXPECT_FALSE((*opened)->note);
    EXPECT_FALSE((*opened)->bg);
}

TEST(OpenBinData, FitsAMixedBandToThePicture) {
    const Bytes data = counting(mixed_size(100, Mixed{64, 100, Chunky::c2x2}, 320));
    const auto opened = open_bin_data(data, "mixed-h100-y64-300-2x2");
    ASSERT_TRUE(opened && *opened);
    // The bottom of 300 in the tag comes back as 100, the picture's height.
    EXPECT_EQ((*opened)->mixed, (Mixed{64, 100, Chunky::c2x2}));
    // A top that isn't on a block's line is rounded down to one.
    const Bytes odd = counting(mixed_size(200, Mixed{64, 128, Chunky::c4x4}, 384));
    // With blocks 4 lines high, the top 66 becomes 64 and the bottom 129 becomes 128. The tag
    // doesn't give the width, so 384 has to be found from the size.
    const auto wide = open_bin_data(odd, "mixed-h200-y66-129-4x4");
    ASSERT_TRUE(wide && *wide) << (wide ? "" : wide.error().display());
    EXPECT_EQ((*wide)->mixed, (Mixed{64, 128, Chunky::c4x4}));
    EXPECT_EQ((*wide)->picture.w, 384u);
}

TEST(OpenBinData, KeepsThePixelsAndColoursOfTheData) {
    Bytes koala(10'001, 0);
    // The last byte is the background, and only its low nybble counts: 0xF5 gives 5. The bitmap is
    // all zero bits, which select the background.
    koala.back() = 0xF5;
    const auto opened = open_bin_data(koala, "");
    ASSERT_TRUE(opened && *opened);
    EXPECT_EQ((*opened)->bg, 5);
    EXPECT_EQ((*opened)->picture.at(0, 0), 5);  // every pixel the background

    // Multicolour FLI data: the commonest line background is the picture's, the others its lines'.
    Bytes fli(FLI_MEMORY_MC, 0);
    std::fill_n(fli.begin(), 150, 0x06);
    const auto opened_fli = open_bin_data(fli, "");
    ASSERT_TRUE(opened_fli && *opened_fli);
    EXPECT_EQ((*opened_fli)->bg, 6);
    ASSERT_TRUE((*opened_fli)->lines);
    std::vector<OptionalColor> lines(200, std::nullopt);
    // Lines that match the picture's background stay unset; only 150 to 199 carry their own
    // colour, and 0 there is a real colour, not "none".
    std::fill(lines.begin() + 150, lines.end(), OptionalColor{0});
    EXPECT_EQ((*opened_fli)->lines->bg, lines);
    EXPECT_EQ((*opened_fli)->picture.at(0, 0), 6);
    EXPECT_EQ((*opened_fli)->picture.at(0, 199), 0);
    EXPECT_FALSE((*opened_fli)->note);
    // Hires FLI data has no background.
    const auto opened_afli = open_bin_data(Bytes(FLI_MEMORY_HIRES, 0), "");
    ASSERT_TRUE(opened_afli && *opened_afli);
    EXPECT_FALSE((*opened_afli)->bg);
    EXPECT_FALSE((*opened_afli)->lines);

    // The data runs down each column, so pixel (1, 0) is byte 50 and has colour 350 % 16 = 14;
    // read by rows it would be byte 1 and colour 7. The 0xA in the high nybble must be dropped.
    Bytes columns(4'000);
    for (std::size_t i = 0; i < columns.size(); ++i) columns[i] = static_cast<std::uint8_t>(0xA0 | (i * 7 % 16));
    const IndexImage chunky = chunky_from_columns(columns, 80, 50);
    // The points take in the first and last columns and rows, up to (79, 49), which is the last
    // byte, 3,999.
    for (std::size_t x : {0u, 1u, 79u})
        for (std::size_t y : {0u, 1u, 49u}) EXPECT_EQ(chunky.at(x, y), (x * 50 + y) * 7 % 16) << x << "," << y;
}

TEST(FliLineColors, MarkOnlyTheLinesThatDifferFromTheBackground) {
    FliData data;
    // Data without line backgrounds gives no list at all, rather than a list of unset lines.
    EXPECT_FALSE(fli_line_colors(data));
    data.background = 3;
    data.line_backgrounds = LineList{3, 4, 3};
    const auto lines = fli_line_colors(data);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->bg, (std::vector<OptionalColor>{std::nullopt, 4, std::nullopt}));
    // FLI data sets only backgrounds here, so the border list stays empty instead of being filled
    // with unset entries.
    EXPECT_TRUE(lines->border.empty());
}

}  // namespace
}  // namespace kelvorin::core
