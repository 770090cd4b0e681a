// The 6502's instruction set as the viewers write it: 13 addressing modes and one table row per
// mnemonic, 56 documented instructions and then the 14 undocumented ones the viewers use.
//
// The assembler looks mnemonics up here; the timing model builds its opcode decoder from the same
// table, so the two can never disagree about an opcode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvorin::core {

// The addressing mode of an instruction; its number is the column of the opcode table. The names
// are the ones messages show.
enum class AddrMode : std::uint8_t {
    Imp,   // implied
    Acc,   // accumulator
    Imm,   // immediate #n
    Zp,    // zero page
    Zpx,   // zero page,X
    Zpy,   // zero page,Y
    Abs,   // absolute
    Absx,  // absolute,X
    Absy,  // absolute,Y
    Ind,   // (indirect), jmp only
    Indx,  // (zero page,X)
    Indy,  // (zero page),Y
    Rel,   // relative branch
};

inline constexpr std::size_t ADDR_MODE_COUNT = 13;

inline constexpr std::array<std::string_view, ADDR_MODE_COUNT> ADDR_MODE_NAMES{
    "Imp", "Acc", "Imm", "Zp", "Zpx", "Zpy", "Abs", "Absx", "Absy", "Ind", "Indx", "Indy", "Rel"};

// How many operand bytes follow the opcode in `mode`: 0, 1 or 2.
constexpr std::size_t operand_bytes(AddrMode mode) {
    constexpr std::array<std::uint8_t, ADDR_MODE_COUNT> sizes{0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1};
    return sizes[static_cast<std::size_t>(mode)];
}

constexpr std::string_view mode_name(AddrMode mode) { return ADDR_MODE_NAMES[static_cast<std::size_t>(mode)]; }

// One mnemonic (three lower-case letters) and its opcode in each mode, 0 where it has no such
// mode. `brk` is the one instruction whose opcode really is 0, and only in `Imp`.
struct OpcodeRow {
    std::string_view mnemonic;
    std::array<std::uint8_t, ADDR_MODE_COUNT> opcodes;
};

inline constexpr std::size_t OPCODE_ROWS = 70;
inline constexpr std::size_t DOCUMENTED_ROWS = 56;

// The rows in a fixed order: the documented instructions alphabetically, then slo rla sre rra sax
// lax dcp isc anc alr arr sbx dop top (dop and top are the two- and three-byte no-operations).
extern const std::array<OpcodeRow, OPCODE_ROWS> OPCODE_TABLE;

// The first row whose mnemonic is exactly `mnemonic`, or null.
const OpcodeRow* find_opcode_row(std::string_view mnemonic);

// The opcode of `mnemonic` in `mode`, or nothing when the 6502 has no such instruction.
struct OpcodeLookup {
    const OpcodeRow* row = nullptr;
    std::uint8_t opcode = 0;
};
OpcodeLookup find_opcode(std::string_view mnemonic, AddrMode mode);

// False for the 14 undocumented mnemonics, which a 65816 runs as other instructions; true for any
// other text.
bool is_documented_opcode(std::string_view mnemonic);

}  // namespace kelvorin::core
