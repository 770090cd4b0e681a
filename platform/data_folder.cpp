#include "platform/data_folder.hpp"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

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

SystemResult<void> make_private_folder(const std::string& path) {
    if (auto checked = refuse_cut_path(path); !checked) return checked;
    if (path.empty()) return std::unexpected(SystemError{ENOENT, {}});
    // Each missing folder from the top down, so the parents are private too.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (!part.empty() && part.back() != '/' && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return std::unexpected(SystemError{errno, {}});
        if (end == std::string::npos) break;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::unexpected(SystemError{errno, {}});
    if (!S_ISDIR(info.st_mode)) return std::unexpected(SystemError{ENOTDIR, {}});
    if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0) ::chmod(path.c_str(), info.st_mode & 07700);
    return {};
}

}  // namespace kelvorin::platform
