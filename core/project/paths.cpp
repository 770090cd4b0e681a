/*
 * Works on paths as text: they are split at the slashes, compared and put together again without
 * looking at the file system, so symbolic links are not followed. Only the current folder and the
 * home folder are asked of the system. project_source_paths shortens a source's path for a
 * project, relative to its folder or to the home folder, and resolve_stored_path turns such a text
 * back into a path.
 */
#include "core/project/paths.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace kelvorin::core {

namespace {

// The components after the root; the root itself is kept apart.
std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < path.size()) {
        // A missing slash gives npos, which min brings down to the path's end. Empty components
        // are skipped, so "/a//b/" gives a and b.
        const std::size_t end = std::min(path.find('/', i), path.size());
        if (end > i) out.emplace_back(path.substr(i, end - i));
        i = end + 1;
    }
    return out;
}

std::string joined(bool rooted, const std::vector<std::string>& parts) {
    std::string out = rooted ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '/';
        out += parts[i];
    }
    // Only an unrooted path without components is still empty here; the root alone is already "/".
    if (out.empty()) out = ".";
    return out;
}

// Whether `path` lies under `folder`, component by component.
bool lies_under(const std::vector<std::string>& path, const std::vector<std::string>& folder) {
    // Comparing whole components keeps /home/ab from counting as under /home/a. A path lies under
    // itself.
    if (path.size() < folder.size()) return false;
    for (std::size_t i = 0; i < folder.size(); ++i)
        if (path[i] != folder[i]) return false;
    return true;
}

}  // namespace

std::string normalize_path(std::string_view path) {
    const bool rooted = !path.empty() && path.front() == '/';
    std::vector<std::string> kept;
    for (auto& part : components(path)) {
        if (part == ".") continue;
        // A ".." cancels the name before it but not another "..". So "a/../../b" becomes "../b",
        // while "/../a" becomes "/a".
        if (part == ".." && !kept.empty() && kept.back() != "..") {
            kept.pop_back();
            continue;
        }
        // Above the root there is nothing to go back to.
        if (part == ".." && rooted && kept.empty()) continue;
        kept.push_back(std::move(part));
    }
    return joined(rooted, kept);
}

std::optional<std::string> absolute_path(std::string_view path) {
    if (!path.empty() && path.front() == '/') return normalize_path(path);
    std::string current(4096, '\0');
    // A current folder too long for the buffer makes getcwd fail, and the caller gets nothing;
    // callers here then fall back to the normalized text.
    if (::getcwd(current.data(), current.size()) == nullptr) return std::nullopt;
    current.resize(current.find('\0'));
    return normalize_path(join_path(current, path));
}

std::string folder_of(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return "";
    // The root has to keep its slash, because an empty result means that the path names no folder.
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string file_name_of(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string join_path(std::string_view a, std::string_view b) {
    // An absolute `b` replaces `a` altogether. An empty `b` after a nonempty `a` leaves a path
    // ending in a slash.
    if (a.empty() || (!b.empty() && b.front() == '/')) return std::string(b);
    std::string out(a);
    if (out.back() != '/') out += '/';
    out += b;
    return out;
}

std::optional<std::string> home_folder() {
    std::string home;
    if (const char* env = std::getenv("HOME"); env != nullptr) home = env;
    // HOME unset and HOME empty are treated alike: the account's entry is used instead.
    if (home.empty()) {
        if (const passwd* account = ::getpwuid(::getuid()); account != nullptr && account->pw_dir != nullptr)
            home = account->pw_dir;
    }
    if (home.empty()) return std::nullopt;
    return absolute_path(home).value_or(normalize_path(home));
}

std::string home_relative_path(const std::optional<std::string>& home, std::string_view path) {
    if (!home) return std::string(path);
    const auto home_parts = components(*home);
    const auto parts = components(path);
    // components() drops the root, so without this check the relative "home/x" would pass for a
    // path under "/home". The home folder itself comes out as "~/".
    const bool both_rooted = !path.empty() && path.front() == '/' && !home->empty() && home->front() == '/';
    if (!both_rooted || !lies_under(parts, home_parts)) return std::string(path);
    std::vector<std::string> rest(parts.begin() + static_cast<std::ptrdiff_t>(home_parts.size()), parts.end());
    std::string out = "~/";
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (i > 0) out += '/';
        out += rest[i];
    }
    return out;
}

std::string project_folder_for(std::string_view project_path) {
    const std::string folder = folder_of(project_path);
    if (folder.empty()) return normalize_path(".");
    return absolute_path(folder).value_or(normalize_path("."));
}

SourcePathTexts project_source_paths(const SourcePathContext& context, std::string_view source,
                                     const std::optional<std::string>& second) {
    const std::string a = absolute_path(source).value_or(normalize_path(source));
    const std::string b = second ? *second : a;
    // In recovery both paths stay in full, with no "~/" and no steps up.
    if (context.recovery) return {a, b};

    const auto a_parts = components(a);
    const auto folder_parts = components(context.project_folder);
    const auto home_parts = context.home ? components(*context.home) : std::vector<std::string>{};
    const bool a_under_home = context.home && lies_under(a_parts, home_parts);
    const bool folder_under_home = context.home && lies_under(folder_parts, home_parts);

    SourcePathTexts texts;
    texts.source_abs = home_relative_path(context.home, b);
    // A source under the home folder is written from there when the project lies elsewhere, so no
    // relative path is tried.
    if (a_under_home && !folder_under_home) {
        texts.source = home_relative_path(context.home, a);
        return texts;
    }
    // Both are absolute, so the root is always shared; past it, at most three steps up read well.
    std::size_t shared = 0;
    while (shared < a_parts.size() && shared < folder_parts.size() && a_parts[shared] == folder_parts[shared])
        ++shared;
    const std::size_t ups = folder_parts.size() - shared;
    // For the folder /w/proj and the source /w/pics/a.png one component is shared and one step up
    // is needed, giving "../pics/a.png". The second condition asks for a component of the source
    // to be left after the shared ones, so that the text doesn't end in bare steps up.
    if (ups <= 3 && shared < a_parts.size()) {
        std::vector<std::string> relative(ups, "..");
        relative.insert(relative.end(), a_parts.begin() + static_cast<std::ptrdiff_t>(shared), a_parts.end());
        texts.source = joined(false, relative);
    } else {
        texts.source = home_relative_path(context.home, a);
    }
    return texts;
}

std::string resolve_stored_path(std::string_view text, std::string_view folder,
                                const std::optional<std::string>& home) {
    // Without a known home folder "~/" is taken as an ordinary relative path under `folder`. The
    // result isn't normalized, so any ".." steps stay in it.
    if (text.starts_with("~/") && home) return join_path(*home, text.substr(2));
    return join_path(folder, text);
}

}  // namespace kelvorin::core
