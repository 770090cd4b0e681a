// The document's own headers and the conversion's cannot meet in one file, so the real pipeline is
// seen here only through the document.
#include "core/formats/pipeline.hpp"

#include "core/flispr/picture.hpp"
#include "tests/core/convert/source_pictures.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

TEST(ConversionPipeline, ARealDocumentRendersTwiceConvertingOnce) {
    Document doc = Document::blank(Format::koala, shared_conversion_pipeline());
    doc.replace_source(Source{"photo.png", std::nullopt,
                              std::make_shared<const SourcePicture>(testing_pictures::photo(96, 60))},
                       "Open source");
    const auto first = doc.conversion();
    ASSERT_TRUE(first);
    const auto prepared = doc.prepared_source();
    ASSERT_NE(prepared, nullptr);
    const auto shown = doc.shown_image();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->w, 160u);
    EXPECT_EQ(shown->h, 200u);
    const auto second = doc.conversion();
    ASSERT_TRUE(second);
    EXPECT_EQ(first->get(), second->get());
    EXPECT_EQ(doc.prepared_source(), prepared);
    EXPECT_EQ(*doc.shown_image(), *shown);

    // A tone change converts again from the same prepared source.
    Settings s = doc.settings;
    s.tone.gamma = 1.5f;
    doc.set_settings(s, "Settings", false);
    const auto third = doc.conversion();
    ASSERT_TRUE(third);
    EXPECT_NE(third->get(), first->get());
    EXPECT_EQ(doc.prepared_source(), prepared);
}

// The last formats built: a blank FLI + sprites document converts to its own picture object.
TEST(ConversionPipeline, ABlankFliSpritesDocumentConverts) {
    Document doc = Document::blank(Format::koalafli, shared_conversion_pipeline());
    const auto made = doc.conversion();
    ASSERT_TRUE(made) << made.error().display();
    const auto* picture = picture_as<FlisprPicture>(*(*made)->picture);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->kind, FlisprKind::multicolor);
    EXPECT_TRUE(picture->bgs.has_value());
}

}  // namespace
}  // namespace kelvorin::core
