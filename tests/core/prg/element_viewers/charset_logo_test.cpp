/*
 * Checks the program that shows a one-ink logo made of charset glyphs: its exact code, its screen
 * layout, what it refuses, its run on the timing model and its picture in VICE. A test takes a
 * `Logo` with its defaults, alters single fields and hands its input to
 * `build_charset_logo_viewer`. The tests rest on one rule: logos share a single instruction
 * sequence and differ in immediates and data blocks. That is why the code length of 154 bytes, and
 * the addresses that follow from it, can be constants here.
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

// A width x height logo whose cells count up from `first` (wrapping at 256, in ECM at 64), on a
// full charset of noise.
struct Logo {
    Bytes charset = testing::noise(2048, 1), map;
    std::size_t width = 0, height = 0;
    // `fill` is a glyph number, for the cells around the map. The others are colours: ink goes to
    // color RAM, background to $D021-$D024 and border to $D020, each cut to its low four bits.
    std::uint8_t fill = 7, ink = 1, background = 6, border = 14;
    bool ecm = false;

    // `ecm` is set before the body runs, which needs it to choose the wrap. With `first` 60, 15
    // cells count 60 to 63 and then 0 to 10 in ECM, but 60 to 74 otherwise. Without the wrap an
    // ECM logo would hold codes of 64 and more and be refused.
    Logo(std::size_t w, std::size_t h, std::uint8_t first = 0, bool extended = false)
        : width(w), height(h), ecm(extended) {
        for (std::size_t i = 0; i < w * h; ++i)
            map.push_back(static_cast<std::uint8_t>((first + i) % (ecm ? 64 : 256)));
    }
    CharsetLogoInput input() const {
        return {.charset = charset,
                .map = map,
                .width = width,
                .height = height,
                .fill = fill,
                .ink = ink,
                .background = background,
                .border = border,
                .ecm = ecm};
    }
};

std::string built(const Logo& logo) {
    const auto program = build_charset_logo_viewer(logo.input());
    return program ? "built" : program.error().display();
}

TEST(CharsetLogoViewer, CodeIsTheLogoSetUpAfterTheStart) {
    Logo logo(3, 2);
    logo.ink = 0x17, logo.background = 0x21, logo.border = 0xF3;  // only the low four bits count
    const auto program = build_charset_logo_viewer(logo.input());
    ASSERT_TRUE(program) << program.error().display();
    const Block& block = testing::block_named(*program, "code");
    const Block::Code& code = code_of(*program);
    EXPECT_EQ(block.address, 0x0830);
    EXPECT_EQ(code.bytes.size(), 154u);  // $0830-$08C9
    const std::vector<std::string> all = testing::listing(code.assembler);
    // 34 lines of shared start and 33 of the logo's own. The exact count also makes begin() + 34
    // valid.
    ASSERT_EQ(all.size(), 34u + 33u);
    const std::vector<std::string> logo_code(all.begin() + 34, all.end());
    // $D021-$D024 all get the background, in character mode too, so ECM needs no extra
    // instructions. A keeps the ink $07 through the loop, which changes X alone, and is stored at
    // four addresses 250 bytes apart: 4 * 250 = 1,000 cells.
    EXPECT_EQ(logo_code,
              (std::vector<std::string>{
                  "lda #$02",  "sta $D018", "lda #$08",  "sta $D016",   "lda #$03",    "sta $D020",   "lda #$01",
                  "sta $D021", "lda #$01",  "sta $D022", "lda #$01",    "sta $D023",   "lda #$01",    "sta $D024",
                  "lda #$07",  "ldx #$00",  "fill:",     "sta $D800,x", "sta $D8FA,x", "sta $D9F4,x", "sta $DAEE,x",
                  "inx",       "cpx #$FA",  "bne $08AB", "vb:",         "lda $D011",   "bpl $08BC",   "lda #$1B",
                  "sta $D011", "main:",     "jmp $08C6", "rti:",        "rti"}));
    EXPECT_EQ(testing::labels_by_address(code.assembler),
              (std::vector<std::pair<std::uint16_t, std::string>>{
                  {0x0830, "start"}, {0x08AB, "fill"}, {0x08BC, "vb"}, {0x08C6, "main"}, {0x08C9, "rti"}}));
}

// Only the operands of immediate instructions may differ between two logos' code.
void expect_same_code_but_immediates(const Program& a, const Program& b) {
    const Block::Code &x = code_of(a), &y = code_of(b);
    // A failed assertion returns from this helper, not from the test that called it. Both lengths
    // are checked first because the loop below indexes both vectors up to 153.
    ASSERT_EQ(x.bytes.size(), 154u);
    ASSERT_EQ(y.bytes.size(), 154u);
    std::vector<bool> immediate(154, false);
    for (const AsmItem& item : x.assembler.items())
        if (const auto* instr = std::get_if<AsmItem::Instr>(&item.value); instr && instr->mode == AddrMode::Imm)
            immediate[instr->offset + 1] = true;
    for (std::size_t i = 0; i < 154; ++i)
        if (!immediate[i]) {
            EXPECT_EQ(x.bytes[i], y.bytes[i]) << "code byte " << i;
        }
}

TEST(CharsetLogoViewer, TheCodeIsTheSameForEveryLogoButItsImmediates) {
    const Logo base(3, 2);
    const auto first = build_charset_logo_viewer(base.input());
    ASSERT_TRUE(first);
    // One variation each: another map and size, a charset cut to a single glyph, ECM with another
    // size, and other colours at the base's size.
    Logo other_map(40, 25, 9), small_charset(1, 1), ecm(17, 4, 0, true), colors(3, 2);
    small_charset.charset.resize(8);
    colors.ink = 9, colors.background = 0, colors.border = 2;
    for (const Logo* logo : {&other_map, &small_charset, &ecm, &colors}) {
        const auto program = build_charset_logo_viewer(logo->input());
        ASSERT_TRUE(program) << program.error().display();
        expect_same_code_but_immediates(*first, *program);
        // Map, size and charset length must leave the code byte for byte the same. ECM changes the
        // value for $D011; the last logo changes the ink, background and border immediates.
        const bool same_immediates = logo != &ecm && logo != &colors;
        EXPECT_EQ(code_of(*program).bytes == code_of(*first).bytes, same_immediates);
    }
    const auto mode = build_charset_logo_viewer(ecm.input());
    const std::vector<std::string> listed = testing::listing(code_of(*mode).assembler);
    // $5B is $1B with bit 6, the extended colour bit, set.
    EXPECT_EQ(listed.at(listed.size() - 6), "lda #$5B");
}

TEST(CharsetLogoViewer, TheMapIsCentredInTheFill) {
    struct Case {
        std::size_t width, height, left, top;
    };
    // Spare cells are halved and rounded down, so an odd one goes to the right or the bottom: 5 x
    // 6 leaves 35 columns and 19 rows, hence column 17, row 9.
    for (const Case& c :
         {Case{1, 1, 19, 12}, Case{39, 3, 0, 11}, Case{2, 24, 19, 0}, Case{40, 25, 0, 0}, Case{5, 6, 17, 9}}) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        // Counting from 200 wraps past 255 in the larger cases, so such a map holds the fill glyph
        // 7 too. Comparing the whole screen still tells where each cell belongs.
        const Logo logo(c.width, c.height, 200);
        const auto program = build_charset_logo_viewer(logo.input());
        ASSERT_TRUE(program) << program.error().display();
        const Bytes& screen = data_of(*program, "screen");
        ASSERT_EQ(screen.size(), 1000u);
        EXPECT_EQ(testing::block_named(*program, "screen").address, 0x4000);
        Bytes want(1000, logo.fill);
        for (std::size_t y = 0; y < c.height; ++y)
            for (std::size_t x = 0; x < c.width; ++x) want[(c.top + y) * 40 + c.left + x] = logo.map[y * c.width + x];
        EXPECT_EQ(screen, want);
        EXPECT_EQ(testing::block_named(*program, "screen").description,
                  fmt::format("the screen: the map (a glyph number a cell, {} x {}) centered at column {}, row {}; "
                              "around it glyph 7",
                              c.width, c.height, c.left, c.top));
    }
    const Logo one(1, 1, 200);
    // Cell 499 is row 12 * 40 + column 19. The reference from `data_of` points into a temporary
    // program that ends with this expression, so it must be used here and not stored.
    EXPECT_EQ(data_of(*build_charset_logo_viewer(one.input()), "screen")[499], 200);
    Logo whole(40, 25);
    // With a map of nothing but 9s, a 7 in the block could come only from the fill, and a 40 x 25
    // logo leaves no cell for it.
    std::ranges::fill(whole.map, 9);
    EXPECT_EQ(std::ranges::count(data_of(*build_charset_logo_viewer(whole.input()), "screen"), 7), 0);
}

TEST(CharsetLogoViewer, OnTheModelReachesMainWithColourRamInk) {
    for (const bool ecm : {false, true})
        for (const Standard standard : {Standard::pal, Standard::ntsc}) {
            SCOPED_TRACE(::testing::Message() << (ecm ? "ECM" : "plain") << ", " << testing::name_of(standard));
            Logo logo(5, 3, 60, ecm);
            logo.ink = 0x1D;
            const auto program = build_charset_logo_viewer(logo.input());
            ASSERT_TRUE(program) << program.error().display();
            // `phi2` counts cycles: divided by the cycles of a line it gives lines, and the
            // remainder by the lines of a frame is the current raster line.
            const Machine m = testing::run_to_main(*program, standard);
            EXPECT_EQ(m.ram[0xFFFE] | m.ram[0xFFFF] << 8, code_of(*program).assembler.labels().at("rti"));
            // Shown once the raster is past line 255, below the logo on either chip.
            EXPECT_GE(m.phi2() / cycles_per_line(standard) % lines_per_frame(standard), 256u);
            EXPECT_EQ(m.vic[0x11], ecm ? 0x5B : 0x1B);
            EXPECT_EQ(m.vic[0x18], 0x02);
            // $1D arrives as $0D, and in all 1,000 cells rather than the logo's 15, since the
            // cells around it show their glyph in the ink as well.
            EXPECT_EQ(Bytes(m.io.begin() + 0x800, m.io.begin() + 0x800 + 1000), Bytes(1000, 0x0D));
            EXPECT_EQ(m.io[0x800 + 1000], 0);
        }
}

TEST(CharsetLogoViewer, RefusesInputInTheOrderItIsChecked) {
    const std::string shape = "a charset logo viewer shows 1 to 40 cells across, 1 to 25 down",
                      charset = "a charset is up to 256 glyphs of 8 bytes", ecm = "an ECM charset has 64 glyphs";
    // Unlike a map, a charset may be short: any whole number of glyphs up to 256 is taken, none
    // included, and outside ECM a code may point past its end.
    struct Case {
        std::string_view name;
        Logo logo;
        void (*change)(Logo&);
        std::string want;
    };
    // The order is shape, charset, ECM codes, and two rows with two faults each pin it down: 41
    // across with 12 charset bytes reports the shape, 12 bytes with an ECM code of 200 the
    // charset. The ECM limit holds for the fill even where a 40 x 25 map leaves it unseen.
    const Case cases[] = {
        {"0 across", Logo(0, 1), [](Logo&) {}, shape},
        {"41 across", Logo(41, 1), [](Logo&) {}, shape},
        {"26 down", Logo(1, 26), [](Logo&) {}, shape},
        {"a map a byte short", Logo(4, 4), [](Logo& l) { l.map.pop_back(); }, shape},
        {"257 glyphs", Logo(4, 4), [](Logo& l) { l.charset.resize(2056); }, charset},
        {"a glyph and a half", Logo(4, 4), [](Logo& l) { l.charset.resize(12); }, charset},
        {"a bad shape before a bad charset", Logo(41, 1), [](Logo& l) { l.charset.resize(12); }, shape},
        {"ECM: a code of 64", Logo(2, 1, 62, true), [](Logo& l) { l.map[1] = 64; }, ecm},
        {"ECM: a fill of 64 that no cell shows", Logo(40, 25, 0, true), [](Logo& l) { l.fill = 64; }, ecm},
        {"a bad charset before an ECM code", Logo(1, 1, 0, true), [](Logo& l) { l.charset.resize(12), l.map[0] = 200; },
         charset},
        {"ECM: codes and fill of 63", Logo(2, 1, 62, true), [](Logo& l) { l.map[1] = 63, l.fill = 63; }, "built"},
        {"no ECM: codes to 255 on one glyph", Logo(16, 16, 0), [](Logo& l) { l.charset.resize(8), l.fill = 255; },
         "built"},
        {"no charset at all", Logo(1, 1, 0), [](Logo& l) { l.charset.clear(); }, "built"},
        {"256 glyphs", Logo(1, 1, 0), [](Logo&) {}, "built"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Logo logo = c.logo;
        c.change(logo);
        EXPECT_EQ(built(logo), c.want);
    }
}

TEST(CharsetLogoViewer, BlocksNotesAndWhatItWritesWhileRunning) {
    for (const bool ecm : {false, true}) {
        SCOPED_TRACE(ecm ? "ECM" : "character mode");
        Logo logo(4, 2, 10, ecm);
        // 40 glyphs are 320 bytes, $140, so the charset ends at $493F and the free run after it
        // starts at $4940.
        logo.charset.resize(40 * 8);
        const auto program = build_charset_logo_viewer(logo.input());
        ASSERT_TRUE(program) << program.error().display();
        std::vector<std::string> names;
        for (const Block& b : program->blocks) names.push_back(b.name);
        EXPECT_EQ(names, (std::vector<std::string>{"basic", "code", "screen", "charset"}));
        const Block& charset = testing::block_named(*program, "charset");
        EXPECT_EQ(charset.address, 0x4800);
        EXPECT_EQ(charset.description,
                  "40 glyphs, 8 bytes each (a byte a row, bit 7 the leftmost pixel: 1 ink, 0 the letter's color)");
        const auto& data = std::get<Block::Data>(charset.kind);
        EXPECT_EQ(data.bytes, logo.charset);
        EXPECT_EQ(data.sections, glyph_pieces(40));
        EXPECT_EQ(data.per_line, 8u);
        EXPECT_EQ(std::get<Block::Data>(testing::block_named(*program, "screen").kind).per_line, 40u);
        EXPECT_EQ(testing::block_named(*program, "code").description, "the viewer");
        EXPECT_EQ(program->notes,
                  (std::vector<std::string>{
                      "$01 = $35: BASIC and the KERNAL switched out (RAM under them), I/O in.",
                      "The IRQ and NMI vectors ($FFFE, $FFFA: RAM under the KERNAL) point at `rti`; no CIA or VIC "
                      "interrupts, no sprites.",
                      ecm ? "VIC bank 1 ($DD00 bits 0-1 %10): the screen at $4000, the charset at $4800 ($D018 = "
                            "$02); extended color mode ($D011 = $5B)."
                          : "VIC bank 1 ($DD00 bits 0-1 %10): the screen at $4000, the charset at $4800 ($D018 = "
                            "$02); character mode ($D011 = $1B).",
                      "No zero page but $01. Nothing is timed: any C64, PAL or NTSC.",
                      "It never returns: it ends in `main`, a jmp to itself."}));
        EXPECT_EQ(program->written_at_run_time,
                  (std::vector<RunTimeRegion>{{0xFFFA, 0xFFFF, "the NMI and IRQ vectors"}}));
        EXPECT_EQ(program->per_picture,
                  "the screen and charset blocks; the colors and the mode are immediates in the code (the same code "
                  "for any logo of the same mode and colors)");
        // $08CA is $0830 + 154. There is no colors block, because color RAM gets one value at run
        // time, so memory is free from the charset's end to $CFFF.
        EXPECT_EQ(program->free_ram(),
                  (std::vector<FreeRun>{
                      {0x0200, 0x0800}, {0x08CA, 0x3FFF}, {0x43E8, 0x47FF}, {0x4940, 0xCFFF}, {0xE000, 0xFFF9}}));
    }
}

// A logo of every glyph a cell can hold on a charset of noise, around it a full glyph as the
// charset-logo picture has it, an odd margin on both axes.
TEST(CharsetLogoViewer, TheC64ShowsTheLogoPixelForPixel) {
    KELVORIN_NEED_VICE(vice);
    for (const bool ecm : {false, true}) {
        SCOPED_TRACE(ecm ? "ECM" : "character mode");
        // 33 x 19 is 627 cells, more than twice the 256 codes, so each code occurs. The margins
        // are 3 columns left, 4 right and 3 rows above and below.
        Logo logo(33, 19, 0, ecm);
        if (ecm) logo.charset.resize(512);
        // Glyph 5 turns solid and is then used as the fill, so the margin shows as ink and a logo
        // one cell off would change the picture.
        std::fill_n(logo.charset.begin() + 5 * 8, 8, 0xFF);
        logo.fill = 5, logo.ink = 0x1D, logo.background = 0x26, logo.border = 0x3B;
        const auto program = build_charset_logo_viewer(logo.input());
        ASSERT_TRUE(program) << program.error().display();
        // The program fills color RAM itself, so there is no block to read it from; this is the
        // ink $1D cut to four bits.
        const Bytes color_ram(1000, 0x0D);
        // The four backgrounds are one value, $26 cut to 6, as the code writes it to all four
        // registers. The border below is $3B cut to $0B in the same way.
        const IndexImage window = testing::text_window(data_of(*program, "screen"), color_ram, logo.charset,
                                                       ecm ? CharMode::ecm : CharMode::hires, {6, 6, 6, 6});
        // Untimed: the same program on PAL and NTSC.
        for (const testing::ViceModel model : {testing::ViceModel::pal, testing::ViceModel::ntsc}) {
            const auto shot = vice.run(program->prg, model);
            ASSERT_TRUE(shot) << shot.error();
            EXPECT_EQ(testing::screen_diff(
                          testing::expected_screen(window, {1, 1}, testing::placed_at(51, 0), 0x0B, model), *shot),
                      "");
        }
    }
}

}  // namespace
}  // namespace kelvorin::core
