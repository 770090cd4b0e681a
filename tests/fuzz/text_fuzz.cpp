// The text command's arguments as the argument object's JSON text. A `font` given as a number
// stands for the installed font of that number in the font list, so the outline fonts' drawing is
// fuzzed as well as the pixel fonts'. A reply is its w × h coverage bytes.
#include "api/app.hpp"
#include "api/channel.hpp"
#include "api/text/font_list.hpp"
#include "core/json/reader.hpp"
#include "tests/fuzz/fuzz.hpp"

using namespace kelvorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static api::App app(api::unavailable_pipeline(), fuzz::private_folder() + "/data");
    auto args = core::json::parse(fuzz::text_of(data, size));
    if (!args) return 0;
    if (args->is_object() && args->contains("font") && (*args)["font"].is_number_unsigned()) {
        const auto& fonts = api::text::cached_font_list();
        if (!fonts.empty()) (*args)["font"] = fonts[(*args)["font"].get<std::uint64_t>() % fonts.size()].id;
    }
    const api::CommandReply reply = api::run_command_caught(app, "text", *args, {});
    if (!reply.ok()) {
        fuzz::check(!fuzz::is_internal_error(*reply.failure), "a refused text fails with a sentence");
        return 0;
    }
    const std::uint64_t w = reply.json["w"].get<std::uint64_t>(), h = reply.json["h"].get<std::uint64_t>();
    fuzz::check(reply.bytes.size() == w * h, "a reply is w x h bytes");
    return 0;
}
