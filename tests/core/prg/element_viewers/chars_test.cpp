/*
 * Checks the program built for a picture of character cells in three ways: by its listing and
 * block bytes, by running it on the timing model up to `main`, and by its screen in VICE. The
 * pictures are seeded noise, pass through `build_chars_viewer` and are compared with layouts the
 * tests work out themselves. Most tests run one body over a table of modes or sizes and name the
 * current row in a trace. A successful build is asserted before the program's blocks are read,
 * because the helpers that look them up need a program.
 */
#include "core/prg/element_viewers.hpp"
#include "tests/core/prg/element_viewers/built.hpp"
#include "tests/core/prg/element_viewers/vic_picture.hpp"
#include "tests/core/prg/listing.hpp"
#include "tests/core/prg/vice_screen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using testing::Bytes;
using testing::code_of;
using testing::data_of;

// A width x height character picture of noise: codes, colours and glyphs.
struct Chars {
    CharMode mode;
    std::size_t width, height;
    // Map and colors hold a byte a cell, row after row: cell (x, y) is at y * width + x.
    Bytes charset, map, colors;
    // The registers get the low four bits, here 6, 2, 10 and 13. Entry 0 goes to both $D020 and
    // $D021, entries 1 to 3 to $D022, $D023 and $D024 as far as the mode writes them.
    std::array<std::uint8_t, 4> shared{0x16, 0x22, 0x3A, 0x4D};
    // The screen code for cells around a smaller picture. Bits 6-7 of 32 are 0, so in ECM those
    // cells have the $D021 background.
    std::uint8_t blank = 32;

    // ECM has 64 glyphs of 8 bytes, so 512 bytes; the other modes have 256, so 2,048. Three seeds
    // in a row keep the charset, map and colours from being the same noise. Map and colors follow
    // w and h even when these are out of range, so a 41 x 5 picture has matching lengths and is
    // refused for its width alone.
    Chars(CharMode m, std::size_t w, std::size_t h, std::uint32_t seed = 1)
        : mode(m),
          width(w),
          height(h),
          charset(testing::noise(m == CharMode::ecm ? 512 : 2048, seed)),
          map(testing::noise(w * h, seed + 1)),
          colors(testing::noise(w * h, seed + 2)) {}
    // Takes the fields as they are at the call, so a test alters the picture first and asks for
    // the input afterwards.
    CharsViewerInput input() const {
        return {.charset = charset,
                .map = map,
                .colors = colors,
                .width = width,
                .height = height,
                .shared = shared,
                .blank = blank,
                .mode = mode};
    }
};

// Folds both outcomes into one string, so a table can hold the expected text and one comparison
// also catches input that was accepted but should have been refused.
std::string built(const Chars& picture) {
    const auto program = build_chars_viewer(picture.input());
    return program ? "built" : program.error().display();
}

TEST(CharsViewer, CodeIsTheCharsSetUpAfterTheStart) {
    Chars picture(CharMode::ecm, 3, 2);
    picture.shared = {0x13, 0x24, 0x35, 0x46};  // only the low four bits count
    const auto program = build_chars_viewer(picture.input());
    ASSERT_TRUE(program) << program.error().display();
    const Block::Code& code = code_of(*program);
    const std::vector<std::string> all = testing::listing(code.assembler);
    // The first 34 lines of the listing, labels included, are the shared start; the size check
    // keeps begin() + 34 inside the vector.
    ASSERT_GE(all.size(), 34u);
    // The loop copies 1,000 colour bytes with an 8-bit index: four load and store pairs 250 bytes
    // apart ($5000, $50FA, $51F4, $52EE), with X from 0 to 249. `vb` then polls until bit 7 of
    // $D011, the raster's ninth bit, is set, and after that the $D011 write turns the picture on.
    EXPECT_EQ(std::vector<std::string>(all.begin() + 34, all.end()),
              (std::vector<std::string>{
                  "lda #$02",    "sta $D018",   "lda #$08",    "sta $D016",   "lda #$03",    "sta $D020",
                  "lda #$03",    "sta $D021",   "lda #$04",    "sta $D022",   "lda #$05",    "sta $D023",
                  "lda #$06",    "sta $D024",   "ldx #$00",    "copy:",       "lda $5000,x", "sta $D800,x",
                  "lda $50FA,x", "sta $D8FA,x", "lda $51F4,x", "sta $D9F4,x", "lda $52EE,x", "sta $DAEE,x",
                  "inx",         "cpx #$FA",    "bne $08A9",   "vb:",         "lda $D011",   "bpl $08C6",
                  "lda #$5B",    "sta $D011",   "main:",       "jmp $08D0",   "rti:",        "rti"}));
    EXPECT_EQ(testing::labels_by_address(code.assembler),
              (std::vector<std::pair<std::uint16_t, std::string>>{
                  {0x0830, "start"}, {0x08A9, "copy"}, {0x08C6, "vb"}, {0x08D0, "main"}, {0x08D3, "rti"}}));
}

