/*
 * Assembles 6502 code in two passes. The building calls append opcodes and data to code_ with
 * zeros where operands go, note each piece with its offset in items_, and record label addresses
 * in labels_. assemble() then resolves the operands and fills the zeros in a copy, so code may
 * refer to labels defined later. Offsets in items_ stay valid because code_ only ever grows at its
 * end. segments() reads the same items to tell where each part of the output begins and ends.
 */
#include "core/prg/asm.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kelvorin::core {

std::string Operand::debug() const {
    struct Visitor {
        std::string operator()(const None&) const { return "None"; }
        std::string operator()(const Num& n) const { return fmt::format("Num({})", n.value); }
        std::string operator()(const Label& l) const { return "Label(" + debug_quoted(l.name) + ")"; }
        std::string operator()(const Lo& l) const { return "Lo(" + debug_quoted(l.name) + ")"; }
        std::string operator()(const Hi& h) const { return "Hi(" + debug_quoted(h.name) + ")"; }
        std::string operator()(const Off& o) const {
            return "Off(" + debug_quoted(o.name) + ", " + std::to_string(o.offset) + ")";
        }
    };
    return std::visit(Visitor{}, value);
}

// Picks every alternative that has a `name` member, so Label, Lo, Hi and Off give their name while
// None and Num give null. The pointer leads into this operand and lasts no longer than it.
const std::string* Operand::label() const {
    return std::visit(
        [](const auto& v) -> const std::string* {
            if constexpr (requires { v.name; })
                return &v.name;
            else
                return nullptr;
        },
        value);
}

// Wraps at 16 bits: origin $C000 with $4000 bytes of code gives $0000. org() therefore does its
// own sum without the cast.
std::uint16_t Asm::current_address() const { return static_cast<std::uint16_t>(origin_ + code_.size()); }

Asm& Asm::op(std::string_view mnemonic, AddrMode mode, Operand operand) {
    const OpcodeLookup found = find_opcode(mnemonic, mode);
    // A mnemonic and mode that don't exist together throw at once, whereas an undocumented opcode
    // is only remembered and reported by assemble().
    if (found.row == nullptr) throw Panic(fmt::format("6502 has no {} in mode {}", mnemonic, mode_name(mode)));
    // Only the first offence is kept. The test runs before the opcode is appended, so the address
    // reported is that of the instruction itself.
    if (documented_only && !first_error_ && !is_documented_opcode(mnemonic))
        first_error_ = fmt::format("{} at ${:04X}", mnemonic, current_address());
    const std::size_t offset = code_.size();
    code_.push_back(found.opcode);
    // Reserves the operand's bytes now, so that the addresses of later labels are already final
    // before any operand is resolved.
    code_.insert(code_.end(), operand_bytes(mode), 0);
    // These modes have no operand bytes, so whatever the caller passed is dropped and can't show
    // up in the item.
    if (mode == AddrMode::Imp || mode == AddrMode::Acc) operand = Operand::None{};
    items_.push_back({AsmItem::Instr{std::move(operand), found.row->mnemonic, offset, mode}});
    return *this;
}

Asm& Asm::op_value(std::string_view mnemonic, AddrMode mode, std::uint16_t value) {
    return op(mnemonic, mode, Operand::Num{value});
}

Asm& Asm::op_imm(std::string_view mnemonic, std::uint8_t value) {
    return op(mnemonic, AddrMode::Imm, Operand::Num{value});
}

Asm& Asm::op_label(std::string_view mnemonic, AddrMode mode, std::string label) {
    return op(mnemonic, mode, Operand::Label{std::move(label)});
}

Asm& Asm::label(std::string name) {
    // A name defined twice keeps its last address. As operands are resolved only in assemble(),
    // references made before the second definition get that address too. The name is copied here
    // because the next line moves it away.
    labels_.insert_or_assign(name, current_address());
    items_.push_back({AsmItem::Label{std::move(name)}});
    return *this;
}

// Names an address without adding bytes, which suits places outside the assembled code.
Asm& Asm::label_at(std::string name, std::uint16_t value) {
    labels_.insert_or_assign(name, value);
    items_.push_back({AsmItem::LabelAt{std::move(name), value}});
    return *this;
}

Asm& Asm::bytes(std::span<const std::uint8_t> data, std::size_t per_line) {
    // The offset has to be noted before the data is appended. A per_line of 0 is raised to 1, so
    // the item never describes lines without bytes.
    items_.push_back({AsmItem::Bytes{code_.size(), data.size(), std::max<std::size_t>(per_line, 1)}});
    code_.insert(code_.end(), data.begin(), data.end());
    return *this;
}

// Each operand takes one byte, filled in by assemble() with the low byte of its value: for a label
// at $1234, Lo gives $34 and Hi gives $12. A table of full addresses therefore needs two entries
// for each label.
Asm& Asm::label_table(std::vector<Operand> operands) {
    const std::size_t offset = code_.size();
    code_.insert(code_.end(), operands.size(), 0);
    items_.push_back({AsmItem::LabelTable{std::move(operands), offset}});
    return *this;
}

Asm& Asm::align(std::uint16_t n) {
    ensure(n != 0, "alignment to 0");
    // At $0810 with n = 256 this is (256 - 16) % 256 = 240 zeros, up to $0900. The outer remainder
    // turns a full 256 into 0 when the address is already aligned.
    const std::size_t padding = (n - current_address() % n) % n;
    items_.push_back({AsmItem::Align{code_.size(), padding, n}});
    code_.insert(code_.end(), padding, 0);
    return *this;
}

