// The real machine as the judge of the bitmap-with-sprites conversion: a photo converted at Fast to
// each of the ten formats and exported as its program shows in VICE exactly what the converter
// renders, borders included, on its own chip; the two 320 x 200 formats on NTSC as well.
#include "core/catalogue/catalogue.hpp"
#include "core/export/program.hpp"
#include "core/koalaspr/picture.hpp"
#include "core/prg/program.hpp"
#include "core/settings/settings.hpp"
#include "tests/core/export/converted.hpp"
#include "tests/core/prg/vice_screen.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kelvorin::core {
namespace {

using testing::ViceModel;

TEST(KoalasprOnTheC64, AConvertedPhotoShowsPixelForPixel) {
    KELVORIN_NEED_VICE(vice);
    struct Run {
        Format format;
        ViceModel model;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < Format::count(); ++i) {
        const Format format = *Format::from_index(i);
        const FormatInfo& info = describe_format(format);
        if (info.family != FormatFamily::bitmap_sprites) continue;
        runs.push_back({format, info.video == "ntsc" ? ViceModel::ntsc : ViceModel::pal});
        // A picture for either standard runs on both: NTSC's viewer takes another first handler.
        if (!info.video) runs.push_back({format, ViceModel::ntsc});
    }
    for (const Run& run : runs) {
        SCOPED_TRACE(std::string(run.format.name()) + (run.model == ViceModel::ntsc ? " on NTSC" : " on PAL"));
        const Conversion c = testing::converted_photo(run.format, [](Settings& s) { s.quality = Quality::fast; });
        const auto* picture = picture_as<KoalasprPicture>(*c.picture);
        ASSERT_NE(picture, nullptr);
        EXPECT_FALSE(picture->sprites.empty());
        const auto program = export_program(c, c.pixels);
        ASSERT_TRUE(program) << program.error().display();
        const auto shot = vice.run(program->prg, run.model);
        ASSERT_TRUE(shot) << shot.error();
        const IndexImage shown = picture->show(c.pixels).shown;
        const OptionalColor border = export_border_colour(c.settings, c.background);
        const IndexImage want = testing::expected_screen(shown, describe_format(run.format).px,
                                                         place_on_screen(run.format, c.settings.w, c.settings.h),
                                                         border.value_or(0), run.model);
        EXPECT_EQ(testing::screen_diff(want, *shot), "");
    }
}

}  // namespace
}  // namespace kelvorin::core
