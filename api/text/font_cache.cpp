/*
 * Resolves a font id to a parsed font and keeps the latest one in a process-wide cache guarded by
 * its mutex. load_text_font checks the cache, then the font list, and only then splits the id and
 * reads the file, so a path that isn't listed is never opened through it.
 */
#include "api/text/font_cache.hpp"

#include "api/text/font_list.hpp"
#include "platform/whole_file.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <mutex>

namespace kelvorin::api::text {
namespace {

// The largest font collections a system carries are some tens of MiB.
constexpr std::uint64_t MAX_FONT_FILE_BYTES = 256ull << 20;

struct FontCache {
    std::mutex mutex;
    std::string id;
    std::shared_ptr<TextFont> font;
};

FontCache& font_cache() {
    static FontCache cache;
    return cache;
}

// std::from_chars takes no leading plus, so one is removed first. The digit test turns away "-1"
// and "++1", and 4294967296 fails as out of range.
std::optional<std::uint32_t> face_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::uint32_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

}  // namespace

FontSource split_font_id(std::string_view id) {
    // "a.ttc#2" gives file "a.ttc" and face 2, while "a#b.ttf" stays whole with face 0.
    const std::size_t hash = id.rfind('#');
    if (hash != std::string_view::npos) {
        if (const auto index = face_number(id.substr(hash + 1))) return {std::string(id.substr(0, hash)), *index};
    }
    return {std::string(id), 0};
}

core::Result<std::shared_ptr<TextFont>> open_text_font(const FontSource& source) {
    core::Result<std::string> bytes = platform::read_whole_file(source.path, MAX_FONT_FILE_BYTES);
    if (!bytes) return std::unexpected(core::EngineError::msg(fmt::format("{}: {}", source.path, bytes.error().display())));
    auto font = TextFont::parse(std::move(*bytes), source.index);
    if (!font) return std::unexpected(core::EngineError::msg(fmt::format("{}: not a font this can draw", source.path)));
    return font;
}

core::Result<std::shared_ptr<TextFont>> load_text_font(std::string_view id) {
    FontCache& cache = font_cache();
    // Held while the file is read and parsed, so concurrent requests for one font don't each load
    // it.
    const std::lock_guard lock(cache.mutex);
    if (cache.font && cache.id == id) return cache.font;
    const auto& list = cached_font_list();
    if (std::ranges::none_of(list, [&](const FontEntry& e) { return e.id == id; }))
        return std::unexpected(core::EngineError::msg(fmt::format("no such font: {}", id)));
    auto font = open_text_font(split_font_id(id));
    if (!font) return font;
    // A caller still using the previous font keeps it alive through its own shared pointer.
    cache.id = std::string(id);
    cache.font = *font;
    return font;
}

}  // namespace kelvorin::api::text
