// The real machine as a judge: a converted charset logo, exported as its program, shows in VICE
// pixel for pixel where the screen placement puts it, white letters in black ink on black.
#include "core/catalogue/catalogue.hpp"
#include "core/ecm/picture.hpp"
#include "core/export/mod.hpp"
#include "tests/core/ecm/logo_fixtures.hpp"
#include "tests/core/prg/vice_screen.hpp"

#include <gtest/gtest.h>


namespace kelvorin::core {
namespace {

TEST(CharsetLogoOnVice, TheExportedProgramShowsTheLogoPixelForPixel) {
    KELVORIN_NEED_VICE(vice);
    struct Case {
        EcmMode mode;
        testing::ViceModel model;
    };
    for (const Case& c : {Case{EcmMode::ecm, testing::ViceModel::pal}, Case{EcmMode::ecm, testing::ViceModel::ntsc},
                          Case{EcmMode::charset, testing::ViceModel::pal}}) {
        SCOPED_TRACE(::testing::Message() << c.mode.name() << (c.model == testing::ViceModel::pal ? " PAL" : " NTSC"));
        Settings s;
        s.format = Format::ecm;
        s.w = 248;  // 31 x 17 cells, off the screen's middle by half a cell across
        s.h = 136;
        s.ecm.mode = c.mode;
        s.ecm.reserved = 5;
        s.frame.rotate = 11;
        const auto converted = testing::convert_source(testing::logo_source(), s);
        ASSERT_TRUE(converted) << converted.error().display();
        const auto prg = export_picture(*converted, converted->pixels, "prg", {});
        ASSERT_TRUE(prg) << prg.error().display();
        const auto shot = vice.run(*prg, c.model);
        ASSERT_TRUE(shot) << shot.error();
        const IndexImage want = testing::expected_screen(converted->pixels, {1, 1},
                                                         place_on_screen(Format::ecm, s.w, s.h), 0, c.model);
        EXPECT_EQ(testing::screen_diff(want, *shot), "");
    }
}

}  // namespace
}  // namespace kelvorin::core
