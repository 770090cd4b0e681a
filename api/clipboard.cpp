/*
 * Turns what the clipboard holds into a reply that can be opened. A readable picture wins over
 * copied files, and of several copied files the first one counts. Pictures are checked, made
 * visible if need be and encoded as PNG. Files are filtered by extension, then answered with their
 * bytes or their path, depending on the folder they lie in.
 */
#include "api/clipboard.hpp"

#include "api/app.hpp"
#include "api/clipboard_source.hpp"
#include "api/commands/open_file.hpp"
#include "core/source/source.hpp"
#include "platform/whole_file.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>

namespace kelvorin::api {

namespace fs = std::filesystem;

namespace {

// 256 * 1024 * 1024 bytes. The limit holds for the size check and for the read that follows it.
constexpr std::uintmax_t MAX_PASTED_FILE_BYTES = 268'435'456;

// Lower case and without the dot: lookups compare exactly, so callers lower the case first.
constexpr std::array<std::string_view, 31> EXTENSIONS{
    "png", "jpg", "jpeg", "gif", "bmp", "webp", "tif", "tiff", "tga", "koa", "kla", "ocp", "mpic", "ipt", "art", "aas",
    "dd",  "ddl", "hed",  "iph", "bin", "afl",  "fli", "bml",  "spd", "spr", "ctm", "chr", "asm", "s",   "kelvorin",
};

// A path without a file name, such as the root folder, is named by the whole path.
std::string name_of(const fs::path& path) {
    return path.has_filename() ? utf8_lossy(path.filename().native()) : utf8_lossy(path.native());
}

// A path that can't be resolved comes back as given, so the comparison of folders still has
// something to work on.
fs::path resolved(const fs::path& path) {
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    return ec ? path : real;
}

// Compares whole path components, not characters: /tmp/a lies inside /tmp, /tmpfiles doesn't. A
// folder counts as lying inside itself.
bool lies_inside(const fs::path& inner, const fs::path& outer) {
    auto a = inner.begin();
    for (auto b = outer.begin(); b != outer.end(); ++a, ++b) {
        if (b->empty()) continue;  // a trailing separator
        if (a == inner.end() || *a != *b) return false;
    }
    return true;
}

CommandReply picture_reply(ClipboardPicture picture) {
    const std::size_t pixels_end = picture.rgba.size() - picture.rgba.size() % 4;
    // Pixels that are all fully transparent are made opaque, since the picture would otherwise
    // show nothing. One pixel with any alpha is enough to leave them as they are.
    bool all_clear = true;
    for (std::size_t i = 3; i < pixels_end; i += 4) all_clear = all_clear && picture.rgba[i] == 0;
    if (all_clear)
        for (std::size_t i = 3; i < pixels_end; i += 4) picture.rgba[i] = 255;
    const std::uint64_t w = picture.width, h = picture.height;
    // The division comes first so that w * 4 * h can't wrap around and pass as a small number. A 2
    // by 2 picture needs 16 bytes: 15 fail, and of 20 the last 4 are dropped by the copy below.
    const bool fits = (w == 0 || h <= std::numeric_limits<std::uint64_t>::max() / 4 / w) && w * 4 * h <= picture.rgba.size();
    if (!fits) return CommandReply::fail("The clipboard's picture is damaged (its size doesn't match its pixels).");
    {
        core::SourcePicture source;
        source.w = picture.width;
        source.h = picture.height;
        source.rgba.assign(picture.rgba.begin(), picture.rgba.begin() + static_cast<std::ptrdiff_t>(w * 4 * h));
        for (std::size_t i = 3; i < source.rgba.size(); i += 4) source.has_alpha = source.has_alpha || source.rgba[i] != 255;
        auto png = source.encode_png();
        if (!png) return CommandReply::fail(png.error().display());
        return CommandReply::success({{"name", nullptr}}, std::move(*png));
    }
}

CommandReply file_reply(const fs::path& path) {
    const std::string name = name_of(path);
    std::error_code ec;
    if (fs::is_directory(path, ec)) return CommandReply::fail(fmt::format("{} is a folder: copy a picture file, or a picture.", name));
    std::string extension;
    // A dot in first place marks a hidden file, not an extension: ".png" has none, "Photo.PNG"
    // gives "png". Only ASCII letters are lowered, whatever the locale.
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot != 0) {
        extension = name.substr(dot + 1);
        for (char& c : extension)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (extension.empty() || std::ranges::find(EXTENSIONS, extension) == EXTENSIONS.end())
        return CommandReply::fail(fmt::format(
            "{} isn't a file Kelvorin opens: copy a picture (PNG, JPEG, GIF, BMP, WebP, TIFF, TGA), a C64 picture file "
            "or a project.",
            name));
    std::error_code temp_ec;
    const fs::path temp = fs::temp_directory_path(temp_ec);
    // The folder is resolved, not the file, so a link counts by where it lies and not by where it
    // points. Both sides are resolved because the temporary folder may itself be reached through a
    // link.
    const fs::path folder = resolved(fs::absolute(path, ec).parent_path());
    if (!temp_ec && lies_inside(folder, resolved(temp))) {
        std::error_code size_ec;
        const auto size = fs::file_size(path, size_ec);
        if (size_ec) return CommandReply::fail(explain_missing_picture(path, size_ec.message()));
        if (size > MAX_PASTED_FILE_BYTES) return CommandReply::fail(fmt::format("{} is too big to open from the clipboard.", name));
        const core::Result<std::string> bytes = platform::read_whole_file(path.string(), MAX_PASTED_FILE_BYTES);
        if (!bytes) return CommandReply::fail(explain_missing_picture(path, bytes.error().display()));
        // The bytes travel with the reply, so opening them doesn't depend on the temporary file
        // still being there.
        return CommandReply::success({{"name", name}}, std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
    }
    return CommandReply::success({{"path", utf8_lossy(path.native())}});
}

}  // namespace

bool is_pasteable_extension(std::string_view lower_extension) {
    return std::ranges::find(EXTENSIONS, lower_extension) != EXTENSIONS.end();
}

CommandReply read_clipboard(App& app) {
    const auto clipboard = app.clipboard();
    if (!clipboard) return CommandReply::fail("Couldn't read the clipboard's picture: there is no clipboard here.");
    std::optional<fs::path> file;
    // A failure to list files isn't reported: the picture is tried next, and its error picks the
    // message when there is no file either.
    if (auto files = clipboard->files(); files && !files->empty()) file = fs::path(files->front());
    auto picture = clipboard->picture();
    if (picture) return picture_reply(std::move(*picture));
    if (file) return file_reply(*file);
    if (picture.error().no_content)
        return CommandReply::fail(
            "The clipboard has no picture. Copy one first: in a browser, a paint program, a screenshot, or a picture file "
            "in a file manager.");
    return CommandReply::fail(fmt::format("Couldn't read the clipboard's picture: {}.", picture.error().text));
}

}  // namespace kelvorin::api
