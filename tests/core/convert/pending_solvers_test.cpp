/*
 * Calls each solver that is still to be built through one common signature and expects an error
 * instead of a picture. The error must be the sentence format_not_available gives for that format,
 * so a solver wired to the wrong format fails here.
 */
#include "core/convert/solvers.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace kelvorin::core {
namespace {

// Until a format's solver is built, choosing it gives a sentence that names it, never a picture.
TEST(PendingSolvers, FailWithASentenceNamingTheFormat) {
    const RgbImage canvas(8, 8);
    const PaletteColors& palette = builtin_palette("colodore");
    // koalaspr's solver takes its inputs one by one, so a lambda unpacks the context for it.
    const std::vector<std::pair<Format, std::function<Result<SharedPicture>(const ConvertContext&)>>> solvers{
        {Format::koalaspr,
         [&](const ConvertContext& c) { return convert_koalaspr(c.settings, canvas, palette, c.allowed); }},
        {Format::hiresfli, convert_flispr},     {Format::afli, convert_fli},
        {Format::ecm, convert_charset_logo},    {Format::mcchars, convert_chars},
        {Format::sprites, convert_sprite_sheet}, {Format::koalascpu, convert_koalascpu},
    };
    for (const auto& [format, solve] : solvers) {
        Settings s;
        s.format = format;
        const Settings eff = s.effective();
        const ConvertContext context{eff, canvas, palette, nullptr, 8, 8, {0, 0, 8, 8}, palette_to_lab(palette),
                                     ALL_COLORS, true};
        const Result<SharedPicture> result = solve(context);
        ASSERT_FALSE(result.has_value()) << format.name();
        EXPECT_EQ(result.error().display(), format_not_available(format));
    }
    // The loop compares with the helper's own output, so this literal is what fixes the wording.
    EXPECT_EQ(format_not_available(Format::koalaspr),
              "Converting to Multicolor + sprites isn't available in this version yet: choose another format.");
}

}  // namespace
}  // namespace kelvorin::core
