/*
 * Pins the shell's fixed settings and its permission rules: window facts, content policy, which
 * window may ask for which operation, and which links may be opened. operation_granted needs both
 * a known label and a granted operation. Links have two separate rules, link_allowed for one site
 * and path, and clicked_link_scheme_allowed for the scheme alone. One test runs the addresses
 * found in the compiled-in scripts through the first of these, and is skipped when there are none.
 */
#include "app/shell_config.hpp"

#include "app/assets.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kelvorin::app {
namespace {

TEST(ShellConfig, DeclaredWindowFacts) {
    EXPECT_EQ(main_window.label, "main");
    EXPECT_EQ(main_window.page, "index.html");
    EXPECT_EQ(main_window.title, "Kelvorin");
    EXPECT_EQ(main_window.width, 1440);
    EXPECT_EQ(main_window.height, 900);
    EXPECT_EQ(main_window.min_width, 960);
    EXPECT_EQ(main_window.min_height, 600);
    EXPECT_FALSE(main_window.decorated);
    EXPECT_TRUE(main_window.file_drops);
    EXPECT_EQ(preview_page, "index.html?preview=1");
}

TEST(ShellConfig, PolicyIsSevenDirectivesInOrder) {
    // Compared as one string, so the order and the spacing between directives count too.
    EXPECT_EQ(content_security_policy,
              "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
              "script-src 'self'; connect-src 'self' ipc: http://ipc.localhost; object-src 'none'; "
              "base-uri 'self'");
}

TEST(Capability, MainAndPreviewHaveTheSameGrants) {
    // Walks the list itself, so an operation added to it is checked for both windows without a
    // change here.
    for (const auto op : granted_operations) {
        EXPECT_TRUE(operation_granted("main", op)) << op;
        EXPECT_TRUE(operation_granted("preview", op)) << op;
    }
    // Named outright because the loop above wouldn't notice if this operation were dropped from
    // the list.
    EXPECT_TRUE(operation_granted("main", "window|destroy"));
    EXPECT_TRUE(operation_granted("preview", "window|destroy"));
}

TEST(Capability, OperationsOutsideTheGrantAreRefused) {
    // The last entries are near misses of window|set_title: a trailing blank, a capital, a missing
    // prefix. The match must be exact.
    for (const auto op : {"window|set_size", "window|set_position", "window|set_decorations", "window|hide",
                          "window|set_fullscreen", "dialog|message", "opener|reveal_item_in_dir",
                          "window-state|save_window_state", "menu|new", "tray|new", "path|resolve", "",
                          "window|set_title ", "Window|set_title", "set_title"})
        EXPECT_FALSE(operation_granted("main", op)) << op;
}

TEST(Capability, AWindowTheShellDoesNotKnowMayAskForNothing) {
    // Labels are matched exactly as well: a change of case, a trailing blank or an added digit
    // makes a stranger.
    for (const auto label : {"", "stranger", "Main", "main ", "PREVIEW", "preview2"}) {
        EXPECT_FALSE(known_window(label)) << label;
        EXPECT_FALSE(operation_granted(label, "window|set_title")) << label;
        EXPECT_FALSE(operation_granted(label, "opener|open_url")) << label;
        // Both known windows hold this operation, so here the refusal can only come from the
        // label.
        EXPECT_FALSE(operation_granted(label, "window|destroy")) << label;
    }
    EXPECT_TRUE(known_window("main"));
    EXPECT_TRUE(known_window("preview"));
}

TEST(LinkOpener, OnlyTheMakersPagesUnderKelvorin) {
    const std::string site = std::string("https://") + KELVORIN_SITE_HOST;
    EXPECT_EQ(link_pattern(), site + "/kelvorin*");
    // The star follows "kelvorin" directly, with no slash between, which is why /kelvorin-anything
    // passes.
    for (const auto& ok : {site + "/kelvorin", site + "/kelvorin/help", site + "/kelvorin/download?v=1.5.8#x",
                           site + "/kelvorin-anything"})
        EXPECT_TRUE(link_allowed(ok)) << ok;
    // The address with .evil.invalid starts with the right host's text but names another host, so
    // comparing the host as a mere prefix wouldn't be enough. Blanks and line breaks are refused
    // even below the right path.
    for (const auto& refused :
         {site + "/other", site + "/", site, std::string("http://") + KELVORIN_SITE_HOST + "/kelvorin/help",
          std::string("https://elsewhere.invalid/kelvorin"), site + ".evil.invalid/kelvorin",
          std::string("HTTPS://") + KELVORIN_SITE_HOST + "/kelvorin", site + "/kelvorin/a b",
          site + "/kelvorin/\n", std::string("javascript:alert(1)"), std::string()})
        EXPECT_FALSE(link_allowed(refused)) << refused;
}

// Every address of the maker's site in the page as built (the help page, the maker's page, the
// fallback download page) must be one the shell's opener opens.
TEST(LinkOpener, ThePagesOwnLinksOpen) {
    const std::string site = std::string("https://") + KELVORIN_SITE_HOST + "/";
    // A set, so an address used in several places is checked once.
    std::set<std::string> found;
    for (const auto& file : embedded_assets()) {
        if (!file.path.ends_with(".js")) continue;
        const auto asset = find_asset("/" + std::string(file.path), std::nullopt);
        ASSERT_TRUE(asset.has_value()) << file.path;
        const std::string text(asset->bytes.begin(), asset->bytes.end());
        for (auto at = text.find(site); at != std::string::npos; at = text.find(site, at + 1)) {
            // An address is taken to run up to the next quote or backtick, as in a script's string
            // literal. With none left, end is npos and substr takes the rest of the text.
            const auto end = text.find_first_of("\"'`", at);
            found.insert(text.substr(at, end - at));
        }
    }
    if (found.empty()) GTEST_SKIP() << "the program was built without its interface";
    EXPECT_TRUE(found.contains(site + "kelvorin/"));
    EXPECT_TRUE(found.contains(site + "kelvorin/help/"));
    for (const auto& address : found) EXPECT_TRUE(link_allowed(address)) << address;
}

TEST(LinkOpener, ClickedLinksOnlyToTheFourSchemes) {
    // Here the scheme's case doesn't matter, unlike in link_allowed, which refuses HTTPS in
    // capitals.
    for (const auto ok : {"http://example.org/", "https://example.org/", "mailto:a@example.org", "tel:+123",
                          "HTTPS://example.org/"})
        EXPECT_TRUE(clicked_link_scheme_allowed(ok)) << ok;
    for (const auto refused : {"file:///etc/passwd", "javascript:void(0)", "kelvorin://localhost/x", "ftp://x/",
                               "data:text/html,x", "no-scheme", ""})
        EXPECT_FALSE(clicked_link_scheme_allowed(refused)) << refused;
}

}  // namespace
}  // namespace kelvorin::app
