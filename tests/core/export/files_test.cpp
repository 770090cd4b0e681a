/*
 * Builds picture data whose bytes reveal their offsets, wraps it in the C64 bitmap file of each
 * table row, and checks the result byte by byte. The same written files are then read back, cut,
 * padded and matched by size, load address and extension, so the writer, matcher and reader are
 * held to one set of offsets. Random bytes go through the matcher and reader as well. The last
 * test hands exports of converted photos to a separate Python reader and compares its pixels and
 * colours with those of the C++ decoders.
 */
#include "core/export/files.hpp"

#include "core/export/bitmap.hpp"
#include "core/source/source.hpp"
#include "tests/core/export/converted.hpp"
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

// Throws on an unknown id, so a mistyped name in a test fails with that name instead of
// dereferencing the null that by_id returns.
const StandardFile& row(std::string_view id) {
    const StandardFile* found = StandardFile::by_id(id);
    if (!found) throw std::logic_error("no row " + std::string(id));
    return *found;
}

// Data whose every byte says where it came from: bitmap bytes 1-250, screen and colour RAM
// distinct from them and from each other.
Bytes hires_data() {
    Bytes d(9000);
    // The values run 1 to 250 and are never 0, so bitmap bytes that stray into a gap make the
    // all_zero checks fail. The period of 250 also exposes a shift of fewer than 250 bytes.
    for (std::size_t i = 0; i < 8000; ++i) d[i] = static_cast<std::uint8_t>(i % 250 + 1);
    // Neither half of a screen byte is ever 0: the high one runs 1-15 and the low one 1-7. For i =
    // 16 that is 0x20 | 3 = 0x23.
    for (std::size_t i = 0; i < 1000; ++i) d[8000 + i] = static_cast<std::uint8_t>(0x10 * (i % 15 + 1) | (i % 7 + 1));
    return d;
}
// Extends the 9,000 hires bytes with 1,000 of colour RAM (1-13) and one background byte, 10,001 in
// all. Because the first 9,000 bytes are the same, tests can compare either kind of file against
// hires_data. The background is stored uncut, so a caller can pass high bits on purpose.
Bytes multicolor_data(std::uint8_t background) {
    Bytes d = hires_data();
    d.resize(10001);
    for (std::size_t i = 0; i < 1000; ++i) d[9000 + i] = static_cast<std::uint8_t>(i % 13 + 1);
    d[10000] = background;
    return d;
}

// Checks the half-open range from `from` up to but not including `to`. An empty range counts as
// zero, and `to` must not exceed the size of `b`.
bool all_zero(const Bytes& b, std::size_t from, std::size_t to) {
    return std::all_of(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to),
                       [](std::uint8_t v) { return v == 0; });
}
// There is no bounds check: from + n must lie within `b`, which is why tests assert a file's size
// before slicing it where the size is in question.
Bytes slice(const Bytes& b, std::size_t from, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// Picks the writer that fits the row, since the wrong one panics. The background is dropped for
// hires rows, and a border passed for a row without a border byte leaves no trace in the file.
Bytes write(const StandardFile& r, std::uint8_t background, std::uint8_t border) {
    return r.multicolor ? write_multicolor_standard_file(r, multicolor_data(background), border)
                        : write_hires_standard_file(r, hires_data(), border);
}

TEST(StandardFiles, TheSevenRowsInOrder) {
    std::vector<std::string_view> ids;
    for (const StandardFile& r : standard_files()) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::string_view>{"koala", "ocp", "ipt", "art", "doodle", "hed", "iph"}));
    EXPECT_EQ(StandardFile::by_id("bin"), nullptr);
    EXPECT_EQ(row("ocp").extensions[1], "mpic");
    EXPECT_EQ(row("doodle").description,
              "Doodle!'s hires picture (uncompressed): load address $5C00, 9,218 bytes, the screen first.");
}

