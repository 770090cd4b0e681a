// The text tool's fixture fonts (tests/data/make_fonts.py), font folders laid out in temporary
// trees that the XDG variables point at, and what fc-scan says of a font file.
#pragma once

#include "api/text/font_list.hpp"
#include "tests/core/temp_folder.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace kelvorin::api::text {

inline std::string fixture_font(const std::string& name) { return std::string(KELVORIN_TEST_DATA) + "/fonts/" + name; }

inline const std::string DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Sets environment variables (an empty optional unsets) and puts the old values back at the end.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::map<std::string, std::optional<std::string>>& values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
            set(name, value);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) set(name, value);
    }

private:
    static void set(const std::string& name, const std::optional<std::string>& value) {
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

// Copies a fixture to `path`, making its folders.
inline void place_font(const std::string& fixture, const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(fixture_font(fixture), path, std::filesystem::copy_options::overwrite_existing);
}

// The run's font list, built once for the whole test program from one system font folder:
// the square font, the three-face collection, DejaVu Sans when installed, a copy of the italic
// fixture that tests may damage, one that a test removes, and one in a folder named "a#x".
struct ListedFonts {
    core::testing::TempFolder tree;
    std::string folder = tree / "share/fonts";
    std::string square = folder + "/square.ttf";
    std::string three = folder + "/three.ttc";
    std::string dejavu = folder + "/DejaVuSans.ttf";
    std::string hostile = folder + "/hostile.ttf";
    std::string gone = folder + "/gone.ttf";
    std::string hash_folder = folder + "/a#x/font.ttf";
    bool has_dejavu = std::filesystem::exists(DEJAVU_SANS);

    ListedFonts() {
        place_font("square.ttf", square);
        place_font("three.ttc", three);
        place_font("style-italic.ttf", hostile);
        place_font("typographic.ttf", gone);
        place_font("padded.ttf", hash_folder);
        if (has_dejavu) std::filesystem::create_symlink(DEJAVU_SANS, dejavu);
        ScopedEnvironment environment({{"XDG_DATA_DIRS", tree / "share"},
                                       {"XDG_DATA_HOME", tree / "no-user"},
                                       {"HOME", tree / "no-home"}});
        cached_font_list();
    }
};

inline ListedFonts& listed_fonts() {
    static ListedFonts fonts;
    return fonts;
}

// The number of faces fontconfig finds in a file, named instances of a variable face not counted.
inline std::size_t fc_scan_face_count(const std::string& path) {
    const std::string command = "fc-scan --format '%{index}\\n' '" + path + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return 0;
    std::set<unsigned long> faces;
    char line[64];
    while (std::fgets(line, sizeof line, pipe)) faces.insert(std::stoul(line) & 0xFFFF);
    ::pclose(pipe);
    return faces.size();
}

}  // namespace kelvorin::api::text
