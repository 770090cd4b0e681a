// The real machine as the judge of the character conversion: a photo converted to each character
// format and exported as its program shows in VICE exactly what the converter drew, where the
// catalogue places it, the rest of the screen in the background colour.
#include "core/chars/convert.hpp"
#include "core/export/program.hpp"
#include "core/formats/table.hpp"
#include "core/prg/program.hpp"
#include "tests/core/convert/source_pictures.hpp"
#include "tests/core/prg/vice_screen.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

TEST(CharsOnTheC64, AConvertedPhotoShowsPixelForPixel) {
    KELVORIN_NEED_VICE(vice);
    struct Case {
        Format format;
        std::size_t w, h;
        bool per_char;
    };
    // The whole screen, and smaller pictures the viewer centres among blank cells.
    for (const Case& c : {Case{Format::hireschars, 320, 200, false}, Case{Format::mcchars, 120, 160, true},
                          Case{Format::ecmchars, 256, 136, false}, Case{Format::ecmchars, 320, 200, true}}) {
        SCOPED_TRACE(::testing::Message() << Format(c.format).name() << " " << c.w << " x " << c.h);
        Settings s;
        s.format = c.format;
        s.w = c.w;
        s.h = c.h;
        s.chars.per_char = c.per_char;
        s.chars.reserved = 3;  // the blank glyph after three kept free
        s.dither.method = DitherMethod::floyd;
        s = s.effective();
        auto source = prepare_source(testing_pictures::photo(300, 200), s, std::nullopt);
        ASSERT_TRUE(source);
        const auto conversion = convert_picture(s, &*source);
        ASSERT_TRUE(conversion) << conversion.error().display();
        const CharsPicture* picture = picture_as<CharsPicture>(*conversion->picture);
        ASSERT_NE(picture, nullptr);
        const auto program = export_program(*conversion, conversion->pixels);
        ASSERT_TRUE(program) << program.error().display();
        const auto shot = vice.run(program->prg);
        ASSERT_TRUE(shot) << shot.error();
        const IndexImage want =
            testing::expected_screen(render_chars_picture(*picture, conversion->pixels), describe_format(c.format).px,
                                     place_on_screen(c.format, c.w, c.h), picture->setup.shared[0]);
        EXPECT_EQ(testing::screen_diff(want, *shot), "");
    }
}

}  // namespace
}  // namespace kelvorin::core
