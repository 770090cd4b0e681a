// The full-screen viewer's program: its code block instruction by instruction, its blocks, notes
// and run-time regions, and the failures of its input and its set-up.
#include "core/prg/fullscreen.hpp"

#include "tests/core/prg/fullscreen/plans.hpp"
#include "tests/core/prg/listing.hpp"
#include "tests/core/prg/prg_hash.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using testing::blank_input;
using testing::listing;

// The result refers into `blocks`, so the caller must keep the owning object in a local for as
// long as it uses the Asm. A missing name throws, and so does a block that holds data instead of
// code, which fails the test at once.
const Asm& code_of(const std::vector<Block>& blocks, const std::string& name = "code") {
    for (const Block& b : blocks)
        if (b.name == name) return std::get<Block::Code>(b.kind).assembler;
    throw std::logic_error("no block " + name);
}

// Emits the code without building a whole program. Both $D016 values are derived from the input's
// own mode, so they can't disagree with it. The check is an EXPECT because an ASSERT can't be used
// in a function that returns a value.
FullscreenCode code_for(const FullscreenInput& in) {
    Result<FullscreenCode> code =
        emit_fullscreen_code(in, d016_38_columns(in.multicolor), d016_40_columns(in.multicolor));
    EXPECT_TRUE(code) << code.error().display();
    return std::move(*code);
}

// The listing from the line after `label` on, `n` lines.
std::vector<std::string> after(const std::vector<std::string>& lines, const std::string& label, std::size_t n) {
    const auto at = std::ranges::find(lines, label + ":");
    // A missing label gives a one-line list, so the caller's comparison fails and shows which
    // label was absent.
    if (at == lines.end()) return {"no " + label};
    const auto from = at + 1;
    // The count is cut to the lines that are left: asking for 8 with 3 remaining gives 3, never an
    // iterator past the end.
    return {from,
            from + static_cast<std::ptrdiff_t>(std::min<std::size_t>(n, static_cast<std::size_t>(lines.end() - from)))};
}

bool has_label(const Asm& a, const std::string& name) { return a.labels().contains(name); }

// The two widths match the listing's operands: two digits for immediates and zero page, four for
// absolute addresses. The width is a minimum, so callers mask or shift a word down to a byte
// before hex().
std::string hex(std::uint16_t v) { return fmt::format("${:02X}", v); }
std::string at(std::uint16_t address) { return fmt::format("${:04X}", address); }

TEST(FullscreenCode, StartsWithTheVectorsAndPutsTheInterruptsOnAPage) {
    for (const bool ntsc : {false, true}) {
        SCOPED_TRACE(ntsc ? "NTSC" : "PAL");
        const FullscreenCode code = code_for(blank_input(ntsc));
        const Asm& a = code_of(code.blocks);
        const std::uint16_t nmi = a.labels().at("nmi"), irq1 = a.labels().at("irq1");
        // The order matters: sei can't hold back an NMI, so both vectors must be in the RAM under
        // the KERNAL before $35 in $01 switches the ROMs out and the CPU starts reading them from
        // there. The I/O page stays visible with that value.
        const std::vector<std::string> lines = listing(a);
        EXPECT_EQ(
            std::vector<std::string>(lines.begin(), lines.begin() + 12),
            (std::vector<std::string>{"start:", "sei", "lda #" + hex(nmi & 0xFF), "sta $FFFA", "lda #" + hex(nmi >> 8),
                                      "sta $FFFB", "lda #" + hex(irq1 & 0xFF), "sta $FFFE", "lda #" + hex(irq1 >> 8),
                                      "sta $FFFF", "lda #$35", "sta $01"}));
        EXPECT_EQ(std::get<Block::Code>(code.blocks[1].kind).bytes.front(), 0x78);  // sei at $0830
        // A taken branch that crosses a page costs one cycle more, which would upset the handlers'
        // counted delays. Starting on a page boundary fixes where the branches fall.
        EXPECT_EQ(irq1 % 256, 0);
        EXPECT_EQ(code.frame, a.labels().at("frame"));
        // Once the raster is stable, the interrupt source is turned off and the pending one
        // acknowledged by writing 1 to $D019, so nothing interrupts the kernel at $8000, whose
        // timing is counted in cycles.
        EXPECT_EQ(after(lines, "stable", 8),
                  (std::vector<std::string>{"sei", "lda #$00", "sta $D01A", "lda #$01", "sta $D019", "ldx #$10",
                                            "ldy #$00", "jmp $8000"}));
    }
}

