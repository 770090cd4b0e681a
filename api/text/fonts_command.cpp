/*
 * Answers with the id and name of each cached font, in list order; the list is built if no earlier
 * call did so.
 */
#include "api/text/font_list.hpp"
#include "api/text/text_commands.hpp"

namespace kelvorin::api {

CommandReply handle_fonts(App&, const json::Value&, std::span<const std::uint8_t>) {
    json::Value fonts = json::Value::array();
    for (const text::FontEntry& entry : text::cached_font_list())
        fonts.push_back(json::Value{{"id", entry.id}, {"name", entry.name}});
    return CommandReply::success(json::Value{{"fonts", std::move(fonts)}});
}

}  // namespace kelvorin::api