// The set-up's register writes as (register, value).
std::vector<std::pair<std::uint16_t, std::uint8_t>> setup_writes(const Asm& a) {
    // `setup_stores` keeps stores under the label `start`, so the $D011 write, which stands under
    // `vb`, is not in this list and is compared separately.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> out;
    for (const testing::ImmediateStore& s : testing::setup_stores(a)) out.emplace_back(s.address, s.value);
    return out;
}

TEST(CharsViewer, TheModeDecidesRegistersLengthAndTexts) {
    using Writes = std::vector<std::pair<std::uint16_t, std::uint8_t>>;
    struct Case {
        CharMode mode;
        // A register write is an lda # and an sta, 5 bytes. Multicolour adds $D022 and $D023, 149
        // + 10 = 159; ECM adds $D024 as well, 149 + 15 = 164.
        std::size_t code_bytes;
        Writes writes;
        std::uint8_t d011;
        std::string mode_note, charset_text, colors_text;
    };
    const Writes common{{0xD018, 0x02}, {0xD016, 0x08}, {0xD020, 0x06}, {0xD021, 0x06}};
    const Case cases[] = {
        {CharMode::hires, 149, common, 0x1B, "$D011 = $1B, $D016 = $08",
         "256 glyphs, 8 bytes each: hires characters: a glyph's 1 bits the cell's color, its 0 bits $D021",
         "color RAM for the screen, copied to $D800 (a byte a cell)"},
        {CharMode::multicolor,
         159,
         {{0xD018, 0x02}, {0xD016, 0x18}, {0xD020, 6}, {0xD021, 6}, {0xD022, 2}, {0xD023, 10}},
         0x1B,
         "$D011 = $1B, $D016 = $18",
         "256 glyphs, 8 bytes each: multicolor characters: two bits a wide pixel, %00 $D021, %01 $D022, %10 $D023, "
         "%11 the cell's color",
         "color RAM for the screen, copied to $D800 (a byte a cell: bit 3 set, multicolor)"},
        {CharMode::ecm,
         164,
         {{0xD018, 0x02}, {0xD016, 0x08}, {0xD020, 6}, {0xD021, 6}, {0xD022, 2}, {0xD023, 10}, {0xD024, 13}},
         0x5B,
         "$D011 = $5B, $D016 = $08",
         "64 glyphs, 8 bytes each: ECM characters: a glyph's 1 bits the cell's color, its 0 bits the background its "
         "screen code's bits 6-7 pick ($D021-$D024)",
         "color RAM for the screen, copied to $D800 (a byte a cell)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // 5 x 3 leaves 35 columns and 22 rows, which halve to column 17, with the odd column on
        // the right, and row 11.
        const Chars picture(c.mode, 5, 3);
        const auto program = build_chars_viewer(picture.input());
        ASSERT_TRUE(program) << program.error().display();
        const Block::Code& code = code_of(*program);
        EXPECT_EQ(code.bytes.size(), c.code_bytes);
        EXPECT_EQ(setup_writes(code.assembler), c.writes);
        const std::vector<std::string> listed = testing::listing(code.assembler);
        // The listing ends with lda, sta, `main:`, jmp, `rti:` and rti, so the sixth line from the
        // end loads the $D011 value.
        EXPECT_EQ(listed.at(listed.size() - 6), fmt::format("lda #${:02X}", c.d011));

        std::vector<std::pair<std::string, std::uint16_t>> blocks;
        for (const Block& b : program->blocks) blocks.emplace_back(b.name, b.address);
        EXPECT_EQ(
            blocks,
            (std::vector<std::pair<std::string, std::uint16_t>>{
                {"basic", 0x0801}, {"code", 0x0830}, {"screen", 0x4000}, {"charset", 0x4800}, {"colors", 0x5000}}));
        const Block& charset = testing::block_named(*program, "charset");
        EXPECT_EQ(charset.description, c.charset_text);
        EXPECT_EQ(std::get<Block::Data>(charset.kind).bytes, picture.charset);
        EXPECT_EQ(std::get<Block::Data>(charset.kind).sections, glyph_pieces(picture.charset.size() / 8));
        EXPECT_EQ(testing::block_named(*program, "colors").description, c.colors_text);
        EXPECT_EQ(testing::block_named(*program, "screen").description,
                  fmt::format(
                      "the screen: the map (a screen code a cell, 5 x 3{}) centered at column 17, row 11; "
                      "around it the blank glyph 32",
                      c.mode == CharMode::ecm ? ": the glyph in bits 0-5, the background register in bits 6-7" : ""));
        EXPECT_EQ(program->notes,
                  (std::vector<std::string>{
                      "$01 = $35: BASIC and the KERNAL switched out (RAM under them), I/O in.",
                      "The IRQ and NMI vectors ($FFFE, $FFFA: RAM under the KERNAL) point at `rti`; no CIA or VIC "
                      "interrupts, no sprites.",
                      "VIC bank 1 ($DD00 bits 0-1 %10): the screen at $4000, the charset at $4800 ($D018 = $02); " +
                          c.mode_note + ".",
                      "No zero page but $01. Nothing is timed: any C64, PAL or NTSC.",
                      "It never returns: it ends in `main`, a jmp to itself."}));
        EXPECT_EQ(program->written_at_run_time,
                  (std::vector<RunTimeRegion>{{0xFFFA, 0xFFFF, "the NMI and IRQ vectors"}}));
        EXPECT_EQ(program->per_picture,
                  "the screen, charset and colors blocks; the shared colors and the mode are immediates in the code "
                  "(the same code for any picture of the same mode and colors)");
        // Both ends of a run are included. The second starts right after the code, for hires at
        // $0830 + 149 = $08C5; $43E8 is $4000 plus the screen's 1,000 bytes.
        std::vector<FreeRun> free{
            {0x0200, 0x0800}, {static_cast<std::uint16_t>(0x0830 + c.code_bytes), 0x3FFF}, {0x43E8, 0x47FF}};
        // A charset of 2,048 bytes reaches right up to the colors at $5000. ECM's 512 bytes end at
        // $49FF and leave a gap.
        if (c.mode == CharMode::ecm) free.push_back({0x4A00, 0x4FFF});
        free.insert(free.end(), {{0x53E8, 0xCFFF}, {0xE000, 0xFFF9}});
        EXPECT_EQ(program->free_ram(), free);
    }
}

TEST(CharsViewer, ScreenAndColorsAreCentredInTheBlankAndItsColour) {
    struct Case {
        CharMode mode;
        std::size_t width, height, left, top;
        // The color RAM value outside the picture. In multicolour it is 8: bit 3 makes the VIC
        // read the blank glyph as two bits a pixel.
        std::uint8_t around;
    };
    // 7 x 4 leaves 33 columns and 21 rows, hence left 16 and top 10. 39 x 24 leaves one of each,
    // which goes to the right and the bottom, so both offsets are 0.
    for (const Case& c : {Case{CharMode::hires, 7, 4, 16, 10, 0}, Case{CharMode::multicolor, 7, 4, 16, 10, 8},
                          Case{CharMode::ecm, 1, 1, 19, 12, 0}, Case{CharMode::multicolor, 40, 25, 0, 0, 8},
                          Case{CharMode::ecm, 39, 24, 0, 0, 0}}) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.mode) << ": " << c.width << " x " << c.height);
        const Chars picture(c.mode, c.width, c.height);
        const auto program = build_chars_viewer(picture.input());
        ASSERT_TRUE(program) << program.error().display();
        // The expected blocks start as 1,000 cells of margin, then the picture is laid over them.
        // Its colour bytes are expected as given, with no masking.
        Bytes screen(1000, picture.blank), colors(1000, c.around);
        for (std::size_t y = 0; y < c.height; ++y)
            for (std::size_t x = 0; x < c.width; ++x) {
                // Rows are 40 cells apart in the block but c.width apart in the picture, so the
                // two indexes advance differently.
                screen[(c.top + y) * 40 + c.left + x] = picture.map[y * c.width + x];
                colors[(c.top + y) * 40 + c.left + x] = picture.colors[y * c.width + x];
            }
        EXPECT_EQ(data_of(*program, "screen"), screen);
        EXPECT_EQ(data_of(*program, "colors"), colors);
    }
}

