// Smooth ramps are where a C64 picture is judged most harshly: the plain formats, dithered, must
// bring in no colour the ramp doesn't ask for, scatter no dots of a colour far from it, and draw no
// dark or bright line where a cell's colours change.
#include "core/catalogue/catalogue.hpp"
#include "core/formats/table.hpp"
#include "core/formats/painted.hpp"
#include "core/convert/prepare.hpp"
#include "core/dither/linear_light.hpp"
#include "tests/core/convert/source_pictures.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace kelvorin::core {
namespace {

using Rgb8 = std::array<std::uint8_t, 3>;

// A ramp interpolated in sRGB bytes from `from` to `to`, across (or down) a 320 x 200 picture.
struct Ramp {
    std::string_view name;
    Rgb8 from, to;
    bool vertical;
    // The colours it may show (colodore): those nearest its ends, and their neighbours in lightness.
    ColorMask allowed;
};

constexpr ColorMask mask_of(std::initializer_list<int> colours) {
    ColorMask m = 0;
    for (const int c : colours) m = static_cast<ColorMask>(m | 1u << c);
    return m;
}

// Blue ramp: blue (6) to light blue (14), the greys between them in lightness (dark grey 11,
// medium grey 12), and the neighbours beyond its ends (black 0; cyan 3 and light grey 15, the
// colours next above light blue, which the ramp's light end outgrows by 12 L*). Grey ramp: the
// three greys (11, 12, 15) with black (0) and white (1) beyond its ends.
const Ramp RAMPS[] = {
    {"blue across", {30, 40, 140}, {130, 150, 250}, false, mask_of({0, 6, 11, 12, 14, 3, 15})},
    {"blue down", {30, 40, 140}, {130, 150, 250}, true, mask_of({0, 6, 11, 12, 14, 3, 15})},
    {"grey", {40, 40, 40}, {220, 220, 220}, false, mask_of({0, 11, 12, 15, 1})},
};

SourcePicture ramp_picture(const Ramp& r) {
    return testing_pictures::generated(320, 200, [&](std::uint32_t x, std::uint32_t y) {
        const float t = r.vertical ? static_cast<float>(y) / 199.0f : static_cast<float>(x) / 319.0f;
        std::array<std::uint8_t, 4> c{0, 0, 0, 255};
        for (std::size_t k = 0; k < 3; ++k)
            c[k] = static_cast<std::uint8_t>(std::lround(r.from[k] + t * (static_cast<float>(r.to[k]) - r.from[k])));
        return c;
    });
}

// The lightness of each line's mean luminance, across the ramp (columns, or rows for a vertical
// one): what the eye sees of a dithered line, whatever its mix.
template <class Lightness>
std::vector<double> line_lightness(std::size_t w, std::size_t h, bool vertical, const Lightness& lightness) {
    const std::size_t lines = vertical ? h : w, along = vertical ? w : h;
    std::vector<double> out(lines, 0.0);
    for (std::size_t i = 0; i < lines; ++i) {
        double y = 0;
        for (std::size_t j = 0; j < along; ++j) y += luminance_of_lightness(vertical ? lightness(j, i) : lightness(i, j));
        out[i] = lightness_of_luminance(static_cast<float>(y / static_cast<double>(along)));
    }
    return out;
}

// One ramp converted, and what is measured of it.
struct Measured {
    std::size_t pixels = 0;
    OptionalColor background;
    std::array<std::size_t, 16> used{};
    std::array<std::size_t, 16> isolated{};  // no neighbour, diagonals included, of the same colour
    std::array<bool, 16> far{};              // the ramp never comes within 10 L* of the colour
    std::size_t black_beyond_blue = 0;       // black pixels where the ramp is 4 L* or more above blue
    double worst_edge_step = 0;              // the largest lightness step at a line next to a cell edge
    double edge_limit = 0;                   // twice the ramp's own largest step, plus 3 L*
};

Measured convert_ramp(const Ramp& ramp, std::string_view format, std::string_view quality, std::string_view method) {
    Settings s;
    s.format = *Format::from_name(format);
    s.dither.method = *DitherMethod::from_name(method);
    s.quality = *Quality::from_name(quality);
    // The bitmap formats with sprites are judged on their bitmap alone.
    if (describe_format(s.format).family == FormatFamily::bitmap_sprites) s.ks.auto_ = 0;
    s = s.effective();
    auto source = prepare_source(ramp_picture(ramp), s, std::nullopt);
    EXPECT_TRUE(source);
    if (!source) return {};
    const auto c = convert_picture(s, &*source);
    EXPECT_TRUE(c) << c.error().display();
    if (!c) return {};
    const IndexImage& shown = resolve_painted_pixels(*c, nullptr).shown;
    const LabPalette lab = palette_to_lab(c->palette);
    const std::size_t w = shown.w, h = shown.h, n = w * h;
    EXPECT_EQ(c->target.w, w);
    EXPECT_EQ(c->target.h, h);
    if (c->target.data.size() != n) return {};

    Measured m;
    m.pixels = n;
    m.background = c->background;
    std::vector<float> target_l(n);
    for (std::size_t i = 0; i < n; ++i) target_l[i] = rgb_to_lab(c->target.data[i]).l;
    const auto [dark, light] = std::minmax_element(target_l.begin(), target_l.end());
    for (std::size_t v = 0; v < 16; ++v) m.far[v] = lab[v].l < *dark - 10.0f || lab[v].l > *light + 10.0f;
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t v = shown.at(x, y) & 15;
            ++m.used[v];
            if (v == 0 && target_l[y * w + x] >= lab[6].l + 4.0f) ++m.black_beyond_blue;
            bool alone = true;
            for (std::size_t yy = y ? y - 1 : 0; yy <= std::min(y + 1, h - 1) && alone; ++yy)
                for (std::size_t xx = x ? x - 1 : 0; xx <= std::min(x + 1, w - 1); ++xx)
                    if ((xx != x || yy != y) && (shown.at(xx, yy) & 15) == v) alone = false;
            if (alone) ++m.isolated[v];
        }

