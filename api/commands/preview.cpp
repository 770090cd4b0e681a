/*
 * Renders views of the document into raw bytes, with their sizes in the JSON part of the reply.
 * Each handler keeps the document locked until its bytes are ready, because the pictures it reads
 * belong to the document. The source view is flattened, turned and then shrunk; the framed view is
 * the conversion's target as it stands; the mask is passed on as the document computes it.
 */
#include "api/commands/preview.hpp"

#include "api/app.hpp"
#include "api/args.hpp"
#include "core/convert/conversion.hpp"
#include "core/frame/resample.hpp"
#include "core/source/source.hpp"

#include <algorithm>
#include <cmath>

namespace kelvorin::api {

namespace {

struct SourcePreviewArgs {
    std::uint32_t max = 1600;  // the longer side's most pixels
};

}  // namespace

}  // namespace kelvorin::api

namespace kelvorin::core::json {

template <>
struct Description<api::SourcePreviewArgs> {
    static constexpr std::string_view name = "SourcePreviewArgs";
    static constexpr std::array fields{field<&api::SourcePreviewArgs::max>("max")};
};

}  // namespace kelvorin::core::json

namespace kelvorin::api {

namespace {

// 0-255 floats to bytes: clamped, the fraction dropped.
std::uint8_t channel_byte(float v) {
    // Written as a negated comparison because every comparison with NaN is false. Both range
    // checks must come before the cast, which is undefined for a value that doesn't fit a byte.
    // 254.9 becomes 254.
    if (!(v > 0)) return 0;  // NaN as well
    if (v >= 255) return 255;
    return static_cast<std::uint8_t>(v);
}

// Gives four bytes a pixel, in the picture's own order. Its pixels hold no alpha here, so that
// byte is always 255.
std::vector<std::uint8_t> rgba_bytes(const core::RgbImage& picture) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(picture.data.size() * 4);
    for (const auto& c : picture.data) {
        bytes.push_back(channel_byte(c.r));
        bytes.push_back(channel_byte(c.g));
        bytes.push_back(channel_byte(c.b));
        bytes.push_back(255);
    }
    return bytes;
}

// Red sits in the lowest byte: 0x0000FF gives 255, 0, 0.
core::Rgb rgb_of(core::RgbTriple triple) {
    return {static_cast<float>(triple & 0xFF), static_cast<float>((triple >> 8) & 0xFF),
            static_cast<float>((triple >> 16) & 0xFF)};
}

// A side scaled down, rounded, never below 1.
std::size_t scaled_side(std::size_t side, double scale) {
    // The lower limit matters for very thin pictures: a side of 2 scaled by 0.16 rounds to 0 and
    // would leave nothing to draw.
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::llround(static_cast<double>(side) * scale)));
}

}  // namespace

CommandReply handle_source_preview(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<SourcePreviewArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    const std::uint32_t longest = read->max;
    auto doc = app.lock_document();
    if (!doc->source) return CommandReply::fail("no source picture");
    const auto& frame = doc->settings.frame;
    const core::RgbTriple matte = core::parse_hex_color(frame.matte);
    // Transparent parts take the frame's matte colour, and the same colour is handed to the
    // turning and the resampling below.
    const core::RgbImage flat = doc->source->picture->flatten_on(matte);
    core::RgbImage turned = core::transform_source(flat, frame.rotate, frame.flip_h, frame.flip_v, rgb_of(matte));
    // Read after turning and before shrinking, so `full` in the reply is the turned picture's
    // size.
    const std::size_t full_w = turned.w, full_h = turned.h;
    // Capped at 1, so a small picture is never enlarged and skips the resampling. At the default
    // limit a 4000 by 3000 picture gets 0.4 and comes out as 1600 by 1200.
    const double scale = std::min(1.0, static_cast<double>(longest) / static_cast<double>(std::max(full_w, full_h)));
    if (scale < 1) {
        const core::CropRect whole{0, 0, static_cast<double>(full_w), static_cast<double>(full_h)};
        turned = core::resample_region_filtered(turned, whole, scaled_side(full_w, scale), scaled_side(full_h, scale),
                                                core::ResampleFilter::lanczos, rgb_of(matte), true);
    }
    const json::Value facts = {{"w", turned.w}, {"h", turned.h}, {"full", {full_w, full_h}}};
    return CommandReply::success(facts, rgba_bytes(turned));
}

CommandReply handle_framed_preview(App& app, const json::Value&, std::span<const std::uint8_t>) {
    auto doc = app.lock_document();
    const auto conv = doc->conversion();
    if (!conv) return CommandReply::fail(conv.error().display());
    // Only a reference into the conversion, so it is turned into bytes before the lock goes.
    const core::RgbImage& target = (*conv)->target;
    return CommandReply::success({{"w", target.w}, {"h", target.h}}, rgba_bytes(target));
}

CommandReply handle_transparent_mask(App& app, const json::Value&, std::span<const std::uint8_t>) {
    auto doc = app.lock_document();
    const std::uint64_t w = doc->settings.w, h = doc->settings.h;
    auto mask = doc->source_transparency();
    if (!mask) return CommandReply::fail("There is no source picture.");
    // Any nonzero byte counts as transparent. The counting has to come before the reply, which
    // moves the mask away.
    const auto count = static_cast<std::uint64_t>(std::count_if(mask->begin(), mask->end(), [](auto b) { return b != 0; }));
    return CommandReply::success({{"w", w}, {"h", h}, {"count", count}}, std::move(*mask));
}

}  // namespace kelvorin::api
