/*
 * Holds the 6502 opcode table and answers lookups in it by mnemonic and addressing mode. A lookup
 * turns the mnemonic into a base-26 number, reads a row number at that place in an index built on
 * first use, and takes the opcode from the row's column for the mode. A null row pointer, not a
 * zero opcode, tells the caller that nothing was found. The test for documented instructions does
 * without the index and relies on the order of the rows, so a new row has to go into the right
 * group and the row counts have to follow.
 */
#include "core/prg/opcodes.hpp"

#include <optional>

namespace kelvorin::core {

// clang-format off
const std::array<OpcodeRow, OPCODE_ROWS> OPCODE_TABLE{
    //                 Imp   Acc   Imm    Zp   Zpx   Zpy   Abs  Absx  Absy   Ind  Indx  Indy   Rel
    OpcodeRow{"adc", {   0,    0, 0x69, 0x65, 0x75,    0, 0x6D, 0x7D, 0x79,    0, 0x61, 0x71,    0}},
    OpcodeRow{"and", {   0,    0, 0x29, 0x25, 0x35,    0, 0x2D, 0x3D, 0x39,    0, 0x21, 0x31,    0}},
    OpcodeRow{"asl", {   0, 0x0A,    0, 0x06, 0x16,    0, 0x0E, 0x1E,    0,    0,    0,    0,    0}},
    OpcodeRow{"bcc", {   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0x90}},
    OpcodeRow{"bcs", {   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0xB0}},
    OpcodeRow{"beq", {   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0xF0}},
    OpcodeRow{"bit", {   0,    0,    0, 0x24,    0,    0, 0x2C,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"bmi", {   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0x30}},
    OpcodeRow{"bne", {   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0xD0}},
    OpcodeRow{"bpl", {   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0x10}},
    OpcodeRow{"brk", {0x00,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"bvc", {   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0x50}},
    OpcodeRow{"bvs", {   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0x70}},
    OpcodeRow{"clc", {0x18,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"cld", {0xD8,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"cli", {0x58,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"clv", {0xB8,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"cmp", {   0,    0, 0xC9, 0xC5, 0xD5,    0, 0xCD, 0xDD, 0xD9,    0, 0xC1, 0xD1,    0}},
    OpcodeRow{"cpx", {   0,    0, 0xE0, 0xE4,    0,    0, 0xEC,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"cpy", {   0,    0, 0xC0, 0xC4,    0,    0, 0xCC,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"dec", {   0,    0,    0, 0xC6, 0xD6,    0, 0xCE, 0xDE,    0,    0,    0,    0,    0}},
    OpcodeRow{"dex", {0xCA,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"dey", {0x88,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"eor", {   0,    0, 0x49, 0x45, 0x55,    0, 0x4D, 0x5D, 0x59,    0, 0x41, 0x51,    0}},
    OpcodeRow{"inc", {   0,    0,    0, 0xE6, 0xF6,    0, 0xEE, 0xFE,    0,    0,    0,    0,    0}},
    OpcodeRow{"inx", {0xE8,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"iny", {0xC8,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"jmp", {   0,    0,    0,    0,    0,    0, 0x4C,    0,    0, 0x6C,    0,    0,    0}},
    OpcodeRow{"jsr", {   0,    0,    0,    0,    0,    0, 0x20,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"lda", {   0,    0, 0xA9, 0xA5, 0xB5,    0, 0xAD, 0xBD, 0xB9,    0, 0xA1, 0xB1,    0}},
    OpcodeRow{"ldx", {   0,    0, 0xA2, 0xA6,    0, 0xB6, 0xAE,    0, 0xBE,    0,    0,    0,    0}},
    OpcodeRow{"ldy", {   0,    0, 0xA0, 0xA4, 0xB4,    0, 0xAC, 0xBC,    0,    0,    0,    0,    0}},
    OpcodeRow{"lsr", {   0, 0x4A,    0, 0x46, 0x56,    0, 0x4E, 0x5E,    0,    0,    0,    0,    0}},
    OpcodeRow{"nop", {0xEA,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"ora", {   0,    0, 0x09, 0x05, 0x15,    0, 0x0D, 0x1D, 0x19,    0, 0x01, 0x11,    0}},
    OpcodeRow{"pha", {0x48,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"php", {0x08,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"pla", {0x68,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"plp", {0x28,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"rol", {   0, 0x2A,    0, 0x26, 0x36,    0, 0x2E, 0x3E,    0,    0,    0,    0,    0}},
    OpcodeRow{"ror", {   0, 0x6A,    0, 0x66, 0x76,    0, 0x6E, 0x7E,    0,    0,    0,    0,    0}},
    OpcodeRow{"rti", {0x40,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"rts", {0x60,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"sbc", {   0,    0, 0xE9, 0xE5, 0xF5,    0, 0xED, 0xFD, 0xF9,    0, 0xE1, 0xF1,    0}},
    OpcodeRow{"sec", {0x38,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"sed", {0xF8,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"sei", {0x78,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"sta", {   0,    0,    0, 0x85, 0x95,    0, 0x8D, 0x9D, 0x99,    0, 0x81, 0x91,    0}},
    OpcodeRow{"stx", {   0,    0,    0, 0x86,    0, 0x96, 0x8E,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"sty", {   0,    0,    0, 0x84, 0x94,    0, 0x8C,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"tax", {0xAA,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"tay", {0xA8,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"tsx", {0xBA,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"txa", {0x8A,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"txs", {0x9A,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"tya", {0x98,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"slo", {   0,    0,    0, 0x07, 0x17,    0, 0x0F, 0x1F, 0x1B,    0, 0x03, 0x13,    0}},
    OpcodeRow{"rla", {   0,    0,    0, 0x27, 0x37,    0, 0x2F, 0x3F, 0x3B,    0, 0x23, 0x33,    0}},
    OpcodeRow{"sre", {   0,    0,    0, 0x47, 0x57,    0, 0x4F, 0x5F, 0x5B,    0, 0x43, 0x53,    0}},
    OpcodeRow{"rra", {   0,    0,    0, 0x67, 0x77,    0, 0x6F, 0x7F, 0x7B,    0, 0x63, 0x73,    0}},
    OpcodeRow{"sax", {   0,    0,    0, 0x87,    0, 0x97, 0x8F,    0,    0,    0, 0x83,    0,    0}},
    OpcodeRow{"lax", {   0,    0,    0, 0xA7,    0, 0xB7, 0xAF,    0, 0xBF,    0, 0xA3, 0xB3,    0}},
    OpcodeRow{"dcp", {   0,    0,    0, 0xC7, 0xD7,    0, 0xCF, 0xDF, 0xDB,    0, 0xC3, 0xD3,    0}},
    OpcodeRow{"isc", {   0,    0,    0, 0xE7, 0xF7,    0, 0xEF, 0xFF, 0xFB,    0, 0xE3, 0xF3,    0}},
    OpcodeRow{"anc", {   0,    0, 0x0B,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"alr", {   0,    0, 0x4B,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"arr", {   0,    0, 0x6B,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"sbx", {   0,    0, 0xCB,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"dop", {   0,    0, 0x80, 0x04, 0x14,    0,    0,    0,    0,    0,    0,    0,    0}},
    OpcodeRow{"top", {   0,    0,    0,    0,    0,    0, 0x0C, 0x1C,    0,    0,    0,    0,    0}},
};
// clang-format on

namespace {

// Every mnemonic is three lower-case letters: their number in base 26 indexes the rows, so the
// lookups the assembler and the full-screen kernel search make by the thousand cost no comparisons.
constexpr std::size_t LETTER_KEYS = 26 * 26 * 26;

// Reads the mnemonic as a three-digit number in base 26 with a = 0 and z = 25. "adc" gives 0 x 676
// + 3 x 26 + 2 = 80 and "brk" gives 1 x 676 + 17 x 26 + 10 = 1128. The largest key, "zzz", is
// 17575, one below LETTER_KEYS, so a key that comes back can index the array without a further
// check.
std::optional<std::size_t> letter_key(std::string_view m) {
    // The length has to be exact: a longer text would give keys past the end of the index, and a
    // shorter one would share its key with a real mnemonic ("dc" would also come to 80).
    if (m.size() != 3) return std::nullopt;
    std::size_t key = 0;
    for (const char c : m) {
        // Upper case is refused, not folded, so "LDA" finds no row.
        if (c < 'a' || c > 'z') return std::nullopt;
        key = key * 26 + static_cast<std::size_t>(c - 'a');
    }
    return key;
}

// Row index + 1 for each key, 0 where no row has it; the first row of a mnemonic wins.
const std::array<std::uint8_t, LETTER_KEYS>& row_index() {
    // A function-local static is built on the first call and shared by the later ones; C++ makes
    // that first call safe when several threads arrive together.
    static const std::array<std::uint8_t, LETTER_KEYS> index = [] {
        // The braces zero the whole array, which is what marks keys without a row.
        std::array<std::uint8_t, LETTER_KEYS> out{};
        // Runs from the last row to the first, so that where a mnemonic stood twice the earlier
        // row would overwrite the later one. The test comes before the decrement because i is
        // unsigned: the body sees 69 down to 0 and the loop ends without wrapping. A byte is
        // enough for i + 1, which is at most 70 here; more than 255 rows would need a wider
        // element type.
        for (std::size_t i = OPCODE_ROWS; i-- > 0;)
            if (const auto key = letter_key(OPCODE_TABLE[i].mnemonic)) out[*key] = static_cast<std::uint8_t>(i + 1);
        return out;
    }();
    return index;
}

}  // namespace

// Costs one key calculation and one array read, however far down the table the row lies. The
// pointer goes into OPCODE_TABLE, which lives as long as the program, so callers may keep it.
const OpcodeRow* find_opcode_row(std::string_view mnemonic) {
    const auto key = letter_key(mnemonic);
    // Text that cannot be a mnemonic stops here, before the index is touched.
    if (!key) return nullptr;
    const std::uint8_t row = row_index()[*key];
    // Takes back the 1 that the index adds: "adc" is stored as 1 and gives row 0, "brk" is stored
    // as 11 and gives row 10.
    return row == 0 ? nullptr : &OPCODE_TABLE[row - 1];
}

// Callers have to test `row` to learn whether the instruction exists, since an opcode of 0 is also
// the valid answer for brk. For example "lda" with Imm gives its row and $A9, while "sta" with Imm
// gives a null row, as the 6502 has no such store.
OpcodeLookup find_opcode(std::string_view mnemonic, AddrMode mode) {
    const OpcodeRow* row = find_opcode_row(mnemonic);
    if (row == nullptr) return {};
    // The enum's value is the column number, so the order of AddrMode and the order of the table's
    // columns must stay the same. The array access is not range-checked: `mode` has to be one of
    // the 13 enumerators.
    const std::uint8_t opcode = row->opcodes[static_cast<std::size_t>(mode)];
    // A zero in the table means "no such mode", with brk in Imp as the one exception; without it
    // brk could not be assembled. brk in another mode is still refused.
    if (opcode == 0 && !(row->mnemonic == "brk" && mode == AddrMode::Imp)) return {};
    return {row, opcode};
}

// Compares against the rows from DOCUMENTED_ROWS on, so slo (row 56) to top (row 69) give false.
// It does not check that the mnemonic exists: a true answer for unknown text says nothing about
// whether it can be assembled, which is for find_opcode to tell.
bool is_documented_opcode(std::string_view mnemonic) {
    for (std::size_t i = DOCUMENTED_ROWS; i < OPCODE_ROWS; ++i)
        if (OPCODE_TABLE[i].mnemonic == mnemonic) return false;
    return true;
}

}  // namespace kelvorin::core