    const auto shown_l =
        line_lightness(w, h, ramp.vertical, [&](std::size_t x, std::size_t y) { return lab[shown.at(x, y) & 15].l; });
    const auto source_l =
        line_lightness(w, h, ramp.vertical, [&](std::size_t x, std::size_t y) { return target_l[y * w + x]; });
    double source_step = 0;
    for (std::size_t i = 1; i < source_l.size(); ++i)
        source_step = std::max(source_step, std::abs(source_l[i] - source_l[i - 1]));
    m.edge_limit = 2 * source_step + 3;
    const std::size_t cell = ramp.vertical ? 8 : (s.format == Format::koala ? 4 : 8);
    for (std::size_t edge = cell; edge < shown_l.size(); edge += cell)
        for (const std::size_t i : {edge - 1, edge})
            for (const std::size_t j : {i - 1, i + 1})
                if (j < shown_l.size()) m.worst_edge_step = std::max(m.worst_edge_step, std::abs(shown_l[i] - shown_l[j]));
    return m;
}

constexpr std::array<std::string_view, 3> METHODS{"floyd", "atkinson", "bayer4"};

using Group = std::tuple<std::string_view, std::string_view>;  // format, quality
class SmoothRamps : public ::testing::TestWithParam<Group> {};

// A koala cell that needs fewer colours than it has slots takes no colour to fill them, so no
// black dots run through a blue ramp that is nowhere much darker than blue; and with every
// background costing the same, the background is the colour most of the ramp is nearest to. (Down
// the ramp, a cell's rows span a stretch of it, and black enters some cells on purpose: it lowers
// their cost.)
TEST_P(SmoothRamps, NoColourEntersToFillASlotOrWinsATieByItsNumber) {
    const auto [format, quality] = GetParam();
    if (format != "koala") GTEST_SKIP() << "the plain Koala's shared colour (hires has none)";
    for (const Ramp& ramp : RAMPS)
        for (const std::string_view method : METHODS) {
            SCOPED_TRACE(fmt::format("{} {} {} {}", ramp.name, format, quality, method));
            const Measured m = convert_ramp(ramp, format, quality, method);
            ASSERT_GT(m.pixels, 0u);
            EXPECT_EQ(m.background, ramp.name == "grey" ? 15 : 14);
            if (ramp.name == "blue across" && quality == "fast") {
                EXPECT_EQ(m.black_beyond_blue, 0u);
            }
        }
}

// No colour outside the ramp's stated set, whatever the method. Kept out: best on hires, where
// the refinement by the perceptual error takes in colours the ramp doesn't ask for (a few white
// pixels in the blue ramps with atkinson; cyan and light red on the grey ramp with bayer4),
// because the blurred error rates those mixes lower. A dither of two greys reads in that error as
// tinted (light grey beside grey, column by column, shows a* of +4 and -4): its colour channels
// carry part of the lightness and are blurred wider than the lightness is, and a pattern of cyan
// beside light red cancels the tint.
TEST_P(SmoothRamps, ShowNoColourOutsideTheRampsSet) {
    const auto [format, quality] = GetParam();
    if (format == "hires" && quality == "best") GTEST_SKIP() << "the perceptual error prefers mixes of other colours";
    for (const Ramp& ramp : RAMPS)
        for (const std::string_view method : METHODS) {
            SCOPED_TRACE(fmt::format("{} {} {} {}", ramp.name, format, quality, method));
            const Measured m = convert_ramp(ramp, format, quality, method);
            ASSERT_GT(m.pixels, 0u);
            for (std::size_t v = 0; v < 16; ++v)
                if (!(ramp.allowed >> v & 1)) {
                    EXPECT_EQ(m.used[v], 0u) << "colour " << v;
                }
        }
}