Asm& Asm::org(std::string name, std::uint16_t address) {
    // Below the current address the filler would be negative; past $FFFF the segment would wrap.
    const std::size_t here = origin_ + code_.size();
    if (address < here)
        throw Panic(fmt::format("a segment at ${:04X} lies before the current address ${:04X}", address, here));
    items_.push_back({AsmItem::Org{std::move(name), code_.size(), address}});
    // With origin $0801 and 15 bytes of code, `here` is $0810, so a segment at $0900 gets 240
    // zeros before it. An address equal to `here` is allowed and adds none.
    code_.insert(code_.end(), address - here, 0);
    return *this;
}

Asm& Asm::comment(std::string text) {
    items_.push_back({AsmItem::Comment{std::move(text)}});
    return *this;
}

// Records the condition as an item only: it adds no bytes, and assemble() passes over it.
Asm& Asm::guard_page(std::string label, std::string reason, bool to_last) {
    items_.push_back({AsmItem::SamePage{std::move(label), std::move(reason), to_last}});
    return *this;
}

Asm& Asm::guard_page_start(std::string label, std::string reason) {
    items_.push_back({AsmItem::PageStart{std::move(label), std::move(reason)}});
    return *this;
}

Result<std::int64_t> Asm::resolve(const Operand& operand) const {
    if (std::holds_alternative<Operand::None>(operand.value)) return 0;
    if (const auto* n = std::get_if<Operand::Num>(&operand.value)) return n->value;
    // None and Num have returned above and each remaining alternative has a name, so label() can't
    // be null here.
    const std::string& name = *operand.label();
    const auto found = labels_.find(name);
    if (found == labels_.end()) return std::unexpected(EngineError::msg("no label " + name));
    const std::int64_t v = found->second;
    if (std::holds_alternative<Operand::Lo>(operand.value)) return v & 0xFF;
    if (std::holds_alternative<Operand::Hi>(operand.value)) return (v >> 8) & 0xFF;
    // The sum is kept in 64 bits, so an offset may lead below 0 or above $FFFF without wrapping;
    // assemble() cuts it to the operand's size.
    if (const auto* off = std::get_if<Operand::Off>(&operand.value)) return v + off->offset;
    return v;
}

Result<std::vector<std::uint8_t>> Asm::assemble() const {
    if (first_error_)
        return std::unexpected(EngineError::msg(fmt::format(
            "undocumented opcode {} in code that must run on a 65816 (documented opcodes only)", *first_error_)));
    // Works on a copy, leaving the zeros in code_, so assemble() can be called again after more
    // code or labels are added.
    std::vector<std::uint8_t> out = code_;
    for (const AsmItem& item : items_) {
        if (const auto* instr = std::get_if<AsmItem::Instr>(&item.value)) {
            const std::size_t size = operand_bytes(instr->mode);
            if (size == 0) continue;
            const Result<std::int64_t> value = resolve(instr->operand);
            if (!value) return std::unexpected(value.error());
            std::int64_t v = *value;
            const std::size_t p = instr->offset;
            if (instr->mode == AddrMode::Rel) {
                // A branch counts from the address after its own two bytes. One at $1000 that
                // jumps to itself has distance -2, stored as $FE; the single signed byte limits
                // the reach to -128 to 127.
                const std::int64_t distance = v - (std::int64_t{origin_} + static_cast<std::int64_t>(p) + 2);
                if (distance < -128 || distance > 127)
                    return std::unexpected(EngineError::msg(
                        fmt::format("a branch to {} is {} bytes away", instr->operand.debug(), distance)));
                v = distance;
            }
            // Two's complement keeps the low bytes of negative values too.
            const auto u = static_cast<std::uint64_t>(v);
            // The 6502 expects the low byte first: $1234 is stored as $34, $12.
            out[p + 1] = static_cast<std::uint8_t>(u & 0xFF);
            if (size == 2) out[p + 2] = static_cast<std::uint8_t>((u >> 8) & 0xFF);
        } else if (const auto* table = std::get_if<AsmItem::LabelTable>(&item.value)) {
            for (std::size_t k = 0; k < table->operands.size(); ++k) {
                const Result<std::int64_t> value = resolve(table->operands[k]);
                if (!value) return std::unexpected(value.error());
                out[table->offset + k] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(*value) & 0xFF);
            }
        }
    }
    return out;
}

std::vector<AsmSegment> Asm::segments() const {
    std::vector<AsmSegment> out{AsmSegment{0, 0, origin_, {}}};
    for (const AsmItem& item : items_) {
        const auto* org = std::get_if<AsmItem::Org>(&item.value);
        if (org == nullptr) continue;
        // A segment ends where the filler before the next one begins, so the filler belongs to
        // neither.
        out.back().end = org->offset;
        // Counted from the origin, this lands just past the filler. With origin $0801, 15 bytes
        // and a segment at $0900, the first segment covers offsets 0 to 15 and the second starts
        // at 255.
        const std::size_t start = static_cast<std::uint16_t>(org->address - origin_);
        out.push_back(AsmSegment{start, 0, org->address, org->name});
    }
    // No later org closes the last segment, so it runs to the end of the code; without any org,
    // that is the unnamed first one.
    out.back().end = code_.size();
    return out;
}

}  // namespace kelvorin::core
