#include "app/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <fstream>
#include <iterator>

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
        if (part.empty() || part.starts_with('.') || part.find('\\') != std::string_view::npos) return {};
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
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
    for (const auto& t : types)
        if (path.ends_with(t.ext)) return std::string(t.type);
    return "application/octet-stream";
}

namespace {

std::optional<std::vector<std::uint8_t>> unpack(const EmbeddedAsset& asset) {
    std::vector<std::uint8_t> out(asset.size);
    std::size_t size = out.size();
    const auto result = BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &size, out.data());
    if (result != BROTLI_DECODER_RESULT_SUCCESS || size != asset.size) return std::nullopt;
    return out;
}

std::optional<std::vector<std::uint8_t>> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<Asset> find_asset(std::string_view request_path, const std::optional<std::string>& ui_dir) {
    const std::string path = asset_path(request_path);
    if (path.empty()) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes;
    if (ui_dir) {
        bytes = read_file(*ui_dir + "/" + path);
    } else {
        const auto assets = embedded_assets();
        const auto it = std::ranges::lower_bound(assets, std::string_view(path), {}, &EmbeddedAsset::path);
        if (it != assets.end() && it->path == path) bytes = unpack(*it);
    }
    if (!bytes) return std::nullopt;
    return Asset{content_type_of(path), std::move(*bytes)};
}

}  // namespace kelvorin::app
