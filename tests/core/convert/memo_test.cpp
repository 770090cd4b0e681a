// A conversion that follows another of the same prepared picture gives the bytes a conversion of its
// own would: the steps kept for a strength change are reused, and nothing kept is served to settings
// it was not made for.
#include "core/formats/table.hpp"
#include "core/convert/memo.hpp"
#include "core/convert/prepare.hpp"
#include "tests/core/convert/source_pictures.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kelvorin::core {
namespace {

// The picture is shared, but each case prepares its own source from it, so no case starts from
// what an earlier one prepared.
const SourcePicture& photo() {
    static const SourcePicture p = testing_pictures::photo(200, 125);
    return p;
}

// The PreparedSource is what the conversions of a case have in common, so passing the same object
// again is what makes one conversion follow another. Passing a newly prepared one gives an
// independent result.
Conversion convert_with(const Settings& s, const PreparedSource& prepared) {
    auto c = convert_picture(s, &prepared);
    EXPECT_TRUE(c) << (c ? "" : c.error().display());
    return std::move(*c);
}

// Equal pixels alone would not be enough: a stale target or stale edges can still end in the same
// palette colours. EXPECT is used throughout, so one run shows each part that differs.
void expect_same(const Conversion& a, const Conversion& b) {
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(a.background, b.background);
    EXPECT_EQ(a.target.data, b.target.data);
    EXPECT_EQ(a.edges, b.edges);
    EXPECT_EQ(a.note, b.note);
}

// The first conversion uses format, method and quality; change is then applied to a copy of those
// settings for the second. name labels the case when it fails.
struct Case {
    std::string name;
    Format format;
    DitherMethod method;
    Quality quality;
    std::function<void(Settings&)> change;
};

TEST(ConversionMemo, TheNextConversionGivesTheBytesOfAFreshOne) {
    const auto strength = [](Settings& s) { s.dither.strength = 0.55f; };
    const std::vector<Case> cases{
        {"koala floyd strength", Format::koala, DitherMethod::floyd, Quality::fast, strength},
        {"koala floyd best strength", Format::koala, DitherMethod::floyd, Quality::best, strength},
        {"koala bayer4 strength", Format::koala, DitherMethod::bayer4, Quality::fast, strength},
        {"hires floyd strength", Format::hires, DitherMethod::floyd, Quality::fast, strength},
        // Textured cells are lent colours only at a strength above 0: solved again.
        {"hires floyd strength 0", Format::hires, DitherMethod::floyd, Quality::fast,
         [](Settings& s) { s.dither.strength = 0; }},
        // The hand methods' cell search weighs by the strength: solved again.
        {"koala hand4 strength", Format::koala, DitherMethod::hand4, Quality::fast, strength},
        {"koala floyd spread", Format::koala, DitherMethod::floyd, Quality::fast,
         [](Settings& s) { s.dither.spread = 0.4f; }},
        {"koala floyd to best", Format::koala, DitherMethod::floyd, Quality::fast,
         [](Settings& s) { s.quality = Quality::best; }},
        // Another method solves the cells again on the target already framed, unless it smooths.
        {"koala floyd to sierra3", Format::koala, DitherMethod::floyd, Quality::fast,
         [](Settings& s) { s.dither.method = DitherMethod::sierra3; }},
        {"koala floyd to pair2", Format::koala, DitherMethod::floyd, Quality::fast,
         [](Settings& s) { s.dither.method = DitherMethod::pair2; }},
        {"koala bayer4 to floyd best", Format::koala, DitherMethod::bayer4, Quality::best,
         [](Settings& s) { s.dither.method = DitherMethod::floyd; }},
        {"hires pair2 to floyd", Format::hires, DitherMethod::pair2, Quality::fast,
         [](Settings& s) { s.dither.method = DitherMethod::floyd; }},
        // Hires cells under a diffusion find the Lab of the target a band at a time as they are
        // solved: the whole of it is kept for the next method, the next diffusion and best.
        {"hires floyd to pair2", Format::hires, DitherMethod::floyd, Quality::fast,
         [](Settings& s) { s.dither.method = DitherMethod::pair2; }},
        {"hires floyd to sierra3", Format::hires, DitherMethod::floyd, Quality::fast,
         [](Settings& s) { s.dither.method = DitherMethod::sierra3; }},
        {"hires floyd to best", Format::hires, DitherMethod::floyd, Quality::fast,
         [](Settings& s) { s.quality = Quality::best; }},
        {"koala floyd to hand4", Format::koala, DitherMethod::floyd, Quality::fast,
         [](Settings& s) { s.dither.method = DitherMethod::hand4; }},
        {"koala hand4 to floyd", Format::koala, DitherMethod::hand4, Quality::fast,
         [](Settings& s) { s.dither.method = DitherMethod::floyd; }},
        {"koala hand4 to hand2", Format::koala, DitherMethod::hand4, Quality::fast,
         [](Settings& s) { s.dither.method = DitherMethod::hand2; }},
        {"koala hand4 simplify", Format::koala, DitherMethod::hand4, Quality::fast,
         [](Settings& s) { s.dither.simplify = 0.9f; }},
        {"koala floyd to pair2 and protected edges", Format::koala, DitherMethod::floyd, Quality::fast,
         [](Settings& s) {
             // The pair mix alone may take over the framed target, while protected edges may not,
             // as the framing test below has it. Making both changes at once checks that the
             // permitted one does not carry the other along.
             s.dither.method = DitherMethod::pair2;
             s.edges.protect = 0.5f;
         }},
        {"koala floyd background", Format::koala, DitherMethod::floyd, Quality::fast,
         [](Settings& s) { s.cells.bg = 6; }},
        {"koala floyd contrast", Format::koala, DitherMethod::floyd, Quality::fast,
         [](Settings& s) { s.tone.contrast = 0.3f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings first;
        first.format = c.format;
        first.w = describe_format(c.format).w;
        first.h = describe_format(c.format).h;
        first.dither.method = c.method;
        first.quality = c.quality;
        first = first.effective();
        // Starts from the effective first settings, so the two differ by the change and by what
        // effective() makes of it, and by nothing else.
        Settings next = first;
        c.change(next);
        next = next.effective();

        auto shared = prepare_source(photo(), first, std::nullopt);
        ASSERT_TRUE(shared);
        // The case makes sense only if one preparation serves both settings. If the change made
        // the source outdated, a difference further down would come from the preparation and not
        // from the kept steps, so the test ends here.
        ASSERT_TRUE(shared->is_current(next));
        // Run for the steps it leaves behind; the result itself is dropped.
        convert_with(first, *shared);
        const Conversion followed = convert_with(next, *shared);
        // By now the latest conversion was made with these same settings, so this run may find
        // more to reuse than the one before, and must still give the same bytes.
        const Conversion again = convert_with(next, *shared);

        // The reference: a source prepared for the second settings, on which no other conversion
        // has run.
        auto own = prepare_source(photo(), next, std::nullopt);
        ASSERT_TRUE(own);
        const Conversion fresh = convert_with(next, *own);
        expect_same(followed, fresh);
        expect_same(again, fresh);
    }
}

// Asks the memo directly, without converting anything. Steps are kept for koala with floyd, then
// looked up with settings that differ in one respect.
TEST(ConversionMemo, GivesTheFramedTargetBackOnlyToSettingsThatFrameAlike) {
    Settings kept;
    kept.format = Format::koala;
    kept.dither.method = DitherMethod::floyd;
    struct Framing {
        std::string name;
        std::function<void(Settings&)> change;
        // Whether find_framed must give the kept target back for the changed settings. The hand
        // method is false because it works on a smoothed target, whereas the pair mix and the
        // patterns can share the plain one.
        bool framed_alike;
    };
    const std::vector<Framing> cases{
        {"another diffusion", [](Settings& s) { s.dither.method = DitherMethod::sierra3; }, true},
        {"the pair mix", [](Settings& s) { s.dither.method = DitherMethod::pair2; }, true},
        {"a pattern", [](Settings& s) { s.dither.pattern = DitherPattern::blue; }, true},
        {"a hand method", [](Settings& s) { s.dither.method = DitherMethod::hand4; }, false},
        {"the tone", [](Settings& s) { s.tone.contrast = 0.3f; }, false},
        {"the matte", [](Settings& s) { s.frame.matte = "#ff0000"; }, false},
        {"protected edges", [](Settings& s) { s.edges.protect = 0.5f; }, false},
        {"another format", [](Settings& s) { s.format = Format::hires; }, false},
    };
    for (const Framing& c : cases) {
        SCOPED_TRACE(c.name);
        // A new memo for each case, so a lookup can't be answered from an earlier one.
        ConversionMemo memo;
        auto steps = std::make_shared<GenericSteps>();
        // An empty target will do, since pointers are compared and not contents. It must not be
        // null, though: a lookup that finds nothing would then compare equal and look like a
        // match.
        steps->framed = std::make_shared<FramedTarget>();
        memo.keep(kept, steps);
        Settings next = kept;
        c.change(next);
        EXPECT_EQ(memo.find_framed(next) == steps->framed, c.framed_alike);
        // The full steps are refused in each case, even where the framing is shared, because they
        // also depend on the setting that changed.
        EXPECT_EQ(memo.find(next), nullptr);
    }
}

}  // namespace
}  // namespace kelvorin::core
