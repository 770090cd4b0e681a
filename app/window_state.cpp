/*
 * Keeps window geometry in a JSON file whose top-level object has one entry per window label.
 * Reading gives no state for whatever it can't use, so a damaged file costs the saved layout and
 * nothing more. Writing reads the whole tree again, replaces one entry and swaps the new file in
 * by a rename.
 */
#include "app/window_state.hpp"

#include "core/json/reader.hpp"
#include "core/json/writer.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kelvorin::app {

namespace {

std::optional<std::string> absolute_env(const char* name) {
    const char* value = std::getenv(name);
    // An empty value fails the slash test too, because its first character is the terminator.
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return std::string(value);
}

std::optional<core::json::Value> read_tree(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto tree = core::json::parse(text);
    if (!tree || !tree->is_object()) return std::nullopt;
    return std::move(*tree);
}

std::optional<int> int_at(const core::json::Value& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    const auto value = it->get<std::int64_t>();
    // Tested on the 64-bit value before narrowing, so 5,000,000,000 is refused and not cut down to
    // some other int.
    if (value < -1'000'000 || value > 1'000'000) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

std::optional<std::string> config_folder() {
    std::optional<std::string> base = absolute_env("XDG_CONFIG_HOME");
    if (!base) {
        const auto home = absolute_env("HOME");
        if (!home) return std::nullopt;
        base = *home + "/.config";
    }
    return *base + "/Kelvorin";
}

std::optional<WindowState> read_window_state(const std::string& path, std::string_view label) {
    const auto tree = read_tree(path);
    if (!tree) return std::nullopt;
    const auto entry = tree->find(std::string(label));
    if (entry == tree->end() || !entry->is_object()) return std::nullopt;
    WindowState state;
    const auto width = int_at(*entry, "width");
    const auto height = int_at(*entry, "height");
    if (!width || !height || *width <= 0 || *height <= 0) return std::nullopt;
    state.width = *width;
    state.height = *height;
    state.x = int_at(*entry, "x");
    state.y = int_at(*entry, "y");
    // A position counts only as a pair: with x 40 and no y both are dropped, while the size is
    // still used.
    if (!state.x || !state.y) state.x = state.y = std::nullopt;
    const auto maximized = entry->find("maximized");
    // The type is checked before the value is taken, so 1 or "true" in the file counts as not
    // maximised.
    state.maximized = maximized != entry->end() && maximized->is_boolean() && maximized->get<bool>();
    return state;
}

bool write_window_state(const std::string& path, std::string_view label, const WindowState& state) {
    core::json::Value tree = read_tree(path).value_or(core::json::Value::object());
    core::json::Value entry{{"width", state.width}, {"height", state.height}, {"maximized", state.maximized}};
    if (state.x && state.y) {
        entry["x"] = *state.x;
        entry["y"] = *state.y;
    }
    // The entry is replaced whole, so an older x and y don't linger when the new state has no
    // position.
    tree[std::string(label)] = std::move(entry);
    core::json::TextWriter writer(core::json::Layout::indented);
    writer.value(tree);

    std::error_code error;
    const std::filesystem::path target = path;
    // The error isn't looked at here: if the folder is missing, opening the temporary file fails
    // and the function returns false below.
    std::filesystem::create_directories(target.parent_path(), error);
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << writer.text() << '\n';
        // Buffered text is pushed out now so that a full disk shows in the test below; the end of
        // the block then closes the file before the rename.
        out.flush();
        if (!out) return false;
    }
    std::filesystem::rename(temporary, target, error);
    if (!error) return true;
    // The rename failed, so the old target stays as it was and only the temporary file is cleared
    // away.
    std::filesystem::remove(temporary, error);
    return false;
}

}  // namespace kelvorin::app
