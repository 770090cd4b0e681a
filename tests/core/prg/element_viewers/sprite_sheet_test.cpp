/*
 * Checks the program that shows a grid of up to 8 x 9 sprites with the eight of the VIC, which a
 * raster handler moves down and uses again for each row. Noise sheets go through
 * `build_sprite_sheet_viewer`, and the programs are held against two tables of geometry, `ROWS`
 * and `COLUMNS`: as a listing, as traced writes on the timing model and as a screen in VICE. The
 * order within a row matters throughout: the Y registers move on once the row has begun, and the
 * screen with the pointers changes between two rows' pointer fetches.
 */
#include "core/prg/element_viewers.hpp"
#include "core/prg/trace.hpp"
#include "core/prg/usage.hpp"
#include "tests/core/prg/element_viewers/built.hpp"
#include "tests/core/prg/element_viewers/vic_picture.hpp"
#include "tests/core/prg/listing.hpp"
#include "tests/core/prg/vice_screen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using testing::Bytes;
using testing::code_of;
using testing::data_of;

using Sprite = std::array<std::uint8_t, 64>;

// An across x down sheet of noise sprites (each ending in its 0 byte) and column colours.
struct Sheet {
    std::size_t across, down;
    std::vector<Sprite> sprites;
    Bytes colors;
    // The high four bits don't count: the registers get 15, 12 and 6.
    std::uint8_t multicolor1 = 0x1F, multicolor2 = 0x2C, background = 0x36;

    // There are eight colours whatever the width, so sheets up to eight across have enough. The
    // noise is 64 bytes a sprite, of which 63 are used (21 rows of 3); the last byte is set to 0.
    Sheet(std::size_t a, std::size_t d, std::uint32_t seed = 1) : across(a), down(d), colors(testing::noise(8, seed)) {
        const Bytes bytes = testing::noise(64 * a * d, seed + 1);
        sprites.resize(a * d);
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(64 * i), 63, sprites[i].begin());
            sprites[i][63] = 0;
        }
    }
    SpriteSheetInput input() const {
        return {.sprites = sprites,
                .colors = colors,
                .across = across,
                .down = down,
                .multicolor1 = multicolor1,
                .multicolor2 = multicolor2,
                .background = background};
    }
};

// Moves the program out of the local result, so the caller owns it, and references into its blocks
// hold as long as that object does.
Program built(const Sheet& sheet) {
    auto program = build_sprite_sheet_viewer(sheet.input());
    EXPECT_TRUE(program) << program.error().display();
    return std::move(*program);
}

// The sheet's geometry as the two tables give it: by rows, top, the first and last row's Y and the
// handler's end line; by columns, left, the last column's X, $D010 and the sprite mask.
struct RowsFacts {
    std::size_t top, first_y, last_y, end_line;
};
// The sheet is centred in 200 lines: three rows take 63 and leave 137, so top is 68 and first_y 50
// + 68 = 118. The half line is rounded down for 1, 3, 5 and 7 rows, but nine rows leave 11 and
// have 6, so a plain division would not reproduce the table.
constexpr std::array<RowsFacts, 9> ROWS{{{89, 139, 139, 161},
                                         {79, 129, 150, 172},
                                         {68, 118, 160, 182},
                                         {58, 108, 171, 193},
                                         {47, 97, 181, 203},
                                         {37, 87, 192, 214},
                                         {26, 76, 202, 224},
                                         {16, 66, 213, 235},
                                         {6, 56, 224, 246}}};
struct ColumnsFacts {
    // X counts as in the sprite registers, where 24 is the left edge of the text window. Eight
    // columns are 192 pixels wide, so they start at 24 + (320 - 192) / 2 = 88, and the last is at
    // 88 + 7 * 24 = 256.
    std::size_t left, last_x;
    std::uint8_t d010, mask;
};
// Only eight columns go past X 255: the last one's register holds 0 and bit 7 of $D010 adds the
// 256. The mask has one bit a column and is written to both $D015 and $D01C.
constexpr std::array<ColumnsFacts, 8> COLUMNS{{{172, 172, 0x00, 0x01},
                                               {160, 184, 0x00, 0x03},
                                               {148, 196, 0x00, 0x07},
                                               {136, 208, 0x00, 0x0F},
                                               {124, 220, 0x00, 0x1F},
                                               {112, 232, 0x00, 0x3F},
                                               {100, 244, 0x00, 0x7F},
                                               {88, 256, 0x80, 0xFF}}};

