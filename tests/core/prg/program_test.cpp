/*
 * Checks how a program is put together: the BASIC line at $0801, the load address before the
 * image, the rules for where blocks may lie, and the list of RAM left free. Small helpers make
 * code and data blocks of a chosen length, and Program::build either lays them into one image or
 * returns an error whose text is compared. Block ends in those errors are exclusive, while
 * run-time regions and free runs include their last address.
 */
#include "core/prg/program.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(BasicStub, IsTheLine10SysRemVersionIn47Bytes) {
    // In order: the link $081D, line number 10, the SYS token $9E, the digits, a colon, the REM
    // token $8F, 16 characters of text and the zeros. The padding to 47 bytes makes the next free
    // address $0801 + 47 = $0830.
    const Bytes sys2096{0x1D, 0x08, 0x0A, 0x00, 0x9E, 0x32, 0x30, 0x39, 0x36, 0x3A, 0x8F, 0x20, 0x4B, 0x45, 0x4C, 0x56,
                        0x4F, 0x52, 0x49, 0x4E, 0x20, 0x56, 0x31, 0x2E, 0x35, 0x2E, 0x37, 0x00, 0x00, 0x00, 0,    0,
                        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0};
    const auto stub = basic_stub(2096);
    EXPECT_EQ(Bytes(stub.begin(), stub.end()), sys2096);

    struct Case {
        std::uint16_t sys;
        std::string digits;
        std::uint16_t link;
    };
    // The link moves with the digits: 5 bytes before them, then colon, REM, 16 characters and a
    // zero make 24 plus the digit count, so four digits give $0801 + 28 = $081D.
    for (const Case& c : {Case{2096, "2096", 0x081D}, Case{0, "0", 0x081A}, Case{65535, "65535", 0x081E}}) {
        SCOPED_TRACE(c.sys);
        const auto s = basic_stub(c.sys);
        EXPECT_EQ(s.size(), 47u);
        EXPECT_EQ(s[0] | s[1] << 8, c.link);
        EXPECT_EQ(std::string(s.begin() + 5, s.begin() + 5 + c.digits.size()), c.digits);
        const std::size_t rem = 5 + c.digits.size();
        EXPECT_EQ(s[rem], 0x3A);
        EXPECT_EQ(s[rem + 1], 0x8F);
        EXPECT_EQ(std::string(s.begin() + rem + 2, s.begin() + rem + 18), version_text());
        // The link points at the two end-of-program zeros.
        const std::size_t end = c.link - BASIC_START;
        // First the line's own terminator, then the two zero bytes of a null link, which end a
        // BASIC program.
        EXPECT_EQ(s[end - 1], 0);
        EXPECT_EQ(s[end], 0);
        EXPECT_EQ(s[end + 1], 0);
    }
    EXPECT_EQ(Block::basic(2096).description, "the BASIC line: 10 SYS2096:REM KELVORIN V1.5.7");
}

TEST(PrgBytes, AreTheLoadAddressThenTheImage) {
    EXPECT_EQ(prg_bytes(0x0801, Bytes{7, 8}), (Bytes{0x01, 0x08, 7, 8}));
    EXPECT_EQ(prg_bytes(0xC000, {}), (Bytes{0x00, 0xC0}));
}

// The length is not checked against the end of memory here: the wrapping case below relies on
// Block::code accepting it, so that Program::build gives the error.
Block code_block(std::uint16_t origin, std::size_t length) {
    Asm a(origin);
    a.bytes(Bytes(length, 0xEA));
    return *Block::code("code", "the viewer", std::move(a));
}

Block data_block(std::uint16_t address, std::string name, std::size_t length) {
    return Block::data(address, std::move(name), "data", Bytes(length, 0xAA), 16);
}

TEST(ProgramBuild, ChecksWhereBlocksLie) {
    struct Case {
        std::string_view name;
        std::vector<Block> blocks;
        std::string error;  // empty when it builds
    };
    std::vector<Case> cases;
    // Ends are exclusive, so touching is no overlap: $4000 + 1000 = $43E8, where the next block
    // starts.
    cases.push_back({"touching blocks",
                     {Block::basic(2096), code_block(0x0830, 16), data_block(0x4000, "screen", 1000),
                      data_block(0x43E8, "more", 8)},
                     ""});
    cases.push_back({"code one byte into the screen",
                     {Block::basic(2096), code_block(0x0830, 0x4001 - 0x0830), data_block(0x4000, "screen", 1000)},
                     "code reaches $4001, past screen at $4000"});
    cases.push_back({"no BASIC line", {code_block(0x0830, 16)}, "a program starts at $0801"});
    cases.push_back({"no block", {}, "a program starts at $0801"});
    // $FFF0 + 16 = $10000 is the highest end allowed; one byte more gives the $10001 of the next
    // case.
    cases.push_back({"the last byte at $FFFF", {Block::basic(2096), data_block(0xFFF0, "top", 16)}, ""});
    cases.push_back({"a byte at $10000",
                     {Block::basic(2096), data_block(0xFFF0, "top", 17)},
                     "top reaches $10001, past the end of memory"});
    cases.push_back({"a code block wrapping round",
                     {Block::basic(2096), code_block(0xFF00, 0x200)},
                     "code reaches $10100, past the end of memory"});
    // Not const, because the blocks are moved out of the case into build.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto program = Program::build(std::move(c.blocks), {});
        if (c.error.empty())
            EXPECT_TRUE(program) << program.error().display();
        else
            EXPECT_EQ(program ? "built" : program.error().display(), c.error);
    }
}

