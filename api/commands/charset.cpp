/*
 * Turns replacements of characters into hand edits of the document. Both commands pack the glyphs
 * they get into 64-bit numbers and pass from/to pairs to one shared function, which works out the
 * changed pixels and applies them as a single labelled call. Merging is replacing with one common
 * target, after pairs that change nothing are dropped and the two fixed characters are refused.
 */
#include "api/commands/charset.hpp"

#include "api/app.hpp"
#include "api/args.hpp"
#include "api/replies.hpp"
#include "core/catalogue/catalogue.hpp"
#include "core/ecm/edit.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace kelvorin::api {

namespace {

// A character as the interface sends it: eight row bytes, top row first, bit 7 the leftmost pixel,
// a set bit ink.
using Glyph = std::array<std::uint8_t, 8>;
using GlyphKind = json::KindOf<Glyph>;

struct CharsetSetArgs {
    std::vector<std::array<Glyph, 2>> pairs;  // [from, to]
    std::string label = "Edit character";
};

struct CharsetMergeArgs {
    std::vector<Glyph> from;
    Glyph into{};
};

}  // namespace

}  // namespace kelvorin::api

namespace kelvorin::core::json {

// A specialisation can't be declared inside the api namespace, so that namespace closes here and
// opens again below.
template <>
struct Description<api::CharsetSetArgs> {
    static constexpr std::string_view name = "CharsetSetArgs";
    static constexpr std::array fields{
        field<&api::CharsetSetArgs::pairs, List<api::Pair<api::GlyphKind>>>("pairs", {.required = true}),
        field<&api::CharsetSetArgs::label>("label"),
    };
};

template <>
struct Description<api::CharsetMergeArgs> {
    static constexpr std::string_view name = "CharsetMergeArgs";
    static constexpr std::array fields{
        field<&api::CharsetMergeArgs::from>("from", {.required = true}),
        field<&api::CharsetMergeArgs::into>("into", {.required = true}),
    };
};

}  // namespace kelvorin::core::json

namespace kelvorin::api {

namespace {

using GlyphPairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// The engine's glyph: row 0 in the lowest byte.
std::uint64_t glyph_bits(const Glyph& rows) {
    // Row r lands in bits 8r to 8r+7: a lone 0x80 in the top row gives 0x80, a lone 0x01 in the
    // bottom row gives 0x0100000000000000. Each byte is widened before the shift, as the shift
    // reaches 56.
    std::uint64_t bits = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) bits |= std::uint64_t{rows[r]} << (8 * r);
    return bits;
}

// The replacements as hand edits in one step; the reply counts the pixels they changed.
CommandReply apply_charset(App& app, std::string label, const GlyphPairs& pairs) {
    std::size_t changed = 0;
    {
        // Held from the format check to the edit, so the conversion, the edits laid over it and
        // the new edits belong to the same state.
        auto doc = app.lock_document();
        if (core::describe_format(doc->settings.format).family != core::FormatFamily::charset_logo)
            return CommandReply::fail("characters are edited in a charset logo");
        const auto conversion = doc->conversion();
        if (!conversion) return CommandReply::fail(conversion.error().display());
        const core::IndexImage& converted = (*conversion)->pixels;
        // Characters are matched as they look now, earlier hand edits included, not as the
        // conversion made them.
        const core::IndexImage current = doc->edits.any_edited() ? doc->edits.overlay(converted) : converted;
        const std::vector<core::MaskChange> changes = core::apply_charset_edit(current, pairs);
        std::vector<core::PixelEdit> edits;
        edits.reserve(changes.size());
        for (const core::MaskChange& change : changes) {
            // Back to what the conversion shows there: no hand edit is needed.
            const bool as_converted =
                change.pixel < converted.data.size() && (converted.data[change.pixel] != 0) == (change.value != 0);
            // Only ink or no ink is compared. If the conversion has ink at a pixel, a hand edit
            // cleared it and this change sets it again, the pixel gets EDIT_UNSET instead of a
            // value. A pixel beyond the converted data keeps its value.
            edits.push_back({static_cast<std::uint32_t>(change.pixel), as_converted ? core::EDIT_UNSET : change.value});
        }
        doc->apply_pixel_edits(std::move(label), edits);
        // Pixels set back to the conversion count as changed too.
        changed = changes.size();
    }
    return state_reply_with(app, {{"pixels", changed}});
}

}  // namespace

CommandReply handle_charset_set(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<CharsetSetArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    GlyphPairs pairs;
    pairs.reserve(read->pairs.size());
    // Pairs go through as sent: unlike merging, redrawing accepts the blank and full characters as
    // the ones to replace.
    for (const auto& [from, to] : read->pairs) pairs.emplace_back(glyph_bits(from), glyph_bits(to));
    return apply_charset(app, read->label, pairs);
}

CommandReply handle_charset_merge(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<CharsetMergeArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    const std::uint64_t into = glyph_bits(read->into);
    GlyphPairs pairs;
    // The target may be among the merged characters: A, B and C into B leaves two pairs, A to B
    // and C to B.
    for (const Glyph& glyph : read->from)
        if (const std::uint64_t from = glyph_bits(glyph); from != into) pairs.emplace_back(from, into);
    // Checked after the target was left out, so blank characters may be merged into the blank one,
    // while merging blank into anything else fails.
    if (std::ranges::any_of(pairs, [](const auto& pair) {
            return pair.first == core::BLANK_GLYPH || pair.first == core::FULL_GLYPH;
        }))
        return CommandReply::fail("the blank and full characters are always in the charset: they can't be merged away");
    std::string label = pairs.size() == 1 ? std::string("Merge characters") : fmt::format("Merge {} characters", pairs.size());
    return apply_charset(app, std::move(label), pairs);
}

}  // namespace kelvorin::api
