/*
 * Runs the whole FLI solver on generated pictures and checks which backgrounds it tries, which
 * result it keeps and which inputs it refuses. Most tests describe a run as a Solve, whose
 * settings are changed by a lambda and turned into solver input only when solve() is called.
 * Expected values are either written out or taken from a second run with equivalent settings, so
 * several checks compare two solutions rather than fixed pixels.
 */
#include "core/fli/solve.hpp"

#include "core/cells/solve.hpp"
#include "core/color/metric.hpp"
#include "core/color/to_lab.hpp"
#include "core/fli/cell_costs.hpp"
#include "core/optimize/cell_solver.hpp"
#include "tests/core/cells/photo.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace kelvorin::core {
namespace {

const PaletteColors& palette() { return BUILTIN_PALETTES[0].rgb; }

// Both pictures are built once, on the first call, and live until the program ends, so solver
// input can refer to them without owning them. Multicolour is half as wide as hires: 148 against
// 296.
const RgbImage& target(bool mc) {
    static const RgbImage wide = photo_like(148, 200), hires = photo_like(296, 200);
    return mc ? wide : hires;
}

// What a case changes of the solver's input; the input holds references, so the case's settings
// live beside it.
struct Solve {
    bool mc = true;
    Dither dither;
    ColorMask allowed = ALL_COLORS;
    OptionalColor background;
    std::vector<OptionalColor> lines;
    bool refine = false;