TEST(ProgramBuild, LaysTheBlocksIntoOneZeroFilledImage) {
    Asm a(0x0830);
    a.op_imm("lda", 1).org("high", 0x0900).op_imm("ldx", 2);
    std::vector<Block> blocks;
    blocks.push_back(data_block(0x0840, "filler", 4));  // between the code's two segments
    blocks.push_back(*Block::code("code", "two segments", std::move(a)));
    blocks.push_back(Block::basic(2096));
    const auto pieces = Program::layout(blocks);
    // A piece is its size, its block's index, the segment within that block and its address. They
    // come sorted by address, so the BASIC line given last (index 2) is first and the code's two
    // segments stand on either side of the filler.
    EXPECT_EQ(pieces,
              (std::vector<LayoutPiece>{{47, 2, 0, 0x0801}, {2, 1, 0, 0x0830}, {4, 0, 0, 0x0840}, {2, 1, 1, 0x0900}}));
    const auto program = Program::build(std::move(blocks), {"a note"});
    ASSERT_TRUE(program) << program.error().display();
    const Bytes& prg = program->prg;
    ASSERT_EQ(prg.size(), 2u + (0x0902 - 0x0801));
    EXPECT_EQ(prg[0], 0x01);
    EXPECT_EQ(prg[1], 0x08);
    // The image starts behind the two load address bytes, hence the 2.
    const auto at = [&](std::uint16_t address) { return prg[2 + address - 0x0801]; };
    EXPECT_EQ(at(0x0801), 0x1D);
    EXPECT_EQ(at(0x0830), 0xA9);
    EXPECT_EQ(at(0x0831), 0x01);
    EXPECT_EQ(at(0x0832), 0x00);  // a gap is zeros
    EXPECT_EQ(at(0x0840), 0xAA);
    EXPECT_EQ(at(0x0844), 0x00);
    EXPECT_EQ(at(0x0900), 0xA2);
    EXPECT_EQ(program->blocks[0].name, "filler");  // kept as given
    EXPECT_EQ(program->notes, (std::vector<std::string>{"a note"}));
    EXPECT_TRUE(program->written_at_run_time.empty());
    EXPECT_TRUE(program->per_picture.empty());
}

TEST(ProgramBuild, SectionsBelongToDataBlocksOnly) {
    const std::vector<DataSection> sections{{8, "the first row"}};
    const Block data = Block::with_sections(data_block(0x4000, "screen", 16), sections);
    EXPECT_EQ(std::get<Block::Data>(data.kind).sections, sections);
    // Sections put on a code block are dropped without an error, and the block stays code.
    const Block code = Block::with_sections(code_block(0x0830, 4), sections);
    EXPECT_TRUE(std::holds_alternative<Block::Code>(code.kind));
    EXPECT_EQ(code.pieces().size(), 1u);
}

// The BASIC line ends at $082F and "b" at $3FFF, where the table takes over up to $40FF. "c" ends
// at $CEFF, so $CF00-$CFFF is free, and the run stops there because $D000-$DFFF is I/O. "d" ends
// at $EFFF and the buffer at $F00F, which leaves $F010-$FFFF.
TEST(ProgramFreeRam, ListsRunsOfSixteenBytesOrMoreOutsideBlocksRegionsAndIo) {
    // $0830-$083F (16 bytes) is free, $0850-$085E (15) is not listed.
    std::vector<Block> blocks{Block::basic(2096), data_block(0x0840, "a", 16), data_block(0x085F, "b", 0x4000 - 0x085F),
                              data_block(0x4100, "c", 0xCF00 - 0x4100), data_block(0xE000, "d", 0x1000)};
    auto program = Program::build(std::move(blocks), {});
    ASSERT_TRUE(program) << program.error().display();
    program->set_written_at_run_time({{0x4000, 0x40FF, "a table"}, {0xF000, 0xF00F, "a buffer"}}, "nothing");
    EXPECT_EQ(program->free_ram(),
              (std::vector<FreeRun>{{0x0200, 0x0800}, {0x0830, 0x083F}, {0xCF00, 0xCFFF}, {0xF010, 0xFFFF}}));
    EXPECT_EQ(program->per_picture, "nothing");
    // A region whose last address lies below its first is refused with a panic.
    EXPECT_THROW(program->set_written_at_run_time({{0x2000, 0x1FFF, "backwards"}}, ""), Panic);
}

}  // namespace
}  // namespace kelvorin::core
