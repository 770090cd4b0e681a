// A photo converted to koalascpu as a document converts it: its picture object shows it exactly on
// its chip, and its exports open again to the same picture.
#include "core/export/mod.hpp"
#include "core/export/open.hpp"
#include "core/scpu/picture.hpp"
#include "tests/core/scpu/scpu_targets.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

TEST(ConvertKoalascpu, APhotoShowsExactlyAndItsDataAndPngOpenAgain) {
    // Quality and chip change together, so two conversions cover both chips and both qualities
    // without running all four combinations.
    for (const auto& [quality, vic] : {std::pair{Quality::fast, VicModel::c64}, std::pair{Quality::best, VicModel::c64c}}) {
        SCOPED_TRACE(VicModel(vic).name());
        const Conversion c = testing::converted_scpu_photo(DitherMethod::floyd, quality, vic);
        const ScpuPicture* picture = picture_as<ScpuPicture>(*c.picture);
        // The cast gives null for another kind of picture, so this must stop the test before the
        // pointer is used.
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->vic, vic);
        EXPECT_EQ(c.pixels.w, 160u);
        EXPECT_EQ(c.pixels.h, 200u);
        EXPECT_FALSE(c.background);
        const PictureView view = picture->show(c.pixels);
        EXPECT_EQ(view.shown, c.pixels);
        EXPECT_TRUE(view.cells.empty());
        EXPECT_EQ(view.report["unshown"], 0);
        // Encoding the untouched pixels must reproduce the very bytes the conversion solved, not
        // just data that looks the same.
        EXPECT_EQ(picture->encode(c.pixels).data, picture->solved_data);

        for (const std::string_view id : {"bin", "png"}) {
            SCOPED_TRACE(std::string(id));
            const auto bytes = export_picture(c, c.pixels, id, {});
            ASSERT_TRUE(bytes) << bytes.error().display();
            if (id == "bin") {
                // 8000 bitmap bytes, 1000 of screen, 1000 of colour RAM and 8000 of backgrounds.
                EXPECT_EQ(bytes->size(), 18'000u);
            }
            // The file is opened under the name the export gave it, so the name and the bytes are
            // tested together.
            const std::string name = export_file_name(c, c.pixels, id, "photo", *bytes);
            const auto opened = open_picture_file(*bytes, name);
            ASSERT_TRUE(opened) << name << ": " << opened.error().display();
            // Checked for the PNG too: it must come back as koalascpu, not as a plain image.
            EXPECT_EQ(opened->format, Format::koalascpu);
            EXPECT_EQ(opened->picture, c.pixels) << name;
            if (id == "bin") {
                EXPECT_EQ(opened->read_as, "SuperCPU multicolor data (.bin)");
            }
        }
    }
}

}  // namespace
}  // namespace kelvorin::core
