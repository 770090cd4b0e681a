// A converted charset logo leaves the program and comes back: its exports open again by their
// exported names to the same mask, the PNG with the logo's settings too.
#include "core/ecm/picture.hpp"
#include "core/export/mod.hpp"
#include "core/export/open.hpp"
#include "tests/core/ecm/logo_fixtures.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

using testing::logo_source;

Conversion converted_logo(EcmMode mode) {
    Settings s;
    s.format = Format::ecm;
    s.w = 256;
    s.h = 136;
    s.ecm.mode = mode;
    s.ecm.reserved = 3;
    s.ecm.limit = mode == EcmMode::ecm ? 40 : 100;
    s.frame.rotate = 8;  // a few more glyphs than the upright letters need
    return testing::convert_source(logo_source(), s).value();
}

TEST(CharsetLogoExport, ThePngTheCharPadProjectAndTheDataOpenAgainToTheSameMask) {
    for (const EcmMode mode : {EcmMode::ecm, EcmMode::charset}) {
        SCOPED_TRACE(std::string(mode.name()));
        const Conversion c = converted_logo(mode);
        ASSERT_GT(ecm_glyphs(c.pixels).glyphs.size(), 10u);
        for (const std::string_view id : {"png", "charpad", "bin"}) {
            SCOPED_TRACE(std::string(id));
            const auto bytes = export_picture(c, c.pixels, id, {});
            ASSERT_TRUE(bytes) << bytes.error().display();
            const std::string name = export_file_name(c, c.pixels, id, "logo", *bytes);
            const auto opened = open_picture_file(*bytes, name);
            ASSERT_TRUE(opened) << name << ": " << opened.error().display();
            EXPECT_EQ(opened->format, Format::ecm);
            EXPECT_EQ(opened->picture, c.pixels) << name;
            ASSERT_TRUE(opened->ecm);
            EXPECT_EQ(opened->ecm->mode, mode);
            if (id == "png") {
                EXPECT_EQ(*opened->ecm, c.settings.ecm);
            }
            if (id == "bin") {
                EXPECT_EQ(name, "logo.ecm-32x17.bin");
                EXPECT_EQ(opened->ecm->reserved, 3u);
            }
        }
    }
}

}  // namespace
}  // namespace kelvorin::core
