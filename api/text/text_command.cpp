/*
 * Reads the text command's arguments leniently, has the text drawn and packs the result into a
 * reply. Sizes and contours go into the JSON, while the coverage bytes travel as the body.
 * Unusable argument values fall back to defaults, so failures come from the drawing step.
 */
#include "api/args.hpp"
#include "api/text/rasterizer.hpp"
#include "api/text/text_commands.hpp"
#include "core/text/unicode.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvorin::api {
namespace text {
namespace {

constexpr std::size_t MAX_TEXT_CHARACTERS = 400;

// A JSON integer: written without fraction or exponent, within the signed 64-bit range.
std::optional<std::int64_t> integer_of(const json::Value& value) {
    const auto n = json::number_of(value);
    if (!n) return std::nullopt;
    if (n->kind == json::Number::Kind::negative_integer) return n->i;
    // The value is held unsigned here, so the upper bound must be tested before the cast to
    // signed.
    if (n->kind == json::Number::Kind::unsigned_integer && n->u <= std::numeric_limits<std::int64_t>::max())
        return static_cast<std::int64_t>(n->u);
    return std::nullopt;
}

// Clamping is done in 64 bits before narrowing, so a huge number can't wrap. For size, 1000
// becomes 200, 2 becomes 4, and 12.5 is no integer and gives the fallback 8.
std::int32_t clamped(const json::Value& value, std::int32_t fallback, std::int32_t low, std::int32_t high) {
    const auto n = integer_of(value);
    return n ? static_cast<std::int32_t>(std::clamp<std::int64_t>(*n, low, high)) : fallback;
}

// A side of the pixel shape: a non-negative integer clamped to 1-8, anything else 1.
std::uint32_t pixel_side(const json::Value& px, std::size_t k) {
    // Each side stands alone: [3] gives 3 and 1, and [0, 20] gives 1 and 8.
    if (!px.is_array() || k >= px.size()) return 1;
    const auto n = json::number_of(px[k]);
    if (!n || n->kind != json::Number::Kind::unsigned_integer) return 1;
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(n->u, 1, 8));
}

// The first 400 characters, never splitting one.
std::string first_characters(const std::string& text) {
    std::size_t at = 0;
    for (std::size_t count = 0; at < text.size() && count < MAX_TEXT_CHARACTERS; ++count)
        at += core::text::decode_utf8_at(text, at).length;
    return text.substr(0, at);
}

// Only a JSON true counts; 1 and "true" are taken as false.
bool is_true(const json::Value& value) { return value.is_boolean() && value.get<bool>(); }

json::Value contours_json(const std::optional<std::vector<TextContour>>& contours) {
    if (!contours) return nullptr;
    json::Value list = json::Value::array();
    for (const TextContour& contour : *contours) {
        json::Value values = json::Value::array();
        // JSON has no infinity or NaN, so such a coordinate becomes null and the later ones keep
        // their positions.
        for (const float v : contour)
            values.push_back(std::isfinite(v) ? json::Value(static_cast<double>(v)) : json::Value(nullptr));
        list.push_back(std::move(values));
    }
    return list;
}

}  // namespace

TextArguments read_text_arguments(const json::Value& args) {
    TextArguments read;
    TextRequest& r = read.request;
    if (const json::Value& text = arg_value(args, "text"); text.is_string()) r.text = first_characters(text.get<std::string>());
    if (const json::Value& font = arg_value(args, "font"); font.is_string()) r.font = font.get<std::string>();
    r.size = clamped(arg_value(args, "size"), 8, 4, 200);
    r.spacing = clamped(arg_value(args, "spacing"), 0, -4, 16);
    r.bold = is_true(arg_value(args, "bold"));
    const json::Value& px = arg_value(args, "px");
    r.px = {pixel_side(px, 0), pixel_side(px, 1)};
    read.shape = is_true(arg_value(args, "shape"));
    return read;
}

}  // namespace text

CommandReply handle_text(App&, const json::Value& args, std::span<const std::uint8_t>) {
    const text::TextArguments read = text::read_text_arguments(args);
    auto drawn = text::render_text_coverage(read.request, read.shape);
    // A failed drawing, such as a text too big for the canvas, is reported with its own message.
    if (!drawn) return CommandReply::fail(drawn.error().display());
    json::Value reply{{"w", drawn->w}, {"h", drawn->h}};
    if (read.shape) reply["contours"] = text::contours_json(drawn->contours);
    // The coverage is moved out last, after the size and contours have been read.
    return CommandReply::success(std::move(reply), std::move(drawn->coverage));
}

}  // namespace kelvorin::api
