// Small CharPad files written by hand, field by field, in the layouts of versions 5, 6 and 7.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kelvorin::core::testing {

struct CtmBytes {
    std::vector<std::uint8_t> bytes;

    CtmBytes& u8(std::initializer_list<int> values) {
        for (const int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    CtmBytes& u16(std::initializer_list<int> values) {
        for (const int v : values) u8({v & 0xFF, (v >> 8) & 0xFF});
        return *this;
    }
    CtmBytes& fill(std::size_t count, int value) {
        bytes.insert(bytes.end(), count, static_cast<std::uint8_t>(value));
        return *this;
    }
    CtmBytes& mark(int number) { return u8({0xDA, 0xB0 | number}); }
};

// "CTM" 7 with the given header; the body follows.
inline CtmBytes ctm7_header(std::initializer_list<int> colors, int char_color, int method, int mode, int flags) {
    CtmBytes b;
    b.u8({'C', 'T', 'M', 7}).u8(colors).u8({char_color, method, mode, flags});
    return b;
}

// A version 7 file without tiles: `glyphs` glyphs of the given byte, attributes, a map of words.
inline std::vector<std::uint8_t> ctm7_plain(std::initializer_list<int> colors, int char_color, int method, int mode,
                                            int glyphs, int glyph_byte, int attribute, int w, int h,
                                            std::initializer_list<int> map) {
    CtmBytes b = ctm7_header(colors, char_color, method, mode, 0);
    b.mark(0).u16({glyphs - 1}).fill(8 * static_cast<std::size_t>(glyphs), glyph_byte);
    b.mark(1).fill(static_cast<std::size_t>(glyphs), attribute);
    b.mark(2).u16({w, h}).u16(map);
    return b.bytes;
}

}  // namespace kelvorin::core::testing
