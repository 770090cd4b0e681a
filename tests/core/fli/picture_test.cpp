/*
 * Tests the FLI picture object: the report from `show`, the memory image from `data` and the
 * viewer from `program`. `picture_of` makes a picture whose pixels FLI can show exactly, so it
 * must come back unchanged; other tests paint over some pixels to force losses. The results of
 * `data` and `program` are compared with those of the encoder and the viewer builder called
 * directly. The last test runs the programs in VICE and holds the screen against what `show`
 * returned.
 */
#include "core/fli/picture.hpp"

#include "core/fli/files.hpp"
#include "core/fli/frame_use.hpp"
#include "core/fli/program.hpp"
#include "core/fli/render.hpp"
#include "core/prg/program.hpp"
#include "tests/core/fli/fli_data.hpp"
#include "tests/core/fli/fli_screen.hpp"
#include "tests/core/prg/element_viewers/vic_picture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace kelvorin::core {
namespace {

// The picture of data the C64 could hold, with the settings' own borders on every third line.
FliPicture picture_of(const FliData& d, bool own_borders = false) {
    FliPicture p;
    p.mc = d.mc;
    p.bg = d.background;
    p.lines = {d.line_backgrounds, d.line_borders};
    p.palette = builtin_palette("colodore");
    p.image = picture_from_fli_data(d);
    if (own_borders) {
        p.line_borders.resize(200);
        for (std::size_t y = 0; y < 200; y += 3) p.line_borders[y] = static_cast<std::uint8_t>(16 + y % 16);
    }
    return p;
}

TEST(FliPictureObject, ExactPixelsAndTheReport) {
    for (const bool mc : {false, true}) {
        SCOPED_TRACE(mc ? "multicolour" : "hires");
        const FliPicture p = picture_of(testing::random_fli_data(mc, 21));
        const Picture& as_picture = p;
        // The cast from the base class must give the same object, and `base` the picture's own
        // image, not a copy.
        EXPECT_EQ(picture_as<FliPicture>(as_picture), &p);
        EXPECT_EQ(&as_picture.base(), &p.image);
        EXPECT_EQ(as_picture.background(), p.bg);

        const PictureView view = p.show(p.image);
        EXPECT_EQ(view.shown, p.image);
        EXPECT_TRUE(view.cells.empty());
        const nlohmann::json& r = view.report;
        std::vector<std::string> keys;
        for (const auto& [key, value] : r.items()) keys.push_back(key);
        // The JSON object keeps its keys sorted, so this list doesn't depend on the order in which
        // the report was filled.
        EXPECT_EQ(keys, (std::vector<std::string>{"bg", "bytes", "frame_use", "kind", "unshown"}));
        EXPECT_EQ(r["kind"], mc ? "fli" : "afli");
        EXPECT_EQ(r["unshown"], 0);
        EXPECT_EQ(r["bytes"], mc ? 17'472 : 16'383);
        if (mc)
            EXPECT_EQ(r["bg"], *p.bg);
        else
            EXPECT_TRUE(r["bg"].is_null());
    }
}

TEST(FliPictureObject, UnshownPixelsFlagTheirLineCellOnce) {
    for (const bool mc : {false, true}) {
        SCOPED_TRACE(mc ? "multicolour" : "hires");
        const FliPicture p = picture_of(testing::random_fli_data(mc, 22));
        IndexImage painted = p.image;
        // Line 30, the cell of picture columns 56-63 (hires) or 28-31 (multicolour): a colour each;
        // in multicolour the character cell's other lines their background, so that no colour RAM
        // costs them anything.
        const std::size_t first = mc ? 28 : 56, wide = mc ? 4 : 8;
        for (std::size_t y = 24; mc && y < 32; ++y)
            for (std::size_t i = 0; i < wide; ++i) painted.at(first + i, y) = (*p.lines.bg)[y];
        // Hires gets colours 0-7 where a line of a cell holds two, so at least six pixels are
        // lost. Multicolour gets background + 1 to background + 4 where the line has room for
        // three colours besides the background, so at least one is lost.
        for (std::size_t i = 0; i < wide; ++i)
            painted.at(first + i, 30) = static_cast<std::uint8_t>((mc ? (*p.lines.bg)[30] + 1 + i : i) % 16);
        const PictureView view = p.show(painted);
        ASSERT_EQ(view.cells.size(), 1u);
        // The cell is counted from the picture's left edge, with the bug columns already cut: 56 /
        // 8 and 28 / 4 both give 7. The second number is the line, not the character row.
        EXPECT_EQ(view.cells[0], (std::array<std::size_t, 2>{7, 30}));
        const auto unshown = view.report["unshown"].get<std::size_t>();
        EXPECT_GE(unshown, mc ? 1u : 6u);
        EXPECT_EQ(unshown, static_cast<std::size_t>(std::ranges::count_if(
                               painted.data, [&, i = std::size_t{0}](std::uint8_t c) mutable {
                                   return view.shown.data[i++] != c;
                               })));
    }
}

TEST(FliPictureObject, DataIsTheMemoryImage) {
    for (const bool mc : {false, true}) {
        const FliPicture p = picture_of(testing::random_fli_data(mc, 23));
        IndexImage pixels = p.image;
        // One changed pixel tells data made from the pixels passed in from data made from
        // `p.image`. Flipping the lowest bit keeps the colour within 0-15.
        pixels.data[1000] ^= 1;
        const auto data = p.data(pixels);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->size(), mc ? 17'472u : 16'383u);
        EXPECT_EQ(*data, build_fli_memory(encode_fli_picture(p, pixels).data));
        // The memory image of the exact picture, read back, shows that picture.
        const auto read = decode_fli_memory(*p.data(p.image), mc);
        ASSERT_TRUE(read);
        EXPECT_EQ(picture_from_fli_data(*read), p.image) << (mc ? "multicolour" : "hires");
    }
}

