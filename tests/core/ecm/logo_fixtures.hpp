// The charset logo's test pictures: letter masks cell by cell, and the drawn logo fixture.
#pragma once

#include "core/convert/prepare.hpp"
#include "core/ecm/picture.hpp"
#include "core/formats/table.hpp"
#include "core/source/source.hpp"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kelvorin::core::testing {

// An across x down mask whose cells show `glyphs` row by row (blank past the list).
inline IndexImage mask_of_glyphs(std::size_t across, std::size_t down, const std::vector<std::uint64_t>& glyphs) {
    IndexImage mask(across * 8, down * 8, 1);
    for (std::size_t i = 0; i < glyphs.size() && i < across * down; ++i)
        put_cell_glyph(mask, i % across, i / across, glyphs[i]);
    return mask;
}

// The 64 mask values of one glyph, row by row.
inline std::vector<std::uint8_t> glyph_mask(std::uint64_t glyph) { return mask_of_glyphs(1, 1, {glyph}).data; }

// Black block letters "C64" on white, 320 x 200 (tests/data/make_fixtures.py).
inline const SourcePicture& logo_source() {
    static const SourcePicture picture = [] {
        std::ifstream in(std::string(KELVORIN_TEST_DATA) + "/source/logo.png", std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        return SourcePicture::decode(bytes).value();
    }();
    return picture;
}

// `picture` prepared and converted under `settings`, as a document does.
inline Result<Conversion> convert_source(const SourcePicture& picture, const Settings& settings) {
    const Settings eff = settings.effective();
    auto prepared = prepare_source(picture, eff, std::nullopt);
    if (!prepared) return std::unexpected(prepared.error());
    return convert_picture(eff, &*prepared);
}

}  // namespace kelvorin::core::testing
