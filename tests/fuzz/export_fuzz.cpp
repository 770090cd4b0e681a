// The export command's arguments over every format that converts: the first byte picks the
// picture's format, the rest is the argument object's JSON text. A path is kept inside the fuzz
// target's private folder (its "..", "." and leading "/" dropped), so no input writes elsewhere. A
// reply's `size` is the bytes it carries, or the bytes written at its `path`.
#include "core/json/reader.hpp"
#include "tests/fuzz/converted.hpp"

#include <filesystem>
#include <unistd.h>

using namespace kelvorin;

namespace {

namespace fs = std::filesystem;

// The path inside the private folder's "out"; the empty path stays empty, so its refusal is fuzzed too.
std::string kept_inside(const std::string& path) {
    if (path.empty()) return path;
    std::string inside = fuzz::private_folder() + "/out";
    for (const fs::path& part : fs::path(path).relative_path())
        if (part != ".." && part != ".") inside += "/" + part.string();
    if (path.ends_with('/')) inside += '/';
    return inside;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        fs::create_directories(fuzz::private_folder() + "/out");
        // An empty path would write into the current folder: the private one.
        return ::chdir(fuzz::private_folder().c_str()) == 0;
    }();
    fuzz::check(ready, "the private folder is the current one");
    const auto& pictures = fuzz::converted_pictures();
    if (size == 0) return 0;
    api::App& app = *pictures[data[0] % pictures.size()].app;
    auto args = core::json::parse(fuzz::text_of(data + 1, size - 1));
    if (!args) return 0;
    if (args->is_object() && args->contains("path") && (*args)["path"].is_string())
        (*args)["path"] = kept_inside((*args)["path"].get<std::string>());

    const api::CommandReply reply = api::run_command_caught(app, "export", *args, {});
    if (!reply.ok()) {
        fuzz::check(!fuzz::is_internal_error(*reply.failure), "a refused export fails with a sentence");
        return 0;
    }
    fuzz::check(reply.json.is_object(), "an export replies with an object");
    if (!reply.json.contains("size")) return 0;  // a name alone
    const std::uint64_t told = reply.json["size"].get<std::uint64_t>();
    if (reply.json.contains("path")) {
        std::error_code ec;
        const std::uintmax_t written = fs::file_size(reply.json["path"].get<std::string>(), ec);
        fuzz::check(!ec && written == told, "size is the bytes written");
        fuzz::check(reply.bytes.empty(), "an export to a path carries no bytes");
    } else {
        fuzz::check(reply.bytes.size() == told, "size is the bytes carried");
    }
    return 0;
}
