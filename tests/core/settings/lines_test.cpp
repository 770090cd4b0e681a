#include "core/settings/lines.hpp"

#include <gtest/gtest.h>

#include "core/settings/settings.hpp"

namespace kelvorin::core {
namespace {

Settings lined(Format format, std::uint64_t h, std::vector<OptionalColor> bg, std::vector<OptionalColor> border) {
    Settings s;
    s.format = format;
    s.h = h;
    s.lines = {std::move(bg), std::move(border)};
    return s;
}

TEST(ExpandLineList, Cases) {
    const OptionalColor u;
    struct Case {
        std::vector<OptionalColor> list;
        std::size_t lines;
        std::uint8_t fill;
        std::optional<LineList> want;
    };
    const Case cases[] = {
        {{}, 4, 1, std::nullopt},
        {{u, u}, 4, 1, std::nullopt},
        {{u, 3}, 4, 1, LineList{1, 3, 1, 1}},
        {{17}, 3, 0, LineList{1, 0, 0}},      // colours cut to four bits
        {{u, 2}, 3, 0x1e, LineList{14, 2, 14}},  // the fill too
        {{u, u, u, 5}, 2, 7, LineList{7, 7}},  // set only past the lines: present, all fill
        {{4}, 0, 7, LineList{}},               // no lines: present and empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(expand_line_list(c.list, c.lines, c.fill), c.want) << testing::PrintToString(c.list);
}

TEST(LineColorsResolve, WhichFormatsHaveWhichList) {
    struct Case {
        Format format;
        bool bg, border;
    };
    const Case cases[] = {
        {Format::hires, false, true},     {Format::koala, true, true},   {Format::koalafli, true, false},
        {Format::afli, false, true},      {Format::fli, true, true},     {Format::hiresfli, false, false},
        {Format::ecm, false, false},      {Format::mixed, false, false}, {Format::koalaspr, false, false},
        {Format::koalascpu, false, false}, {Format::hires16, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Format(c.format).name());
        const Settings s = lined(c.format, 4, {std::nullopt, 3}, {5});
        const ResolvedLines r = LineColors::resolve(s, 9, 2);
        EXPECT_EQ(r.bg.has_value(), c.bg);
        EXPECT_EQ(r.border.has_value(), c.border);
        if (c.border) {
            EXPECT_EQ(r.border, (LineList{5, 2, 2, 2}));
        }
        const LineList backgrounds = line_backgrounds(s, 9);
        EXPECT_EQ(backgrounds, (c.bg ? LineList{9, 3, 9, 9} : LineList(4, 9)));
        EXPECT_EQ(line_borders(s, 9, 2, false).has_value(), c.border);
    }
}

TEST(LineColorsResolve, NoSetEntryGivesNoList) {
    const Settings s = lined(Format::koala, 3, {std::nullopt}, {});
    EXPECT_EQ(LineColors::resolve(s, 1, 2), ResolvedLines{});
    EXPECT_EQ(line_backgrounds(s, 0x13), (LineList{3, 3, 3}));
    EXPECT_EQ(line_borders(s, 1, 2, true), std::nullopt);
}

TEST(LineColorsResolve, HeightZeroWithASetEntryIsAnEmptyList) {
    const Settings s = lined(Format::koala, 0, {4}, {4});
    const ResolvedLines r = LineColors::resolve(s, 0, 0);
    EXPECT_EQ(r.bg, LineList{});
    EXPECT_EQ(r.border, LineList{});
}

TEST(LineColorsResolve, KoalafliPairsItsBackgrounds) {
    const OptionalColor u;
    const std::pair<std::vector<OptionalColor>, LineList> cases[] = {
        {{u, u, 2, u, u, u, u}, {0, 2, 2, 0, 0, 0, 0}},         // line 2 alone shows on 1 and 2
        {{u, u, u, u, u, 5, 6}, {0, 0, 0, 0, 0, 5, 5}},         // lines 5 and 6: line 5 wins
        {{7, u, u, u, u, u, u}, {7, 0, 0, 0, 0, 0, 0}},         // line 0 is alone
        {{u, u, u, u, u, u, u, 8}, {0, 0, 0, 0, 0, 0, 0, 8}},   // even length: the last line is alone
        {{u, 3, u, u}, {0, 3, 3, 0}},
    };
    for (const auto& [bg, want] : cases) {
        const Settings s = lined(Format::koalafli, want.size(), bg, {});
        EXPECT_EQ(LineColors::resolve(s, 0, 0).bg, want) << testing::PrintToString(bg);
    }
}

// Background 0 up to `change` and 6 from it; border `border` on the line `change`, 14 elsewhere.
Settings fli_change(std::size_t change, std::uint8_t border) {
    std::vector<OptionalColor> bg(200), borders(200, 14);
    for (std::size_t i = change; i < 200; ++i) bg[i] = 6;
    for (std::size_t i = 0; i < change; ++i) bg[i] = 0;
    borders[change] = border;
    return lined(Format::fli, 200, bg, borders);
}

TEST(FliBorderLines, TheRuleAtLines9_10And197) {
    {
        // The border equals the new background: it may change.
        const auto borders = line_borders(fli_change(10, 6), 0, 14, true);
        ASSERT_TRUE(borders);
        EXPECT_EQ((*borders)[9], 14);
        EXPECT_EQ((*borders)[10], 6);
    }
    {
        // Otherwise line 10 takes what line 9 got.
        const auto borders = line_borders(fli_change(10, 2), 0, 14, true);
        EXPECT_EQ((*borders)[10], 14);
        EXPECT_EQ((*borders)[11], 14);
    }
    {
        // From line 197 on the rule no longer holds the border back.
        const auto borders = line_borders(fli_change(197, 2), 0, 14, true);
        EXPECT_EQ((*borders)[197], 2);
    }
    {
        // The rule is applied only when asked, and only to fli.
        EXPECT_EQ((*line_borders(fli_change(10, 2), 0, 14, false))[10], 2);
        Settings afli = fli_change(10, 2);
        afli.format = Format::afli;
        EXPECT_EQ((*line_borders(afli, 0, 14, true))[10], 2);
    }
    {
        // Without a background list every line has the picture's background, which never changes.
        Settings plain = fli_change(10, 2);
        plain.lines.bg.clear();
        EXPECT_EQ((*line_borders(plain, 0, 14, true))[10], 2);
    }
}

TEST(FliBorderLines, AKeptColourCarriesOverSeveralLines) {
    const LineList bg{0, 1, 2, 2, 3, 3};
    const LineList border{5, 6, 7, 8, 3, 9};
    // Line 1 changes and keeps 5; line 2 changes and keeps it again; line 3 is free; line 4 changes
    // to its own border colour; line 5 is free.
    EXPECT_EQ(fli_border_lines(bg, border), (LineList{5, 5, 5, 8, 3, 9}));
    EXPECT_EQ(fli_border_lines(LineList{1, 2, 3}, LineList{4}), LineList{4});
    EXPECT_EQ(fli_border_lines(LineList{}, LineList{4}), LineList{});
}

}  // namespace
}  // namespace kelvorin::core
