/*
 * Places a map of screen codes in a full screen's bytes, wraps a charset as a block with a section
 * a glyph, and emits the ending that switches the picture on and idles.
 */
#include "core/prg/element_viewers/text_screen.hpp"

#include "core/prg/element_viewers.hpp"
#include "core/prg/element_viewers/start.hpp"

#include <algorithm>

namespace kelvorin::core::element {

// The sizes must not exceed the screen's, or the unsigned subtraction wraps. Eleven columns leave
// 29: 14 on the left, 15 on the right.
MapPlace centre_map(std::size_t width, std::size_t height) { return {(COLUMNS - width) / 2, (ROWS - height) / 2}; }

std::vector<std::uint8_t> screen_with_map(std::span<const std::uint8_t> map, std::size_t width, std::size_t height,
                                          std::uint8_t around) {
    ensure(width <= COLUMNS && height <= ROWS && map.size() == width * height, "a map that fits the screen");
    const MapPlace place = centre_map(width, height);
    std::vector<std::uint8_t> screen(CELLS, around);
    // An 11 x 3 map lies at column 14, row 11, so its first row is copied to offset 11 x 40 + 14 =
    // 454.
    for (std::size_t y = 0; y < height; ++y)
        std::copy_n(map.begin() + static_cast<std::ptrdiff_t>(y * width), width,
                    screen.begin() + static_cast<std::ptrdiff_t>((place.top + y) * COLUMNS + place.left));
    return screen;
}

void emit_show_and_idle(Asm& a, std::uint8_t d011, std::string idle_comment) {
    a.label("vb").op_value("lda", AddrMode::Abs, 0xD011).op_label("bpl", AddrMode::Rel, "vb");
    store(a, 0xD011, d011);
    a.comment(std::move(idle_comment));
    a.label("main").op_label("jmp", AddrMode::Abs, "main");
    a.label("rti").op("rti", AddrMode::Imp);
}

Block charset_block(std::span<const std::uint8_t> charset, std::string description) {
    return Block::with_sections(
        Block::data(CHARSET, "charset", std::move(description), {charset.begin(), charset.end()}, 8),
        glyph_pieces(charset.size() / 8));
}

}  // namespace kelvorin::core::element
