/*
 * Turns a request path into a relative file path, or an empty string as refusal, and picks a
 * content type by file ending. Percent escapes are not decoded, so the result holds them as sent.
 */
#include "app/asset_path.hpp"

namespace kelvorin::app {

std::string asset_path(std::string_view request_path) {
    const auto end = request_path.find_first_of("?#");
    std::string_view path = request_path.substr(0, end);
    if (!path.starts_with('/')) return {};
    path.remove_prefix(1);
    if (path.empty()) return "index.html";
    std::string_view rest = path;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        // The leading dot covers ".", ".." and hidden names at once; an empty part means a doubled
        // slash.
        if (part.empty() || part.starts_with('.') || part.find('\\') != std::string_view::npos) return {};
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        // A closing slash names a folder: "assets/" is refused.
        if (slash != std::string_view::npos && rest.empty()) return {};
    }
    return std::string(path);
}

std::string content_type_of(std::string_view path) {
    struct Type {
        std::string_view ext, type;
    };
    static constexpr Type types[] = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
        {".json", "application/json"}, {".svg", "image/svg+xml"}, {".png", "image/png"},
        {".ico", "image/x-icon"}, {".woff2", "font/woff2"}, {".woff", "font/woff"},
        {".wasm", "application/wasm"}, {".txt", "text/plain; charset=utf-8"}, {".map", "application/json"},
    };
    // No ending here is the tail of another, so the order is free. Case counts: "A.PNG" gets the
    // fallback.
    for (const auto& t : types)
        if (path.ends_with(t.ext)) return std::string(t.type);
    return "application/octet-stream";
}

}  // namespace kelvorin::app
