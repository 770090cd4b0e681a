/*
 * Tests the three FLI file formats: telling a file by its load address, length and name, writing
 * picture data out and reading it back. Random data from fixed seeds goes through
 * `write_fli_file`, `detect_fli_file` and `read_fli_file`, and the fields a format holds must come
 * back unchanged. `decode_fli_memory` is tested apart, on memory images that have no load address.
 * The last tests give the readers cut, padded and random bytes, and compare the written files with
 * what a separate Python reader sees.
 */
#include "core/fli/files.hpp"

#include "core/fli/render.hpp"
#include "tests/core/fli/fli_data.hpp"
#include "tests/core/run_tool.hpp"
#include "tests/core/temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns a reference into the table, not a copy, because the tests compare its address with the
// pointer from `detect_fli_file`. An unknown id throws, so a misspelt one fails the test at once.
const FliFileKind& kind_of(std::string_view id) {
    for (const FliFileKind& k : fli_file_kinds())
        if (k.id == id) return k;
    throw Panic("no such FLI file kind");
}

// `size` bytes after the load address `load`, the rest `fill`.
Bytes file_at(std::uint16_t load, std::size_t size, std::uint8_t fill = 0) {
    Bytes out(size, fill);
    // The two guards allow lengths 0 and 1, where the load address doesn't fit. The low byte comes
    // first: 0x3C00 gives 00 3C.
    if (size > 0) out[0] = static_cast<std::uint8_t>(load & 0xFF);
    if (size > 1) out[1] = static_cast<std::uint8_t>(load >> 8);
    return out;
}

bool all_zero(const Bytes& b, std::size_t from, std::size_t to) {
    return std::all_of(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to),
                       [](std::uint8_t v) { return v == 0; });
}

