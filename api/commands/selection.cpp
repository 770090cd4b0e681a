/*
 * Saves, loads, renames and deletes the document's named selections, whose masks travel as raw
 * bytes beside the JSON arguments. A handler reads its arguments, checks here what it needs for
 * slicing or sizing buffers, and calls the document under its lock. Changes are answered with the
 * app's state, built after the lock is released, while a load returns the mask itself with its
 * size. Sizes come from the caller as 64-bit numbers, so they are multiplied with an overflow
 * check before a limit is applied.
 */
#include "api/commands/selection.hpp"

#include "api/app.hpp"
#include "api/args.hpp"
#include "api/replies.hpp"
#include "core/catalogue/catalogue.hpp"
#include "core/json/value.hpp"

#include <fmt/format.h>

#include <limits>

namespace kelvorin::api {

namespace {

using Px = std::optional<std::array<std::uint64_t, 2>>;

// The mask isn't among the fields: it is the command's body. An absent `px` means the pixel shape
// of the document's format.
struct SaveSelectionArgs {
    std::string name;
    std::uint64_t w = 0;
    std::uint64_t h = 0;
    Px px;
};

// The body holds one mask per entry of `names`, in the same order and all of size w × h. `remove`
// may be left out and is then empty.
struct SaveSelectionsArgs {
    std::vector<std::string> names;
    std::string label;
    std::uint64_t w = 0;
    std::uint64_t h = 0;
    Px px;
    std::vector<std::string> remove;
};

// `w` and `h` default separately to the document's own size, so one may be given without the
// other.
struct LoadSelectionArgs {
    std::string name;
    std::optional<std::uint64_t> w;
    std::optional<std::uint64_t> h;
    Px px;
};

struct RenameSelectionArgs {
    std::string name;
    std::string to;
};

}  // namespace

}  // namespace kelvorin::api

namespace kelvorin::core::json {

// `px` names its reader explicitly, an optional pair of sizes, while the other fields leave it to
// their type.
template <>
struct Description<api::SaveSelectionArgs> {
    static constexpr std::string_view name = "SaveSelectionArgs";
    static constexpr std::array fields{
        field<&api::SaveSelectionArgs::name>("name", {.required = true}),
        field<&api::SaveSelectionArgs::w>("w", {.required = true}),
        field<&api::SaveSelectionArgs::h>("h", {.required = true}),
        field<&api::SaveSelectionArgs::px, Optional<api::UsizePair>>("px"),
    };
};

template <>
struct Description<api::SaveSelectionsArgs> {
    static constexpr std::string_view name = "SaveSelectionsArgs";
    static constexpr std::array fields{
        field<&api::SaveSelectionsArgs::names>("names", {.required = true}),
        field<&api::SaveSelectionsArgs::label>("label", {.required = true}),
        field<&api::SaveSelectionsArgs::w>("w", {.required = true}),
        field<&api::SaveSelectionsArgs::h>("h", {.required = true}),
        field<&api::SaveSelectionsArgs::px, Optional<api::UsizePair>>("px"),
        field<&api::SaveSelectionsArgs::remove>("remove"),
    };
};

template <>
struct Description<api::LoadSelectionArgs> {
    static constexpr std::string_view name = "LoadSelectionArgs";
    static constexpr std::array fields{
        field<&api::LoadSelectionArgs::name>("name", {.required = true}),
        field<&api::LoadSelectionArgs::w>("w"),
        field<&api::LoadSelectionArgs::h>("h"),
        field<&api::LoadSelectionArgs::px, Optional<api::UsizePair>>("px"),
    };
};

template <>
struct Description<api::RenameSelectionArgs> {
    static constexpr std::string_view name = "RenameSelectionArgs";
    static constexpr std::array fields{
        field<&api::RenameSelectionArgs::name>("name", {.required = true}),
        field<&api::RenameSelectionArgs::to>("to", {.required = true}),
    };
};

}  // namespace kelvorin::core::json