// `down` counts rows from 1, `r` is an index from 0. Rows touch, 21 lines apart: the middle one of
// three is at 118 + 21 = 139.
std::size_t row_y(std::size_t down, std::size_t r) { return ROWS[down - 1].first_y + 21 * r; }

// The handler, a step a line: its label, the line it waits for, then its register writes.
std::vector<std::string> handler_steps(const Asm& a) {
    std::map<std::string, std::uint8_t> waits;
    const std::vector<std::string> listed = testing::listing(a);
    for (std::size_t i = 0; i + 2 < listed.size(); ++i)
        if (listed[i].ends_with(":") && listed[i + 1] == "lda $D012")
            waits[listed[i].substr(0, listed[i].size() - 1)] =
                static_cast<std::uint8_t>(std::stoul(listed[i + 2].substr(6), nullptr, 16));
    std::vector<std::string> out;
    std::string step;
    bool in_handler = false;
    for (const testing::ImmediateStore& s : testing::immediate_stores(a)) {
        // Relies on stores in code order: those under `start` are passed over until `den`, the
        // handler's first wait, and from there on the flag stays set.
        in_handler = in_handler || s.label == "den";
        if (!in_handler) continue;
        // `at` throws when a handler store stands under a label that has no wait, so such a store
        // can't slip through.
        const std::string head = fmt::format("{} {}:", s.label, waits.at(s.label));
        if (!step.starts_with(head)) {
            if (!step.empty()) out.push_back(step);
            step = head;
        }
        step += fmt::format(" {:04X}={:02X}", s.address, s.value);
    }
    // The loop pushes a step when the next one begins, so the last step is still pending here.
    out.push_back(step);
    return out;
}

TEST(SpriteSheetViewer, CodeOfOneSpriteAfterTheStart) {
    Sheet sheet(1, 1);
    sheet.colors = {0x1A};
    sheet.multicolor1 = 0x21, sheet.multicolor2 = 0x3C, sheet.background = 0x16;  // low four bits count
    const Program program = built(sheet);
    const Block::Code& code = code_of(program);
    EXPECT_EQ(code.bytes.size(), 226u);
    const std::vector<std::string> all = testing::listing(code.assembler);
    ASSERT_GE(all.size(), 34u);
    // The vector bytes $E1 and $08 are `irq` at $08E1, after the 3 bytes of the jmp at $08DD and
    // the one of `rti`. The lines are $28 = 40 for the interrupt, then $31 = 49, $8C = 140 and $A1
    // = 161. $D019 is written before the handler returns: an interrupt left unacknowledged would
    // be taken again at once.
    EXPECT_EQ(std::vector<std::string>(all.begin() + 34, all.end()),
              (std::vector<std::string>{
                  "lda #$E1", "sta $FFFE", "lda #$08",  "sta $FFFF", "lda #$02", "sta $D018", "lda #$08", "sta $D016",
                  "lda #$06", "sta $D020", "lda #$06",  "sta $D021", "lda #$01", "sta $D025", "lda #$0C", "sta $D026",
                  "lda #$01", "sta $D01C", "lda #$AC",  "sta $D000", "lda #$8B", "sta $D001", "lda #$0A", "sta $D027",
                  "lda #$00", "sta $D010", "lda #$01",  "sta $D015", "lda #$00", "sta $7FFF", "lda #$28", "sta $D012",
                  "lda #$01", "sta $D019", "sta $D01A", "cli",       "main:",    "jmp $08DD", "rti:",     "rti",
                  "irq:",     "pha",       "den:",      "lda $D012", "cmp #$31", "bcc $08E2", "lda #$1B", "sta $D011",
                  "y0:",      "lda $D012", "cmp #$8C",  "bcc $08EE", "lda #$8B", "sta $D001", "end:",     "lda $D012",
                  "cmp #$A1", "bcc $08FA", "lda #$02",  "sta $D018", "lda #$0B", "sta $D011", "lda #$01", "sta $D019",
                  "pla",      "rti"}));
}

