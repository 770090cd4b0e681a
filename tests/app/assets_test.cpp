/*
 * Checks the way from a request path to a served file: asset_path gives a name below the root, or
 * empty text as a refusal, and find_asset gives the bytes and their type. The second argument of
 * find_asset picks the source, with nullopt for the files compiled in and a folder for files on
 * disk.
 */
#include "app/assets.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kelvorin::app {
namespace {

TEST(AssetPath, RootIsTheEntryPageAndQueriesAreIgnored) {
    EXPECT_EQ(asset_path("/"), "index.html");
    EXPECT_EQ(asset_path("/index.html?preview=1"), "index.html");
    EXPECT_EQ(asset_path("/assets/index-x.js#top"), "assets/index-x.js");
}

TEST(AssetPath, NothingOutsideTheRootOrHidden) {
    // A path must begin with a slash, and no segment may be empty, a dot, two dots or start with a
    // dot; a backslash is refused too.
    for (const auto path : {"", "index.html", "/../etc/passwd", "/assets/../../x", "/./index.html", "//x",
                            "/assets//x.js", "/.window-state.json", "/assets/", "/a\\b"})
        EXPECT_EQ(asset_path(path), "") << path;
}

TEST(ContentType, ByExtension) {
    EXPECT_EQ(content_type_of("index.html"), "text/html; charset=utf-8");
    EXPECT_EQ(content_type_of("assets/a.js"), "text/javascript; charset=utf-8");
    EXPECT_EQ(content_type_of("assets/a.css"), "text/css; charset=utf-8");
    EXPECT_EQ(content_type_of("x.bin"), "application/octet-stream");
}

TEST(Assets, CompiledInFilesUnpackToThemselves) {
    const auto assets = embedded_assets();
    if (assets.empty()) GTEST_SKIP() << "built without the interface";
    const auto page = find_asset("/", std::nullopt);
    ASSERT_TRUE(page);
    const std::string text(page->bytes.begin(), page->bytes.end());
    EXPECT_NE(text.find("<div id=\"root\"></div>"), std::string::npos);
    EXPECT_EQ(page->content_type, "text/html; charset=utf-8");
    for (const auto& asset : assets) {
        const auto found = find_asset("/" + std::string(asset.path), std::nullopt);
        ASSERT_TRUE(found) << asset.path;
        EXPECT_EQ(found->bytes.size(), asset.size) << asset.path;
        // Brotli can make incompressible data slightly larger. Less than 16 bytes of growth is
        // allowed, so a 10-byte file may take up to 25.
        EXPECT_LT(asset.brotli.size(), asset.size + 16) << asset.path;
    }
    EXPECT_FALSE(find_asset("/no-such-file.js", std::nullopt));
}

TEST(Assets, DevelopmentFolderServesItsFilesOnly) {
    const auto folder = std::filesystem::temp_directory_path() / "kelvorin-assets-test";
    std::filesystem::create_directories(folder / "assets");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before find_asset reads it.
    std::ofstream(folder / "assets" / "a.js") << "export {};";
    // Lies beside the served folder, so the request with /../ below names a file that exists;
    // finding nothing must then come from the path being refused.
    std::ofstream(folder.parent_path() / "kelvorin-assets-secret.txt") << "secret";
    const auto found = find_asset("/assets/a.js", folder.string());
    ASSERT_TRUE(found);
    EXPECT_EQ(std::string(found->bytes.begin(), found->bytes.end()), "export {};");
    EXPECT_FALSE(find_asset("/../kelvorin-assets-secret.txt", folder.string()));
    EXPECT_FALSE(find_asset("/missing.js", folder.string()));
    std::filesystem::remove_all(folder);
    std::filesystem::remove(folder.parent_path() / "kelvorin-assets-secret.txt");
}

}  // namespace
}  // namespace kelvorin::app
