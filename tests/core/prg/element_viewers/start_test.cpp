/*
 * Pins the machine setup shared by the element viewers to an exact byte sequence. A hand-written
 * expectation, parameterised by the address of the "rti" label, is compared first with the emitted
 * start assembled on its own, then with the opening of three built viewers. The last test covers
 * the labelled sections that split glyph data.
 */
#include "core/prg/element_viewers.hpp"
#include "tests/core/prg/element_viewers/built.hpp"
#include "tests/core/prg/element_viewers/vic_picture.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

using testing::Bytes;

// The shared start as the 6502 reads it, with the label "rti" at `rti`.
Bytes start_bytes(std::uint16_t rti) {
    const auto lo = static_cast<std::uint8_t>(rti & 0xFF), hi = static_cast<std::uint8_t>(rti >> 8);
    // Order matters: sei does not hold off an NMI, so both vectors are stored before $01 = $35
    // banks the ROMs out and the CPU starts fetching them from the RAM beneath. The VIC bank bits
    // are inverted, so %10 in $DD00 selects bank 1, $4000-$7FFF.
    return {0x78,                                                              // sei
            0xA9, 0x0B, 0x8D, 0x11, 0xD0,                                      // display blanked
            0xA9, lo,   0x8D, 0xFA, 0xFF, 0xA9, hi,   0x8D, 0xFB, 0xFF,        // NMI
            0xA9, lo,   0x8D, 0xFE, 0xFF, 0xA9, hi,   0x8D, 0xFF, 0xFF,        // IRQ
            0xA9, 0x35, 0x85, 0x01,                                            // the ROMs out
            0xA9, 0x7F, 0x8D, 0x0D, 0xDC, 0x8D, 0x0D, 0xDD,                    // CIA interrupts off
            0xAD, 0x0D, 0xDC, 0xAD, 0x0D, 0xDD,                                // and acknowledged
            0xA9, 0x00, 0x8D, 0x15, 0xD0, 0x8D, 0x1A, 0xD0, 0x8D, 0x17, 0xD0,  // sprites and VIC interrupts
            0x8D, 0x1D, 0xD0, 0x8D, 0x1B, 0xD0, 0xA9, 0xFF, 0x8D, 0x19, 0xD0,  // off, VIC interrupts acknowledged
            0xAD, 0x02, 0xDD, 0x09, 0x03, 0x8D, 0x02, 0xDD,                    // port A bits 0-1 out
            0xAD, 0x00, 0xDD, 0x29, 0xFC, 0x09, 0x02, 0x8D, 0x00, 0xDD};       // bank 1
}

TEST(ElementStart, Is84BytesAsTheSixFiveOhTwoReadsThem) {
    Asm a(0x0830);
    emit_element_start(a);
    EXPECT_EQ(a.code().size(), 84u);
    // The start refers to "rti" without defining it, so the label must exist before assembling. It
    // lands right behind the start: $0830 + 84 = $0884.
    a.label("rti").op("rti", AddrMode::Imp);
    const auto linked = a.assemble();
    ASSERT_TRUE(linked) << linked.error().display();
    Bytes want = start_bytes(0x0884);
    want.push_back(0x40);
    EXPECT_EQ(*linked, want);
    EXPECT_EQ(a.labels().at("start"), 0x0830);
}

TEST(ElementStart, OpensEveryElementViewer) {
    const Bytes charset(2048, 0), glyphs(512, 0), cells(1, 0);
    const std::array<std::uint8_t, 64> sprite{};
    const std::uint8_t color = 0;
    const auto logo = build_charset_logo_viewer({.charset = charset, .map = cells, .width = 1, .height = 1});
    const auto chars = build_chars_viewer(
        {.charset = glyphs, .map = cells, .colors = cells, .width = 1, .height = 1, .mode = CharMode::ecm});
    const auto sheet = build_sprite_sheet_viewer(
        {.sprites = std::span(&sprite, 1), .colors = std::span(&color, 1), .across = 1, .down = 1});
    for (const auto* program : {&logo, &chars, &sheet}) {
        // Stops before a failed build is dereferenced below.
        ASSERT_TRUE(*program) << program->error().display();
        const Block::Code& code = testing::code_of(**program);
        // The label's address is taken from each program itself, since the code between start and
        // handler may differ in length.
        EXPECT_EQ(Bytes(code.bytes.begin(), code.bytes.begin() + 84), start_bytes(code.assembler.labels().at("rti")));
    }
}

TEST(ElementStart, GlyphPiecesCommentEightBytesAGlyph) {
    EXPECT_EQ(glyph_pieces(0), std::vector<DataSection>{});
    EXPECT_EQ(glyph_pieces(3), (std::vector<DataSection>{{8, "glyph 0"}, {8, "glyph 1"}, {8, "glyph 2"}}));
    // 256 glyphs fill a whole 2048-byte charset; numbering from 0 makes the last one 255.
    EXPECT_EQ(glyph_pieces(256).back(), (DataSection{8, "glyph 255"}));
}

}  // namespace
}  // namespace kelvorin::core
