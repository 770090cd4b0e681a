// The interface's files as the page's origin serves them: compiled into the program brotli-compressed,
// or, for development only, read from the folder named by KELVORIN_UI_DIR.
#pragma once

#include "app/asset_path.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::app {

// One compiled-in file; the generated table lists them sorted by path.
struct EmbeddedAsset {
    std::string_view path;  // from the root, without the leading "/": "index.html", "assets/index-x.js"
    std::span<const std::uint8_t> brotli;
    std::size_t size;  // the file's own size
};
std::span<const EmbeddedAsset> embedded_assets();

struct Asset {
    std::string content_type;
    std::vector<std::uint8_t> bytes;
};

// The file behind a request path ("/", "/index.html", "/assets/x.js"; a query or fragment is
// ignored). Paths that climb out of the root or name a hidden file are not served.
std::optional<Asset> find_asset(std::string_view request_path, const std::optional<std::string>& ui_dir);

}  // namespace kelvorin::app
