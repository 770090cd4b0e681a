/*
 * Checks where viewer_usage_json takes the processor use of a viewer from, for given settings and
 * picture height. settings_of prepares the settings, usage_of passes them on with a blank picture
 * and an optional report, and the tests compare the JSON that comes back. Settings with a per-line
 * colour list and pictures shown by the raced viewers get figures of their own, ahead of the
 * report. Otherwise the report's frame_use and sprite_use are copied, with null where it has none.
 */
#include "core/prg/viewer_usage.hpp"

#include "core/json/value.hpp"
#include "core/prg/bitmap/lines_usage.hpp"
#include "core/prg/usage.hpp"
#include "core/settings/settings.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

// The change runs before effective(), so a list or clock set by a test is settled together with
// the format and size.
Settings settings_of(
    Format format, std::uint32_t w, std::uint32_t h, const std::function<void(Settings&)>& change = [](Settings&) {}) {
    Settings s;
    s.format = format;
    s.w = w;
    s.h = h;
    change(s);
    return s.effective();
}

// h replaces only the picture's line count and leaves the settings alone, which lets a case offer
// 201 lines under settings for 200.
json::Value usage_of(const Settings& s, const json::Value& report = nullptr, std::optional<std::size_t> h = {}) {
    return viewer_usage_json(s, IndexImage(s.w, h.value_or(s.h), 0), report);
}

const json::Value fake_report = {{"frame_use", {{"clock", "1 MHz"}, {"per_phi2", 1}}},
                                 {"sprite_use", {{"hardware", 7}, {"placed", 3}}}};

TEST(ViewerUsage, PerLineColoursGetTheLineViewersMeasure) {
    const json::Value lines = lines_viewer_usage_once().to_json();
    const Settings bordered = settings_of(Format::hires, 320, 200, [](Settings& s) {
        s.lines.border.assign(200, std::nullopt);
        s.lines.border[17] = 3;
    });
    EXPECT_EQ(usage_of(bordered), json::Value({{"frame", lines}, {"sprites", nullptr}}));
    const Settings koala = settings_of(Format::koala, 160, 200, [](Settings& s) { s.lines.bg.assign(200, 5); });
    EXPECT_EQ(usage_of(koala)["frame"], lines);
    // Without a list the plain viewer's: whatever the report holds.
    EXPECT_EQ(usage_of(settings_of(Format::hires, 320, 200))["frame"], nullptr);
    EXPECT_EQ(usage_of(settings_of(Format::hires, 320, 200), fake_report)["frame"], fake_report["frame_use"]);
}

// Each case runs without a report and with one: a figure computed from the lines must win both
// times, and a case without one gives null first and then the report's frame_use.
TEST(ViewerUsage, RacedFormatsByTheirLines) {
    struct Case {
        std::string_view name;
        Settings settings;
        std::optional<Usage> want;          // none: the report's
        std::optional<std::size_t> h = {};  // the picture's lines, when the settings' differ
    };
    // The explanation is spelled out for 240 lines to pin its wording; the numbers still come from
    // raced_viewer_usage.
    Usage full = raced_viewer_usage(240, Clock::mhz64);
    full.how =
        "Each of the picture's 240 lines is a loop exactly a raster line long (3,969 turbo cycles PAL, 4,095 NTSC), "
        "after a sync of 7 lines; the screen is blanked, so the VIC takes nothing. The time from the picture's end to "
        "the next frame's sync is free (the viewer counts it, at $F8). The kernel's lines include the cycles they wait "
        "for the line's end: only cycle-exact code could use those.";
    Usage pal = raced_viewer_usage(272, Clock::mhz64);
    pal.how = full.how;
    // Only the first 240 is replaced, and that is the line count.
    pal.how.replace(pal.how.find("240"), 3, "272");
    for (const Case& c : {
             Case{"hires16 of 200 lines", settings_of(Format::hires16, 320, 200),
                  raced_viewer_usage(200, Clock::mhz64)},
             Case{"hires16 of 201 lines", settings_of(Format::hires16, 320, 200), std::nullopt, 201},
             Case{"hires240", settings_of(Format::hires240, 320, 120), raced_viewer_usage(120, Clock::mhz48)},
             Case{"mixed at 48 MHz", settings_of(Format::mixed, 320, 200, [](Settings& s) { s.clock = Clock::mhz48; }),
                  raced_viewer_usage(200, Clock::mhz48)},
             Case{"chunky80 of 50 rows", settings_of(Format::chunky80, 80, 50), raced_viewer_usage(200, Clock::mhz64)},
             Case{"hires16full", settings_of(Format::hires16full, 384, 240), full},
             Case{"hires16pal", settings_of(Format::hires16pal, 384, 272), pal},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(usage_of(c.settings, nullptr, c.h)["frame"], c.want ? c.want->to_json() : json::Value(nullptr));
        EXPECT_EQ(usage_of(c.settings, fake_report, c.h)["frame"],
                  c.want ? c.want->to_json() : fake_report["frame_use"]);
    }
}

TEST(ViewerUsage, OtherFormatsCopyTheirReport) {
    const Settings ecm = settings_of(Format::ecm, 320, 200);
    EXPECT_EQ(usage_of(ecm, fake_report),
              json::Value({{"frame", fake_report["frame_use"]}, {"sprites", fake_report["sprite_use"]}}));
    // A bare number is copied as it stands, with no check of its shape.
    EXPECT_EQ(usage_of(ecm, {{"frame_use", 1}}), json::Value({{"frame", 1}, {"sprites", nullptr}}));
    // A report that isn't an object counts as having neither entry.
    EXPECT_EQ(usage_of(ecm, json::Value::array({1, 2})), json::Value({{"frame", nullptr}, {"sprites", nullptr}}));
    EXPECT_EQ(usage_of(ecm), json::Value({{"frame", nullptr}, {"sprites", nullptr}}));
}

}  // namespace
}  // namespace kelvorin::core
