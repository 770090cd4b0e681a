// A stand-in picture object for the formats whose own pictures come later: it answers `data` and
// `program` with what the test gave it and remembers what it was asked.
#pragma once

#include "core/convert/conversion.hpp"
#include "core/prg/program.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace kelvorin::core::testing {

class FakePicture final : public Picture {
public:
    struct Asked {
        std::optional<IndexImage> pixels;
        std::optional<OptionalColor> border;  // set once program was called
    };

    FakePicture(IndexImage base, Result<std::vector<std::uint8_t>> data, OptionalColor background = std::nullopt)
        : base_(std::move(base)), data_(std::move(data)), background_(background) {}

    std::any as_any() const override { return this; }
    const IndexImage& base() const override { return base_; }
    OptionalColor background() const override { return background_; }
    PictureView show(const IndexImage& pixels) const override { return PictureView{pixels, {}, nullptr}; }
    Result<std::vector<std::uint8_t>> data(const IndexImage& pixels) const override {
        asked->pixels = pixels;
        return data_;
    }
    Result<Program> program(const IndexImage& pixels, OptionalColor border) const override {
        asked->pixels = pixels;
        asked->border = border;
        Program p;
        p.prg = {0x01, 0x08};
        return p;
    }

    std::shared_ptr<Asked> asked = std::make_shared<Asked>();

private:
    IndexImage base_;
    Result<std::vector<std::uint8_t>> data_;
    OptionalColor background_;
};

// A conversion of `format` over `pixels` with effective default settings changed by the caller
// afterwards, holding `picture` (none when null).
inline Conversion conversion_of(Format format, IndexImage pixels, SharedPicture picture = nullptr,
                                OptionalColor background = std::nullopt) {
    Conversion c;
    Settings s;
    s.format = format;
    s.w = pixels.w;
    s.h = pixels.h;
    c.settings = s.effective();
    c.pixels = std::move(pixels);
    c.palette = builtin_palette("colodore");
    c.picture = std::move(picture);
    c.background = background;
    return c;
}

}  // namespace kelvorin::core::testing
