/*
 * Turns a conversion and its current pixels into the format's raw data, and into the picture that
 * this data shows. The format's family decides the way: some families are encoded here straight
 * from the pixels, the others ask the conversion's picture object. native_data and
 * picture_as_shown use the same bitmap encoders, so the exported bytes and the shown picture
 * agree.
 */
#include "core/export/mod.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/chars/picture.hpp"
#include "core/convert/plain_picture.hpp"
#include "core/export/bitmap.hpp"
#include "core/hires240/hires240.hpp"
#include "core/mixed/mixed.hpp"

namespace kelvorin::core {

// The families listed must stay the same as those native_data handles in its switch; the others
// need a picture object there.
bool exports_from_pixels(Format format) {
    switch (describe_format(format).family) {
        case FormatFamily::bitmap:
        case FormatFamily::color16:
        case FormatFamily::mixed:
        case FormatFamily::hires240: return true;
        default: return false;
    }
}

Result<std::vector<std::uint8_t>> native_data(const Conversion& conversion, const IndexImage& pixels) {
    const Settings& s = conversion.settings;
    const FormatInfo& info = describe_format(s.format);
    switch (info.family) {
        case FormatFamily::bitmap:
            if (info.bitmap == BitmapMode::hires) return encode_hires_bitmap(pixels, conversion.palette).data;
            return encode_koala_data(conversion, pixels).data;
        // Hires pixels two a byte; chunky blocks a byte each.
        case FormatFamily::color16:
            // A format with pixels one unit wide is packed two to a byte, and wider pixels take a
            // byte each.
            if (info.px.w == 1) return pack_nybble_columns(pixels);
            return chunky_to_columns(pixels);
        case FormatFamily::mixed: return encode_mixed_data(pixels, s.mixed, s.clock == Clock::mhz48);
        case FormatFamily::hires240: return pack_nybble_columns(squeeze_hires240_columns(pixels));
        default: break;
    }
    // Reached by the families the switch doesn't encode; the test keeps the call below from using
    // a null picture.
    if (!conversion.picture) return std::unexpected(EngineError::msg("this picture has no data of its own to export"));
    return conversion.picture->data(pixels);
}

IndexImage picture_as_shown(const Conversion& conversion, const IndexImage& pixels) {
    const FormatInfo& info = describe_format(conversion.settings.format);
    if (info.family == FormatFamily::bitmap)
        return info.bitmap == BitmapMode::hires ? encode_hires_bitmap(pixels, conversion.palette).shown
                                                : encode_koala_data(conversion, pixels).shown;
    // A character picture is drawn again from its own characters. Without a picture object, or
    // with one of another type, the pixels pass through as they are.
    if (const auto* chars = conversion.picture ? picture_as<CharsPicture>(*conversion.picture) : nullptr)
        return render_chars_picture(*chars, pixels);
    return pixels;
}

std::vector<std::uint8_t> chunky_to_columns(const IndexImage& pixels) {
    std::vector<std::uint8_t> out;
    out.reserve(pixels.w * pixels.h);
    // x is the outer loop, which gives the column order: in a picture 200 high, pixel (1, 0) is
    // byte 200.
    for (std::size_t x = 0; x < pixels.w; ++x)
        for (std::size_t y = 0; y < pixels.h; ++y) out.push_back(static_cast<std::uint8_t>(pixels.at(x, y) & 15));
    return out;
}

// Wraps the plain picture as a conversion so that native_data stays the one place that encodes
// these formats. Another picture type is a caller's mistake and panics.
Result<std::vector<std::uint8_t>> plain_format_data(const Picture& picture, const IndexImage& pixels) {
    const PlainPicture* plain = picture_as<PlainPicture>(picture);
    ensure(plain != nullptr, "a plain format's data asked of another picture type");
    return native_data(plain->as_conversion(), pixels);
}

}  // namespace kelvorin::core
