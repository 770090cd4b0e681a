/*
 * Checks what read_font_faces lists for font files: a usable face gives an id made from its path
 * and a name read from the font's naming table, and a face without a usable name is left out. The
 * tests go from prepared fixtures to the machine's installed fonts, then to damaged copies and
 * hand-built naming tables. faces_of and names_of reduce a result to what a case compares;
 * font_face_label and lookup_font_name are also called directly.
 */
#include "api/text/font_faces.hpp"

#include "tests/api/text/font_fixtures.hpp"
#include "tests/core/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace kelvorin::api::text {
namespace {

using core::testing::TempFolder;
using core::testing::file_text;
using core::testing::put_file;

std::vector<FontEntry> faces_of(const std::string& path) {
    const std::vector<std::filesystem::path> paths{path};
    return read_font_faces(paths);
}

std::vector<std::string> names_of(const std::vector<FontEntry>& entries) {
    std::vector<std::string> names;
    for (const FontEntry& e : entries) names.push_back(e.name);
    return names;
}

TEST(FontFaces, EachNamingCaseGivesItsLabel) {
    struct Case {
        const char* file;
        std::vector<std::string> names;
    };
    // An empty list means that the file gives no entry. The style-regular, style-lower and
    // style-upper rows expect the family alone, while style-italic keeps its style; with
    // style-only the space that joins the two parts stays, giving " Bold".
    const Case cases[] = {
        {"mac-only.ttf", {"Caf? Cr?me"}},
        {"mac-then-german.ttf", {"Windows Familie"}},
        {"german-then-mac.ttf", {"Windows Familie"}},
        {"german-then-us.ttf", {"English"}},
        {"us-then-german.ttf", {"English"}},
        {"two-us.ttf", {"First"}},
        {"mac-other-language.ttf", {"Mac English"}},
        {"other-platform.ttf", {}},
        {"typographic.ttf", {"Typo Family Semibold"}},
        {"blank-top.ttf", {}},
        {"padded.ttf", {"Padded Sans Italic"}},
        {"style-regular.ttf", {"Styled"}},
        {"style-lower.ttf", {"Styled"}},
        {"style-upper.ttf", {"Styled"}},
        {"style-italic.ttf", {"Styled Italic"}},
        {"style-only.ttf", {" Bold"}},
        {"utf16.ttf", {"Sm\u00F6rg\uFFFD\U0001F600"}},
        {"record-past-end.ttf", {}},
        {"eleven.ttf", {}},
        {"five-byte-name.ttf", {}},
        {"count0.ttc", {}},
        {"missing.ttf", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(names_of(faces_of(fixture_font(c.file))), c.names) << c.file;
}

TEST(FontFaces, FacesOfACollectionKeepTheirNumbers) {
    const std::string three = fixture_font("three.ttc");
    // Face 0 is not listed, yet the others keep #1 and #2: the number is the face's place in the
    // collection, not in the result.
    EXPECT_EQ(faces_of(three),
              (std::vector<FontEntry>{{three + "#1", "Collected Bold"}, {three + "#2", "Collected Italic"}}));

    const std::string one = fixture_font("count1.ttc");
    // A collection with one listed face here has its bare path as id, like a plain font file.
    EXPECT_EQ(faces_of(one), (std::vector<FontEntry>{{one, "Square Test"}}));

    const std::string hundred = fixture_font("count100.ttc");
    const auto entries = faces_of(hundred);
    ASSERT_EQ(entries.size(), 64u);
    EXPECT_EQ(entries.front().id, hundred + "#0");
    EXPECT_EQ(entries.back().id, hundred + "#63");

    const std::string plain = fixture_font("square.ttf");
    EXPECT_EQ(faces_of(plain), (std::vector<FontEntry>{{plain, "Square Test"}}));
}

TEST(FontFaces, FilesAreReadInTheirOrderAndAPathThatIsNotUtf8ReadsWithReplacement) {
    TempFolder folder;
    // The byte E9 on its own is not valid UTF-8. The file is opened by its real bytes, but its id
    // has U+FFFD in that place, so the id is no longer the file's exact path.
    const std::string odd = folder / "caf\xE9.ttf";
    put_file(odd, file_text(fixture_font("style-italic.ttf")));
    const std::vector<std::filesystem::path> paths{fixture_font("two-us.ttf"), odd, fixture_font("eleven.ttf"),
                                                   fixture_font("three.ttc")};
    const auto entries = read_font_faces(paths);
    EXPECT_EQ(names_of(entries), (std::vector<std::string>{"First", "Styled Italic", "Collected Bold", "Collected Italic"}));
    EXPECT_EQ(entries[1].id, folder / "caf\uFFFD.ttf");
}

TEST(FontFaces, LabelsOfFaces) {
    EXPECT_EQ(font_face_label("/f/a.ttf", 1, 0), "/f/a.ttf");
    EXPECT_EQ(font_face_label("/f/a.ttc", 2, 1), "/f/a.ttc#1");
    EXPECT_EQ(font_face_label("/f/a.ttc", 64, 63), "/f/a.ttc#63");
}

TEST(FontFaces, MachineFontsHaveFcScansFaceCountsAndDejaVuSansItsName) {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(dejavu)) GTEST_SKIP() << "fonts-dejavu-core is not installed (scripts/setup)";
    EXPECT_EQ(faces_of(dejavu), (std::vector<FontEntry>{{dejavu, "DejaVu Sans Book"}}));
    // Comes after the DejaVu check, so a machine without fc-scan still runs that part.
    if (std::system("command -v fc-scan >/dev/null 2>&1") != 0) GTEST_SKIP() << "fc-scan is not installed (scripts/setup)";
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("/usr/share/fonts")) {
        const std::string path = entry.path().string();
        const std::string ext = entry.path().extension().string();
        // fc_scan_face_count puts the path between single quotes in a shell command, so a quote in
        // the path would end the quoting early.
        if (!entry.is_regular_file() || path.find('\'') != std::string::npos) continue;
        if (ext != ".ttf" && ext != ".otf" && ext != ".ttc" && ext != ".otc") continue;
        ++files;
        EXPECT_EQ(faces_of(path).size(), fc_scan_face_count(path)) << path;
    }
    // Without this, a tree with no matching files would pass with nothing compared.
    EXPECT_GT(files, 0u);
}

// Damaged copies of every fixture: cut at every 4th byte, counts made huge, bytes replaced at
// random. None may read past its file or crash (the sanitizer run checks the reads).
TEST(FontFacesHostile, DamagedCopiesOfEveryFixtureGiveNamesOrNothing) {
    TempFolder folder;
    std::mt19937 random(49);
    std::vector<std::filesystem::path> paths;
    for (const auto& fixture : std::filesystem::directory_iterator(fixture_font(""))) {
        const std::string bytes = file_text(fixture.path().string());
        const std::string stem = folder / fixture.path().filename().string();
        for (std::size_t cut = 0; cut < bytes.size(); cut += 4) {
            paths.push_back(stem + ".cut" + std::to_string(cut));
            put_file(paths.back(), bytes.substr(0, cut));
        }
        // Four bytes are overwritten and the length stays the same, so a count at one of these
        // places promises more than the file holds.
        for (const std::size_t at : {4u, 8u, 12u}) {
            if (at + 4 > bytes.size()) continue;
            std::string huge = bytes;
            huge.replace(at, 4, "\xFF\xFF\xFF\xFF");
            paths.push_back(stem + ".huge" + std::to_string(at));
            put_file(paths.back(), huge);
        }
        for (int round = 0; round < 8; ++round) {
            std::string garbage = bytes;
            // One write for every eight bytes, and at least one. The empty check must come before
            // the body, where a size of zero would be the divisor.
            for (std::size_t k = 0; k < garbage.size() / 8 + 1 && !garbage.empty(); ++k)
                garbage[random() % garbage.size()] = static_cast<char>(random());
            paths.push_back(stem + ".garbage" + std::to_string(round));
            put_file(paths.back(), garbage);
        }
    }
    for (const FontEntry& entry : read_font_faces(paths)) EXPECT_FALSE(entry.name.empty()) << entry.id;
}

TEST(FontFacesHostile, NamingTablesOfEveryShape) {
    // Record count beyond the table, storage offset beyond it, a string running off its end.
    const std::vector<std::vector<std::uint8_t>> tables = {
        {0, 0, 0xFF, 0xFF, 0, 6},
        {0, 0, 0, 1, 0xFF, 0xFF, 0, 3, 0, 1, 0x04, 0x09, 0, 1, 0, 2, 0, 0},
        {0, 0, 0, 1, 0, 18, 0, 3, 0, 1, 0x04, 0x09, 0, 1, 0xFF, 0xFF, 0, 0, 'x'},
        {0, 0, 0, 1, 0, 18, 0, 3, 0, 1, 0x04, 0x09, 0, 1, 0, 4, 0, 0, 0, 'x', 0},
    };
    for (const auto& table : tables) EXPECT_EQ(lookup_font_name(table, 1), std::nullopt);
    // The same record with a length that fits: bytes 18 and 19 are one UTF-16 unit, "x". So the
    // tables above fail for their sizes, not for their platform, language or name number.
    const std::vector<std::uint8_t> fine = {0, 0, 0, 1, 0, 18, 0, 3, 0, 1, 0x04, 0x09, 0, 1, 0, 2, 0, 0, 0, 'x'};
    EXPECT_EQ(lookup_font_name(fine, 1), "x");
}

}  // namespace
}  // namespace kelvorin::api::text
