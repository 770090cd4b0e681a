#include "platform/data_folder.hpp"

#include <cstdlib>

namespace kelvorin::platform {

std::filesystem::path data_folder() {
    // An XDG_DATA_HOME that is not an absolute path is to be ignored, as the XDG rules say.
    std::filesystem::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && std::filesystem::path(xdg).is_absolute()) {
        base = xdg;
    } else if (home && *home) {
        base = std::filesystem::path(home) / ".local/share";
    } else {
        std::error_code ec;
        base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
    }
    return base / "Kelvorin";
}

}  // namespace kelvorin::platform