namespace kelvorin::api {

namespace {

// Equals 1024 × 1024. The limit applies to the product, so a long, narrow mask passes as long as
// its pixel count does.
constexpr std::uint64_t MAX_MASK_PIXELS = 1'048'576;

// None when w × h overflows.
std::optional<std::uint64_t> pixel_count(std::uint64_t w, std::uint64_t h) {
    // Dividing first avoids the product that would wrap: for w = 2^33 the quotient is 2^31 - 1, so
    // h = 2^31 is refused, as the product would be 2^64. The zero test keeps the division defined,
    // and a width of 0 gives a count of 0.
    if (w != 0 && h > std::numeric_limits<std::uint64_t>::max() / w) return std::nullopt;
    return w * h;
}

std::string not_a_size(std::uint64_t w, std::uint64_t h) { return fmt::format("{} × {} isn't a picture's size", w, h); }

// `px`, or the pixel shape of the document's format when it is absent.
core::PixelShape px_or_format(const Px& px, const core::Document& doc) {
    // Reads the document's settings, so callers hold its lock. A given shape is passed on without
    // a check for zero sides.
    if (!px) return core::describe_format(doc.settings.format).px;
    return core::PixelShape{static_cast<std::size_t>((*px)[0]), static_cast<std::size_t>((*px)[1])};
}

}  // namespace

CommandReply handle_save_selection(App& app, const json::Value& args, std::span<const std::uint8_t> body) {
    const auto read = read_args<SaveSelectionArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    {
        auto doc = app.lock_document();
        if (auto saved = doc->save_selection(read->name, read->w, read->h, px_or_format(read->px, *doc), body); !saved)
            return CommandReply::fail(saved.error().display());
    }
    return build_state_reply(app);
}

CommandReply handle_save_selections(App& app, const json::Value& args, std::span<const std::uint8_t> body) {
    const auto read = read_args<SaveSelectionsArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    const std::uint64_t w = read->w, h = read->h;
    const auto count = pixel_count(w, h);
    if (!count || *count < 1 || *count > MAX_MASK_PIXELS) return CommandReply::fail(not_a_size(w, h));
    // count ≤ 2^20, so the product with any list length that fits in memory doesn't overflow.
    if (body.size() != *count * read->names.size())
        return CommandReply::fail(fmt::format("{} bytes aren't {} masks of {} × {}", body.size(), read->names.size(), w, h));
    // Mask i starts at i × count: three masks of 320 × 200 need a body of 192,000 bytes, and the
    // second starts at byte 64,000. The size check above keeps each subspan within the body.
    // Copying is done before the lock is taken, so the document isn't held up by it.
    std::vector<core::Document::SelectionItem> items;
    for (std::size_t i = 0; i < read->names.size(); ++i) {
        const auto mask = body.subspan(i * *count, *count);
        items.push_back({read->names[i], std::vector<std::uint8_t>(mask.begin(), mask.end())});
    }
    {
        auto doc = app.lock_document();
        if (auto saved = doc->save_selections(items, read->remove, w, h, px_or_format(read->px, *doc), read->label);
            !saved)
            return CommandReply::fail(saved.error().display());
    }
    return build_state_reply(app);
}

CommandReply handle_load_selection(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<LoadSelectionArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    std::uint64_t w = 0, h = 0;
    std::optional<std::vector<std::uint8_t>> mask;
    {
        auto doc = app.lock_document();
        // The default size is read under the same lock as the mask, so both belong to one state of
        // the document.
        w = read->w.value_or(doc->settings.w);
        h = read->h.value_or(doc->settings.h);
        const core::PixelShape px = px_or_format(read->px, *doc);
        const auto count = pixel_count(w, h);
        // Stops an oversized request or a pixel shape with a zero side before load_selection sees
        // it.
        if (!count || *count > MAX_MASK_PIXELS || px.w < 1 || px.h < 1) return CommandReply::fail(not_a_size(w, h));
        mask = doc->load_selection(read->name, w, h, px);
    }
    if (!mask) return CommandReply::fail(fmt::format("No selection called {}.", read->name));
    // The size goes back with the bytes because the caller may have left it to the document and
    // needs it to split the mask into rows.
    return CommandReply::success({{"h", h}, {"w", w}}, std::move(*mask));
}

CommandReply handle_rename_selection(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<RenameSelectionArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    // The lock is a temporary of the initializer, so it is gone before either reply is built.
    if (auto renamed = app.lock_document()->rename_selection(read->name, read->to); !renamed)
        return CommandReply::fail(renamed.error().display());
    return build_state_reply(app);
}

// The reply is the state whether or not the name was known: no outcome of the deletion is
// examined.
CommandReply handle_delete_selection(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<NameArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    app.lock_document()->delete_selection(read->name);
    return build_state_reply(app);
}

}  // namespace kelvorin::api