TEST(CharsViewer, OnTheModelReachesMainWithColourRamCopied) {
    struct Case {
        CharMode mode;
        std::uint8_t d011, d016;
    };
    for (const Case& c : {Case{CharMode::hires, 0x1B, 0x08}, Case{CharMode::multicolor, 0x1B, 0x18},
                          Case{CharMode::ecm, 0x5B, 0x08}})
        for (const Standard standard : {Standard::pal, Standard::ntsc}) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(c.mode) << ", " << testing::name_of(standard));
            const Chars picture(c.mode, 7, 4);
            const auto program = build_chars_viewer(picture.input());
            ASSERT_TRUE(program) << program.error().display();
            const Machine m = testing::run_to_main(*program, standard);
            // The vector is stored low byte first, and << binds tighter than |, so the left side
            // is low + 256 * high.
            EXPECT_EQ(m.ram[0xFFFE] | m.ram[0xFFFF] << 8, code_of(*program).assembler.labels().at("rti"));
            // Shown once the raster is past line 255, below the picture on either chip.
            EXPECT_GE(m.phi2() / cycles_per_line(standard) % lines_per_frame(standard), 256u);
            EXPECT_EQ(m.vic[0x11], c.d011);
            EXPECT_EQ(m.vic[0x16], c.d016);
            EXPECT_EQ(m.vic[0x18], 0x02);
            // `io` starts at $D000, so offset 0x800 is color RAM at $D800.
            EXPECT_EQ(Bytes(m.io.begin() + 0x800, m.io.begin() + 0x800 + 1000), data_of(*program, "colors"));
            // The first byte past the 1,000 cells: the four strips of 250 must end right before
            // it.
            EXPECT_EQ(m.io[0x800 + 1000], 0);
        }
}

