// The export command's arguments over every format: the first byte picks the format of a new
// picture (those that don't convert in this version refuse), the rest is the argument object's JSON
// text. A path is kept inside the fuzz
// target's private folder (its "..", "." and leading "/" dropped), so no input writes elsewhere. A
// reply's `size` is the bytes it carries, or the bytes written at its `path`.
#include "core/json/reader.hpp"
#include "tests/fuzz/pictures.hpp"

#include <filesystem>

using namespace kelvorin;

namespace {

namespace fs = std::filesystem;

// The path inside the private folder's "out"; the empty path stays empty, so its refusal (before
// anything is written) is fuzzed too.
std::string kept_inside(const std::string& path) {
    if (path.empty()) return path;
    std::string inside = fuzz::private_folder() + "/out";
    for (const fs::path& part : fs::path(path).relative_path())
        if (part != ".." && part != ".") inside += "/" + part.string();
    if (path.ends_with('/')) inside += '/';
    return inside;
}

}  // namespace

// Before the first input, which may take no longer than the fuzzer's time-out: under the sanitizers
// the full-screen pictures' first program takes most of a minute to pack and build, and is kept
// with the picture after.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fs::create_directories(fuzz::private_folder() + "/out");
    for (const core::Format format : {core::Format::hires16full, core::Format::hires16pal})
        (void)api::run_command_caught(fuzz::new_picture(format), "export", {{"target", "prg"}}, {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    api::App& app = fuzz::new_picture(*core::Format::from_index(data[0] % core::Format::count()));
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
