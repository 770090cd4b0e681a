/*
 * Implements a picture whose data is its pixels by passing its stored state, together with the
 * caller's pixels, to the view builder and the format's code.
 */
#include "core/convert/plain_picture.hpp"

#include "core/convert/painted.hpp"
#include "core/prg/program.hpp"

namespace kelvorin::core {

PictureView PlainPicture::show(const IndexImage& pixels) const {
    return plain_picture_view(settings_, background_, pixels);
}

Result<std::vector<std::uint8_t>> PlainPicture::data(const IndexImage& pixels) const {
    return code_data(*code_, *this, pixels);
}

Result<Program> PlainPicture::program(const IndexImage& pixels, OptionalColor border) const {
    return code_program(*code_, *this, pixels, border);
}

// Copies the picture's own stored pixels, not pixels a caller passed to show or data; fields not
// set here keep their defaults.
Conversion PlainPicture::as_conversion() const {
    Conversion c;
    c.settings = settings_;
    c.pixels = pixels_;
    c.palette = palette_;
    c.background = background_;
    return c;
}

SharedPicture plain_picture(const ConvertContext& context, IndexImage pixels, OptionalColor background) {
    // The picture keeps a pointer to this code and dereferences it later, so it must exist here.
    ensure(context.code != nullptr, "plain_picture: a context without its format's code");
    return std::make_shared<const PlainPicture>(context.settings, context.palette, std::move(pixels), background,
                                                *context.code);
}

}  // namespace kelvorin::core
