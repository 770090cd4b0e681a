#include "core/convert/plain_picture.hpp"

#include "core/convert/painted.hpp"
#include "core/convert/registry.hpp"
#include "core/prg/program.hpp"

namespace kelvorin::core {

PictureView PlainPicture::show(const IndexImage& pixels) const {
    return plain_picture_view(settings_, background_, pixels);
}

Result<std::vector<std::uint8_t>> PlainPicture::data(const IndexImage& pixels) const {
    return format_data(settings_.format, *this, pixels);
}

Result<Program> PlainPicture::program(const IndexImage& pixels, OptionalColor border) const {
    return format_program(settings_.format, *this, pixels, border);
}

Conversion PlainPicture::as_conversion() const {
    Conversion c;
    c.settings = settings_;
    c.pixels = pixels_;
    c.palette = palette_;
    c.background = background_;
    return c;
}

SharedPicture plain_picture(const ConvertContext& context, IndexImage pixels, OptionalColor background) {
    return std::make_shared<const PlainPicture>(context.settings, context.palette, std::move(pixels), background);
}

}  // namespace kelvorin::core
