// The 6502 assembler the viewer builders drive by calls, one `Asm` per code block.
//
// A builder calls the methods in program order (instructions, labels, data, comments, page guards)
// and the assembler keeps two records side by side: the code bytes, whose operands stay zero until
// `assemble` links them, and the item list, which says what each stretch of bytes is and how it
// was written. The program container links the block; the viewer-source export walks the same
// items to write a listing that rebuilds the same bytes, so an item carries all such a listing needs.
//
// Addresses are 16-bit; the current address is the origin plus the code's length, modulo 65536.
// Operands resolve only at link time, so a label may be used before it is defined, and a label
// defined again moves every reference to it, earlier ones included.
#pragma once

#include "core/error.hpp"
#include "core/prg/opcodes.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace kelvorin::core {

// An instruction's operand as the builder gave it, resolved to a number only at link time.
struct Operand {
    struct None {
        friend bool operator==(const None&, const None&) = default;
    };
    // A plain number.
    struct Num {
        std::uint16_t value = 0;
        friend bool operator==(const Num&, const Num&) = default;
    };
    // A label's address.
    struct Label {
        std::string name;
        friend bool operator==(const Label&, const Label&) = default;
    };
    // The low byte of a label's address.
    struct Lo {
        std::string name;
        friend bool operator==(const Lo&, const Lo&) = default;
    };
    // The high byte of a label's address.
    struct Hi {
        std::string name;
        friend bool operator==(const Hi&, const Hi&) = default;
    };
    // A label's address plus an offset, not wrapped to 16 bits.
    struct Off {
        std::string name;
        std::int64_t offset = 0;
        friend bool operator==(const Off&, const Off&) = default;
    };
    using Variant = std::variant<None, Num, Label, Lo, Hi, Off>;
    template <class T>
    static constexpr bool is_alternative =
        std::is_same_v<T, None> || std::is_same_v<T, Num> || std::is_same_v<T, Label> || std::is_same_v<T, Lo> ||
        std::is_same_v<T, Hi> || std::is_same_v<T, Off>;

    Variant value;

    Operand() = default;
    // From any one of the variants: Operand::Lo{"rti"}.
    template <class T>
        requires is_alternative<std::remove_cvref_t<T>>
    Operand(T&& alternative) : value(std::forward<T>(alternative)) {}

    // The name of the label it refers to; null for None and Num.
    const std::string* label() const;
    // As messages show it: None, Num(4660), Label("loop"), Off("colors", -1).
    std::string debug() const;

    friend bool operator==(const Operand&, const Operand&) = default;
};

// One entry of an assembler's item list; offsets are positions in its code.
struct AsmItem {
    // A label defined here, at the current address of the moment.
    struct Label {
        std::string name;
    };
    // A label given a value of its own: an equate, maybe a constant rather than an address.
    struct LabelAt {
        std::string name;
        std::uint16_t address = 0;
    };
    // One instruction: its opcode byte at `offset`, its operand bytes after it. `mnemonic` is the
    // opcode table's own text; in Imp and Acc the operand is always None.
    struct Instr {
        Operand operand;
        std::string_view mnemonic;
        std::size_t offset = 0;
        AddrMode mode = AddrMode::Imp;
    };
    // Raw data bytes, listed `per_line` (at least 1) on a line.
    struct Bytes {
        std::size_t offset = 0;
        std::size_t length = 0;
        std::size_t per_line = 16;
    };
    // One byte per operand: the low byte of its value.
    struct LabelTable {
        std::vector<Operand> operands;
        std::size_t offset = 0;
    };
    // `padding` zero bytes bringing the current address to a multiple of `n`.
    struct Align {
        std::size_t offset = 0;
        std::size_t padding = 0;
        std::uint16_t n = 1;
    };
    // A new segment at `address`; the zeros from `offset` up to its start belong to no segment.
    struct Org {
        std::string name;
        std::size_t offset = 0;
        std::uint16_t address = 0;
    };
    // A line for listings; no bytes.
    struct Comment {
        std::string text;
    };
    // A page guard: `label` lies in the page of this position (with `to_last`, of the byte before
    // it). The reason says why in words; the exported source turns it into an assembly-time check.
    struct SamePage {
        std::string label;
        std::string reason;
        bool to_last = false;
    };
    // A page guard: `label` starts a page.
    struct PageStart {
        std::string label;
        std::string reason;
    };
    using Variant = std::variant<Label, LabelAt, Instr, Bytes, LabelTable, Align, Org, Comment, SamePage, PageStart>;