TEST(SpriteSheetViewer, HandlerStepsOfASheetOfThreeRows) {
    const Program program = built(Sheet(2, 3));
    EXPECT_EQ(handler_steps(code_of(program).assembler),
              (std::vector<std::string>{"den 49: D011=1B", "y0 119: D001=8B D003=8B", "p0 139: D018=12",
                                        "y1 140: D001=A0 D003=A0", "p1 160: D018=22", "y2 161: D001=76 D003=76",
                                        "end 182: D018=02 D011=0B D019=01"}));
    std::vector<std::string> names;
    for (const auto& [address, name] : testing::labels_by_address(code_of(program).assembler)) names.push_back(name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"start", "main", "rti", "irq", "den", "y0", "p0", "y1", "p1", "y2", "end"}));
}

TEST(SpriteSheetViewer, GeometryOfEveryGrid) {
    for (std::size_t down = 1; down <= 9; ++down)
        for (std::size_t across = 1; across <= 8; ++across) {
            SCOPED_TRACE(::testing::Message() << across << " x " << down);
            const Sheet sheet(across, down);
            const Program program = built(sheet);
            const Asm& a = code_of(program).assembler;
            const RowsFacts& rows = ROWS[down - 1];
            const ColumnsFacts& columns = COLUMNS[across - 1];
            EXPECT_EQ(rows.first_y, 50 + rows.top);
            EXPECT_EQ(row_y(down, down - 1), rows.last_y);

            // The expected writes are put together in the order the code makes them, since the
            // comparison below is by position.
            std::vector<testing::ImmediateStore> want{
                {"start", 0xFFFE, 0},    {"start", 0xFFFF, 0},  {"start", 0xD018, 0x02},
                {"start", 0xD016, 0x08}, {"start", 0xD020, 6},  {"start", 0xD021, 6},
                {"start", 0xD025, 15},   {"start", 0xD026, 12}, {"start", 0xD01C, columns.mask}};
            for (std::size_t s = 0; s < across; ++s) {
                // X may be 256, which the cast for the register turns into 0; the lost bit is the
                // one expected in $D010.
                const std::size_t x = columns.left + 24 * s;
                want.push_back({"start", static_cast<std::uint16_t>(0xD000 + 2 * s), static_cast<std::uint8_t>(x)});
                want.push_back(
                    {"start", static_cast<std::uint16_t>(0xD001 + 2 * s), static_cast<std::uint8_t>(rows.first_y)});
                want.push_back({"start", static_cast<std::uint16_t>(0xD027 + s),
                                static_cast<std::uint8_t>(sheet.colors[s] & 0x0F)});
                if (s + 1 == across) {
                    EXPECT_EQ(x, columns.last_x);
                }
            }
            want.insert(want.end(), {{"start", 0xD010, columns.d010},
                                     {"start", 0xD015, columns.mask},
                                     {"start", 0x7FFF, 0},
                                     {"start", 0xD012, 40},
                                     {"start", 0xD019, 1},
                                     {"start", 0xD01A, 1}});
            std::vector<testing::ImmediateStore> got = testing::setup_stores(a);
            ASSERT_EQ(got.size(), want.size());
            // The handler's address moves with the length of the set-up, so the two vector bytes
            // are copied from the result here and checked against the label `irq` right after.
            want[0].value = got[0].value, want[1].value = got[1].value;  // the address of irq
            EXPECT_EQ(got, want);
            EXPECT_EQ(a.labels().at("irq"), got[0].value + 256 * got[1].value);

            std::vector<std::string> steps{"den 49: D011=1B"};
            for (std::size_t r = 0; r < down; ++r) {
                std::string step = fmt::format("y{} {}:", r, row_y(down, r) + 1);
                // After the last row Y returns to row 0. A sheet of one row writes the same Y
                // again.
                const std::size_t next_y = r + 1 < down ? row_y(down, r + 1) : rows.first_y;
                for (std::size_t s = 0; s < across; ++s) step += fmt::format(" {:04X}={:02X}", 0xD001 + 2 * s, next_y);
                steps.push_back(step);
                // The high four bits of $D018 pick the screen in steps of 1 KB from $4000: $12 for
                // row 1, $82 for row 8.
                if (r + 1 < down) steps.push_back(fmt::format("p{} {}: D018={:02X}", r, next_y, (r + 1) * 16 + 2));
            }
            steps.push_back(fmt::format("end {}: D018=02 D011=0B D019=01", rows.end_line));
            EXPECT_EQ(handler_steps(a), steps);
            // The largest grid, 8 x 9, has 712 bytes and ends exactly at $0830 + 712 = $0AF8; no
            // other may need more.
            EXPECT_LE(0x0830 + code_of(program).bytes.size(), 0x0AF8u);
        }
    EXPECT_EQ(code_of(built(Sheet(8, 9))).bytes.size(), 712u);
}

