#include "core/prg/viewer_usage.hpp"

#include "core/json/value.hpp"
#include "core/prg/bitmap/lines_usage.hpp"
#include "core/prg/usage.hpp"
#include "core/settings/lines.hpp"
#include "core/settings/settings.hpp"

#include <fmt/format.h>

#include <optional>
#include <string_view>

namespace kelvorin::core {

namespace {

json::Value report_entry(const json::Value& report, std::string_view key) {
    if (!report.is_object()) return nullptr;
    const auto found = report.find(key);
    return found == report.end() ? json::Value(nullptr) : *found;
}

// The full-screen 16-colour viewers count their free time in the zero page.
Usage full_screen_usage(std::uint64_t lines) {
    Usage usage = raced_viewer_usage(lines, Clock::mhz64);
    usage.how = fmt::format(
        "Each of the picture's {} lines is a loop exactly a raster line long (3,969 turbo cycles PAL, 4,095 NTSC), "
        "after a sync of 7 lines; the screen is blanked, so the VIC takes nothing. The time from the picture's end "
        "to the next frame's sync is free (the viewer counts it, at $F8). The kernel's lines include the cycles they "
        "wait for the line's end: only cycle-exact code could use those.",
        lines);
    return usage;
}

// A raced picture of 1-200 lines; none outside that range.
std::optional<Usage> raced_usage(std::uint64_t lines, Clock clock) {
    if (lines < 1 || lines > 200) return std::nullopt;
    return raced_viewer_usage(lines, clock);
}

std::optional<Usage> computed_usage(const Settings& settings, const IndexImage& image) {
    const std::uint64_t h = image.h;
    switch (settings.format) {
        case Format::hires16full:
            return full_screen_usage(240);
        case Format::hires16pal:
            return full_screen_usage(272);
        case Format::hires16:
            return raced_usage(h, Clock::mhz64);
        case Format::hires240:
            return raced_usage(h, Clock::mhz48);
        case Format::mixed:
        case Format::chunky160:
            return raced_usage(h, settings.clock);
        case Format::chunky80:
            return raced_usage(4 * h, settings.clock);  // its rows are 4-line blocks
        case Format::hires:
        case Format::koala: {
            const ResolvedLines lines = LineColors::resolve(settings, 0, 0);
            if (lines.bg || lines.border) return lines_viewer_usage_once();
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

json::Value viewer_usage_json(const Settings& settings, const IndexImage& image, const json::Value& report) {
    const std::optional<Usage> computed = computed_usage(settings, image);
    json::Value out = json::Value::object();
    out["sprites"] = report_entry(report, "sprite_use");
    out["frame"] = computed ? computed->to_json() : report_entry(report, "frame_use");
    return out;
}

}  // namespace kelvorin::core