TEST(FullscreenCode, TheNtscBuildWaitsNoFrameStartAndTakesTwoCyclesMore) {
    const FullscreenCode pal_code = code_for(blank_input(false)), ntsc_code = code_for(blank_input(true));
    const Asm& pal = code_of(pal_code.blocks);
    const Asm& ntsc = code_of(ntsc_code.blocks);
    EXPECT_TRUE(has_label(pal, "fw0") && has_label(pal, "fw1"));
    EXPECT_FALSE(has_label(ntsc, "fw0") || has_label(ntsc, "fw1"));
    // Finds the raster line the frame code asks for: the load just before the first store to
    // $D012. A store at the very start of the list has no line before it, so it gives "none" too,
    // as does a missing label.
    const auto raster_line = [](const Asm& a) {
        const std::vector<std::string> lines = after(listing(a), "frame", 40);
        const auto at = std::ranges::find(lines, "sta $D012");
        return at == lines.begin() || at == lines.end() ? std::string("none") : *(at - 1);
    };
    EXPECT_EQ(raster_line(pal), "lda #$0C");
    EXPECT_EQ(raster_line(ntsc), "lda #$1C");
    // The delay loop runs eight times: seven passes of 5 cycles and a last one of 4, as its branch
    // isn't taken, make 39.
    EXPECT_EQ(after(listing(pal), "irq2", 5),
              (std::vector<std::string>{"txs", "ldx #$08", "d1:", "dex", "bne " + at(pal.labels().at("d1"))}));
    // The jmp takes 3 cycles where the NTSC build's nop and bit $00 take 2 + 3 = 5. The two extra
    // cycles match the longer line: 65 cycles on the 6567R8 against PAL's 63.
    EXPECT_EQ(after(listing(pal), "d1", 3), (std::vector<std::string>{"dex", "bne " + at(pal.labels().at("d1")),
                                                                      "jmp " + at(pal.labels().at("sync_end"))}));
    EXPECT_EQ(after(listing(ntsc), "d1", 4),
              (std::vector<std::string>{"dex", "bne " + at(ntsc.labels().at("d1")), "nop", "bit $00"}));
    EXPECT_EQ(after(listing(ntsc), "t1", 7),
              (std::vector<std::string>{"lda $D012", "t2:", "cmp $D012", "beq " + at(ntsc.labels().at("t2")),
                                        "bmi " + at(ntsc.labels().at("t1")), "cmp #$06",
                                        "beq " + at(ntsc.labels().at("frame"))}));
    EXPECT_EQ(after(listing(pal), "chip", 3),
              (std::vector<std::string>{"cpx #$00", "beq " + at(pal.labels().at("frame")),
                                        "jmp " + at(pal.labels().at("not_pal"))}));
}

TEST(FullscreenCode, InitialWritesShareALoadOfTheSameValue) {
    FullscreenInput in = blank_input(false);
    in.initial_writes = {{0xD015, 0xFF}, {0xD017, 0xFF}, {0xD010, 0x00}};
    const FullscreenCode code = code_for(in);
    const Asm& a = code_of(code.blocks);
    // The writes come after the loop that waits while bit 7 of $D011, the raster's ninth bit, is
    // set. They keep the input's order; a load is left out when A already holds the value from the
    // write before.
    EXPECT_EQ(after(listing(a), "fw1", 7),
              (std::vector<std::string>{"bit $D011", "bmi " + at(a.labels().at("fw1")), "lda #$FF", "sta $D015",
                                        "sta $D017", "lda #$00", "sta $D010"}));
}