TEST(SpriteSheetViewer, BlocksAre15AScreenWithEachRowsPointers) {
    const Sheet sheet(8, 9);
    const Program program = built(sheet);
    for (std::size_t k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        const Block& block = testing::block_named(program, fmt::format("sprites_{}", k));
        EXPECT_EQ(block.address, 0x4000 + 0x400 * k);
        EXPECT_EQ(block.description, fmt::format("sprite row {}'s screen: sprite blocks (64 bytes: 21 rows of 3, then "
                                                 "a 0) and the row's pointers",
                                                 k));
        const auto& data = std::get<Block::Data>(block.kind);
        ASSERT_EQ(data.bytes.size(), 1024u);
        EXPECT_EQ(data.per_line, 3u);
        Bytes want(1024, 0);
        std::vector<DataSection> sections;
        for (std::size_t j = 0; j < 15; ++j) {
            // A screen of 1,024 bytes is 16 blocks of 64, and the last has the pointers in its
            // final eight bytes. That leaves 15 for sprites, so screen k begins with sprite 15 *
            // k, whichever row that belongs to.
            const std::size_t i = 15 * k + j;
            if (i < 72) {
                std::ranges::copy(sheet.sprites[i], want.begin() + static_cast<std::ptrdiff_t>(64 * j));
                sections.push_back(
                    {64, fmt::format("sprite {} (row {}, column {}): block {}", i, i / 8, i % 8, 16 * k + j)});
            } else
                sections.push_back({64, "(unused)"});
        }
        sections.push_back({64, fmt::format("(unused), then sprite row {}'s pointers at +$3F8 ($D018 = ${:02X} shows "
                                            "them)",
                                            k, 16 * k + 2)});
        for (std::size_t s = 0; s < 8; ++s) {
            const std::size_t i = 8 * k + s;
            // A pointer counts blocks of 64 bytes from the start of the bank, 16 to a screen
            // although 15 hold sprites. Sprite 16, the first of row 2, is block 16 * 1 + 1 = 17:
            // it lies in screen 1 while its pointer is in screen 2.
            want[0x3F8 + s] = static_cast<std::uint8_t>(16 * (i / 15) + i % 15);
        }
        EXPECT_EQ(data.bytes, want);
        EXPECT_EQ(data.sections, sections);
    }
    // Screens 5-8 hold only their pointers; the last sprite, 71, is block 11 of screen 4.
    EXPECT_EQ(data_of(program, "sprites_8")[0x3FF], 0x4B);
    EXPECT_EQ(std::ranges::count(data_of(program, "sprites_5"), 0), 1024 - 8);
    EXPECT_EQ(std::get<Block::Data>(testing::block_named(program, "sprites_4").kind).sections.at(11).text,
              "sprite 71 (row 8, column 7): block 75");
}