TEST(FliPictureObject, ProgramBordersLineByLine) {
    const FliPicture p = picture_of(testing::random_fli_data(true, 24), true);
    // With no border given, the program's is 0. The random border list in `p.lines` doesn't supply
    // colours here: lines without a border of their own take the one passed in.
    const FliViewerInput plain = fli_viewer_input(p, p.image, std::nullopt);
    EXPECT_EQ(plain.border, 0);
    ASSERT_TRUE(plain.data.line_borders);
    for (std::size_t y = 0; y < 200; ++y)
        EXPECT_EQ((*plain.data.line_borders)[y], y % 3 == 0 ? y % 16 : 0) << y;
    const FliViewerInput given = fli_viewer_input(p, p.image, 0x1D);
    EXPECT_EQ(given.border, 13);
    EXPECT_EQ((*given.data.line_borders)[1], 13);
    EXPECT_EQ((*given.data.line_borders)[3], 3);

    const auto program = p.program(p.image, std::nullopt);
    ASSERT_TRUE(program) << program.error().display();
    const auto built = build_fli_viewer(plain.data, 0, FLI_KERNEL_CHIPS);
    ASSERT_TRUE(built);
    EXPECT_EQ(program->prg, built->prg);

    // Without a border list the data has none.
    const FliPicture bare = picture_of(testing::random_fli_data(false, 25, false), true);
    // The picture has borders of its own here, but `lines` has no border list, and that decides.
    EXPECT_FALSE(fli_viewer_input(bare, bare.image, 5).data.line_borders);
    EXPECT_TRUE(bare.program(bare.image, 5));
}

TEST(FliPictureObject, FrameUseIsMeasuredOncePerKind) {
    const FliPicture a = picture_of(testing::random_fli_data(true, 26));
    const FliPicture b = picture_of(testing::random_fli_data(true, 27));
    const nlohmann::json first = a.show(a.image).report["frame_use"];
    const nlohmann::json second = b.show(b.image).report["frame_use"];
    // The counter must be 1 after two pictures, and still 1 at the end, after all four
    // combinations of mode and line lists: one measurement serves them all.
    EXPECT_EQ(fli_frame_use_measures(), 1u);
    ASSERT_TRUE(first.is_object());
    EXPECT_EQ(first, second);
    EXPECT_EQ(first["clock"], "1 MHz");
    EXPECT_TRUE(first["how"].get<std::string>().starts_with(
        "The kernel: interrupts at raster lines 35 and 36 for a stable raster, then one straight run down the picture"));
    EXPECT_EQ(&fli_frame_use(true, true), &fli_frame_use(true, true));
    for (const bool mc : {false, true})
        for (const bool lists : {false, true}) EXPECT_TRUE(fli_frame_use(mc, lists).is_object()) << mc << lists;
    // A picture without line colours reports its own kind's.
    const FliPicture plain = picture_of(testing::random_fli_data(false, 28, false));
    EXPECT_EQ(plain.show(plain.image).report["frame_use"], fli_frame_use(false, false));
    EXPECT_EQ(fli_frame_use_measures(), 1u);
}

TEST(FliPictureObject, PixelsOfAnotherCountAreAProgrammingError) {
    const FliPicture p = picture_of(testing::random_fli_data(false, 29));
    const IndexImage narrow(148, 200, 0);
    EXPECT_THROW(p.show(narrow), Panic);
    EXPECT_THROW((void)p.data(narrow), Panic);
    EXPECT_THROW((void)p.program(narrow, std::nullopt), Panic);
}

// A painted picture's viewer in VICE shows what `show` says right of the FLI bug's columns, and the
// columns as the real chip draws them, each line's border as the kernel writes it.
TEST(FliPictureOnTheC64, TheViewerShowsWhatShowSays) {
    KELVORIN_NEED_VICE(vice);
    struct Case {
        bool mc;
        bool lists;
        OptionalColor border;
        std::vector<testing::ViceModel> models;
    };
    for (const Case& c : {Case{false, false, 14, {testing::ViceModel::pal}},
                          Case{true, true, std::nullopt, {testing::ViceModel::pal, testing::ViceModel::ntsc}}}) {
        const FliPicture p = picture_of(testing::random_fli_data(c.mc, 30, c.lists), c.lists);
        IndexImage pixels = p.image;
        const std::vector<std::uint8_t> noise = testing::noise(pixels.data.size(), 31);
        for (std::size_t i = 0; i < pixels.data.size(); ++i)
            if (noise[i] < 64) pixels.data[i] = noise[i] & 15;
        const PictureView view = p.show(pixels);
        // Without a lost pixel the test couldn't tell the shown picture from the painted one.
        ASSERT_GT(view.report["unshown"].get<std::size_t>(), 0u);
        // This works out the program's input a second time, to get the expected data and the
        // border as resolved, which is 0 for the case that gives none.
        const FliViewerInput input = fli_viewer_input(p, pixels, c.border);
        const auto program = p.program(pixels, c.border);
        ASSERT_TRUE(program) << program.error().display();
        for (const testing::ViceModel model : c.models) {
            SCOPED_TRACE(fmt::format("{}, VICE model {}", c.mc ? "multicolour" : "hires", static_cast<int>(model)));
            testing::expect_vice_shows_fli(vice, input.data, *program, input.border, view.shown, model);
        }
    }
}

}  // namespace
}  // namespace kelvorin::core
