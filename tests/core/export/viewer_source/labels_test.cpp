/*
 * Checks how names from a viewer program become labels in its assembler source. legal_names sends
 * a list through legal_label_name with one growing taken set, so an earlier name pushes a later
 * one to a numbered suffix. code_block turns a lambda into a code block, which lets the second
 * test set code labels and equates beside data blocks of the same name and compare the maps that
 * name_viewer_labels returns.
 */
#include "core/export/viewer_source/labels.hpp"

#include "core/prg/opcodes.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

// Rows that repeat a mnemonic collapse in the set, so the 110 counted below are distinct words:
// the 40 of reserved_label_words and 70 more from the opcode table.
LabelSet reserved() {
    LabelSet out = reserved_label_words();
    for (const OpcodeRow& row : OPCODE_TABLE) out.insert(std::string(row.mnemonic));
    return out;
}

// The source labels of `names`, given in order to one taken set.
std::vector<std::string> legal_names(const std::vector<std::string>& names, LabelSet taken = reserved_label_words()) {
    const LabelSet words = reserved();
    std::vector<std::string> out;
    for (const std::string& name : names) out.push_back(legal_label_name(name, words, taken));
    return out;
}

TEST(ViewerLabels, LegalNamesAreSymbolsUniqueWhateverTheCase) {
    using Names = std::vector<std::string>;
    // "a b" and "a-b" both reduce to a_b, so the second takes _2. The two bytes of an accented
    // letter give one underscore, and an empty name still yields a symbol.
    EXPECT_EQ(legal_names({"line_borders", "2nd", "a b", "a-b", "", "\xC3\xA9t\xC3\xA9"}),
              (Names{"line_borders", "_2nd", "a_b", "a_b_2", "_", "_t_"}));
    EXPECT_EQ(legal_names({"x", "lda", "True", "BasicUpstart2", "dop", "jam"}),
              (Names{"x_", "lda_", "True_", "BasicUpstart2_", "dop_", "jam_"}));
    // The comparison ignores case but the spelling is kept: LOOP finds loop and loop_2 taken and
    // goes on to 3.
    EXPECT_EQ(legal_names({"Loop", "loop", "LOOP"}), (Names{"Loop", "loop_2", "LOOP_3"}));
    EXPECT_EQ(legal_names({"x", "x_"}), (Names{"x_", "x__2"}));
    EXPECT_EQ(reserved_label_words().size(), 40u);
    EXPECT_EQ(reserved().size(), 110u);
}

Block code_block(std::uint16_t origin, const std::function<void(Asm&)>& emit) {
    Asm a(origin);
    emit(a);
    Result<Block> block = Block::code("code", "the code", std::move(a));
    // Throws because gtest's ASSERT macros work only in functions that return void.
    if (!block) throw std::runtime_error(block.error().display());
    return std::move(*block);
}

TEST(ViewerLabels, DataBlocksKeepTheirNamesAndShareThemWithTheSameLabel) {
    const std::vector<Block> blocks{
        Block::data(0x4000, "screen", "the screen", std::vector<std::uint8_t>(8, 1), 16),
        code_block(0x0830,
                   [](Asm& a) {
                       a.label("screen").op("rts", AddrMode::Imp);
                       a.label_at("x", 0x4000).label("loop").label("Loop");
                   }),
        code_block(0x0900, [](Asm& a) { a.label("loop").label_at("bitmap", 0x4000).label_at("screen", 0x4000); }),
        Block::data(0x6000, "x", "a block named like a register", std::vector<std::uint8_t>(8, 2), 16),
    };
    const ViewerLabels labels = name_viewer_labels(blocks);
    // Data blocks are named before code labels: the block x becomes x_, which leaves x__2 for the
    // equate x.
    EXPECT_EQ(labels.block_labels, (LabelNames{{"screen", "screen"}, {"x", "x_"}}));
    // A code label screen elsewhere than the block; equates are never shared, even at the block's address.
    EXPECT_EQ(labels.source_names, (LabelNames{{"screen", "screen_2"},
                                               {"x", "x__2"},
                                               {"loop", "loop"},
                                               {"Loop", "Loop_2"},
                                               {"bitmap", "bitmap"}}));
    EXPECT_TRUE(labels.shared_labels.empty());

    // Here the code label lies at the block's own address, $4000, so the two share one name.
    const std::vector<Block> same{blocks[0], code_block(0x4000, [](Asm& a) { a.label("screen"); })};
    const ViewerLabels shared = name_viewer_labels(same);
    EXPECT_EQ(shared.source_names, (LabelNames{{"screen", "screen"}}));
    EXPECT_EQ(shared.shared_labels, (LabelSet{"screen"}));
    EXPECT_EQ(mapped_name(shared.source_names, "screen"), "screen");
    EXPECT_EQ(mapped_name(shared.source_names, "elsewhere"), "elsewhere");
}

}  // namespace
}  // namespace kelvorin::core