TEST(FullscreenCode, ColorsOnlyForMulticolour) {
    const FullscreenCode hires_code = code_for(blank_input(false, false)), mc_code = code_for(blank_input(false, true));
    const Asm& hires = code_of(hires_code.blocks);
    EXPECT_FALSE(has_label(hires, "copy") || has_label(hires, "colors"));

    const Asm& mc = code_of(mc_code.blocks);
    const std::uint16_t colors = mc.labels().at("colors");
    // Four runs of 250 bytes cover exactly the 1,000 cells: $D800 + 250 is $D8FA, then $D9F4 and
    // $DAEE, the last run ending at $DBE7. Whole pages of 256 would go past the end of the
    // colours.
    EXPECT_EQ(after(listing(mc), "copy", 11),
              (std::vector<std::string>{"lda " + at(colors) + ",x", "sta $D800,x", "lda " + at(colors + 250) + ",x",
                                        "sta $D8FA,x", "lda " + at(colors + 500) + ",x", "sta $D9F4,x",
                                        "lda " + at(colors + 750) + ",x", "sta $DAEE,x", "inx", "cpx #$FA",
                                        "bne " + at(mc.labels().at("copy"))}));
    const auto& bytes = std::get<Block::Code>(mc_code.blocks[1].kind).bytes;
    // The colours are the last thing in the code block, which starts at $0830, so its size is
    // their offset plus 1,000.
    EXPECT_EQ(bytes.size(), colors + 1000u - 0x0830u);
}

TEST(FullscreenProgram, ItsBlocksNotesAndRegions) {
    for (const bool ntsc : {false, true}) {
        SCOPED_TRACE(ntsc ? "NTSC" : "PAL");
        FullscreenInput in = blank_input(ntsc);
        Result<Program> program = build_fullscreen_program(in);
        ASSERT_TRUE(program) << program.error().display();
        std::vector<std::string> names;
        for (const Block& b : program->blocks) names.push_back(b.name);
        // Other tests depend on this order: code is taken as block 1 and the kernel as the last.
        EXPECT_EQ(names, (std::vector<std::string>{"basic", "code", "screen", "bitmap", "kernel"}));
        EXPECT_EQ(program->notes, std::vector<std::string>{ntsc ? "NTSC only (the 6567R8): all four borders open."
                                                                : "PAL only: all four borders open."});
        // Memory the program writes outside its own blocks. The pointers are the last eight bytes
        // of the screen's 1 KB, $4000 + $3F8, and the idle byte is the last one of the VIC's bank
        // at $4000-$7FFF.
        EXPECT_EQ(
            program->written_at_run_time,
            (std::vector<RunTimeRegion>{{0x43F8, 0x43FF, "the sprite pointers (the raster plan's writes set them)"},
                                        {0x7FFF, 0x7FFF, "the VIC's idle byte (0)"},
                                        {0xFFFA, 0xFFFF, "the NMI and IRQ vectors"}}));
        EXPECT_EQ(program->per_picture,
                  "everything: the kernel is found for this picture's raster plan, and the screen, "
                  "sprite blocks, bitmap and colors are its");
        const Block& kernel = program->blocks.back();
        EXPECT_EQ(kernel.address, 0x8000);
        EXPECT_EQ(kernel.description, "the kernel: a block a line, the side border's write on cycle 55");
        const std::uint16_t frame = code_of(program->blocks).labels().at("frame");
        // The kernel ends by jumping back to the set-up of the frame, which is what repeats the
        // picture.
        EXPECT_EQ(listing(code_of(program->blocks, "kernel")).back(), "jmp " + at(frame));

        in.sprite_blocks.assign(2, SpriteBlock{});
        // A sprite has 21 rows of 3 bytes, so 62 is the last byte drawn and the 64th is padding.
        // Marking the second block also proves the 64-byte step.
        in.sprite_blocks[1][62] = 0x5A;
        program = build_fullscreen_program(in);
        ASSERT_TRUE(program) << program.error().display();
        // Sprite blocks add a block between the screen and the bitmap, which moves the later ones
        // up by one index.
        const Block& sprites = program->blocks[3];
        EXPECT_EQ(sprites.name, "sprite_blocks");
        EXPECT_EQ(sprites.address, 0x4400);
        EXPECT_EQ(sprites.description, "the sprites' 64-byte blocks, pointers 16 on");
        EXPECT_EQ(std::get<Block::Data>(sprites.kind).bytes.size(), 128u);
        // The file starts with a 2-byte load address and then holds memory from $0801 on, gaps
        // included, so an address lies at 2 + address - $0801.
        EXPECT_EQ(program->prg[2 + 0x4400 + 64 + 62 - 0x0801], 0x5A);
    }
}