TEST(CharsViewer, PicturesOfOneModeAndColoursShareTheCode) {
    for (const CharMode mode : {CharMode::hires, CharMode::multicolor, CharMode::ecm}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // a and b differ in size and in noise, neither of which may reach the code. `other_colors`
        // has b's size and seed and differs in the last shared colour alone: 7 instead of 13 in
        // the low four bits.
        const Chars a(mode, 40, 25, 10), b(mode, 3, 17, 20);
        Chars other_colors(mode, 3, 17, 20);
        other_colors.shared[3] = 0x47;
        const auto pa = build_chars_viewer(a.input()), pb = build_chars_viewer(b.input()),
                   pc = build_chars_viewer(other_colors.input());
        ASSERT_TRUE(pa && pb && pc);
        EXPECT_EQ(code_of(*pa).bytes, code_of(*pb).bytes);
        EXPECT_EQ(code_of(*pb).bytes == code_of(*pc).bytes, mode != CharMode::ecm) << "only ECM writes $D024";
    }
}

TEST(CharsViewer, RefusesInputInTheOrderItIsChecked) {
    const std::string shape = "a character viewer shows 1 to 40 cells across, 1 to 25 down";
    struct Case {
        std::string_view name;
        Chars picture;
        // A plain function pointer, to which lambdas without captures convert; it edits a copy,
        // because the table is const.
        void (*change)(Chars&);
        std::string want;
    };
    // The shape is checked before the charset: the row with 41 across and an empty charset has
    // both faults and must report the shape. In the rows with a wrong charset the shape is right,
    // so that message can come through.
    const Case cases[] = {
        {"0 across", Chars(CharMode::hires, 0, 5), [](Chars&) {}, shape},
        {"41 across", Chars(CharMode::hires, 41, 5), [](Chars&) {}, shape},
        {"26 down", Chars(CharMode::multicolor, 3, 26), [](Chars&) {}, shape},
        {"a map a byte short", Chars(CharMode::ecm, 3, 3), [](Chars& p) { p.map.pop_back(); }, shape},
        {"a colour too many", Chars(CharMode::ecm, 3, 3), [](Chars& p) { p.colors.push_back(0); }, shape},
        {"a colour too few", Chars(CharMode::hires, 3, 3), [](Chars& p) { p.colors.pop_back(); }, shape},
        {"a 2,048-byte charset in ECM", Chars(CharMode::ecm, 3, 3), [](Chars& p) { p.charset.resize(2048); },
         "a charset of 64 glyphs is 512 bytes"},
        {"a 512-byte charset in hires", Chars(CharMode::hires, 3, 3), [](Chars& p) { p.charset.resize(512); },
         "a charset of 256 glyphs is 2048 bytes"},
        {"a 2,047-byte charset in multicolour", Chars(CharMode::multicolor, 3, 3),
         [](Chars& p) { p.charset.pop_back(); }, "a charset of 256 glyphs is 2048 bytes"},
        {"a bad shape before a bad charset", Chars(CharMode::hires, 41, 1), [](Chars& p) { p.charset.clear(); },
         shape},
        {"ECM codes of 64 and more", Chars(CharMode::ecm, 2, 1),
         [](Chars& p) {
             // In ECM bits 6-7 pick the background, so a code can't be too large: 64 is glyph 0 on
             // $D022, 255 is glyph 63 on $D024.
             p.map = {64, 255};
         },
         "built"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chars picture = c.picture;
        c.change(picture);
        EXPECT_EQ(built(picture), c.want);
    }
}

// Noise in every mode: any glyph in any cell; in multicolour cells of both kinds, in ECM all four
// backgrounds; the two smaller pictures leave the blank glyph around them.
TEST(CharsViewer, TheC64ShowsThePicturePixelForPixel) {
    KELVORIN_NEED_VICE(vice);
    for (const Chars& picture : {Chars(CharMode::hires, 40, 25, 30), Chars(CharMode::multicolor, 33, 21, 40),
                                 Chars(CharMode::ecm, 38, 23, 50)}) {
        SCOPED_TRACE(static_cast<int>(picture.mode));
        const auto program = build_chars_viewer(picture.input());
        ASSERT_TRUE(program) << program.error().display();
        // The expected window is drawn from the program's own screen and colors blocks, so this
        // test is about how the chip shows them. Whether the blocks match the map is checked by
        // the centring test.
        const IndexImage window = testing::text_window(data_of(*program, "screen"), data_of(*program, "colors"),
                                                       picture.charset, picture.mode, picture.shared);
        const auto shot = vice.run(program->prg);
        ASSERT_TRUE(shot) << shot.error();
        EXPECT_EQ(testing::screen_diff(
                      testing::expected_screen(window, {1, 1}, testing::placed_at(51, 0), picture.shared[0]), *shot),
                  "");
    }
}

}  // namespace
}  // namespace kelvorin::core
