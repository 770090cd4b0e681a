#include "core/prg/viewer_usage.hpp"

#include "core/catalogue/catalogue.hpp"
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
    const FormatInfo& info = describe_format(settings.format);
    if (info.family == FormatFamily::bitmap) {
        const ResolvedLines lines = LineColors::resolve(settings, 0, 0);
        if (lines.bg || lines.border) return lines_viewer_usage_once();
        return std::nullopt;
    }
    // The other viewers report their own use.
    if (!info.raced) return std::nullopt;
    if (info.packed) return full_screen_usage(info.h);
    // A picture line is as many raster lines as its pixels are tall (chunky 80's rows are 4-line blocks).
    return raced_usage(info.px.h * image.h, FormatClocks::of(settings.format).racing(settings.clock));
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
