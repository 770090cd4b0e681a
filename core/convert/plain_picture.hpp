// The picture object of the formats whose data is their pixels: the plain bitmaps, the 16-colour
// formats, mixed and Hires 240. It keeps what their encoders read beside the pixels (the effective
// settings, the palette, the background); its data and program are its format's table slots.
#pragma once

#include "core/convert/conversion.hpp"
#include "core/convert/format_code.hpp"

namespace kelvorin::core {

class PlainPicture final : public Picture {
public:
    PlainPicture(Settings settings, const PaletteColors& palette, IndexImage pixels, OptionalColor background,
                 const FormatCode& code)
        : settings_(std::move(settings)),
          palette_(palette),
          pixels_(std::move(pixels)),
          background_(background),
          code_(&code) {}

    std::any as_any() const override { return this; }
    const IndexImage& base() const override { return pixels_; }
    OptionalColor background() const override { return background_; }
    // The pixels as they are, with the cells that hold more colours than the format allows.
    PictureView show(const IndexImage& pixels) const override;
    Result<std::vector<std::uint8_t>> data(const IndexImage& pixels) const override;
    Result<Program> program(const IndexImage& pixels, OptionalColor border) const override;

    const Settings& settings() const { return settings_; }
    const PaletteColors& palette() const { return palette_; }
    // The conversion as the picture knows it (settings, palette, pixels, background; no picture
    // object), for the encoders and builders that read a conversion.
    Conversion as_conversion() const;

private:
    Settings settings_;  // effective
    PaletteColors palette_;
    IndexImage pixels_;
    OptionalColor background_;
    const FormatCode* code_;  // a row of the format table, which lives as long as the program
};

// A plain picture of the conversion's pixels, as a solver hands it to the driver.
SharedPicture plain_picture(const ConvertContext& context, IndexImage pixels, OptionalColor background = std::nullopt);

}  // namespace kelvorin::core