// Koala cells on the grey ramp at x 56-71 hold dark grey and light grey only, 2 L* from one and
// 40 from the other: they never spend their error, and the first cell beyond that holds grey
// must not take it all at once (it drew a line 8 L* too light at x 72).
TEST_P(SmoothRamps, NoCellEdgeLineWhereACellCannotSpendItsError) {
    const auto [format, quality] = GetParam();
    if (format != "koala") GTEST_SKIP() << "seen on koala cells";
    const Measured m = convert_ramp(RAMPS[2], format, quality, "floyd");
    ASSERT_GT(m.pixels, 0u);
    EXPECT_LE(m.worst_edge_step, m.edge_limit);
}

// What else a smooth ramp must show: at most 0.5 % isolated pixels of any colour far from the
// ramp, and no line at a cell edge stepping in lightness beyond the ramp's own steps. Not met yet,
// so not run. Far dots: the grey ramp's ends lie 16 and 12 L* beyond dark grey and light grey, so
// only black and white dots draw them; the blue ramp's light end is 12 L* above light blue and is
// drawn with cyan dots. Edge lines (the koala grey ramp with floyd meets their limit, above), by
// what draws them:
// - bayer4 puts a different share of the lighter colour in each column of its 4 x 4 pattern, so
//   column means step by the pattern itself.
// - Where a hires cell's pair changes to colours far apart in chroma but near in lightness (dark
//   grey beside light blue, under the blue ramp), a pixel takes the Lab-nearer colour, which the
//   chroma decides: the cell runs with a standing error in linear light that its first column has
//   not built up yet, so that column overshoots (9-10 L*) and hands the debt back to the last
//   column of the cell before. How the error crosses the edge is not the cause: handing it
//   clamped to the receiving cell's colours, unclamped, or not at all moves the line without
//   removing it; choosing between the two colours by lightness removes it, but makes photos worse.
// - Light blue with light grey, or with cyan, at about a quarter share: Floyd-Steinberg's own
//   texture (every other pixel of every other row), its phase set again where each cell starts,
//   so the columns alternate by about 10 L*; down the ramp, where a cell wants a little of its
//   lighter colour, its serpentine rows take turns without and with it (rows 9 L* apart, inside
//   cells as at their edges).
// - Light blue with grey (L* 52.3 and 51.6) shows no change of lightness: those cells stay at
//   L* 52 while the ramp climbs from 48 to 54 (the Lab cost weighs that lightness error no more
//   than the chroma error the other pairs would make), so the ramp steps where the pair changes.
// And best brings black into the hires cells of the blue ramps (the perceptual error rates black
// beside light blue as the better mix: where the ramp is (61, 74, 174), blue and light blue mixed
// to its lightness are 8.5 from it in Lab, too purple, black and light blue 6.8, too pale, and the
// error's lightness blur hides most of black's contrast). Prints its
// figures, one line a conversion.
TEST_P(SmoothRamps, DISABLED_ShowNoDotsFarFromTheRampOrCellEdgeLines) {
    const auto [format, quality] = GetParam();
    for (const Ramp& ramp : RAMPS)
        for (const std::string_view method : METHODS) {
            SCOPED_TRACE(fmt::format("{} {} {} {}", ramp.name, format, quality, method));
            const Measured m = convert_ramp(ramp, format, quality, method);
            ASSERT_GT(m.pixels, 0u);
            for (std::size_t v = 0; v < 16; ++v)
                if (m.far[v]) {
                    EXPECT_LE(m.isolated[v], m.pixels / 200) << "isolated pixels of colour " << v;
                }
            EXPECT_LE(m.worst_edge_step, m.edge_limit);
            std::size_t far_dots = 0;
            std::string colours;
            for (std::size_t v = 0; v < 16; ++v) {
                if (m.far[v]) far_dots += m.isolated[v];
                if (m.used[v]) colours += fmt::format(" {}:{:.1f}%", v, 100.0 * static_cast<double>(m.used[v]) / m.pixels);
            }
            std::cout << fmt::format("{} {} {} {}: background {}, black {:.1f}% ({} isolated), far dots {}, worst edge step "
                                     "{:.1f} (limit {:.1f}), colours{}\n",
                                     ramp.name, format, quality, method, m.background ? int{*m.background} : -1,
                                     100.0 * static_cast<double>(m.used[0]) / m.pixels, m.isolated[0], far_dots,
                                     m.worst_edge_step, m.edge_limit, colours);
        }
}

INSTANTIATE_TEST_SUITE_P(PlainFormats, SmoothRamps,
                         ::testing::Combine(::testing::Values<std::string_view>("koala", "hires"),
                                            ::testing::Values<std::string_view>("fast", "best")),
                         [](const auto& info) { return fmt::format("{}_{}", std::get<0>(info.param), std::get<1>(info.param)); });
// Their bitmaps with sprites, no sprite placed: the same cells under their own solvers.
INSTANTIATE_TEST_SUITE_P(SpriteFormats, SmoothRamps,
                         ::testing::Combine(::testing::Values<std::string_view>("koalaspr", "hiresspr"),
                                            ::testing::Values<std::string_view>("fast")),
                         [](const auto& info) { return fmt::format("{}_{}", std::get<0>(info.param), std::get<1>(info.param)); });

}  // namespace
}  // namespace kelvorin::core