TEST(SpriteSheetViewer, NotesRegionsAndFreeMemory) {
    const Program program = built(Sheet(3, 2));
    std::vector<std::string> names;
    for (const Block& b : program.blocks) names.push_back(b.name);
    EXPECT_EQ(names, (std::vector<std::string>{"basic", "code", "sprites_0", "sprites_1"}));
    EXPECT_EQ(testing::block_named(program, "code").description, "the viewer");
    EXPECT_EQ(program.notes,
              (std::vector<std::string>{
                  "$01 = $35: BASIC and the KERNAL switched out (RAM under them), I/O in.",
                  "The IRQ vector ($FFFE) points at `irq`, a raster interrupt at line 40; NMI ($FFFA) at `rti`; the "
                  "CIA interrupts off. `irq` saves A only (it uses no other register).",
                  "VIC bank 1 ($DD00 bits 0-1 %10): a screen a sprite row from $4000 ($D018 switched between rows), "
                  "the sprites' blocks in them; $7FFF (the idle state's byte) is 0.",
                  "No badlines: $D011's display bit is set on line 49 and cleared after the last row, so the CPU loses "
                  "only the sprites' cycles.",
                  "No zero page but $01. Any C64, PAL or NTSC.",
                  "It never returns: the main loop `main` is a jmp to itself."}));
    // With no badlines the VIC stays idle and reads the last byte of its bank for the area behind
    // the sprites; 0 leaves that area in the background colour.
    EXPECT_EQ(program.written_at_run_time, (std::vector<RunTimeRegion>{{0x7FFF, 0x7FFF, "the idle state's byte (0)"},
                                                                       {0xFFFA, 0xFFFF, "the NMI and IRQ vectors"}}));
    EXPECT_EQ(program.per_picture,
              "the sprites blocks; the colors and the sheet's grid are immediates in the code (the same code for any "
              "sheet of the same grid and colors)");
    // The code's length depends on the grid, so this bound is computed. Two rows take two screens,
    // up to $47FF. $7FFF is written at run time and splits the free memory after them.
    const auto end = static_cast<std::uint16_t>(0x0830 + code_of(program).bytes.size());
    EXPECT_EQ(
        program.free_ram(),
        (std::vector<FreeRun>{{0x0200, 0x0800}, {end, 0x3FFF}, {0x4800, 0x7FFE}, {0x8000, 0xCFFF}, {0xE000, 0xFFF9}}));
}

TEST(SpriteSheetViewer, SheetsOfOneGridAndColoursShareTheCode) {
    const Sheet a(5, 4, 1);
    Sheet b(5, 4, 9), more_colors(5, 4, 9);
    // b now differs from a in sprite bytes alone, which live in the blocks and must not reach the
    // code.
    b.colors = a.colors;
    more_colors.colors = a.colors;
    more_colors.colors.resize(8, 0x0E);  // more colours than columns: the rest is not used
    const Program pa = built(a), pb = built(b), pc = built(more_colors);
    EXPECT_EQ(code_of(pa).bytes, code_of(pb).bytes);
    EXPECT_EQ(code_of(pa).bytes, code_of(pc).bytes);
    EXPECT_NE(data_of(pa, "sprites_0"), data_of(pb, "sprites_0"));
    // Index 4 is the last of the five columns, and bit 0 is among the four bits that count, so an
    // immediate has to change.
    b.colors[4] ^= 1;
    EXPECT_NE(code_of(pa).bytes, code_of(built(b)).bytes);
}