    FliSolution solve() const {
        // The input is a temporary that refers to this object's members, so it is used only within
        // this call.
        return solve_fli_cells({mc, target(mc), palette(), allowed, dither, background, lines, std::nullopt, refine});
    }
};

// The method is set to none before the change runs, so a case gets dithering only if its lambda
// asks for it.
Solve with(std::function<void(Solve&)> change) {
    Solve s;
    s.dither.method = DitherMethod::none;
    change(s);
    return s;
}

// Every line a background of its own, changing every eight lines.
std::vector<OptionalColor> every_line() {
    std::vector<OptionalColor> out(200);
    for (std::size_t y = 0; y < 200; ++y) out[y] = static_cast<std::uint8_t>(y / 8 % 16);
    return out;
}

TEST(SolveFliCells, SettingsCases) {
    const FliSolution plain = with([](Solve&) {}).solve();
    // Stops the test here if no background was chosen, since the optional is dereferenced below.
    ASSERT_TRUE(plain.background);
    EXPECT_EQ(plain.backgrounds_tried.size(), 4u);
    EXPECT_EQ(std::ranges::count(plain.backgrounds_tried, *plain.background), 1);
    const ColorMask without_six = static_cast<ColorMask>(ALL_COLORS & ~color_bit(6));

    // The checks may capture locals of the test by reference, because every case is run before the
    // test returns.
    struct Case {
        std::string name;
        Solve setup;
        std::function<void(const FliSolution&)> check;
    };
    const std::vector<Case> cases = {
        {"an allowed fixed background is the background", with([](Solve& s) { s.background = 6; }),
         [](const FliSolution& r) {
             EXPECT_EQ(r.background, 6);
             EXPECT_EQ(r.backgrounds_tried, (std::vector<std::uint8_t>{6}));
         }},
        {"a fixed background that isn't allowed counts as unset",
         with([&](Solve& s) { s.background = 6, s.allowed = without_six; }),
         [&](const FliSolution& r) {
             // The expected result is a fresh run with the same allowed colours and no background
             // set; all its results must match, not just the colour chosen.
             const FliSolution unset = with([&](Solve& s) { s.allowed = without_six; }).solve();
             EXPECT_EQ(r.background, unset.background);
             EXPECT_EQ(r.backgrounds_tried, unset.backgrounds_tried);
             EXPECT_EQ(r.pixels, unset.pixels);
             EXPECT_EQ(std::ranges::count(r.pixels.data, 6), 0);
         }},
        {"every line's own background: one background is tried", with([](Solve& s) { s.lines = every_line(); }),
         [](const FliSolution& r) { EXPECT_EQ(r.backgrounds_tried.size(), 1u); }},
        {"every line's own background at Best: one background is tried",
         with([](Solve& s) { s.lines = every_line(), s.refine = true; }),
         [](const FliSolution& r) { EXPECT_EQ(r.backgrounds_tried.size(), 1u); }},
        {"one line without: four are tried", with([](Solve& s) {
             // A single line that still depends on the shared background is enough to bring back
             // the search over four.
             s.lines = every_line();
             s.lines[199].reset();
         }),
         [](const FliSolution& r) { EXPECT_EQ(r.backgrounds_tried.size(), 4u); }},
        {"at Best every allowed colour is tried", with([&](Solve& s) { s.allowed = without_six, s.refine = true; }),
         [](const FliSolution& r) {
             // The list is in ascending order with 6 left out, so the order of trying is checked
             // as well as the set.
             EXPECT_EQ(r.backgrounds_tried,
                       (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(c.setup.solve());
    }
}

// With one colour allowed every pixel takes it, whatever a line's own background is.
TEST(SolveFliCells, OneAllowedColourIsEveryPixel) {
    for (const bool mc : {false, true})
        for (const DitherMethod method : {DitherMethod::none, DitherMethod::floyd, DitherMethod::bayer4}) {
            SCOPED_TRACE(fmt::format("{} {}", mc ? "multicolour" : "hires", method.name()));
            const FliSolution r = with([&](Solve& s) {
                                      s.mc = mc;
                                      s.dither.method = method;
                                      s.allowed = color_bit(5);
                                      if (mc) s.lines = every_line();
                                  }).solve();
            EXPECT_EQ(r.pixels.data, std::vector<std::uint8_t>(r.pixels.data.size(), 5));
            EXPECT_EQ(r.pixels.w, mc ? 148u : 296u);
            // Only multicolour solutions carry a background; hires leaves it empty.
            EXPECT_EQ(r.background.has_value(), mc);
        }
}

// An ordered method is tried against none, both dithered with the method: the lower score wins.
TEST(SolveFliCells, AnOrderedMethodKeepsTheBetterOfItselfAndNone) {
    for (const bool mc : {false, true}) {
        SCOPED_TRACE(mc ? "multicolour" : "hires");
        const Solve setup = with([&](Solve& s) {
            s.mc = mc;
            s.dither.method = DitherMethod::bayer4;
        });
        // This input has to repeat the settings of `setup` by hand, as the two kinds solved below
        // are compared with what setup.solve() keeps.
        const FliSolveInput input{mc,           target(mc), palette(),    ALL_COLORS, setup.dither,
                                  std::nullopt, {},         std::nullopt, false};
        const FliContext context(input);
        const FliSolution ordered = solve_fli_kind(context, DitherMethod::bayer4, false);
        const FliSolution none = solve_fli_kind(context, DitherMethod::none, false);
        const auto score = [&](const FliSolution& r) {
            return cell_solver::score_indexed_pixels(target(mc), r.pixels.data, palette(), mc ? 2 : 1, 1);
        };
        // If both kinds gave the same pixels, the comparison below would hold whichever one was
        // kept.
        ASSERT_NE(ordered.pixels, none.pixels);
        const FliSolution kept = setup.solve();
        // The strict comparison lets none win only with a lower score; equal scores select the
        // ordered result.
        EXPECT_EQ(kept.pixels, score(none) < score(ordered) ? none.pixels : ordered.pixels);
        // For hires both sides are empty optionals, which compare equal.
        EXPECT_EQ(kept.background, score(none) < score(ordered) ? none.background : ordered.background);
    }
    // A picture both show alike: a tie keeps the method's own cells.
    const RgbImage flat(148, 200, palette_rgb(palette(), 7));
    Dither dither;
    dither.method = DitherMethod::bayer4;
    const FliSolveInput input{true, flat, palette(), ALL_COLORS, dither, std::nullopt, {}, std::nullopt, false};
    const FliSolution r = solve_fli_cells(input);
    // The picture is exactly palette colour 7, so every pixel has a perfect match and the ordered
    // pattern must not bring in another colour.
    EXPECT_EQ(r.pixels.data, std::vector<std::uint8_t>(148 * 200, 7));
}

TEST(SolveFliCells, ATargetOfAnotherSizeIsAProgrammingError) {
    // One pixel short of the multicolour width. The inputs are written out here because Solve
    // always pairs a mode with the picture of its own size; the second case gives hires the
    // 148-wide picture.
    const RgbImage narrow = photo_like(147, 200);
    Dither dither;
    EXPECT_THROW(solve_fli_cells({true, narrow, palette(), ALL_COLORS, dither, std::nullopt, {}, std::nullopt, false}),
                 Panic);
    EXPECT_THROW(
        solve_fli_cells({false, target(true), palette(), ALL_COLORS, dither, std::nullopt, {}, std::nullopt, false}),
        Panic);
}

}  // namespace
}  // namespace kelvorin::core
