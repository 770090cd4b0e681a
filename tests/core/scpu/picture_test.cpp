/*
 * Checks what a finished SuperCPU picture hands to the rest of the program: the view with its
 * report, the data file and the viewer program. Each test builds a picture whose pixels are the
 * render of its solved data, then passes in those pixels or a painted copy. The answers are
 * compared with the source data, with the picture's own encoding, or with a viewer built directly
 * from the data bytes. The stored picture stays as it was, since edits are made on copies.
 */
#include "core/scpu/picture.hpp"

#include "core/export/mod.hpp"
#include "core/export/program.hpp"
#include "core/prg/program.hpp"
#include "core/prg/scpu_viewer.hpp"
#include "core/prg/usage.hpp"
#include "core/prg/viewer_usage.hpp"
#include "tests/core/scpu/scpu_pictures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::random_scpu_data;

// A picture as a conversion would leave it: its data and the pixels they render.
std::shared_ptr<const ScpuPicture> picture_of(const ScpuData& data, VicModel vic) {
    // The pixels have to be the render of the same data, or the picture wouldn't count as
    // unedited. The chip is given apart from the data, so one set of data can be tried under both.
    auto picture = std::make_shared<ScpuPicture>();
    picture->pixels = render_scpu(data);
    picture->solved_data = data;
    picture->palette = builtin_palette("colodore");
    picture->vic = vic;
    return picture;
}

