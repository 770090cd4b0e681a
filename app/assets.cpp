/*
 * Finds the bytes and content type for a request path, from a folder when one is given and
 * otherwise from the compiled-in table. asset_path vets the path before either source sees it.
 */
#include "app/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace kelvorin::app {

namespace {

std::optional<std::vector<std::uint8_t>> unpack(const EmbeddedAsset& asset) {
    std::vector<std::uint8_t> out(asset.size);
    std::size_t size = out.size();
    const auto result = BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &size, out.data());
    // size goes in as the room available and comes back as the bytes written, so a file shorter
    // than its entry claims is refused too.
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
        // A file missing from the folder is simply not found; the table is not tried.
        bytes = read_file(*ui_dir + "/" + path);
    } else {
        const auto assets = embedded_assets();
        // A binary search: a table out of path order would miss files it holds.
        const auto it = std::ranges::lower_bound(assets, std::string_view(path), {}, &EmbeddedAsset::path);
        if (it != assets.end() && it->path == path) bytes = unpack(*it);
    }
    if (!bytes) return std::nullopt;
    return Asset{content_type_of(path), std::move(*bytes)};
}

}  // namespace kelvorin::app
