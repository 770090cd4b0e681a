// Pictures a person would call right: Best is never worse than Fast by a standard measure, brings in
// no colour far in hue from its source, textured cells keep their texture, a dark field stays dark
// and ramps show no lines.
#include "tests/core/convert/picture_quality.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <iostream>
#include <string>

namespace kelvorin::core {
namespace {

using quality::Converted;
using quality::Figures;

struct RampCase {
    std::string_view name;
    quality::Rgb8 from, to;
    bool vertical;
};

const RampCase RAMPS[] = {
    {"skin across", {100, 62, 45}, {240, 200, 175}, false},
    {"blue across", {30, 40, 140}, {130, 150, 250}, false},
    {"grey down", {40, 40, 40}, {220, 220, 220}, true},
    {"grey across", {40, 40, 40}, {220, 220, 220}, false},
};

constexpr std::array<std::string_view, 4> METHODS{"floyd", "atkinson", "bayer4", "blue"};
constexpr std::array<std::string_view, 2> FORMATS{"koala", "hires"};

Figures figures_of(const SourcePicture& picture, std::string_view format, std::string_view quality,
                   std::string_view method, bool vertical = false) {
    const std::optional<Converted> c = quality::convert(picture, format, quality, method);
    EXPECT_TRUE(c) << format << " " << quality << " " << method;
    return c ? quality::measure(*c, vertical) : Figures{};
}

std::string line_of(std::string_view name, std::string_view format, std::string_view method, std::string_view quality,
                    const Figures& f) {
    return fmt::format("{:12} {:5} {:8} {:4}  de2000 {:6.3f}  off-hue {:5.2f}%  flat {:4}/{:<4}  dark lit {:5.2f}% of {:6}"
                       "  step {:5.1f} at {:3} (limit {:4.1f})\n",
                       name, format, method, quality, f.blurred_de2000, 100 * f.off_hue, f.flat_textured, f.textured,
                       100 * f.dark_lit, f.dark, f.worst_step, f.worst_line, f.step_limit);
}

// The figures of every fixture, format, method and quality, and the mean blurred CIEDE2000 of the
// photo-like fixtures at each quality. Not run: it prints them, for judging a change of the rules.
TEST(PictureQuality, DISABLED_PrintsTheFigures) {
    double sums[2] = {0, 0};
    std::size_t counts[2] = {0, 0}, best_worse = 0;
    for (const auto& fixture : quality::photo_fixtures())
        for (const std::string_view format : FORMATS)
            for (const std::string_view method : METHODS) {
                const Figures fast = figures_of(fixture.picture, format, "fast", method);
                const Figures best = figures_of(fixture.picture, format, "best", method);
                std::cout << line_of(fixture.name, format, method, "fast", fast)
                          << line_of(fixture.name, format, method, "best", best);
                sums[0] += fast.blurred_de2000, sums[1] += best.blurred_de2000;
                ++counts[0], ++counts[1];
                if (best.blurred_de2000 > fast.blurred_de2000) ++best_worse;
            }
    std::cout << fmt::format("photo-like mean de2000: fast {:.4f}, best {:.4f}; best worse in {} of {}\n",
                             sums[0] / static_cast<double>(counts[0]), sums[1] / static_cast<double>(counts[1]),
                             best_worse, counts[0]);
    for (const RampCase& r : RAMPS) {
        const SourcePicture picture = quality::ramp(r.from, r.to, r.vertical);
        for (const std::string_view format : FORMATS)
            for (const std::string_view method : METHODS)
                for (const std::string_view q : {"fast", "best"})
                    std::cout << line_of(r.name, format, method, q, figures_of(picture, format, q, method, r.vertical));
    }
}

}  // namespace
}  // namespace kelvorin::core