TEST(StandardFiles, SizesAndLoadAddresses) {
    // Sizes include the two load address bytes. Koala is 2 + 8,000 + 1,000 + 1,000 + 1 = 10,003;
    // doodle and hed are 2 + 1,024 + 8,192 = 9,218, as both blocks are filled up with zeros.
    const std::pair<std::string_view, std::size_t> sizes[] = {{"koala", 10'003}, {"ocp", 10'018}, {"ipt", 10'003},
                                                              {"art", 9'009},    {"doodle", 9'218}, {"hed", 9'218},
                                                              {"iph", 9'002}};
    for (const auto& [id, size] : sizes) {
        SCOPED_TRACE(std::string(id));
        const Bytes file = write(row(id), 3, 14);
        // This has to stop the test on failure, because the slices below would run past the end of
        // a file that is too short.
        ASSERT_EQ(file.size(), size);
        // The load address is stored low byte first.
        EXPECT_EQ(file[0] | file[1] << 8, row(id).load_address);
        // The row's offsets count from the start of the file, load address included, so they index
        // it directly.
        EXPECT_EQ(slice(file, row(id).bitmap, 8000), slice(hires_data(), 0, 8000));
        EXPECT_EQ(slice(file, row(id).screen, 1000), slice(hires_data(), 8000, 1000));
    }
    // The size asked for includes the address: 5 gives two address bytes and three zeros.
    EXPECT_EQ(standard_file_buffer(5, 0x5C00), (Bytes{0x00, 0x5C, 0, 0, 0}));
}

TEST(StandardFiles, WhereEachLayoutPutsItsPieces) {
    const Bytes mc = multicolor_data(3);
    const Bytes colors = slice(mc, 9000, 1000);

    const Bytes doodle = write(row("doodle"), 3, 14);
    EXPECT_EQ(slice(doodle, 2, 1000), slice(hires_data(), 8000, 1000));  // the screen first
    // The 1,000 screen bytes are filled up to 1,024, so the bitmap starts at 2 + 1,024 = 1,026. It
    // ends at 9,026 and is filled up to 8,192 bytes, which gives 9,218.
    EXPECT_TRUE(all_zero(doodle, 1002, 1026));
    EXPECT_EQ(slice(doodle, 1026, 8000), slice(hires_data(), 0, 8000));
    EXPECT_TRUE(all_zero(doodle, 9026, 9218));

    const Bytes ocp = write(row("ocp"), 3, 14);
    // Between screen and colour RAM sit 16 bytes: the border, the background and 14 zeros. Colour
    // RAM therefore starts at 9,002 + 16 = 9,018.
    EXPECT_EQ(ocp[9002], 14);
    EXPECT_EQ(ocp[9003], 3);
    EXPECT_TRUE(all_zero(ocp, 9004, 9018));
    EXPECT_EQ(slice(ocp, 9018, 1000), colors);

    const Bytes art = write(row("art"), 3, 0x1E);
    EXPECT_EQ(art[9002], 14);  // the border's low four bits
    EXPECT_TRUE(all_zero(art, 9003, 9009));

    const Bytes iph = write(row("iph"), 3, 14);
    EXPECT_EQ(iph.size(), 9002u);  // no border byte

    const Bytes hed = write(row("hed"), 3, 14);
    // The reverse of doodle's order: the bitmap comes first and is filled up to 8,194, then the
    // screen runs to 9,194 with 24 zeros after it.
    EXPECT_TRUE(all_zero(hed, 8002, 8194));
    EXPECT_TRUE(all_zero(hed, 9194, 9218));

    // These two share one layout, with colour RAM straight after the screen and the background as
    // last byte. Only the load address tells them apart.
    for (std::string_view id : {"koala", "ipt"}) {
        const Bytes f = write(row(id), 3, 14);
        EXPECT_EQ(slice(f, 9002, 1000), colors) << id;
        EXPECT_EQ(f[10002], 3) << id;
    }
    // Misuse by the caller is a Panic, not an error value. Here a multicolour row meets the hires
    // writer; in the next line the row fits but the data has 9,000 bytes instead of 10,001.
    EXPECT_THROW(write_hires_standard_file(row("koala"), hires_data(), 0), Panic);
    EXPECT_THROW(write_multicolor_standard_file(row("ocp"), hires_data(), 0), Panic);
}

TEST(StandardFiles, ReadingGivesBackThePictureAndItsColours) {
    for (const StandardFile& r : standard_files()) {
        SCOPED_TRACE(std::string(r.id));
        // 0x1B has a bit set above the low four, so the background must come back as 0x1B & 0x0F =
        // 11.
        const Bytes file = write(r, 0x1B, 6);
        const auto read = read_standard_file(r, file);
        ASSERT_TRUE(read) << read.error().display();
        const Bytes mc = multicolor_data(0x1B), hires = hires_data();
        const IndexImage want = r.multicolor ? decode_koala_data(mc) : decode_hires_bitmap(std::span(hires).first(8000),
                                                                                         std::span(hires).subspan(8000));
        EXPECT_EQ(read->picture, want);
        // A row without a place for a colour must report none, rather than a default such as 0
        // that would look like black.
        EXPECT_EQ(read->background, r.background ? OptionalColor(11) : std::nullopt);
        EXPECT_EQ(read->border, r.border ? OptionalColor(6) : std::nullopt);
    }
    // An ocp file whose background byte has high bits set.
    Bytes ocp = write(row("ocp"), 0, 0);
    // Patched into the finished file, so the result depends on the reader's masking alone,
    // whatever the writer does with high bits.
    ocp[9003] = 0x1B;
    EXPECT_EQ(read_standard_file(row("ocp"), ocp)->background, 11);
    const auto iph = read_standard_file(row("iph"), write(row("iph"), 3, 3));
    EXPECT_EQ(iph->background, std::nullopt);
    EXPECT_EQ(iph->border, std::nullopt);
}

// An otherwise zero file with its load address low byte first. Sizes 0 and 1 have no room for an
// address and stay zero, which gives the matcher input shorter than its header.
Bytes file_of(std::size_t size, std::uint16_t load) {
    Bytes b(size, 0);
    if (size >= 2) b[0] = static_cast<std::uint8_t>(load), b[1] = static_cast<std::uint8_t>(load >> 8);
    return b;
}

// The load address must fit in every case. A file of exactly the full or the shortest size then
// matches under any name; one between those sizes, or up to 256 bytes over, also needs one of the
// row's extensions. For art, 9,009 and 9,002 match as they are, while 9,005 matches only as "art".
TEST(StandardFiles, Matching) {
    struct Case {
        std::size_t size;
        std::uint16_t load;
        std::string_view extension;
        std::string_view want;  // empty: none
    };
    const Case cases[] = {
        {10'003, 0x6000, "koa", "koala"},
        {10'003, 0x6000, "png", "koala"},  // the size and load address decide
        {10'003, 0x4000, "koa", "ipt"},
        {10'018, 0x2000, "mpic", "ocp"},
        {10'010, 0x6000, "kla", "koala"},  // 7 bytes over, named for it
        {10'010, 0x6000, "bin", ""},
        {10'003 + 256, 0x6000, "koa", "koala"},
        {10'003 + 257, 0x6000, "koa", ""},
        {9'005, 0x2000, "art", "art"},  // its shortest, 9,002, fits
        {9'005, 0x2000, "ocp", ""},     // ocp's, 10,018, doesn't
        // A file that ends where the optional trailing bytes begin is the kind's whatever its name.
        {9'002, 0x2000, "art", "art"},  // Art Studio without its border byte
        {9'002, 0x2000, "pic", "art"},
        {9'001, 0x2000, "art", ""},
        {9'026, 0x5C00, "pic", "doodle"},  // without the zero bytes after the bitmap
        {9'025, 0x5C00, "dd", ""},
        {9'194, 0x2000, "pic", "hed"},  // without the zero bytes after the screen
        {9'193, 0x2000, "hed", ""},
        {10'002, 0x6000, "koa", ""},  // Koala's background is no optional byte
        {10'017, 0x2000, "ocp", ""},  // nor Advanced Art Studio's last colour RAM byte
        {9'218, 0x2000, "dd", "hed"},
        {9'218, 0x5C00, "hed", "doodle"},
        {9'002, 0x4000, "iph", "iph"},
        {9'002, 0x4001, "iph", ""},
        {9'009, 0x2000, "ART", "art"},  // the extension isn't needed for an exact size
        {9'010, 0x2000, "ART", ""},     // and is compared as given otherwise
        {1, 0x0060, "koa", ""},
        {0, 0, "koa", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " " + std::string(c.extension));
        const StandardFile* found = match_standard_file(file_of(c.size, c.load), c.extension);
        // No match is turned into an empty id, so it can be compared with the empty `want` of the
        // table.
        EXPECT_EQ(found ? found->id : std::string_view{}, c.want);
    }
    // An Art Studio file without its border byte has no border; its picture is the whole file's.
    const Bytes art = write(row("art"), 0, 6);
    // Keeping 9,002 bytes drops the border at offset 9,002 and the six zeros behind it. Keeping
    // 9,003, as below, leaves the border in, and it must be read although the file is still
    // shorter than the full size.
    const auto without_border = read_standard_file(row("art"), slice(art, 0, 9'002));
    ASSERT_TRUE(without_border) << without_border.error().display();
    EXPECT_EQ(without_border->border, std::nullopt);
    EXPECT_EQ(without_border->picture, read_standard_file(row("art"), art)->picture);
    EXPECT_EQ(read_standard_file(row("art"), slice(art, 0, 9'003))->border, 6);
    // A koala file of 10,010 bytes is read at the row's offsets.
    Bytes longer = write(row("koala"), 5, 0);
    // The filler is not zero so that counting from the end would show: the last byte would give
    // 0xEE & 0x0F = 14 as background instead of 5.
    longer.resize(10'010, 0xEE);
    const auto read = read_standard_file(*match_standard_file(longer, "kla"), longer);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->background, 5);
    EXPECT_EQ(read->picture, decode_koala_data(multicolor_data(5)));
}

// Damaged and hostile files: a sentence or "not recognised", never a crash (run under the
// sanitizers by scripts/test-sanitize).
TEST(StandardFileHostile, CutPaddedAndRandomFiles) {
    // The fixed seed makes the noise repeatable. One generator serves all rows, so a row's noise
    // depends on the rows before it.
    std::mt19937 rng(113);
    for (const StandardFile& r : standard_files()) {
        SCOPED_TRACE(std::string(r.id));
        const Bytes whole = write(r, 2, 3);
        const std::string ext(r.extensions[0]);

        Bytes cut(whole.begin(), whole.end() - 1);
        const StandardFile* found = match_standard_file(cut, ext);
        // Whether a match remains depends on the row: koala at 10,002 bytes has lost its
        // background and matches nothing, while a row with optional trailing bytes can still
        // match. What is required is that a matched file can also be read.
        if (found) {
            EXPECT_TRUE(read_standard_file(*found, cut).has_value());
        }
        // Two bytes are the load address and nothing else. The message must name the shortest size
        // that can be read, not the full one: 9,002 for art rather than 9,009.
        const auto short_read = read_standard_file(r, Bytes(whole.begin(), whole.begin() + 2));
        ASSERT_FALSE(short_read);
        EXPECT_EQ(short_read.error().display(),
                  fmt::format("The file is cut short: a {} picture needs {} bytes, this one has 2.", r.title,
                              format_thousands(r.shortest())));
        EXPECT_EQ(match_standard_file(Bytes(whole.begin(), whole.begin() + 2), ext), nullptr);

        Bytes padded = whole;
        // Far beyond the 256 extra bytes the matcher tolerates, so it refuses the file. The reader
        // has no such upper limit and must still find the same picture at the row's offsets.
        padded.resize(whole.size() + 65'536, 0xA5);
        EXPECT_EQ(match_standard_file(padded, ext), nullptr);
        const auto padded_read = read_standard_file(r, padded);
        ASSERT_TRUE(padded_read);
        EXPECT_EQ(padded_read->picture, read_standard_file(r, whole)->picture);

        for (const std::size_t size : {r.size, r.shortest(), r.shortest() - 1, std::size_t{1}}) {
            Bytes noise(size);
            for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
            if (const StandardFile* any = match_standard_file(noise, ext)) {
                EXPECT_TRUE(read_standard_file(*any, noise).has_value());
            }
            const auto read = read_standard_file(r, noise);
            // The load address is random here, so reading depends on length alone; checking the
            // address is the matcher's part.
            EXPECT_EQ(read.has_value(), size >= r.shortest());
            if (read) {
                EXPECT_EQ(read->picture.w, r.multicolor ? 160u : 320u);
            }
        }
    }
}

// Our exports of a converted photo, read by the independent reader (Python and Pillow, written from
// the files' published layouts): the same pixels, background and border as our decoders give.
TEST(StandardFilesPillow, TheIndependentReaderSeesOurPictures) {
    testing::TempFolder folder;
    const std::string python = "/usr/bin/python3";
    // Probed before any conversion is done, so a machine without Pillow skips the test instead of
    // failing it.
    if (!testing::run_tool({python, "-c", "import PIL"}, folder).ok())
        GTEST_SKIP() << "no Python with Pillow (python3-pil, scripts/setup)";
    const Conversion hires = testing::converted_photo(Format::hires);
    const Conversion koala = testing::converted_photo(Format::koala);
    const HiresBitmap h = encode_hires_bitmap(hires.pixels, hires.palette);
    const MulticolorBitmap m = encode_koala_data(koala, koala.pixels);
    ASSERT_NE(m.background, 0);  // a background the file must carry

    // The path is joined to the macro by literal concatenation, so the macro must expand to a
    // string literal. The script then takes pairs of arguments: a picture file and the PNG to
    // write for it.
    std::vector<std::string> argv{python, KELVORIN_TEST_DATA "/../core/export/read_standard_files.py"};
    std::string want_lines;
    for (const StandardFile& r : standard_files()) {
        const std::string name = fmt::format("pic.{}", r.extensions[0]);
        // Multicolour files get the background as their border too, so a border that is read back
        // is not 0; hires files get 0.
        const Bytes file = r.multicolor ? write_multicolor_standard_file(r, m.data, m.background)
                                        : write_hires_standard_file(r, h.data, 0);
        testing::put_file(folder / name, std::string(file.begin(), file.end()));
        argv.push_back(folder / name);
        argv.push_back(folder / (name + ".png"));
        // A colour the file doesn't carry is written as "-", which keeps it apart from colour 0.
        const auto color = [](const OptionalColor& c) { return c ? std::to_string(*c) : std::string("-"); };
        const StandardPicture ours = *read_standard_file(r, file);
        want_lines += fmt::format("{} {} {}\n", name, color(ours.background), color(ours.border));
    }
    const auto run = testing::run_tool(argv, folder);
    ASSERT_TRUE(run.ok()) << run.err;
    // The output is compared as one string, so the script must report the files in the order of
    // its arguments, which is the table's order.
    EXPECT_EQ(run.out, want_lines);

    for (const StandardFile& r : standard_files()) {
        SCOPED_TRACE(std::string(r.id));
        const auto png = SourcePicture::load(folder / fmt::format("pic.{}.png", r.extensions[0]));
        ASSERT_TRUE(png) << png.error().display();
        const IndexImage want = r.multicolor ? decode_koala_data(m.data)
                                             : decode_hires_bitmap(std::span(h.data).first(8000), std::span(h.data).subspan(8000));
        // The sizes must agree before the loop below, which indexes the PNG's pixels by the
        // expected picture's size.
        ASSERT_EQ(png->w, want.w);
        ASSERT_EQ(png->h, want.h);
        IndexImage seen(want.w, want.h);
        // The red byte of each RGBA pixel is taken as the colour index itself, not as a shade to
        // look up in a palette.
        for (std::size_t i = 0; i < seen.data.size(); ++i) seen.data[i] = png->rgba[4 * i];
        EXPECT_EQ(seen, want);
        // The picture the C64 shows is the converted one: a conversion's cells never clash.
        EXPECT_EQ(seen, r.multicolor ? koala.pixels : hires.pixels);
    }
}

}  // namespace
}  // namespace kelvorin::core
