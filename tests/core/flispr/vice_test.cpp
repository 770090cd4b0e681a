// The FLI + sprites viewer on the real machine: VICE shows made-up pictures pixel for pixel as the
// VIC-II's rules say, on PAL and NTSC, and on a Drean (which runs the NTSC kernel); and a photo
// converted to either format and exported as its program shows exactly what the converter renders.
#include "core/flispr/program.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/export/program.hpp"
#include "core/flispr/picture.hpp"
#include "core/prg/program.hpp"
#include "tests/core/export/converted.hpp"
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
        // The program is built once for each picture and the same bytes run on all three machines,
        // so it has to adapt to the model while running.
        const auto program = picture.program();
        ASSERT_TRUE(program) << program.error().display();
        // The window doesn't depend on the machine. What differs by model comes in later, when
        // expected_screen sets the window within the border.
        const IndexImage window = testing::flispr_window(picture);
        for (const auto& [model, standard] : {std::pair{testing::ViceModel::pal, "PAL"},
                                              std::pair{testing::ViceModel::ntsc, "NTSC"},
                                              std::pair{testing::ViceModel::drean, "a Drean"}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + standard);
            const auto shot = vice.run(program->prg, model);
            ASSERT_TRUE(shot) << shot.error();
            const ScreenPlacement placed = place_on_screen(c.multicolor ? Format::koalafli : Format::hiresfli, 320, 200);
            // The window is already 320 pixels wide in both modes, so each of its pixels is one
            // screen pixel: {1, 1}. The converted pictures in the next test use their format's own
            // pixel size instead.
            const IndexImage want = testing::expected_screen(window, {1, 1}, placed, picture.border, model);
            EXPECT_EQ(testing::screen_diff(want, *shot), "");
        }
    }
}

TEST(FlisprViewerInVice, AConvertedPhotoShowsPixelForPixel) {
    KELVORIN_NEED_VICE(vice);
    struct Case {
        const char* name;
        Format format;
        bool line_backgrounds;
    };
    for (const Case& c : {Case{"hiresfli", Format::hiresfli, false}, Case{"koalafli", Format::koalafli, false},
                          Case{"koalafli with line backgrounds", Format::koalafli, true}}) {
        const Conversion conversion = testing::converted_photo(c.format, [&](Settings& s) {
            // The fast setting doesn't loosen the check, because the wanted screen is drawn from
            // this same conversion, however good a match for the photo it is.
            s.quality = Quality::fast;
            if (!c.line_backgrounds) return;
            s.lines.bg.assign(200, std::nullopt);
            s.lines.bg[41] = 6;
            s.lines.bg[120] = 2;
        });
        // A null here means that the conversion produced another kind of picture. The pointer
        // refers to an object held by `conversion`, which has to outlive it.
        const auto* picture = picture_as<FlisprPicture>(*conversion.picture);
        ASSERT_NE(picture, nullptr);
        const auto program = export_program(conversion, conversion.pixels);
        ASSERT_TRUE(program) << program.error().display();
        // The viewer and the renderer both start from conversion.pixels, so a difference on screen
        // lies in how they show the pixels and not in what was converted.
        const IndexImage shown = picture->show(conversion.pixels).shown;
        const OptionalColor border = export_border_colour(conversion.settings, conversion.background);
        for (const auto& [model, standard] :
             {std::pair{testing::ViceModel::pal, "PAL"}, std::pair{testing::ViceModel::ntsc, "NTSC"}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + standard);
            const auto shot = vice.run(program->prg, model);
            ASSERT_TRUE(shot) << shot.error();
            // `shown` is in the format's own pixels, so their size goes along to scale it to the
            // screen. If the export names no border colour, 0, which is black, is expected.
            const IndexImage want = testing::expected_screen(
                shown, describe_format(c.format).px,
                place_on_screen(c.format, conversion.settings.w, conversion.settings.h), border.value_or(0), model);
            EXPECT_EQ(testing::screen_diff(want, *shot), "");
        }
    }
}

TEST(FlisprViewerInVice, TheOldNtscChipShowsTheMessage) {
    KELVORIN_NEED_VICE(vice);
    KELVORIN_NEED_CHARACTER_ROM(rom);
    // The picture is a valid one that builds without error. Its contents don't enter the
    // comparison, since on this chip the whole screen has to be the notice.
    const auto program = testing::noise_picture(true, 4, false).program();
    ASSERT_TRUE(program) << program.error().display();
    const auto shot = vice.run(program->prg, testing::ViceModel::old_ntsc);
    ASSERT_TRUE(shot) << shot.error();
    // The wanted screen is drawn with the characters of the ROM loaded above, so the message is
    // compared pixel for pixel, just as the pictures are.
    EXPECT_EQ(testing::screen_diff(testing::notice_screen(OLD_NTSC_NOTICE, rom, testing::ViceModel::old_ntsc), *shot),
              "");
}

}  // namespace
}  // namespace kelvorin::core
