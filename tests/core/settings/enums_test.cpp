/*
 * Holds the settings' enumerations to their names, their order and their defaults. One template
 * walks a whole name table there and back, the other hands back the error text for a name that
 * does not read; both take any type with `names`, `count()`, `from_name` and `from_index`. The
 * tests instantiate them per enumeration and then look at the alias and the defaults by hand.
 * Names, order and messages are spelled out here, so a new or moved name has to be entered in the
 * expected lists too.
 */
#include "core/settings/enums.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

// A name that does read gives the marker `(read)`, so the caller sees a plain string mismatch
// instead of asking a successful result for its error.
template <class E>
std::string unknown(std::string_view name) {
    auto result = E::from_name(name);
    return result ? std::string("(read)") : result.error();
}

template <class E>
void expect_names_read_back() {
    // The index is the position in `names`. A failed `ASSERT_TRUE` protects the dereferences below
    // it and leaves just this template call, so the other enumerations are still checked.
    for (std::size_t i = 0; i < E::count(); ++i) {
        auto value = E::from_name(E::names[i]);
        ASSERT_TRUE(value.has_value()) << E::names[i];
        EXPECT_EQ(value->index(), i);
        EXPECT_EQ(value->name(), E::names[i]);
        EXPECT_EQ(E::from_index(i)->index(), i);
    }
    EXPECT_FALSE(E::from_index(E::count()).has_value());
}

TEST(Enumerations, EveryNameReadsBackToItsIndex) {
    expect_names_read_back<Format>();
    expect_names_read_back<DitherMethod>();
    expect_names_read_back<DitherPattern>();
    expect_names_read_back<WidePixels>();
    expect_names_read_back<FrameMode>();
    expect_names_read_back<PixelAspect>();
    expect_names_read_back<ResampleFilter>();
    expect_names_read_back<Chunky>();
    expect_names_read_back<EcmShape>();
    expect_names_read_back<EcmMode>();
    expect_names_read_back<SpriteKinds>();
    expect_names_read_back<PinKind>();
    expect_names_read_back<VicModel>();
    expect_names_read_back<Quality>();
    expect_names_read_back<Clock>();
}

TEST(Enumerations, UnknownNameMessages) {
    // Matching is case-sensitive, so `Koala` fails although `koala` is a name. Two choices are
    // worded with `or`, longer lists with `one of`. The pattern list also offers `none`, an alias
    // that is not in the `names` table.
    const std::pair<std::string, std::string> cases[] = {
        {unknown<Format>("Koala"),
         "unknown variant `Koala`, expected one of `hires`, `koala`, `hiresspr`, `koalaspr`, `hiresbdr`, `koalabdr`, "
         "`hiresfull`, `koalafull`, `hiresbdr-ntsc`, `koalabdr-ntsc`, `hiresfull-ntsc`, `koalafull-ntsc`, `hiresfli`, "
         "`koalafli`, `afli`, `fli`, `ecm`, `hireschars`, `mcchars`, `ecmchars`, `sprites`, `hires16`, `hires16full`, "
         "`hires16pal`, `mixed`, `chunky160`, `chunky80`, `hires240`, `koalascpu`"},
        {unknown<DitherMethod>("sierra-lite"),
         "unknown variant `sierra-lite`, expected one of `none`, `bayer2`, `bayer4`, `bayer8`, `blue`, `pair2`, "
         "`pair4`, `floyd`, `atkinson`, `sierra`, `jjn`, `stucki`, `burkes`, `sierra3`, `sierra2`, `hand2`, `hand4`"},
        {unknown<DitherPattern>("x"),
         "unknown variant `x`, expected one of `none`, `off`, `bayer2`, `bayer4`, `bayer8`, `blue`"},
        {unknown<WidePixels>("x"), "unknown variant `x`, expected one of `diagonal`, `classic`, `rows`"},
        {unknown<FrameMode>("Fill"), "unknown variant `Fill`, expected `fill` or `fit`"},
        {unknown<PixelAspect>("x"), "unknown variant `x`, expected one of `square`, `pal`, `ntsc`"},
        {unknown<ResampleFilter>("x"),
         "unknown variant `x`, expected one of `lanczos`, `box`, `bilinear`, `nearest`, `majority`, `lanczosclean`"},
        {unknown<Chunky>("1x1"), "unknown variant `1x1`, expected one of `2x1`, `2x2`, `4x4`"},
        {unknown<EcmShape>("x"), "unknown variant `x`, expected one of `auto`, `alpha`, `dark`, `light`"},
        {unknown<EcmMode>("x"), "unknown variant `x`, expected `ecm` or `charset`"},
        {unknown<SpriteKinds>("x"), "unknown variant `x`, expected one of `both`, `hires`, `mc`"},
        {unknown<PinKind>("x"), "unknown variant `x`, expected one of `auto`, `hires`, `mc`"},
        {unknown<VicModel>("x"), "unknown variant `x`, expected `c64` or `c64c`"},
        {unknown<Quality>("x"), "unknown variant `x`, expected `fast` or `best`"},
        {unknown<Clock>("32"), "unknown variant `32`, expected `64` or `48`"},
    };
    for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(Enumerations, NoneIsOnlyAnAliasOfThePatternOff) {
    const auto pattern = DitherPattern::from_name("none");
    ASSERT_TRUE(pattern);
    EXPECT_EQ(*pattern, DitherPattern::off);
    // The alias does not survive a round trip: a pattern given as `none` is written back as `off`.
    EXPECT_EQ(pattern->name(), "off");
    EXPECT_EQ(*DitherMethod::from_name("none"), DitherMethod::none);
    EXPECT_EQ(*DitherMethod::from_name("sierra"), DitherMethod::sierra);
    // Counted from zero in the message above, `burkes` is 12 and `sierra3` comes next.
    EXPECT_EQ(DitherMethod::from_name("sierra3")->index(), 13);
}

TEST(Enumerations, DefaultsAndOneByteStorage) {
    static_assert(sizeof(Format) == 1);
    EXPECT_EQ(Format(), Format::koala);
    EXPECT_EQ(DitherMethod(), DitherMethod::pair2);
    EXPECT_EQ(ResampleFilter(), ResampleFilter::lanczos);
    EXPECT_EQ(Chunky(), Chunky::c2x2);
    EXPECT_EQ(Clock().name(), "64");
    EXPECT_EQ(EcmShape().name(), "auto");
    // The last of 29 names, hence 28.
    EXPECT_EQ(Format(Format::koalascpu).index(), 28);
    EXPECT_EQ(Format(Format::hiresbdr_ntsc).name(), "hiresbdr-ntsc");
}

}  // namespace
}  // namespace kelvorin::core