    Variant value;
};

// A stretch of an assembler's code that lies at one address; the first one's name is empty.
struct AsmSegment {
    std::size_t start = 0;  // offsets in the code
    std::size_t end = 0;
    std::uint16_t address = 0;
    std::string name;
    friend bool operator==(const AsmSegment&, const AsmSegment&) = default;
};

class Asm {
public:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // Label name to address (or equate value).
    using LabelMap = std::unordered_map<std::string, std::uint16_t, NameHash, std::equal_to<>>;

    explicit Asm(std::uint16_t origin) : origin_(origin) {}

    // Refuse undocumented instructions (code that must also run on a 65816); set before emitting.
    bool documented_only = false;

    // One instruction. A mnemonic or mode the 6502 lacks is a programming error (Panic: "6502 has
    // no {} in mode {}"); an undocumented one in a documented_only block is an error at link time.
    Asm& op(std::string_view mnemonic, AddrMode mode, Operand operand = {});
    Asm& op_value(std::string_view mnemonic, AddrMode mode, std::uint16_t value);
    Asm& op_imm(std::string_view mnemonic, std::uint8_t value);
    Asm& op_label(std::string_view mnemonic, AddrMode mode, std::string label);

    // `name` at the current address.
    Asm& label(std::string name);
    // `name` with a value of its own (an equate).
    Asm& label_at(std::string name, std::uint16_t value);
    // Data bytes, listed `per_line` on a line (0 counts as 1).
    Asm& bytes(std::span<const std::uint8_t> data, std::size_t per_line = 16);
    // One byte per operand, the low byte of its value: tables of Lo or Hi operands split addresses.
    Asm& label_table(std::vector<Operand> operands);
    // Zero bytes up to the next multiple of n (n ≥ 1, else Panic).
    Asm& align(std::uint16_t n);
    // A new segment at `address`, not below the current address (else Panic); the code is filled
    // with zeros up to it so that offset and address stay in step.
    Asm& org(std::string name, std::uint16_t address);
    Asm& comment(std::string text);
    Asm& guard_page(std::string label, std::string reason, bool to_last = false);
    Asm& guard_page_start(std::string label, std::string reason);

    // The linked code (as long as `code()`), or the first failure: an undocumented instruction in
    // a documented_only block, a missing label, a branch out of reach. The assembler is unchanged.
    Result<std::vector<std::uint8_t>> assemble() const;
    // The operand's value, in signed 64-bit arithmetic: "no label {}" when its label is missing.
    Result<std::int64_t> resolve(const Operand& operand) const;
    // The code cut at every Org item, in order.
    std::vector<AsmSegment> segments() const;

    std::uint16_t origin() const { return origin_; }
    std::uint16_t current_address() const;
    // The unlinked bytes: operands are zero placeholders.
    const std::vector<std::uint8_t>& code() const { return code_; }
    const std::vector<AsmItem>& items() const { return items_; }
    const LabelMap& labels() const { return labels_; }

private:
    std::uint16_t origin_;
    std::vector<std::uint8_t> code_;
    std::vector<AsmItem> items_;
    LabelMap labels_;
    std::optional<std::string> first_error_;  // the first undocumented instruction, "lax at $0A12"
};

}  // namespace kelvorin::core
