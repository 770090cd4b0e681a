// The FLI + sprites viewer on the real machine: VICE shows made-up pictures pixel for pixel as the
// VIC-II's rules say, on PAL and NTSC, and on a Drean (which runs the NTSC kernel).
#include "core/flispr/program.hpp"

#include "core/catalogue/catalogue.hpp"
#include "tests/core/flispr/flispr_picture.hpp"
#include "tests/core/prg/vice_screen.hpp"
#include "tests/core/prg/vice_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kelvorin::core {
namespace {

TEST(FlisprViewerInVice, ShowsThePicturePixelForPixel) {
    KELVORIN_NEED_VICE(vice);
    struct Case {
        const char* name;
        bool multicolor, line_backgrounds;
        std::uint32_t seed;
    };
    for (const Case& c : {Case{"hires", false, false, 1}, Case{"multicolour", true, false, 2},
                          Case{"multicolour with line backgrounds", true, true, 3}}) {
        const testing::FlisprPicture picture = testing::noise_picture(c.multicolor, c.seed, c.line_backgrounds);
        const auto program = picture.program();
        ASSERT_TRUE(program) << program.error().display();
        const IndexImage window = testing::flispr_window(picture);
        for (const auto& [model, standard] : {std::pair{testing::ViceModel::pal, "PAL"},
                                              std::pair{testing::ViceModel::ntsc, "NTSC"},
                                              std::pair{testing::ViceModel::drean, "a Drean"}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + standard);
            const auto shot = vice.run(program->prg, model);
            ASSERT_TRUE(shot) << shot.error();
            const ScreenPlacement placed = place_on_screen(c.multicolor ? Format::koalafli : Format::hiresfli, 320, 200);
            const IndexImage want = testing::expected_screen(window, {1, 1}, placed, picture.border, model);
            EXPECT_EQ(testing::screen_diff(want, *shot), "");
        }
    }
}

TEST(FlisprViewerInVice, TheOldNtscChipShowsTheMessage) {
    KELVORIN_NEED_VICE(vice);
    KELVORIN_NEED_CHARACTER_ROM(rom);
    const auto program = testing::noise_picture(true, 4, false).program();
    ASSERT_TRUE(program) << program.error().display();
    const auto shot = vice.run(program->prg, testing::ViceModel::old_ntsc);
    ASSERT_TRUE(shot) << shot.error();
    EXPECT_EQ(testing::screen_diff(testing::notice_screen(OLD_NTSC_NOTICE, rom, testing::ViceModel::old_ntsc), *shot),
              "");
}

}  // namespace
}  // namespace kelvorin::core
