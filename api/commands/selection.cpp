#include "api/app.hpp"
#include "api/args.hpp"
#include "api/dispatch.hpp"
#include "api/replies.hpp"
#include "core/convert/catalogue.hpp"
#include "core/json/value.hpp"

#include <fmt/format.h>

#include <limits>

namespace kelvorin::api {

namespace {

constexpr std::uint64_t MAX_MASK_PIXELS = 1'048'576;

// None when w × h overflows.
std::optional<std::uint64_t> pixel_count(std::uint64_t w, std::uint64_t h) {
    if (w != 0 && h > std::numeric_limits<std::uint64_t>::max() / w) return std::nullopt;
    return w * h;
}

std::string not_a_size(std::uint64_t w, std::uint64_t h) { return fmt::format("{} × {} isn't a picture's size", w, h); }

// `px`, or the pixel shape of the document's format when it is absent.
ArgResult<core::PixelShape> arg_px(const json::Value& args, const core::Document& doc) {
    const auto px = arg_opt_pair(args, "px");
    if (!px) return std::unexpected(px.error());
    if (!*px) return core::describe_format(doc.settings.format).px;
    return core::PixelShape{static_cast<std::size_t>((**px)[0]), static_cast<std::size_t>((**px)[1])};
}

ArgResult<std::vector<std::string>> arg_names(const json::Value& args) {
    const auto& v = arg_value(args, "names");
    if (!v.is_array())
        return std::unexpected(fmt::format("names: {}", json::invalid_type(json::unexpected_text(v), "a sequence")));
    std::vector<std::string> names;
    for (const auto& item : v) {
        if (!item.is_string())
            return std::unexpected(fmt::format("names: {}", json::invalid_type(json::unexpected_text(item), "a string")));
        names.push_back(item.get<std::string>());
    }
    return names;
}

CommandReply save_selection(App& app, const json::Value& args, std::span<const std::uint8_t> body) {
    const auto name = arg_string(args, "name");
    if (!name) return CommandReply::fail(name.error());
    const auto w = arg_u64(args, "w");
    if (!w) return CommandReply::fail(w.error());
    const auto h = arg_u64(args, "h");
    if (!h) return CommandReply::fail(h.error());
    {
        auto doc = app.lock_document();
        const auto px = arg_px(args, *doc);
        if (!px) return CommandReply::fail(px.error());
        if (auto saved = doc->save_selection(*name, *w, *h, *px, body); !saved)
            return CommandReply::fail(saved.error().display());
    }
    return build_state_reply(app);
}

CommandReply save_selections(App& app, const json::Value& args, std::span<const std::uint8_t> body) {
    const auto names = arg_names(args);
    if (!names) return CommandReply::fail(names.error());
    const auto label = arg_string(args, "label");
    if (!label) return CommandReply::fail(label.error());
    const auto w = arg_u64(args, "w");
    if (!w) return CommandReply::fail(w.error());
    const auto h = arg_u64(args, "h");
    if (!h) return CommandReply::fail(h.error());
    const auto count = pixel_count(*w, *h);
    if (!count || *count < 1 || *count > MAX_MASK_PIXELS) return CommandReply::fail(not_a_size(*w, *h));
    // count ≤ 2^20, so the product with any list length that fits in memory doesn't overflow.
    if (body.size() != *count * names->size())
        return CommandReply::fail(
            fmt::format("{} bytes aren't {} masks of {} × {}", body.size(), names->size(), *w, *h));
    std::vector<core::Document::SelectionItem> items;
    for (std::size_t i = 0; i < names->size(); ++i) {
        const auto mask = body.subspan(i * *count, *count);
        items.push_back({(*names)[i], std::vector<std::uint8_t>(mask.begin(), mask.end())});
    }
    {
        auto doc = app.lock_document();
        const auto px = arg_px(args, *doc);
        if (!px) return CommandReply::fail(px.error());
        const auto remove = arg_remove(args);
        if (!remove) return CommandReply::fail(remove.error());
        if (auto saved = doc->save_selections(items, *remove, *w, *h, *px, *label); !saved)
            return CommandReply::fail(saved.error().display());
    }
    return build_state_reply(app);
}

CommandReply load_selection(App& app, const json::Value& args) {
    const auto name = arg_string(args, "name");
    if (!name) return CommandReply::fail(name.error());
    std::uint64_t w = 0, h = 0;
    std::optional<std::vector<std::uint8_t>> mask;
    {
        auto doc = app.lock_document();
        const auto opt_w = arg_opt_u64(args, "w");
        if (!opt_w) return CommandReply::fail(opt_w.error());
        const auto opt_h = arg_opt_u64(args, "h");
        if (!opt_h) return CommandReply::fail(opt_h.error());
        w = opt_w->value_or(doc->settings.w);
        h = opt_h->value_or(doc->settings.h);
        const auto px = arg_px(args, *doc);
        if (!px) return CommandReply::fail(px.error());
        const auto count = pixel_count(w, h);
        if (!count || *count > MAX_MASK_PIXELS || px->w < 1 || px->h < 1) return CommandReply::fail(not_a_size(w, h));
        mask = doc->load_selection(*name, w, h, *px);
    }
    if (!mask) return CommandReply::fail(fmt::format("No selection called {}.", *name));
    return CommandReply::success({{"h", h}, {"w", w}}, std::move(*mask));
}

CommandReply rename_selection(App& app, const json::Value& args) {
    const auto name = arg_string(args, "name");
    if (!name) return CommandReply::fail(name.error());
    const auto to = arg_string(args, "to");
    if (!to) return CommandReply::fail(to.error());
    if (auto renamed = app.lock_document()->rename_selection(*name, *to); !renamed)
        return CommandReply::fail(renamed.error().display());
    return build_state_reply(app);
}

CommandReply delete_selection(App& app, const json::Value& args) {
    const auto name = arg_string(args, "name");
    if (!name) return CommandReply::fail(name.error());
    app.lock_document()->delete_selection(*name);
    return build_state_reply(app);
}

}  // namespace

CommandReply handle_selection_commands(App& app, std::string_view command, const json::Value& args,
                                       std::span<const std::uint8_t> body) {
    if (command == "save_selection") return save_selection(app, args, body);
    if (command == "save_selections") return save_selections(app, args, body);
    if (command == "load_selection") return load_selection(app, args);
    if (command == "rename_selection") return rename_selection(app, args);
    if (command == "delete_selection") return delete_selection(app, args);
    return not_available(command);
}

}  // namespace kelvorin::api
