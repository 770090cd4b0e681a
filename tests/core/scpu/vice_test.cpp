// The real machine as the judge of the SuperCPU conversion: a photo converted to koalascpu and
// exported as its program shows in VICE's SuperCPU machine exactly what the converter renders, one
// hires pixel right of a Koala's, the window's first column showing each line's first background
// (the C64C's grey dot there on lines that are no badline), the rest of the screen black.
#include "core/export/program.hpp"
#include "core/prg/program.hpp"
#include "core/scpu/picture.hpp"
#include "tests/core/prg/vice_screen.hpp"
#include "tests/core/scpu/scpu_targets.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

IndexImage expected_screen(const PictureView& view, testing::ViceModel model) {
    const testing::ViceFrame frame = testing::vice_frame(model);
    IndexImage screen(frame.w, frame.h, 0);
    for (std::size_t y = 0; y < 200; ++y) {
        const std::size_t row = 51 + y - frame.first_line;
        const auto edge = view.report["edge"][y].get<std::uint8_t>();
        for (std::size_t x = 0; x < 320; ++x)
            screen.data[row * frame.w + frame.window_x + x] = x == 0 ? edge : view.shown.at((x - 1) / 2, y);
    }
    return screen;
}

TEST(ScpuOnTheC64, AConvertedPhotoShowsPixelForPixelOnBothChips) {
    KELVORIN_NEED_VICE(vice);
    struct Case {
        VicModel vic;
        testing::ViceModel model;
        const char* chip;  // the old C64's VIC-II, or the C64C's with its grey dots
        Quality quality;
    };
    using testing::ViceModel;
    for (const Case& c : {Case{VicModel::c64, ViceModel::scpu, "6569", Quality::fast},
                          Case{VicModel::c64c, ViceModel::scpu, "8565", Quality::best},
                          Case{VicModel::c64, ViceModel::scpu_ntsc, "6567", Quality::fast},
                          Case{VicModel::c64c, ViceModel::scpu_ntsc, "8562", Quality::fast}}) {
        SCOPED_TRACE(c.chip);
        const Conversion conversion = testing::converted_scpu_photo(DitherMethod::floyd, c.quality, c.vic);
        const PictureView view = conversion.picture->show(conversion.pixels);
        ASSERT_EQ(view.report["unshown"], 0);
        const auto program = export_program(conversion, conversion.pixels);
        ASSERT_TRUE(program) << program.error().display();
        const auto shot = vice.run(program->prg, c.model, 150, {"-VICIImodel", c.chip});
        ASSERT_TRUE(shot) << shot.error();
        EXPECT_EQ(testing::screen_diff(expected_screen(view, c.model), *shot), "");
    }
}

}  // namespace
}  // namespace kelvorin::core
