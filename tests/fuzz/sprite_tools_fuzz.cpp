// The charset and sprite tools' requests: a first byte choosing the command, the argument object's
// JSON text, a line feed, then the body (a stroke's paint records, or a selection mask). Each runs
// on a small picture of its kind: the charset commands and the snap on a charset logo, the sprite
// commands on a bitmap with sprites, the role tables on a sprite sheet. A refusal is a sentence and
// leaves the document as it was; a change is one undo step, which is taken back.
#include "api/app.hpp"
#include "api/channel.hpp"
#include "core/json/reader.hpp"
#include "tests/fuzz/fuzz.hpp"

#include <array>
#include <string_view>

using namespace kelvorin;

namespace {

struct Tool {
    std::string_view command;
    std::string_view format;
};

constexpr std::array<Tool, 8> TOOLS{{
    {"charset_set", "ecm"},
    {"charset_merge", "ecm"},
    {"ecm_snap", "ecm"},
    {"ks_check", "koalaspr"},
    {"bitmap_only", "koalaspr"},
    {"sprites_for", "koalaspr"},
    {"place_sprites", "koalaspr"},
    {"sheet_roles", "sprites"},
}};

// One document a format, opened once.
api::App& app_for(std::string_view format) {
    static std::array<std::unique_ptr<api::App>, 3> apps;
    const std::size_t k = format == "ecm" ? 0 : format == "koalaspr" ? 1 : 2;
    if (!apps[k]) {
        apps[k] = std::make_unique<api::App>(api::default_pipeline(), fuzz::private_folder() + "/" + std::string(format));
        api::json::Value args = api::json::Value::object();
        args["format"] = std::string(format);
        fuzz::check(api::run_command_caught(*apps[k], "new", args, {}).ok(), "a blank picture opens");
    }
    return *apps[k];
}

std::uint64_t made(api::App& app) {
    auto doc = app.lock_document();
    return doc->made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Tool& tool = TOOLS[data[0] % TOOLS.size()];
    const std::string_view input = fuzz::text_of(data + 1, size - 1);
    const std::size_t end = input.find('\n');
    if (end == std::string_view::npos) return 0;
    const auto parsed = core::json::parse(input.substr(0, end));
    const api::json::Value args = parsed ? *parsed : api::json::Value();
    const auto body = fuzz::bytes_of(data + 1 + end + 1, size - 1 - end - 1);

    api::App& app = app_for(tool.format);
    const std::uint64_t before = made(app);
    const api::CommandReply reply = api::run_command_caught(app, tool.command, args, body);
    if (!reply.ok()) {
        fuzz::check(!fuzz::is_internal_error(*reply.failure), "a refused request fails with a sentence");
        fuzz::check(made(app) == before, "a refused request changes nothing");
        return 0;
    }
    if (tool.command == "bitmap_only") {
        const std::size_t w = reply.json["w"].get<std::size_t>(), h = reply.json["h"].get<std::size_t>();
        fuzz::check(reply.bytes.size() == w * h, "the bitmap layer is w x h bytes");
    }
    if (made(app) != before) {
        const api::CommandReply undone = api::run_command_caught(app, "undo", api::json::Value::object(), {});
        fuzz::check(undone.ok(), "a tool's change is undone");
    }
    return 0;
}