TEST(FullscreenProgram, FailuresOfItsInputAndItsSetUp) {
    struct Row {
        const char* name;
        std::function<void(FullscreenInput&)> change;
        // Empty where only the start of the message is checked, as the address in it moves with
        // the size of the code.
        std::string text;
    };
    const std::string sizes = "the viewer needs an 8,000-byte bitmap and 1,000-byte screen and colors";
    // The blocks start at $4400, so 113 of them end at $4400 + 113 * 64 = $6040, inside the
    // bitmap.
    const std::vector<Row> rows{
        {"a short bitmap", [](FullscreenInput& in) { in.bitmap.resize(7999); }, sizes},
        {"a long screen", [](FullscreenInput& in) { in.screen.resize(1001); }, sizes},
        {"short colours", [](FullscreenInput& in) { in.colors->resize(999); }, sizes},
        {"113 sprite blocks", [](FullscreenInput& in) { in.sprite_blocks.assign(113, SpriteBlock{}); },
         "sprite_blocks reaches $6040, past bitmap at $6000"},
        {"code past the screen",
         [](FullscreenInput& in) {
             // Each value differs from the one before, so no load is shared and each write takes 5
             // bytes, lda and sta: 15,000 bytes from $0830 on reach past $4000.
             for (std::uint16_t i = 0; i < 3000; ++i)
                 in.initial_writes.push_back({0xD020, static_cast<std::uint8_t>(i)});
         },
         ""},
        // The I/O page switched out: the raster interrupt never comes.
        {"no I/O",
         [](FullscreenInput& in) {
             // The sizes are all right here, so this only shows when the set-up is run on the
             // model.
             in.initial_writes.push_back({0x0001, 0x34});
         },
         "the model never reached the kernel"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FullscreenInput in = blank_input(false);
        row.change(in);
        const auto viewer = build_fullscreen_viewer(in);
        ASSERT_FALSE(viewer);
        if (!row.text.empty())
            EXPECT_EQ(viewer.error().text, row.text);
        else
            EXPECT_TRUE(viewer.error().text.starts_with("code reaches $")) << viewer.error().text;
        // None of these failures belongs to a raster line, unlike those of the kernel search.
        EXPECT_EQ(viewer.error().line, std::nullopt);
        const Result<Program> program = build_fullscreen_program(in);
        ASSERT_FALSE(program);
        EXPECT_EQ(program.error().display(), viewer.error().text);
    }
    FullscreenInput in = blank_input(false);
    // The largest count that fits: 112 * 64 is $1C00, which ends exactly at the bitmap's $6000.
    in.sprite_blocks.assign(112, SpriteBlock{});  // the last one at $5FC0
    EXPECT_TRUE(build_fullscreen_viewer(in));
    // Hires takes its colours from the screen bytes, so the build must accept an input without
    // any.
    in.colors.reset();
    in.multicolor = false;
    EXPECT_TRUE(build_fullscreen_viewer(in));
}

// The whole PRG of fixed pictures, as the viewer builds it today: a change to how its code is
// written must not move a byte.
TEST(FullscreenProgram, TheWholeProgramOfFixedPictures) {
    struct Case {
        bool ntsc, multicolor;
        std::string hash;
    };
    // Two of the four combinations, chosen so that both standards and both modes are covered. The
    // hashes also depend on the sprite, plan and input helpers, so a change to those alters them
    // as well.
    for (const Case& c : {Case{false, false, "0xffae19fe5b955165"}, Case{true, true, "0x1e234620c4e6c913"}}) {
        SCOPED_TRACE(c.ntsc ? "NTSC" : "PAL");
        const std::vector<testing::Placed> sprites = testing::dense_sprites(c.ntsc);
        const auto plan = testing::time_plan(sprites, testing::canvas_of(c.ntsc));
        ASSERT_TRUE(plan);
        const Result<Program> p =
            build_fullscreen_program(testing::input_with(sprites, *plan, c.ntsc, c.multicolor, 9));
        ASSERT_TRUE(p) << p.error().display();
        // The format doesn't pad, so a hash with leading zeros has to be written above without
        // them.
        EXPECT_EQ(fmt::format("{:#x}", testing::prg_hash(p->prg)), c.hash);
    }
}

}  // namespace
}  // namespace kelvorin::core
