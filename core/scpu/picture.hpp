// The picture a SuperCPU conversion leaves behind: the solved pixels and data, the palette and the
// chip. Every operation re-encodes the document's current pixels (hand edits included) with the
// solved data as the hint, so an unedited picture shows exactly as solved and an edited one keeps
// what its edits allow; nothing is kept between calls.
#pragma once

#include "core/convert/conversion.hpp"
#include "core/json/fwd.hpp"
#include "core/scpu/data.hpp"
#include "core/scpu/encode.hpp"

#include <cstdint>
#include <vector>

namespace kelvorin::core {

class ScpuPicture final : public Picture {
public:
    IndexImage pixels;      // the solved picture, 160 x 200 colour indices
    ScpuData solved_data;   // the hint of every encoding
    PaletteColors palette{};
    VicModel vic = VicModel::c64;

    std::any as_any() const override { return this; }
    const IndexImage& base() const override { return pixels; }
    // None: every strip has a background of its own.
    OptionalColor background() const override { return std::nullopt; }
    // What the C64 shows, the strips holding a pixel it can't show (column, line), and the report.
    PictureView show(const IndexImage& current) const override;
    // The 18,000 bytes of the data file.
    Result<std::vector<std::uint8_t>> data(const IndexImage& current) const override;
    // The SuperCPU viewer; no border is black.
    Result<Program> program(const IndexImage& current, OptionalColor border) const override;

    // The encoding of `current` with the solved data as its hint.
    ScpuEncoding encode(const IndexImage& current) const;
};

// The render reply's report of an encoding (its keys sorted).
json::Value describe_scpu_picture(const ScpuEncoding& encoding, VicModel vic);

}  // namespace kelvorin::core