TEST(SpriteSheetViewer, RefusesGridsItCannotShow) {
    const std::string message = "a sprite sheet viewer shows 1 to 8 sprites across, 1 to 9 down";
    struct Case {
        std::string_view name;
        Sheet sheet;
        void (*change)(Sheet&);
    };
    // Apart from the fault a row names, the sizes agree: 9 across gets a ninth colour, so that the
    // width alone is wrong. One message covers all the faults.
    const Case cases[] = {
        {"0 across", Sheet(0, 1), [](Sheet&) {}},
        {"9 across", Sheet(9, 1), [](Sheet& s) { s.colors.resize(9); }},
        {"0 down", Sheet(1, 0), [](Sheet&) {}},
        {"10 down", Sheet(1, 10), [](Sheet&) {}},
        {"a sprite short", Sheet(3, 3), [](Sheet& s) { s.sprites.pop_back(); }},
        {"a sprite too many", Sheet(3, 3), [](Sheet& s) { s.sprites.emplace_back(); }},
        {"fewer colours than columns", Sheet(3, 3), [](Sheet& s) { s.colors.resize(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet sheet = c.sheet;
        c.change(sheet);
        const auto program = build_sprite_sheet_viewer(sheet.input());
        EXPECT_EQ(program ? "built" : program.error().display(), message);
    }
}

TEST(SpriteSheetViewer, RasterWaitPollsTheLowEightBits) {
    // The wait is 7 bytes, so its branch counts from $10FF, and $F9, -7, leads back to the lda at
    // $10F8. `bcc` loops while the low eight bits are below the line. A later line up to 255
    // passes at once, so the handler has to arrive at a wait in time for its write to land on that
    // line.
    Asm a(0x10F8);
    emit_raster_wait(a, 0x31, "w");
    const auto linked = a.assemble();
    ASSERT_TRUE(linked);
    EXPECT_EQ(*linked, (Bytes{0xAD, 0x12, 0xD0, 0xC9, 0x31, 0x90, 0xF9}));
    EXPECT_EQ(a.labels().at("w"), 0x10F8);
}

// ---- on the timing model ----

// An I/O write as it lands: raster line, register, value.
struct Landing {
    std::uint64_t line;
    std::uint16_t address;
    std::uint8_t value;
    // The vector comparison below needs the equality; the stream operator makes googletest print
    // lines and registers when it fails.
    friend bool operator==(const Landing&, const Landing&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Landing& l) {
        return os << fmt::format("line {} ${:04X}=${:02X}", l.line, l.address, l.value);
    }
};

// A frame's writes once the set-up is done: the handler's, from the display on to the end line.
std::vector<Landing> handler_landings(std::size_t across, std::size_t down) {
    std::vector<Landing> out{{49, 0xD011, 0x1B}};
    for (std::size_t r = 0; r < down; ++r) {
        // After the last row the index goes back to 0. The whole row's Y writes are expected on
        // one line, the one after its Y, and the pointer switch on the next row's Y.
        const auto next_y = static_cast<std::uint8_t>(row_y(down, r + 1 < down ? r + 1 : 0));
        for (std::size_t s = 0; s < across; ++s)
            out.push_back({row_y(down, r) + 1, static_cast<std::uint16_t>(0xD001 + 2 * s), next_y});
        if (r + 1 < down) out.push_back({row_y(down, r + 1), 0xD018, static_cast<std::uint8_t>((r + 1) * 16 + 2)});
    }
    const std::uint64_t end = ROWS[down - 1].end_line;
    out.insert(out.end(), {{end, 0xD018, 0x02}, {end, 0xD011, 0x0B}, {end, 0xD019, 0x01}});
    return out;
}

// The model's sprite pointer fetches: sprite s's for the next line on cycle 57 + 2s of `line` (58 +
// 2s on NTSC); from sprite 3 on that lies in the line after.
std::uint64_t pointer_fetch(Standard standard, std::uint64_t line, std::size_t s) {
    // The result is a count of cycles from the start, so a fetch past the end of its line needs no
    // special case. On PAL, with 63 cycles a line, sprite 3 gives 57 + 6 = 63, which is cycle 0 of
    // the next line.
    return line * cycles_per_line(standard) + 57 + 2 * s + (standard == Standard::ntsc ? 1 : 0);
}

// The sheet on the model: whether the display latch was ever set (a frame with badlines), and
// each return of the handler to `main`: its line and the Y registers it leaves.
struct SheetRun {
    bool display_latched = false;
    struct Return {
        std::uint64_t line;  // in its frame
        std::array<std::uint8_t, 8> y;
    };
    std::vector<Return> returns;
};

SheetRun run_sheet(const Program& program, Standard standard, std::uint64_t frames) {
    const Asm& a = code_of(program).assembler;
    const std::uint16_t main = a.labels().at("main"), irq = a.labels().at("irq");
    Machine m(standard, false);
    m.load_prg(program.prg);
    SheetRun run;
    while (m.phi2() < frames * cycles_per_frame(standard)) {
        // The handler is the last routine in the code, so a pc at or above `irq` is inside it. The
        // flag is taken before the step, so a return is the one step that leads from the handler
        // to `main`; the first arrival from the set-up and the jmp to itself don't count.
        const bool in_handler = m.pc >= irq;
        testing::step_ok(m);
        run.display_latched = run.display_latched || m.display_latch();
        if (in_handler && m.pc == main) {
            std::array<std::uint8_t, 8> y{};
            // The Y registers are the odd ones from $D001 to $D00F. All eight are read, but the
            // test compares those of the sheet's columns.
            for (std::size_t s = 0; s < 8; ++s) y[s] = m.vic[1 + 2 * s];
            run.returns.push_back({m.phi2() / cycles_per_line(standard) % lines_per_frame(standard), y});
        }
    }
    return run;
}

// The smallest grid, one between, and the full one, whose last column needs $D010.
constexpr std::pair<std::size_t, std::size_t> MODEL_GRIDS[] = {{1, 1}, {3, 2}, {8, 9}};

TEST(SpriteSheetViewer, OnTheModelEachWriteLandsOnItsLine) {
    constexpr std::uint64_t FRAMES = 4;
    for (const auto& [across, down] : MODEL_GRIDS)
        for (const Standard standard : {Standard::pal, Standard::ntsc}) {
            SCOPED_TRACE(::testing::Message() << across << " x " << down << ", " << testing::name_of(standard));
            const Program program = built(Sheet(across, down));
            const auto writes = trace_writes(program.prg, {standard, false, FRAMES, {}});
            ASSERT_TRUE(writes) << writes.error().display();
            const SheetRun run = run_sheet(program, standard, FRAMES);
            // The display comes on at line 49, after line 48 decided: no badline in any frame.
            EXPECT_FALSE(run.display_latched);

            const std::uint64_t line_cycles = cycles_per_line(standard);
            // Frame 0 also holds the writes of the set-up, so the comparison begins with frame 1.
            for (std::uint64_t frame = 1; frame < FRAMES; ++frame) {
                SCOPED_TRACE(frame);
                std::vector<Landing> landed;
                std::vector<std::uint64_t> pointer_switches;  // phi2 times
                for (const TracedWrite& w : *writes) {
                    if (w.frame != frame) continue;
                    landed.push_back({w.line, w.address, w.value});
                    const std::uint64_t line = frame * lines_per_frame(standard) + w.line;
                    // Entry r is the switch to row r + 1's screen. The last entry is the one on
                    // the end line, back to screen 0, and is not timed below.
                    if (w.address == 0xD018) pointer_switches.push_back(line * line_cycles + w.cycle);
                }
                ASSERT_EQ(landed, handler_landings(across, down));
                // Row r + 1's screen after row r's last pointer fetch (on the line before) and
                // before row r + 1's first (at this line's end).
                for (std::size_t r = 0; r + 1 < down; ++r) {
                    const std::uint64_t line = frame * lines_per_frame(standard) + row_y(down, r + 1);
                    EXPECT_GT(pointer_switches[r], pointer_fetch(standard, line - 1, across - 1)) << r;
                    EXPECT_LT(pointer_switches[r], pointer_fetch(standard, line, 0)) << r;
                }
            }
            // Each frame the handler returns on the line after the last row, every Y back at row 0's.
            ASSERT_EQ(run.returns.size(), FRAMES);
            // These returns include frame 0, so the handler must have run through in that frame
            // too.
            for (const SheetRun::Return& back : run.returns) {
                EXPECT_EQ(back.line, ROWS[down - 1].end_line);
                for (std::size_t s = 0; s < across; ++s) EXPECT_EQ(back.y[s], row_y(down, 0)) << s;
            }
        }
}

// The VIC takes each sprite line's fetches, two cycles a sprite, and a read waits from three
// cycles before the first (the processor mostly polls $D012 or idles in `main` then); one badline
// more would add 40.
TEST(SpriteSheetViewer, OnTheModelTheVicTakesOnlyTheSpritesCycles) {
    for (const auto& [across, down] : MODEL_GRIDS) {
        SCOPED_TRACE(::testing::Message() << across << " x " << down);
        const Result<Usage> usage = measure_viewer_usage(built(Sheet(across, down)).prg, "");
        ASSERT_TRUE(usage) << usage.error().display();
        // The full sheet has 21 * 9 = 189 lines with 16 fetch cycles each: at least 3,024 cycles
        // and, with up to 3 more a line, at most 3,591.
        const std::uint64_t lines = 21 * down, fetches = 2 * across;
        for (const Measure& m : {usage->pal, usage->ntsc}) {
            EXPECT_GE(m.vic, lines * fetches);
            EXPECT_LE(m.vic, lines * (fetches + 3));
        }
    }
}

TEST(SpriteSheetViewer, OnTheModelReachesMainWithRowZeroSetUp) {
    for (const Standard standard : {Standard::pal, Standard::ntsc}) {
        SCOPED_TRACE(testing::name_of(standard));
        const Program program = built(Sheet(8, 9));
        const Machine m = testing::run_to_main(program, standard);
        EXPECT_EQ(m.ram[0xFFFE] | m.ram[0xFFFF] << 8, code_of(program).assembler.labels().at("irq"));
        EXPECT_EQ(m.ram[0x7FFF], 0);
        EXPECT_EQ(m.vic[0x11] & 0x10, 0);  // blanked until the handler's line 49
        EXPECT_EQ(m.vic[0x12], 40);
        EXPECT_EQ(m.vic[0x1A], 1);
        EXPECT_EQ(m.vic[0x15], 0xFF);
        EXPECT_EQ(m.vic[0x18], 0x02);
        for (std::size_t s = 0; s < 8; ++s) EXPECT_EQ(m.vic[1 + 2 * s], row_y(9, 0)) << s;
    }
}

// A full sheet (column 7 past X 255, blocks in five screens) and a small one, on the four chips.
TEST(SpriteSheetViewer, TheC64ShowsTheSheetPixelForPixel) {
    KELVORIN_NEED_VICE(vice);
    for (const auto& [across, down] : {std::pair<std::size_t, std::size_t>{8, 9}, {3, 2}})
        for (const testing::ViceModel model : {testing::ViceModel::pal, testing::ViceModel::ntsc,
                                               testing::ViceModel::old_ntsc, testing::ViceModel::drean}) {
            SCOPED_TRACE(::testing::Message() << across << " x " << down << ", chip " << static_cast<int>(model));
            // The seed follows from the grid, 89 and 32 here, so the two sheets are different
            // noise and the four chips show the same one.
            const Sheet sheet(across, down, static_cast<std::uint32_t>(across * 10 + down));
            const Program program = built(sheet);
            const auto shot = vice.run(program.prg, model);
            ASSERT_TRUE(shot) << shot.error();
            const ScreenPlacement placed = testing::placed_at(static_cast<std::uint32_t>(ROWS[down - 1].first_y + 1),
                                                               static_cast<std::int32_t>(COLUMNS[across - 1].left - 24));
            // The background goes to $D020 as well as $D021, so a single colour surrounds the
            // sheet up to the edge of the screen.
            EXPECT_EQ(testing::screen_diff(testing::expected_screen(testing::sheet_picture(sheet.input()), {1, 1},
                                                                    placed, sheet.background, model),
                                           *shot),
                      "");
        }
}

}  // namespace
}  // namespace kelvorin::core
