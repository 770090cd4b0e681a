/*
 * Checks how JSON arguments become the signal settings of the CRT view: the chip, the options and
 * an optional border, or else one error text. It works in two stages: reading keeps the numbers as
 * given, and clamped() brings them into range afterwards. The border is the exception, as reading
 * already reduces it to a colour number.
 */
#include "api/crt_options.hpp"

#include "core/json/reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvorin::api {
namespace {

using core::ChromaBandwidth;
using core::SignalConnection;
using core::SignalDecoder;
using core::SignalOptions;
using core::VicChip;

json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

TEST(CrtSignalArgs, NoArgumentsGiveTheDefaults) {
    // Nothing at all, nulls and an empty list all mean "not given". The list is the positional
    // form of the options, here with no position filled.
    for (const auto* text : {"{}", "null", R"({"vic":null,"options":null,"border":null})", R"({"options":[]})"}) {
        const auto read = read_crt_signal_args(parse(text));
        ASSERT_TRUE(read) << text << ": " << read.error();
        EXPECT_EQ(read->vic, VicChip::mos6569);
        EXPECT_EQ(read->options.connection, SignalConnection::composite);
        EXPECT_EQ(read->options.decoder, SignalDecoder::notch);
        EXPECT_EQ(read->options.chroma, ChromaBandwidth::tv);
        EXPECT_TRUE(read->options.delay_line);
        EXPECT_EQ(read->options.phase_error, 0.0f);
        EXPECT_EQ(read->options.saturation, 1.0f);
        EXPECT_EQ(read->options.brightness, 0.0f);
        EXPECT_EQ(read->options.contrast, 1.0f);
        // The border has no default colour: left out, it stays absent.
        EXPECT_EQ(read->border, std::nullopt);
        // The defaults lie within the ranges, so clamping must leave them alone.
        EXPECT_EQ(read->options.clamped(), read->options);
    }
}

TEST(CrtSignalArgs, ValuesReadAndBroughtIntoRange) {
    auto read = read_crt_signal_args(parse(R"({"options":{"phaseError":45,"saturation":-1,"contrast":3}})"));
    ASSERT_TRUE(read) << read.error();
    // Read as given; the ranges come afterwards.
    EXPECT_EQ(read->options.phase_error, 45.0f);
    // 45 comes down to 30, -1 up to 0 and 3 down to 1.5. Brightness wasn't given and keeps its
    // default.
    const SignalOptions clamped = read->options.clamped();
    EXPECT_EQ(clamped.phase_error, 30.0f);
    EXPECT_EQ(clamped.saturation, 0.0f);
    EXPECT_EQ(clamped.contrast, 1.5f);
    EXPECT_EQ(clamped.brightness, 0.0f);

    // Numbers beyond the float range are infinite, and take the default rather than a bound.
    read = read_crt_signal_args(
        parse(R"({"options":{"phaseError":-1e300,"saturation":1e300,"brightness":1e300,"contrast":-1e300}})"));
    ASSERT_TRUE(read) << read.error();
    // Had the infinities been clamped, the phase error and the saturation would sit at the ends of
    // their ranges, and the comparison with the defaults would fail.
    EXPECT_EQ(read->options.clamped(), SignalOptions{});
    read = read_crt_signal_args(parse(R"({"options":{"brightness":-0.5,"saturation":1.25}})"));
    ASSERT_TRUE(read) << read.error();
    // -0.5 is below the range and becomes its lower end, while 1.25 lies inside and is kept.
    EXPECT_EQ(read->options.clamped().brightness, -0.3f);
    EXPECT_EQ(read->options.clamped().saturation, 1.25f);

    // The chip may also be a map with its name as the single key and null as the value. The list
    // fills connection and decoder, and the positions it lacks keep their defaults. Border 30
    // wraps to 30 - 16 = 14.
    read = read_crt_signal_args(parse(R"({"vic":{"6567r8":null},"options":["rgb","comb"],"border":30})"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->vic, VicChip::mos6567r8);
    SignalOptions expected;
    expected.connection = SignalConnection::rgb;
    expected.decoder = SignalDecoder::comb;
    EXPECT_EQ(read->options, expected);
    EXPECT_EQ(read->border, 14);

    read = read_crt_signal_args(parse(
        R"({"vic":"6567r56a","options":["yc","notch","iq",false,1.5,0.5,0.1,0.75],"border":{"x":1}})"));
    ASSERT_FALSE(read);  // every option fine, the border not
    // The same arguments without the border, now with all eight positions filled: the third is the
    // chroma, the fourth the delay line, the fifth the phase error and the last the contrast.
    read = read_crt_signal_args(parse(R"({"vic":"6567r56a","options":["yc","notch","iq",false,1.5,0.5,0.1,0.75]})"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->vic, VicChip::mos6567r56a);
    EXPECT_EQ(read->options.chroma, ChromaBandwidth::iq);
    EXPECT_FALSE(read->options.delay_line);
    EXPECT_EQ(read->options.phase_error, 1.5f);
    EXPECT_EQ(read->options.contrast, 0.75f);
}

TEST(CrtSignalArgs, Messages) {
    // Each message starts with the top-level argument, so a bad field inside the options is told
    // under "options". Names must match in case: "RGB" is refused where "rgb" is read. Null stands
    // for the default only for the options as a whole, not for the connection inside the list. A
    // border must fit a byte before it wraps, so 256 and -1 fail where 30 passes. Reading order is
    // chip, options, border, whatever the order of the keys.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"vic":{"6567r8":1}})", "vic: invalid type: integer `1`, expected unit"},
        {R"({"vic":{}})", "vic: invalid value: map, expected map with a single key"},
        {R"({"vic":{"6569":null,"6567r8":null}})", "vic: invalid value: map, expected map with a single key"},
        {R"({"vic":"6510"})", "vic: unknown variant `6510`, expected one of `6569`, `6567r8`, `6567r56a`"},
        {R"({"vic":6569})", "vic: invalid type: integer `6569`, expected string or map"},
        {R"({"options":{"connection":"RGB"}})",
         "options: unknown variant `RGB`, expected one of `composite`, `yc`, `rgb`"},
        {R"({"options":{"decoder":"pal"}})", "options: unknown variant `pal`, expected `notch` or `comb`"},
        {R"({"options":{"chroma":"yuv"}})", "options: unknown variant `yuv`, expected `tv` or `iq`"},
        {R"({"options":{"chroma":["tv"]}})", "options: invalid type: sequence, expected string or map"},
        {R"({"options":5})", "options: invalid type: integer `5`, expected struct SignalOptions"},
        {R"({"options":true})", "options: invalid type: boolean `true`, expected struct SignalOptions"},
        {R"({"options":["composite","notch","tv",true,0,1,0,1,0]})",
         "options: invalid length 9, expected fewer elements in array"},
        {R"({"options":{"delayLine":1}})", "options: invalid type: integer `1`, expected a boolean"},
        {R"({"options":{"phaseError":"1"}})", R"(options: invalid type: string "1", expected f32)"},
        {R"({"options":[null]})", "options: invalid type: null, expected string or map"},
        {R"({"border":256})", "border: invalid value: integer `256`, expected u8"},
        {R"({"border":-1})", "border: invalid value: integer `-1`, expected u8"},
        {R"({"border":1.5})", "border: invalid type: floating point `1.5`, expected u8"},
        // The first failure in reading order is the one told.
        {R"({"border":-1,"options":5,"vic":"x"})",
         "vic: unknown variant `x`, expected one of `6569`, `6567r8`, `6567r56a`"},
        {R"({"border":-1,"options":5})", "options: invalid type: integer `5`, expected struct SignalOptions"},
    };
    for (const auto& [args, message] : cases) {
        const auto read = read_crt_signal_args(parse(args));
        // Has to be fatal: a successful read has no error for the next line to compare.
        ASSERT_FALSE(read) << args;
        EXPECT_EQ(read.error(), message) << args;
    }
}

}  // namespace
}  // namespace kelvorin::api
