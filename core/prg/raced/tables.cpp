// The banded viewers' tables and picture block: the data their line loops and routines index.
#include "core/prg/raced/blocks.hpp"

#include "core/mixed/mixed.hpp"

#include <fmt/format.h>


namespace kelvorin::core {

namespace {

// Goes with the page-start guard of all four tables below, as the text shown for it.
constexpr std::string_view TABLE_GUARD = "the line loop's and routines' indexed reads must not cross a page";

// Replaces four shifts by one indexed read: entry $6B holds 6. The counter is a size_t because a
// byte would wrap before reaching 256.
std::vector<std::uint8_t> high_nybbles() {
    std::vector<std::uint8_t> out(256);
    for (std::size_t v = 0; v < out.size(); ++v) out[v] = static_cast<std::uint8_t>(v >> 4);
    return out;
}

}  // namespace

// Three of the four tables take the line number as their index, so 256 lines is the limit both of
// an 8-bit index register and of one page.
void emit_line_tables(RacedAsm& racer, const std::vector<LineSlot>& slots) {
    ensure(slots.size() <= 256, "line tables of more than 256 lines");
    Asm& a = racer.assembler;
    a.align(256);
    a.comment(
        "the tables, each from a page's start (an indexed read across a page takes a cycle more): a byte's high "
        "nybble; each line's row in its chunk; each line's routine");
    a.label("mx_hi").guard_page_start("mx_hi", std::string(TABLE_GUARD));
    a.bytes(high_nybbles(), 16);
    std::vector<std::uint8_t> rows;
    std::vector<Operand> low, high;
    for (const LineSlot& slot : slots) {
        ensure(slot.row <= 0xFF, "a line's row past 255");
        rows.push_back(static_cast<std::uint8_t>(slot.row));
        const std::string routine = fmt::format("mx_r{}", slot.part);
        // Splitting the address lets the same index fetch both halves; part 3 gives the label
        // mx_r3.
        low.emplace_back(Operand::Lo{routine});
        high.emplace_back(Operand::Hi{routine});
    }
    // No align is needed here: mx_hi's 256 bytes fill their page exactly, so this table begins on
    // the next one.
    a.label("mx_row").guard_page_start("mx_row", std::string(TABLE_GUARD));
    a.bytes(rows, 16);
    // With 200 lines, say, mx_row stops mid-page, so the low bytes must be moved up to a page
    // start.
    a.align(256);
    a.label("mx_kl").guard_page_start("mx_kl", std::string(TABLE_GUARD));
    a.label_table(std::move(low));
    a.align(256);
    a.label("mx_kh").guard_page_start("mx_kh", std::string(TABLE_GUARD));
    a.label_table(std::move(high));
}

Block raced_picture_block(std::uint16_t address, std::vector<std::uint8_t> bytes) {
    // Taken before the call below, whose arguments may be evaluated in any order while one of them
    // moves `bytes` away.
    const std::size_t size = bytes.size();
    Block block = Block::data(address, "picture",
                              fmt::format("the picture ({} bytes, page-aligned): its chunks' nybble pairs, column-major, "
                                          "the left pixel in the low nybble; the routines read it at picture+offset,y",
                                          size),
                              std::move(bytes), 16);
    block.note = "the routines' reads at picture+offset,y must not cross a page";
    return block;
}

}  // namespace kelvorin::core