TEST(ScpuPicture, ShowsExactlyWhileUnedited) {
    for (const VicModel vic : {VicModel::c64, VicModel::c64c}) {
        SCOPED_TRACE(vic.name());
        // Made for the chip under test: its badlines have one background each and its grey-dot
        // pixels avoid code 0. Without both, the zero unshown pixels below couldn't be expected.
        const ScpuData data = random_scpu_data(31, vic);
        const auto picture = picture_of(data, vic);
        const Picture& as_picture = *picture;
        EXPECT_EQ(picture_as<ScpuPicture>(as_picture), picture.get());
        // Compares addresses: the base must be the stored image itself, not an equal copy.
        EXPECT_EQ(&as_picture.base(), &picture->pixels);
        EXPECT_EQ(as_picture.background(), std::nullopt);

        const PictureView view = as_picture.show(picture->pixels);
        EXPECT_EQ(view.shown, picture->pixels);
        EXPECT_TRUE(view.cells.empty());
        EXPECT_EQ(view.report["unshown"], 0);
        EXPECT_EQ(view.report["kind"], "koalascpu");
        EXPECT_EQ(view.report["bytes"], 18000);
        const auto badlines = scpu_badline_colors(data);
        EXPECT_EQ(view.report["badlines"], nlohmann::json(badlines));

        // The data file reads back as the solved colours, showing the same picture.
        const auto bytes = as_picture.data(picture->pixels);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(bytes->size(), 18'000u);
        const ScpuData read = *read_scpu_data(*bytes);
        // The codes aren't compared, because a cell that repeats a colour can show it by more than
        // one code: with cell (3, 3, 7), codes 1 and 2 both give 3. The render below settles
        // whether the picture is the same.
        EXPECT_EQ(read.cells, data.cells);
        EXPECT_EQ(read.backgrounds, data.backgrounds);
        EXPECT_EQ(render_scpu_shown(read, vic), picture->pixels);
    }
}

// Lines 17 and 18 of cell (row 2, column 5) painted with four colours each, eight in all: a cell's
// three colours and a background a line can't show both.
TEST(ScpuPicture, ListsEachStripWithAPixelItCantShowOnceAndCountsPixels) {
    const ScpuData data = random_scpu_data(32, VicModel::c64);
    const auto picture = picture_of(data, VicModel::c64);
    IndexImage painted = picture->pixels;
    for (std::size_t j = 0; j < 4; ++j) {
        painted.at(20 + j, 17) = static_cast<std::uint8_t>(j);
        painted.at(20 + j, 18) = static_cast<std::uint8_t>(4 + j);
    }
    const PictureView view = picture->show(painted);
    const ScpuEncoding e = picture->encode(painted);
    std::vector<std::array<std::size_t, 2>> strips;
    std::size_t flagged = 0;
    for (std::size_t strip = 0; strip < 8000; ++strip) {
        std::size_t here = 0;
        for (std::size_t j = 0; j < 4; ++j) here += e.unshown[4 * strip + j];
        // One entry however many of the four pixels fail, as column and line, while the total
        // counts each pixel.
        if (here > 0) strips.push_back({strip % 40, strip / 40});
        flagged += here;
    }
    EXPECT_EQ(view.cells, strips);
    EXPECT_GE(flagged, 3u);
    EXPECT_EQ(view.report["unshown"], flagged);
    EXPECT_EQ(view.shown, e.shown);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < 32'000; ++i) differ += view.shown.data[i] != painted.data[i];
    // The flags must account for every difference between the painted and the shown picture.
    EXPECT_EQ(differ, flagged);
    const auto listed = [&](std::size_t line) {
        return std::ranges::count(view.cells, std::array<std::size_t, 2>{5, line});
    };
    EXPECT_LE(listed(17), 1);
    EXPECT_LE(listed(18), 1);
    // Eight colours in two strips of slots for five: three pixels at least, in one or two strips.
    std::size_t in_painted = 0;
    // Counted apart from the total, since giving the cell other colours for these two lines may
    // cost pixels on its remaining lines.
    for (const std::size_t y : {17u, 18u})
        for (std::size_t x = 20; x < 24; ++x) in_painted += e.unshown[y * 160 + x];
    EXPECT_GE(in_painted, 3u);
    EXPECT_GE(listed(17) + listed(18), 1);
}

TEST(ScpuPicture, TheEdgeIsEachLinesFirstBackgroundAndTheC64CsGreyDot) {
    const ScpuData data = random_scpu_data(33, VicModel::c64c);
    for (const VicModel vic : {VicModel::c64, VicModel::c64c}) {
        const auto picture = picture_of(data, vic);
        const nlohmann::json edge = picture->show(picture->pixels).report["edge"];
        ASSERT_EQ(edge.size(), 200u);
        std::size_t grey = 0;
        for (std::size_t y = 0; y < 200; ++y) {
            const bool dot = vic == VicModel::c64c && y % 8 != 0;
            EXPECT_EQ(edge[y], dot ? 15 : data.backgrounds[y * 40]) << vic.name() << " line " << y;
            grey += dot;
        }
        EXPECT_EQ(grey, vic == VicModel::c64c ? 175u : 0u);
    }
}

TEST(ScpuPicture, TheReportHoldsTheDataSizeAndTheViewersUseWhateverThePixels) {
    const auto picture = picture_of(random_scpu_data(34, VicModel::c64), VicModel::c64);
    IndexImage noise = picture->pixels;
    // As 160 is a multiple of 16, all lines are alike. Four neighbouring strips hold (0, 7, 14,
    // 5), (12, 3, 10, 1), (8, 15, 6, 13) and (4, 11, 2, 9), with no colour in common. A strip
    // needs its cell's three colours and a background, but a badline has one background for all,
    // so some pixels must stay unshown.
    for (std::size_t i = 0; i < noise.data.size(); ++i) noise.data[i] = static_cast<std::uint8_t>(i * 7 % 16);
    const nlohmann::json report = picture->show(noise).report;
    EXPECT_EQ(report["bytes"], 18000);
    EXPECT_EQ(picture->data(noise)->size(), 18'000u);
    EXPECT_GT(report["unshown"].get<std::size_t>(), 0u);
    EXPECT_TRUE(report["badlines"].is_array());
    EXPECT_EQ(report["badlines"].size(), 25u);
    const nlohmann::json& frame = report["frame_use"];
    EXPECT_EQ(frame, scpu_viewer_usage().to_json());
    EXPECT_EQ(frame["clock"], "20 MHz (SuperCPU)");
    // Written out as well, because the comparison above takes both sides from the viewer's usage
    // and would follow a change in it.
    EXPECT_EQ(frame["pal"]["frame"], 399'006);
    EXPECT_EQ(frame["pal"]["kernel"], 255'915);
    // The render reply's usage takes the report's.
    Settings settings;
    settings.format = Format::koalascpu;
    EXPECT_EQ(viewer_usage_json(settings, noise, report)["frame"], frame);
}

TEST(ScpuPicture, TheProgramIsTheViewerOfTheEncodedDataWithABlackBorderByDefault) {
    const auto picture = picture_of(random_scpu_data(35, VicModel::c64), VicModel::c64);
    IndexImage painted = picture->pixels;
    // Adding 1 modulo 16 gives a different colour that is still in range, with 15 wrapping to 0.
    painted.at(10, 10) = static_cast<std::uint8_t>((painted.at(10, 10) + 1) % 16);
    const Bytes data = *picture->data(painted);
    const auto plain = picture->program(painted, std::nullopt);
    ASSERT_TRUE(plain) << plain.error().display();
    // No border given means colour 0.
    EXPECT_EQ(plain->prg, build_scpu_viewer(data, 0)->prg);
    const auto bordered = picture->program(painted, ColorNumber{5});
    ASSERT_TRUE(bordered) << bordered.error().display();
    EXPECT_EQ(bordered->prg, build_scpu_viewer(data, 5)->prg);
    // Rules out a border that is accepted but has no effect on the program.
    EXPECT_NE(bordered->prg, plain->prg);

    // The export asks the picture: its raw data, and its program with the format's default border.
    Conversion conversion;
    // The border setting is left alone at first, so the export has to arrive at the same program
    // as the call without one.
    conversion.settings.format = Format::koalascpu;
    conversion.pixels = picture->pixels;
    conversion.palette = picture->palette;
    conversion.picture = picture;
    EXPECT_EQ(*native_data(conversion, painted), data);
    const auto exported = export_program(conversion, painted);
    ASSERT_TRUE(exported) << exported.error().display();
    EXPECT_EQ(exported->prg, plain->prg);
    conversion.settings.border = ColorNumber{5};
    EXPECT_EQ(export_program(conversion, painted)->prg, bordered->prg);
}

}  // namespace
}  // namespace kelvorin::core
