// The picture exports judged by independent readers: pngcheck must accept every PNG and list its
// chunks in our order, and Pillow must read the note, the pixel aspect and the GIF's one frame.
#include "core/catalogue/catalogue.hpp"
#include "core/export/bitmap.hpp"
#include "core/export/display/display.hpp"
#include "core/export/display/screen.hpp"
#include "core/export/pictures.hpp"
#include "core/export/png/reader.hpp"
#include "tests/core/export/fixtures.hpp"
#include "tests/core/run_tool.hpp"
#include "tests/core/temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string PYTHON = "/usr/bin/python3";
// The macro has to expand to a string literal, since it is joined to the rest of the path at
// compile time.
const std::string READER = KELVORIN_TEST_DATA "/../core/export/png/read_exports.py";

// One file and what the readers must find in it. The pngcheck test needs the name, the bytes and
// the aspect; the Pillow test compares all the fields.
struct Exported {
    std::string name;
    Bytes bytes;
    std::string note;    // the text Pillow must find, empty for none
    std::string aspect;  // as Pillow gives it, "-" for none
    Bytes rgb;           // the pixels every reader must see
    std::size_t w = 0, h = 0;
};

Conversion framed(Format format, IndexImage pixels, OptionalColor background, PixelAspect aspect) {
    Settings s;
    s.frame.aspect = aspect;
    s.border = 3;
    return testing::fitted_conversion(format, std::move(pixels), background, s);
}

// Taken from the finished file by our own parser, so the Pillow test sets two readings of the same
// bytes against each other. No note gives an empty string, which that test writes as a dash.
std::string note_text(const Bytes& png) {
    const auto note = Meta::parse(png);
    return note ? note->to_json() : std::string();
}

// The exports of a few pictures: one pixel a pixel, screens and displays of every shape, GIFs.
std::vector<Exported> exports() {
    std::vector<Exported> out;
    const struct {
        std::string name;
        Conversion conversion;
    } pictures[] = {
        {"koala-pal", framed(Format::koala, testing::cell_picture(160, 200, 4, 3, 0, 11), 0, PixelAspect::pal)},
        {"koala-ntsc", framed(Format::koala, testing::cell_picture(160, 200, 4, 3, 5, 12), std::nullopt,
                              PixelAspect::ntsc)},
        {"chunky80-square", framed(Format::chunky80, testing::noise_picture(80, 50, 13), std::nullopt,
                                   PixelAspect::square)},
        {"hires16pal", framed(Format::hires16pal, testing::noise_picture(384, 272, 14), std::nullopt,
                              PixelAspect::pal)},
    };
    for (const auto& p : pictures) {
        const Conversion& c = p.conversion;
        const PictureExport input{c, c.pixels, c.pixels, std::nullopt};
        // A failed export is reported under its name and left out of the list, so the files after
        // it are still made. The png flag is false for a GIF, whose bytes are then not searched
        // for a note.
        const auto add = [&out](std::string name, const Result<Bytes>& bytes, std::string aspect, Bytes rgb,
                                std::size_t w, std::size_t h, bool png = true) {
            EXPECT_TRUE(bytes) << name;
            if (!bytes) return;
            out.push_back({std::move(name), *bytes, png ? note_text(*bytes) : std::string(), std::move(aspect),
                           std::move(rgb), w, h});
        };
        add(p.name + ".png", write_native_png(input), "-", palette_rgb_bytes(c.pixels, c.palette), c.pixels.w,
            c.pixels.h);
        // Scale 2 and the PAL aspect are given twice, here and to screen_image below, because that
        // call works out the expected pixels. The two must change together.
        ExportOptions screen;
        screen.scale = 2;
        screen.aspect = PixelAspect::pal;
        const auto px = describe_format(c.settings.format).px;
        const ScreenImage s = screen_image(c.pixels, c.palette, px.w, px.h, 2, PixelAspect::pal);
        add(p.name + ".screen.png", write_screen_png(input, screen), "-", s.rgb, s.w, s.h);
        const DisplayImage d = render_display(c, c.pixels, c.pixels, std::nullopt, std::nullopt,
                                              c.settings.format == Format::koala
                                                  ? OptionalColor(encode_koala_data(c, c.pixels).background)
                                                  : std::nullopt);
        // A square setting wins; otherwise d.pal chooses. pHYs counts pixels per unit across and
        // down, so 10000,9365 means a pixel 0.9365 times as wide as it is high, and 4,3 one of
        // 0.75.
        const std::string aspect = c.settings.frame.aspect == PixelAspect::square ? "1,1"
                                   : d.pal                                         ? "10000,9365"
                                                                                   : "4,3";
        // The PNG and the GIF show one display image, so they share these bytes; the GIF is
        // expected to report no aspect.
        const Bytes rgb = palette_rgb_bytes(d.image, c.palette);
        add(p.name + ".display.png", write_display_png(input, {}), aspect, rgb, d.image.w, d.image.h);
        add(p.name + ".display.gif", write_display_gif(input, {}), "-", rgb, d.image.w, d.image.h, false);
    }
    // The smallest picture, made without a conversion. Its note is expected as it was given to the
    // writer, not as read back, and its pixel is plain RGB, not an index into the note's palette.
    Meta one;
    one.format = Format::hires16;
    one.w = one.h = 1;
    one.view = std::string(VIEW_NATIVE);
    one.palette = BUILTIN_PALETTES[0].rgb;
    const Bytes pixel{9, 8, 7};
    out.push_back({"one.png", *write_png_with_note(1, 1, pixel, one, std::nullopt), one.to_json(), "-", pixel, 1, 1});
    return out;
}

