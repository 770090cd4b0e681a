// Where fonts are installed on Linux, as fontconfig's default folders lie: each folder of
// $XDG_DATA_DIRS (default /usr/local/share:/usr/share) with "fonts" appended, then the user's
// $XDG_DATA_HOME/fonts (default ~/.local/share/fonts) and ~/.fonts. A relative or empty entry is
// ignored, as the XDG rules say. Another system swaps only this file.
#include "api/text/font_list.hpp"

#include "core/project/paths.hpp"

#include <cstdlib>
#include <string_view>

namespace kelvorin::api::text {
namespace {

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
}

}  // namespace

std::vector<std::filesystem::path> font_folders() {
    std::vector<std::filesystem::path> folders;
    std::string_view dirs = environment("XDG_DATA_DIRS");
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    while (true) {
        const std::size_t colon = dirs.find(':');
        const std::filesystem::path dir(dirs.substr(0, colon));
        if (dir.is_absolute()) folders.push_back(dir / "fonts");
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    const std::optional<std::string> home = core::home_folder();
    const std::filesystem::path data_home(environment("XDG_DATA_HOME"));
    if (data_home.is_absolute()) folders.push_back(data_home / "fonts");
    else if (home) folders.push_back(std::filesystem::path(*home) / ".local/share/fonts");
    if (home) folders.push_back(std::filesystem::path(*home) / ".fonts");
    return folders;
}

}  // namespace kelvorin::api::text
