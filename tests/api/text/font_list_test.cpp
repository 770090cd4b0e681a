/*
 * Checks the font list from the folder search up to the "fonts" command. FontWalk lays out font
 * folders in a temporary tree, points the environment at them and calls list_fonts afresh, so its
 * tests see which files are taken, how names are sorted and which duplicates drop out. The command
 * test instead uses the list that is cached once for the whole test program, and shows that a
 * later change on disk does not alter the reply.
 */
#include "api/text/font_list.hpp"

#include "api/app.hpp"
#include "api/channel.hpp"
#include "core/json/writer.hpp"
#include "tests/api/text/font_fixtures.hpp"
#include "tests/core/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kelvorin::api::text {
namespace {

namespace fs = std::filesystem;
using core::testing::TempFolder;

// The multiplication sign is written as its two UTF-8 bytes; the space after it ends the hex
// escape, which would otherwise take in a following digit.
const std::vector<FontEntry> BUILT_IN{{"builtin:8x8", "8 \xC3\x97 8 C64 style (built in)"},
                                      {"builtin:3x5", "3 \xC3\x97 5 pixels (built in)"}};

struct FontWalk : ::testing::Test {
    TempFolder tree;
    std::string system = tree / "system/fonts";
    std::string user = tree / "user/fonts";
    std::string home = tree / "home";

    std::vector<FontEntry> list() {
        // The variables are changed for this one call and put back when it returns. Of the three
        // data folders only the last holds fonts: the walk must get past a relative entry and a
        // missing one.
        ScopedEnvironment environment({{"XDG_DATA_DIRS", "relative/share:" + (tree / "missing") + ":" + (tree / "system")},
                                       {"XDG_DATA_HOME", tree / "user"},
                                       {"HOME", home}});
        return list_fonts();
    }
};

TEST_F(FontWalk, TakesFontFilesByExtensionDownFourLevelsSortedByLowerCaseSystemFirst) {
    place_font("two-us.ttf", system + "/A.TTF");
    place_font("three.ttc", system + "/b.OtC");
    place_font("german-then-us.ttf", system + "/c.ttf.bak");
    place_font("german-then-us.ttf", system + "/d.woff");
    // Neither "ttf" nor ".ttf" has an extension as std::filesystem counts it, so both files stay
    // out of the list.
    place_font("german-then-us.ttf", system + "/ttf");
    place_font("german-then-us.ttf", system + "/.ttf");
    place_font("typographic.ttf", system + "/x.ttf/e.ttf");
    // Four folders below the font folder is the deepest level still read; the next file, one
    // folder further down, is not listed.
    place_font("padded.ttf", system + "/1/2/3/4/deep4.ttf");
    place_font("utf16.ttf", system + "/1/2/3/4/5/deep5.ttf");
    place_font("style-regular.ttf", system + "/styled.ttf");
    place_font("mac-only.ttf", tree / "elsewhere/linked.otf");
    fs::create_symlink(tree / "elsewhere", system + "/link");
    // "STYLED" and "Styled" are both listed, as duplicates are matched by exact case, but they
    // sort as equals and the system one comes first. The second "Styled", in the user folder, is
    // dropped.
    place_font("styled-caps.ttf", user + "/caps.ttf");
    place_font("style-regular.ttf", user + "/styled-again.ttf");
    place_font("ezard.ttf", user + "/ezard.ttf");
    // Named "Éclair" with a capital, it must fall between "ébène" and "ézard". Sorted without
    // lowering the case of É, it would come before both.
    place_font("eclair.ttf", user + "/eclair.ttf");
    place_font("ebene.ttf", user + "/ebene.ttf");
    place_font("style-italic.ttf", home + "/.fonts/italic.ttf");

    std::vector<FontEntry> expected = BUILT_IN;
    const std::vector<FontEntry> faces{
        {system + "/link/linked.otf", "Caf? Cr?me"},
        {system + "/b.OtC#1", "Collected Bold"},
        {system + "/b.OtC#2", "Collected Italic"},
        {system + "/A.TTF", "First"},
        {system + "/1/2/3/4/deep4.ttf", "Padded Sans Italic"},
        {system + "/styled.ttf", "Styled"},
        {user + "/caps.ttf", "STYLED"},
        {home + "/.fonts/italic.ttf", "Styled Italic"},
        {system + "/x.ttf/e.ttf", "Typo Family Semibold"},
        {user + "/ebene.ttf", "\u00E9b\u00E8ne"},
        {user + "/eclair.ttf", "\u00C9clair"},
        {user + "/ezard.ttf", "\u00E9zard"},
    };
    expected.insert(expected.end(), faces.begin(), faces.end());
    EXPECT_EQ(list(), expected);
}

TEST_F(FontWalk, NoFontFolderGivesTheTwoBuiltInsAlone) {
    EXPECT_EQ(list(), BUILT_IN);
    const fs::path no_home = tree / "nobody";
    // With both XDG variables unset the standard folders are used. The home folder does not exist,
    // yet its two paths are returned, so this step does not test for existence.
    ScopedEnvironment environment({{"XDG_DATA_DIRS", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}, {"HOME", no_home}});
    EXPECT_EQ(font_folders(), (std::vector<fs::path>{"/usr/local/share/fonts", "/usr/share/fonts",
                                                     no_home / ".local/share/fonts", no_home / ".fonts"}));
}

TEST_F(FontWalk, LinkLoopsEndAtTheDepthLimit) {
    place_font("two-us.ttf", system + "/A.ttf");
    fs::create_symlink(system, system + "/loop");
    const auto fonts = list();
    // Found again down the loop, four levels at most; the name is listed once.
    ASSERT_EQ(fonts.size(), 3u);
    EXPECT_EQ(fonts[2].name, "First");
}

TEST(FontsCommand, RepliesTheListBuiltOnceWithTheBuiltInsFirst) {
    // Must come before the first command: it builds the cached list while the environment points
    // at the test tree.
    ListedFonts& fonts = listed_fonts();
    App app(unavailable_pipeline(), fonts.tree / "data");
    const CommandReply first = run_command_caught(app, "fonts", json::Value{{"ignored", 1}}, {});
    ASSERT_TRUE(first.ok()) << *first.failure;
    EXPECT_TRUE(first.bytes.empty());
    const json::Value& list = first.json.at("fonts");
    ASSERT_GE(list.size(), 7u);
    EXPECT_EQ(core::json::compact_text(list[0]), "{\"id\":\"builtin:8x8\",\"name\":\"8 \xC3\x97 8 C64 style (built in)\"}");
    EXPECT_EQ(list[1].at("name"), "3 \xC3\x97 5 pixels (built in)");
    const auto listed = [&](const json::Value& reply, const std::string& id) {
        for (const json::Value& entry : reply.at("fonts"))
            if (entry.at("id") == id) return true;
        return false;
    };
    EXPECT_TRUE(listed(first.json, fonts.gone));
    EXPECT_TRUE(listed(first.json, fonts.three + "#2"));

    // The file stays away for the rest of the run, so no other test may rely on it. An equal
    // second reply shows that the folders were not read again.
    fs::remove(fonts.gone);
    const CommandReply second = run_command_caught(app, "fonts", json::Value(), {});
    EXPECT_EQ(second.json, first.json);
}

}  // namespace
}  // namespace kelvorin::api::text