// A file that cannot be opened gives no bytes, so a missing output shows up as a failed comparison
// in the caller.
Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(PngExportsPngcheck, AcceptsEveryPngAndListsOurChunkOrder) {
    testing::TempFolder folder;
    if (!testing::run_tool({"pngcheck", "-h"}, folder).started) GTEST_SKIP() << "no pngcheck (scripts/setup)";
    for (const Exported& e : exports()) {
        if (!e.name.ends_with(".png")) continue;
        SCOPED_TRACE(e.name);
        testing::put_file(folder / e.name, std::string(e.bytes.begin(), e.bytes.end()));
        const auto run = testing::run_tool({"pngcheck", "-vt", folder / e.name}, folder);
        ASSERT_TRUE(run.ok()) << run.out << run.err;
        std::vector<std::string> order;
        std::istringstream lines(run.out);
        // In a line such as "  chunk IHDR at offset ..." the word is found at 2, the type sits at
        // 8 to 11 and " at offset" at 12, which is at + 10. Lines that mention a chunk in another
        // form are passed over.
        for (std::string line; std::getline(lines, line);)
            if (const auto at = line.find("chunk "); at != std::string::npos && line.find(" at offset") == at + 10)
                order.push_back(line.substr(at + 6, 4));
        ASSERT_GE(order.size(), 3u);
        std::vector<std::string> want{"IHDR", "tEXt"};
        // pHYs must precede the first IDAT. The number of IDAT chunks is left open: with 5 chunks
        // listed and a pHYs among them, the 3 names so far are filled up with one IDAT, leaving
        // room for IEND.
        if (e.aspect != "-") want.push_back("pHYs");
        while (want.size() + 1 < order.size()) want.push_back("IDAT");
        want.push_back("IEND");
        EXPECT_EQ(order, want);
        EXPECT_NE(run.out.find("Kelvorin"), std::string::npos);
    }
}

TEST(PngExportsPillow, ReadsTheNoteTheAspectAndTheGifFrame) {
    testing::TempFolder folder;
    if (!testing::run_tool({PYTHON, "-c", "import PIL"}, folder).ok())
        GTEST_SKIP() << "no Python with Pillow (python3-pil, scripts/setup)";
    const auto all = exports();
    std::vector<std::string> argv{PYTHON, READER, "show"};
    std::string want;
    // All files go to one run of the script, which must answer in the order of the arguments. For
    // one.png the line is its name, PNG, 1, 1, then 1 for the single frame, the note and a dash,
    // parted by tabs.
    for (const Exported& e : all) {
        testing::put_file(folder / e.name, std::string(e.bytes.begin(), e.bytes.end()));
        argv.push_back(folder / e.name);
        want += fmt::format("{}\t{}\t{}\t{}\t1\t{}\t{}\n", e.name, e.name.ends_with(".gif") ? "GIF" : "PNG", e.w, e.h,
                            e.note.empty() ? "-" : e.note, e.aspect);
    }
    const auto run = testing::run_tool(argv, folder);
    ASSERT_TRUE(run.ok()) << run.err;
    EXPECT_EQ(run.out, want);
    for (const Exported& e : all) EXPECT_EQ(read_bytes(folder / (e.name + ".rgb")), e.rgb) << e.name;
}

TEST(PngExportsPillow, AKoalaExportEnlargedElsewhereOpensAsKoala) {
    testing::TempFolder folder;
    if (!testing::run_tool({PYTHON, "-c", "import PIL"}, folder).ok())
        GTEST_SKIP() << "no Python with Pillow (python3-pil, scripts/setup)";
    const Conversion c = testing::fitted_conversion(Format::koala, testing::cell_picture(160, 200, 4, 3, 0, 21), 0);
    const auto png = write_native_png({c, c.pixels, c.pixels, std::nullopt});
    ASSERT_TRUE(png);
    testing::put_file(folder / "pic.png", std::string(png->begin(), png->end()));
    const auto run = testing::run_tool({PYTHON, READER, "enlarge", folder / "pic.png", folder / "big.png", "4", "2"},
                                       folder);
    ASSERT_TRUE(run.ok()) << run.err;
    const Bytes big = read_bytes(folder / "big.png");
    // Guards the point of the test: with a note still in the file, the format could be read from
    // it and the checks below would say nothing about the pixels.
    ASSERT_FALSE(Meta::parse(big));
    const auto read = read_png_picture(big);
    ASSERT_TRUE(read) << read.error().display();
    EXPECT_EQ(read->format, Format::koala);
    // Equality with c.pixels means the enlargement was undone exactly, back to one entry per Koala
    // pixel.
    EXPECT_EQ(read->picture, c.pixels);
    EXPECT_EQ(read->bg, 0);
    EXPECT_EQ(read->palette, c.palette);
}

}  // namespace
}  // namespace kelvorin::core
