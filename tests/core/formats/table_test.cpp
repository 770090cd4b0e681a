#include "core/formats/table.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/convert/plain_picture.hpp"
#include "core/koalaspr/picture.hpp"
#include "core/prg/program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace kelvorin::core {
namespace {

Settings settings_for(Format format) {
    Settings s;
    s.format = format;
    return s.effective();
}

// The formats the engine converts whose data is their pixels, and those whose picture objects answer
// their data and program themselves; every other one answers with the stand-in and never a picture.
const std::vector<std::string_view> FROM_PIXELS{"hires",   "koala",     "hires16",  "hires16full", "hires16pal",
                                                "mixed",   "chunky160", "chunky80", "hires240"};
const std::vector<std::string_view> OWN_PICTURES{"afli",          "fli",           "hireschars",    "mcchars",
                                                 "ecmchars",      "ecm",           "sprites",       "hiresspr",
                                                 "koalaspr",      "hiresbdr",      "koalabdr",      "hiresfull",
                                                 "koalafull",     "hiresbdr-ntsc", "koalabdr-ntsc", "hiresfull-ntsc",
                                                 "koalafull-ntsc", "koalascpu",     "hiresfli",      "koalafli"};

bool listed(const std::vector<std::string_view>& list, Format format) {
    return std::ranges::find(list, format.name()) != list.end();
}

TEST(FormatTable, EveryFormatHasItsRowAndOnlyTheBuiltSolversConvert) {
    for (std::size_t i = 0; i < Format::count(); ++i) {
        const Format format = *Format::from_index(i);
        SCOPED_TRACE(std::string(format.name()));
        const FormatCode& code = format_code(format);
        EXPECT_EQ(code.format, format);
        const bool converts = listed(FROM_PIXELS, format) || listed(OWN_PICTURES, format);
        EXPECT_EQ(code.solve != nullptr, converts);
        // A family's picture object answers its data and program itself: its row's slots stay empty.
        EXPECT_EQ(code.data != nullptr, listed(FROM_PIXELS, format));
        EXPECT_EQ(code.program != nullptr, listed(FROM_PIXELS, format));
        const auto converted = convert_picture(settings_for(format), nullptr);
        if (!converts) {
            ASSERT_FALSE(converted);
            EXPECT_EQ(converted.error().display(),
                      std::string("Converting to ") + std::string(describe_format(format).name) +
                          " isn't available in this version yet: choose another format.");
            continue;
        }
        ASSERT_TRUE(converted) << converted.error().display();
        // Every conversion carries its picture object, whose pixels and background are the conversion's.
        ASSERT_NE(converted->picture, nullptr);
        EXPECT_EQ(converted->picture->base(), converted->pixels);
        EXPECT_EQ(converted->picture->background(), converted->background);
        EXPECT_EQ(picture_as<PlainPicture>(*converted->picture) != nullptr, listed(FROM_PIXELS, format));
        EXPECT_EQ(picture_as<KoalasprPicture>(*converted->picture) != nullptr,
                  describe_format(format).family == FormatFamily::bitmap_sprites);
    }
}

// A slot nobody has filled yet answers with the one sentence, whatever the work.
TEST(FormatTable, EmptySlotsAnswerWithTheStandIn) {
    EXPECT_EQ(not_built(Work::convert, Format::koalaspr).display(),
              "Converting to Multicolor + sprites isn't available in this version yet: choose another format.");
    EXPECT_EQ(not_built(Work::data, Format::hires).display(),
              "The C64 data of Hires bitmap isn't available in this version yet: choose another format.");
    EXPECT_EQ(not_built(Work::program, Format::mixed).display(),
              "The C64 program of Hires band + chunky isn't available in this version yet: choose another format.");
}

// Every converted picture answers its data and program.
TEST(FormatTable, TheConvertedPicturesAnswerTheirDataAndProgram) {
    std::vector<std::string_view> all = FROM_PIXELS;
    all.insert(all.end(), OWN_PICTURES.begin(), OWN_PICTURES.end());
    for (const std::string_view name : all) {
        SCOPED_TRACE(std::string(name));
        const Format format = *Format::from_name(name);
        const auto converted = convert_picture(settings_for(format), nullptr);
        ASSERT_TRUE(converted);
        const auto data = converted->picture->data(converted->pixels);
        EXPECT_TRUE(data) << data.error().display();
        const auto program = converted->picture->program(converted->pixels, std::nullopt);
        EXPECT_EQ(program ? "built" : program.error().display(), "built");
    }
}

// The plain picture shows the pixels it is given, with the cells over the format's limit.
TEST(PlainPicture, ShowsThePixelsItIsGivenWithTheirClashes) {
    const Settings s = settings_for(Format::hires);
    const PlainPicture picture(s, builtin_palette("colodore"), IndexImage(320, 200, 0), std::nullopt,
                               format_code(Format::hires));
    IndexImage painted(320, 200, 0);
    painted.at(9, 1) = 1;
    painted.at(10, 1) = 2;  // cell (1, 0) now holds three colours
    const PictureView view = picture.show(painted);
    EXPECT_EQ(view.shown, painted);
    ASSERT_EQ(view.cells.size(), 1u);
    EXPECT_EQ(view.cells[0], (std::array<std::size_t, 2>{1, 0}));
    EXPECT_TRUE(view.report.is_null());
}

}  // namespace
}  // namespace kelvorin::core