TEST(FliFileDetect, LoadAddressLengthAndName) {
    struct Case {
        std::uint16_t load;
        std::size_t size;
        std::string_view ext;
        const char* want;  // the kind's id, or null
    };
    // The rows sit on the edges of what is accepted. Under its own name an fli file may have
    // 17,218 to 17,665 bytes, 191 less to 256 more than the 17,409 that are written. Under the
    // name bin the exact length is taken and 17,218 isn't. For bml the lower edge is the full
    // 17,474; for afl the range is 16,194 to 16,641.
    const std::vector<Case> cases{
        {0x3C00, 17'409, "", "fli"},      {0x3C00, 17'409, "bin", "fli"},  {0x3C00, 17'218, "fli", "fli"},
        {0x3C00, 17'218, "bin", nullptr}, {0x3C00, 17'217, "fli", nullptr}, {0x3C00, 17'665, "fli", "fli"},
        {0x3C00, 17'666, "fli", nullptr}, {0x3B00, 17'473, "bml", nullptr}, {0x3B00, 17'474, "", "bml"},
        {0x3B00, 17'730, "bml", "bml"},   {0x3B00, 17'731, "bml", nullptr}, {0x3B00, 17'730, "fli", nullptr},
        {0x4000, 16'641, "afl", "afl"},   {0x4000, 16'642, "afl", nullptr}, {0x4000, 16'385, "bin", "afl"},
        {0x4000, 16'194, "afl", "afl"},   {0x4000, 16'193, "afl", nullptr}, {0x4000, 16'641, "bml", nullptr},
        {0x6000, 17'409, "fli", nullptr}, {0x4000, 17'474, "bml", nullptr}, {0x3C00, 1, "fli", nullptr},
        {0x3C00, 0, "fli", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("${:04X}, {} bytes, .{}", c.load, c.size, c.ext));
        const FliFileKind* got = detect_fli_file(file_at(c.load, c.size), c.ext);
        if (!c.want) {
            // gtest evaluates the streamed part after a failed check, so `got->id` is not read
            // through a null pointer.
            EXPECT_EQ(got, nullptr) << got->id;
        } else {
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->id, c.want);
        }
    }
}

TEST(FliFileKinds, LabelsInTableOrder) {
    EXPECT_EQ(list_fli_file_kinds(),
              (std::vector<std::string_view>{"AFLI (.afl)", "FLI Designer (.fli)", "Blackmail FLI (.bml)"}));
}

TEST(FliFileRoundTrip, EachKindReadsBackItsData) {
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        const FliData mc = testing::random_fli_data(true, seed);
        const FliData hires = testing::random_fli_data(false, seed + 10);

        const Bytes bml = write_fli_file(kind_of("bml"), mc);
        // 17,474 is 2 bytes of load address, 256 for the line backgrounds, 1024 for colour RAM,
        // 8192 for eight screens and 8000 for the bitmap.
        ASSERT_EQ(bml.size(), 17'474u);
        EXPECT_EQ(bml[0], 0x00);
        EXPECT_EQ(bml[1], 0x3B);
        ASSERT_EQ(detect_fli_file(bml, "bml"), &kind_of("bml"));
        const auto from_bml = read_fli_file(kind_of("bml"), bml);
        ASSERT_TRUE(from_bml) << from_bml.error().display();
        EXPECT_TRUE(from_bml->mc);
        EXPECT_EQ(from_bml->line_backgrounds, mc.line_backgrounds);
        EXPECT_EQ(from_bml->color_ram, mc.color_ram);
        EXPECT_EQ(from_bml->screen, mc.screen);
        EXPECT_EQ(from_bml->bitmap, mc.bitmap);
        EXPECT_FALSE(from_bml->line_borders);
        // 200 backgrounds leave 56 of their 256 bytes over, and 1000 colour RAM bytes leave 24 of
        // 1024. Both gaps must be written as zeros.
        EXPECT_TRUE(all_zero(bml, 2 + 200, 2 + 256));
        EXPECT_TRUE(all_zero(bml, 2 + 1256, 2 + 1280));

        const Bytes fli = write_fli_file(kind_of("fli"), mc);
        ASSERT_EQ(fli.size(), 17'409u);
        EXPECT_EQ(fli[1], 0x3C);
        ASSERT_EQ(detect_fli_file(fli, "fli"), &kind_of("fli"));
        const auto from_fli = read_fli_file(kind_of("fli"), fli);
        ASSERT_TRUE(from_fli) << from_fli.error().display();
        EXPECT_EQ(from_fli->background, 0) << "FLI Designer carries no backgrounds";
        EXPECT_FALSE(from_fli->line_backgrounds);
        EXPECT_EQ(from_fli->color_ram, mc.color_ram);
        EXPECT_EQ(from_fli->screen, mc.screen);
        EXPECT_EQ(from_fli->bitmap, mc.bitmap);
        EXPECT_TRUE(all_zero(fli, 2 + 1000, 2 + 1024));
        EXPECT_TRUE(all_zero(fli, 17'409 - 191, 17'409));
        // The file is the Blackmail file from the colour RAM on.
        EXPECT_TRUE(std::equal(fli.begin() + 2, fli.end() - 191, bml.begin() + 2 + 256));

        const Bytes afl = write_fli_file(kind_of("afl"), hires);
        ASSERT_EQ(afl.size(), 16'385u);
        EXPECT_EQ(afl[1], 0x40);
        ASSERT_EQ(detect_fli_file(afl, "afl"), &kind_of("afl"));
        const auto from_afl = read_fli_file(kind_of("afl"), afl);
        ASSERT_TRUE(from_afl) << from_afl.error().display();
        EXPECT_FALSE(from_afl->mc);
        EXPECT_FALSE(from_afl->color_ram || from_afl->background || from_afl->line_backgrounds);
        EXPECT_EQ(from_afl->screen, hires.screen);
        EXPECT_EQ(from_afl->bitmap, hires.bitmap);
        for (std::size_t k = 0; k < 8; ++k) EXPECT_TRUE(all_zero(afl, 2 + 1024 * k + 1000, 2 + 1024 * (k + 1)));
        // The bitmap ends at 2 + 8192 + 8000 = 16,194, the shortest afl length that detection
        // takes. The 191 bytes after it are padding.
        EXPECT_TRUE(all_zero(afl, 2 + 16'192, 16'385));

        // 256 bytes more under its own name: read as the file, the tail ignored.
        Bytes longer = afl;
        longer.resize(16'641, 0xEE);
        ASSERT_EQ(detect_fli_file(longer, "afl"), &kind_of("afl"));
        EXPECT_EQ(read_fli_file(kind_of("afl"), longer)->bitmap, from_afl->bitmap);
    }
}

// The data's `mc` must match the kind's. A mismatch throws and doesn't come back as an error
// value, so a caller has to choose the kind by mode first.
TEST(FliFileWrite, AKindOfTheOtherModeIsAProgrammingError) {
    EXPECT_THROW(write_fli_file(kind_of("afl"), testing::random_fli_data(true, 1)), Panic);
    EXPECT_THROW(write_fli_file(kind_of("bml"), testing::random_fli_data(false, 1)), Panic);
    EXPECT_THROW(write_fli_file(kind_of("fli"), testing::random_fli_data(false, 1)), Panic);
}

TEST(FliMemoryDecode, SizesBackgroundsAndTheLastLines) {
    // Unlike `read_fli_file`, this decoder refuses short input. The hires limit includes the 191
    // bytes after the bitmap: 16,382 is refused although the bitmap ends at 16,192.
    const auto short_mc = decode_fli_memory(Bytes(16'000), true);
    ASSERT_FALSE(short_mc);
    EXPECT_EQ(short_mc.error().display(), "plain FLI data is 17472 bytes, not 16000");
    const auto short_hires = decode_fli_memory(Bytes(16'382), false);
    ASSERT_FALSE(short_hires);
    EXPECT_EQ(short_hires.error().display(), "plain FLI data is 16383 bytes, not 16382");
    EXPECT_TRUE(decode_fli_memory(Bytes(16'383), false));

    Bytes image(17'472, 0);
    std::fill_n(image.begin(), 200, 0x16);  // the high nybble doesn't count
    auto d = decode_fli_memory(image, true);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->background, 6);
    EXPECT_FALSE(d->line_backgrounds);

    std::fill_n(image.begin() + 150, 50, 0);
    d = decode_fli_memory(image, true);
    EXPECT_EQ(d->background, 6);
    ASSERT_TRUE(d->line_backgrounds);
    EXPECT_EQ((*d->line_backgrounds)[149], 6);
    EXPECT_EQ((*d->line_backgrounds)[150], 0);
    EXPECT_EQ(d->line_backgrounds->size(), 200u);

    std::fill_n(image.begin(), 100, 9);
    std::fill_n(image.begin() + 100, 100, 4);
    EXPECT_EQ(decode_fli_memory(image, true)->background, 4) << "a tie: the lower colour";

    // Screen 4 of character row 24 is line 196; screens 5-7 there are never read.
    const std::size_t row24 = 24 * 40 + 7;
    image[1280 + 4 * 1024 + row24] = 0x12;
    for (std::size_t k = 5; k < 8; ++k) image[1280 + k * 1024 + row24] = 0xAB;
    image.resize(17'480, 0x55);  // bytes past the image are ignored
    d = decode_fli_memory(image, true);
    for (std::size_t y = 196; y < 200; ++y) EXPECT_EQ(d->screen[y * 40 + 7], (ColorPair{1, 2})) << y;
    EXPECT_FALSE(d->line_borders);

    // The bitmap's bits, leftmost first.
    Bytes hires(16'383, 0);
    hires[8192 + 320 + 8 * 5 + 2] = 0b1010'0001;  // line 10, column 5
    const auto h = decode_fli_memory(hires, false);
    const std::array<std::uint8_t, 8> bits{1, 0, 1, 0, 0, 0, 0, 1};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(h->bitmap[10 * 320 + 40 + i], bits[i]);
    // The same bytes are now read as multicolour, whose bitmap starts 1280 bytes later, at 9472.
    // The byte set before falls into a screen and leaves the bitmap alone.
    hires.resize(17'472);
    hires[9472 + 320 + 8 * 5 + 2] = 0b1001'1100;
    const auto m = decode_fli_memory(hires, true);
    const std::array<std::uint8_t, 4> values{2, 1, 3, 0};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(m->bitmap[10 * 160 + 20 + i], values[i]);
}

// The readers on files cut short, grown past their largest size and of random bytes, under every
// name and load address: an answer or a sentence, never a crash.
TEST(FliFilesHostile, CutGrownAndRandom) {
    std::mt19937 rng(75);
    // Detection may refuse the bytes, but once it names a kind, reading and drawing must succeed.
    // A failed assertion leaves the lambda, not the test, so the loops go on with the next case.
    const auto check_read = [](const Bytes& bytes, std::string_view ext) {
        const FliFileKind* kind = detect_fli_file(bytes, ext);
        if (!kind) return;
        const auto read = read_fli_file(*kind, bytes);
        ASSERT_TRUE(read) << read.error().display();
        const IndexImage picture = picture_from_fli_data(*read);
        // The three character columns of the FLI bug are not in the picture: 320 - 24 = 296, or
        // 160 - 12 = 148.
        EXPECT_EQ(picture.w, kind->mc ? 148u : 296u);
        EXPECT_EQ(picture.h, 200u);
    };
    const std::vector<std::string_view> names{"afl", "fli", "bml", "bin", ""};
    for (const FliFileKind& kind : fli_file_kinds()) {
        SCOPED_TRACE(kind.id);
        const Bytes whole = write_fli_file(kind, testing::random_fli_data(kind.mc, 3));
        for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3},
                                       std::size_t{1'000}, kind.size - 192, kind.size - 1, kind.size + 256,
                                       kind.size + 257, kind.size + 65'536}) {
            Bytes cut = whole;
            cut.resize(size, 0xA5);
            for (const std::string_view ext : names) check_read(cut, ext);
            // The readers take anything as the kind's file or as an image.
            const auto read = read_fli_file(kind, cut);
            ASSERT_TRUE(read) << read.error().display();
            for (const bool mc : {false, true}) {
                // The load address counts as image bytes here, and the length alone decides. An
                // afl file grown to 16,641 bytes decodes as hires, while multicolour needs 17,472
                // and gives the error.
                const auto decoded = decode_fli_memory(cut, mc);
                if (decoded) {
                    EXPECT_EQ(picture_from_fli_data(*decoded).w, mc ? 148u : 296u);
                } else {
                    EXPECT_EQ(decoded.error().display(),
                              fmt::format("plain FLI data is {} bytes, not {}", mc ? 17'472 : 16'383, size));
                }
            }
        }
        EXPECT_EQ(detect_fli_file(Bytes(whole.begin(), whole.begin() + 2), kind.ext), nullptr);
    }
    // 0x0801 belongs to none of the three kinds. The fifth address comes from the seeded
    // generator, so a failing run can be repeated.
    for (const std::uint16_t load : {std::uint16_t{0x3B00}, std::uint16_t{0x3C00}, std::uint16_t{0x4000},
                                     std::uint16_t{0x0801}, static_cast<std::uint16_t>(rng())})
        for (const std::size_t size : {std::size_t{2}, std::size_t{500}, std::size_t{16'194}, std::size_t{16'385},
                                       std::size_t{17'218}, std::size_t{17'409}, std::size_t{17'474},
                                       std::size_t{17'730}}) {
            Bytes noise(size);
            for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
            noise[0] = static_cast<std::uint8_t>(load & 0xFF);
            noise[1] = static_cast<std::uint8_t>(load >> 8);
            for (const std::string_view ext : names) check_read(noise, ext);
        }
}

// Our files, read by the independent reader (Python, written from the files' published layouts):
// the same picture right of the FLI bug's columns as ours shows. FLI Designer files show black
// behind every line.
TEST(FliFilesPython, TheIndependentReaderSeesOurFiles) {
    testing::TempFolder folder;
    const std::string python = "/usr/bin/python3";
    if (!testing::run_tool({python, "-c", "pass"}, folder).ok()) GTEST_SKIP() << "no Python";
    // The script takes its files in pairs, input path and then output path, and handles all kinds
    // in a single run.
    std::vector<std::string> argv{python, KELVORIN_TEST_DATA "/../core/fli/read_fli_files.py"};
    std::vector<FliData> shown;
    for (const FliFileKind& kind : fli_file_kinds()) {
        FliData d = testing::random_fli_data(kind.mc, 40);
        const std::string name = fmt::format("pic.{}", kind.ext);
        const Bytes file = write_fli_file(kind, d);
        testing::put_file(folder / name, std::string(file.begin(), file.end()));
        argv.push_back(folder / name);
        argv.push_back(folder / (name + ".raw"));
        // The file is already written when this changes `d`, which from here on is what a reader
        // of the file should show. The format drops the backgrounds, so they turn to black.
        if (kind.id == "fli") d.line_backgrounds.reset(), d.background = 0;
        shown.push_back(std::move(d));
    }
    const auto run = testing::run_tool(argv, folder);
    ASSERT_TRUE(run.ok()) << run.err;
    for (std::size_t i = 0; i < fli_file_kinds().size(); ++i) {
        const FliFileKind& kind = fli_file_kinds()[i];
        SCOPED_TRACE(kind.id);
        const std::string raw = testing::file_text(folder / fmt::format("pic.{}.raw", kind.ext));
        const std::size_t width = fli_row_width(kind.mc);
        ASSERT_EQ(raw.size(), width * 200);
        const IndexImage rows(Bytes(raw.begin(), raw.end()), width, 200);
        // The Python reader gives whole rows, bug columns included, so these are cut before the
        // comparison.
        EXPECT_EQ(cut_fli_bug_columns(kind.mc, rows), picture_from_fli_data(shown[i]));
        // And what our reader makes of the file shows the same.
        const auto ours = read_fli_file(kind, write_fli_file(kind, shown[i]));
        ASSERT_TRUE(ours);
        EXPECT_EQ(picture_from_fli_data(*ours), picture_from_fli_data(shown[i]));
    }
}

}  // namespace
}  // namespace kelvorin::core
