/*
 * Writes an assembled code block back out as KickAssembler or ACME source text. write_code_piece
 * picks the items between two Org items and hands each to the writer for its kind, which appends
 * to one shared output string. Instructions are resolved through the assembler first, because the
 * resolved value decides whether a low-byte operator or a forced operand size is needed. Label
 * names go through the map built by name_viewer_labels, and what differs in spelling comes mostly
 * from the SourceDialect tables.
 */
#include "core/export/viewer_source/lines.hpp"

#include "core/prg/opcodes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

namespace kelvorin::core {
namespace {

constexpr std::size_t WRAP_COLUMNS = 110;
constexpr std::size_t TABLE_PER_LINE = 8;

// The values are positional, so they must follow the member order of SourceDialect: prefix, byte,
// fill, text, abs, zp, label_colon.
constexpr SourceDialect KICKASS{"//", ".byte", ".fill", ".text", ".abs", ".zp", ":"};
constexpr SourceDialect ACME{";", "!byte", "!fill", "!text", "+2", "+1", ""};

bool white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

bool holds_text(std::string_view line) { return std::ranges::any_of(line, [](char c) { return !white(c); }); }

// Splits at every `separator`: "" gives one empty piece, a trailing separator an empty last one.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == separator) {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// The result is never 0, which the loop in write_data_lines needs to move forward. Widths up to 20
// stay as they are, an even width from 22 to 40 is halved so that two lines make one row (40 gives
// 20), and the rest fall back to 16.
std::size_t bytes_per_line(std::size_t per_line) {
    if (per_line == 0 || per_line >= 42) return 16;
    if (per_line <= 20) return per_line;
    return per_line % 2 == 0 ? per_line / 2 : 16;
}

// An opcode of 0 counts as "no such mode". That would hide brk, whose opcode is $00, but the
// callers ask only about zero-page modes, which brk lacks.
bool has_mode(std::string_view mnemonic, AddrMode mode) {
    const OpcodeRow* row = find_opcode_row(mnemonic);
    return row != nullptr && row->opcodes[static_cast<std::size_t>(mode)] != 0;
}

// The zero-page form of the same indexing as an absolute mode.
AddrMode zero_page_of(AddrMode mode) {
    switch (mode) {
        case AddrMode::Absx: return AddrMode::Zpx;
        case AddrMode::Absy: return AddrMode::Zpy;
        default: return AddrMode::Zp;
    }
}

bool is_nop_kind(std::string_view mnemonic) { return mnemonic == "dop" || mnemonic == "top"; }

// Whether an assembler reading an absolute operand below $100 would pick a zero-page opcode;
// KickAssembler writes dop and top as one nop, whose forms are both rows'.
bool could_shrink(Assembler dialect, std::string_view mnemonic, AddrMode mode) {
    // For example, ldx with an absolute,y operand has a zero-page,y form and could shrink, while
    // lda has none and needs no forced size.
    const AddrMode zp = zero_page_of(mode);
    if (dialect == Assembler::kickass && is_nop_kind(mnemonic)) return has_mode("dop", zp) || has_mode("top", zp);
    return has_mode(mnemonic, zp);
}

// Changes the spelling only. Lookups in the opcode table, as in could_shrink, must keep using the
// assembler's own mnemonic.
std::string_view written_mnemonic(Assembler dialect, std::string_view mnemonic) {
    if (dialect == Assembler::acme && mnemonic == "alr") return "asr";
    if (dialect == Assembler::kickass && is_nop_kind(mnemonic)) return "nop";
    return mnemonic;
}

bool is_wide(AddrMode mode) {
    return mode == AddrMode::Abs || mode == AddrMode::Absx || mode == AddrMode::Absy || mode == AddrMode::Ind;
}

template <class T>
bool holds(const Operand& operand) {
    return std::holds_alternative<T>(operand.value);
}

// A byte taken from a whole label's value (or one with an offset) names its low byte outright.
std::string table_byte(const Operand& operand, const LabelNames& names) {
    if (holds<Operand::None>(operand)) return "$00";
    const std::string text = operand_text(operand, false, names);
    if (holds<Operand::Label>(operand) || holds<Operand::Off>(operand)) return "<(" + text + ")";
    return text;
}

std::string operand_field(const Asm& a, const AsmItem::Instr& instr, std::int64_t value, const LabelNames& names) {
    const std::string text = operand_text(instr.operand, is_wide(instr.mode), names);
    switch (instr.mode) {
        case AddrMode::Imp:
        case AddrMode::Acc: return {};
        case AddrMode::Imm:
            // A label that fits in a byte is written plainly, a larger one needs its low byte
            // taken. The parentheses make "<" apply to the whole expression, so "name+1" is added
            // up before the low byte is taken.
            if ((holds<Operand::Label>(instr.operand) && value > 0xFF) || holds<Operand::Off>(instr.operand))
                return "#<(" + text + ")";
            return "#" + text;
        case AddrMode::Zp:
        case AddrMode::Abs: return text;
        case AddrMode::Zpx:
        case AddrMode::Absx: return text + ",x";
        case AddrMode::Zpy:
        case AddrMode::Absy: return text + ",y";
        case AddrMode::Ind: return "(" + text + ")";
        case AddrMode::Indx: return "(" + text + ",x)";
        case AddrMode::Indy: return "(" + text + "),y";
        case AddrMode::Rel: {
            if (!holds<Operand::Num>(instr.operand)) return text;
            // A numeric target is written relative to the branch, so it survives the source's own origin.
            const std::int64_t d = value - (std::int64_t{a.origin()} + static_cast<std::int64_t>(instr.offset));
            // The distance counts from the branch's own opcode byte, which is what "*" means in
            // its operand. With origin $0801, offset 4 and target $0801, d is -4 and the field is
            // "*-4".
            return d < 0 ? fmt::format("*-{}", -d) : fmt::format("*+{}", d);
        }
    }
    return text;
}

// A zero-page operand given as a label is forced, since an assembler that hasn't met the label yet
// may assume an absolute address; a two-digit number needs no help. An absolute operand is forced
// only when it could shrink: lda at $0010 is written "lda.abs $0010" or "lda+2 $0010", because the
// zero-page form would be a byte shorter and move all the code after it.
std::string_view size_suffix(Assembler dialect, const AsmItem::Instr& instr, std::int64_t value) {
    const SourceDialect& d = source_dialect(dialect);
    switch (instr.mode) {
        case AddrMode::Zp:
        case AddrMode::Zpx:
        case AddrMode::Zpy: return holds<Operand::Num>(instr.operand) ? "" : d.zp;
        case AddrMode::Abs:
        case AddrMode::Absx:
        case AddrMode::Absy:
            return value >= 0 && value < 0x100 && could_shrink(dialect, instr.mnemonic, instr.mode) ? d.abs : "";
        default: return "";
    }
}

Result<void> write_instr(std::string& out, Assembler dialect, const LabelNames& names, const Asm& a,
                         const AsmItem::Instr& instr) {
    // Resolving comes before any append, so a failed operand leaves no half-written line in `out`.
    const Result<std::int64_t> value = a.resolve(instr.operand);
    if (!value) return std::unexpected(value.error());
    const std::string field = operand_field(a, instr, *value, names);
    out += fmt::format("    {}{}", written_mnemonic(dialect, instr.mnemonic), size_suffix(dialect, instr, *value));
    // Implied and accumulator modes give an empty field, and the line then ends right after the
    // mnemonic.
    if (!field.empty()) out += " " + field;
    out += '\n';
    return {};
}

void write_table(std::string& out, Assembler dialect, const LabelNames& names, const AsmItem::LabelTable& table) {
    const std::span<const Operand> all(table.operands);
    // The last line takes what remains: 20 operands give lines of 8, 8 and 4.
    for (std::size_t k = 0; k < all.size(); k += TABLE_PER_LINE) {
        std::vector<std::string> bytes;
        for (const Operand& operand : all.subspan(k, std::min(TABLE_PER_LINE, all.size() - k)))
            bytes.push_back(table_byte(operand, names));
        out += fmt::format("    {} {}\n", source_dialect(dialect).byte, fmt::join(bytes, ","));
    }
}

void write_align(std::string& out, Assembler dialect, const AsmItem::Align& align) {
    // KickAssembler takes the boundary itself, ACME a mask and the value the masked address must
    // have. For n = 256 the lines are ".align $100" and "!align $ff, 0, 0". The mask n - 1 works
    // only when n is a power of two.
    if (dialect == Assembler::kickass)
        out += fmt::format("    .align ${:x}\n", align.n);
    else
        out += fmt::format("    !align ${:x}, 0, 0\n", align.n - 1);
}

}  // namespace

const SourceDialect& source_dialect(Assembler dialect) {
    // Without this check ca65 would fall into the ACME branch of the line below.
    ensure(dialect != Assembler::ca65, "the viewer source has no ca65 lines");
    return dialect == Assembler::kickass ? KICKASS : ACME;
}

void write_comment(std::string& out, Assembler dialect, std::string_view indent, std::string_view text) {
    const std::string_view prefix = source_dialect(dialect).prefix;
    for (std::string_view line : split(text, '\n')) {
        std::size_t lead = 0;
        while (lead < line.size() && white(line[lead])) ++lead;
        const std::string own(lead, ' ');
        const std::string_view rest = line.substr(lead);
        // Only the continued lines of a list item get the two extra spaces, which line them up
        // with the text behind the "- ".
        const std::string continued = rest.starts_with("- ") ? own + "  " : own;
        std::string current = own;
        for (std::string_view word : split(rest, ' ')) {
            // The holds_text test keeps a word longer than the limit from first pushing out an
            // empty comment line; such a word gets a line of its own, unbroken. The sum leaves out
            // the comment prefix and the space before the word: with an indent of 4 and 100
            // characters so far, a 6-letter word still fits and a 7-letter one wraps.
            if (holds_text(current) && indent.size() + current.size() + word.size() > WRAP_COLUMNS) {
                out += fmt::format("{}{} {}\n", indent, prefix, current);
                current = continued;
            }
            // No space goes before the first word, so the line's own indent stays exact. Double
            // spaces inside the text survive, because split returns an empty word between them and
            // that word adds its own space.
            if (holds_text(current)) current += ' ';
            current += word;
        }
        out += fmt::format("{}{}{}{}\n", indent, prefix, current.empty() ? "" : " ", current);
    }
}

void write_data_lines(std::string& out, Assembler dialect, std::span<const std::uint8_t> bytes,
                      std::size_t per_line) {
    if (bytes.empty()) return;
    const SourceDialect& d = source_dialect(dialect);
    // The fill form needs the whole span to be zero; zeros among other values stay in the byte
    // lines. Seven zeros are still written as bytes, eight become a fill.
    if (bytes.size() > 7 && std::ranges::all_of(bytes, [](std::uint8_t b) { return b == 0; })) {
        out += fmt::format("    {} {}, 0\n", d.fill, bytes.size());
        return;
    }
    const std::size_t n = bytes_per_line(per_line);
    for (std::size_t k = 0; k < bytes.size(); k += n) {
        std::vector<std::string> values;
        for (std::uint8_t b : bytes.subspan(k, std::min(n, bytes.size() - k))) values.push_back(fmt::format("${:02x}", b));
        out += fmt::format("    {} {}\n", d.byte, fmt::join(values, ","));
    }
}

std::string operand_text(const Operand& operand, bool wide, const LabelNames& names) {
    struct Visitor {
        bool wide;
        const LabelNames& names;
        std::string operator()(const Operand::None&) const { return {}; }
        std::string operator()(const Operand::Num& n) const {
            // The narrow form keeps only the low byte, so $1234 is written $34; the wide form
            // keeps four digits even for small values, as in $0010.
            return wide ? fmt::format("${:04x}", n.value) : fmt::format("${:02x}", n.value & 0xFF);
        }
        std::string operator()(const Operand::Label& l) const { return mapped_name(names, l.name); }
        std::string operator()(const Operand::Lo& l) const { return "<" + mapped_name(names, l.name); }
        std::string operator()(const Operand::Hi& h) const { return ">" + mapped_name(names, h.name); }
        std::string operator()(const Operand::Off& o) const {
            const std::string& name = mapped_name(names, o.name);
            if (o.offset == 0) return name;
            // The sign is written by the format and the offset negated, so -3 gives "name-3" and
            // not "name+-3".
            return o.offset > 0 ? fmt::format("{}+{}", name, o.offset) : fmt::format("{}-{}", name, -o.offset);
        }
    };
    return std::visit(Visitor{wide, names}, operand.value);
}

std::string guard_line(Assembler dialect, std::string_view condition, std::string_view message) {
    // The message stands between double quotes on a single line in both dialects, so a quote or
    // line feed inside it would break the statement.
    std::string said(message);
    std::ranges::replace(said, '"', '\'');
    std::ranges::replace(said, '\n', ' ');
    if (dialect == Assembler::kickass) return fmt::format(".errorif {}, \"{}\"", condition, said);
    return fmt::format("!if {} {{ !error \"{}\" }}", condition, said);
}

std::string equate_line(Assembler dialect, std::string_view name, std::uint16_t value) {
    // Values below $100 get exactly two digits, larger ones no leading zeros: 5 is written $05 and
    // 1024 is written $400.
    const std::string v = value < 0x100 ? fmt::format("${:02x}", value) : fmt::format("${:x}", value);
    if (dialect == Assembler::kickass) return fmt::format(".label {} = {}", name, v);
    return fmt::format("{} = {}", name, v);
}

std::string segment_line(Assembler dialect, std::uint16_t address, std::string_view name) {
    // Only KickAssembler takes a name on this line; for ACME `name` is dropped.
    if (dialect == Assembler::kickass) return fmt::format("*= ${:04x} \"{}\"", address, name);
    return fmt::format("* = ${:04x}", address);
}

std::string label_line(Assembler dialect, std::string_view name) {
    return fmt::format("{}{}", name, source_dialect(dialect).label_colon);
}

// The text is put between the quotes as it stands, so it must not contain a double quote;
// guard_line, by contrast, replaces them.
std::string text_line(Assembler dialect, std::string_view text) {
    return fmt::format("    {} \"{}\"", source_dialect(dialect).text, text);
}

// The items of one piece, in order.
std::vector<const AsmItem*> piece_items(const Asm& a, std::size_t piece) {
    std::vector<const AsmItem*> out;
    std::size_t orgs = 0;
    for (const AsmItem& item : a.items()) {
        if (std::holds_alternative<AsmItem::Org>(item.value)) {
            // Piece 0 is what comes before the first Org, piece 1 what follows it. The Org items
            // themselves are left out, and a number past the last piece gives an empty list.
            if (++orgs > piece) break;
            continue;
        }
        if (orgs == piece) out.push_back(&item);
    }
    return out;
}

const std::string* label_name(const AsmItem& item) {
    const auto* label = std::get_if<AsmItem::Label>(&item.value);
    return label == nullptr ? nullptr : &label->name;
}

// Walks the piece once, in item order. When an instruction fails to resolve, the error is returned
// at once and the lines already appended stay in `out`, so the caller must not treat it as
// complete.
Result<void> write_code_piece(std::string& out, Assembler dialect, const ViewerLabels& labels,
                              const Block::Code& code, std::size_t piece) {
    const Asm& a = code.assembler;
    const LabelNames& names = labels.source_names;
    const std::vector<const AsmItem*> items = piece_items(a, piece);
    // ACME can't decide a check on a label it hasn't met yet, so a page-start check given before
    // its label is written just after the label's line; the condition doesn't depend on where it stands.
    std::unordered_map<std::string, std::vector<std::string>> held;
    // A comment stands apart from the code above it, not from the label or comment it follows.
    enum class Before { nothing, label_or_comment, other };
    Before before = Before::nothing;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const AsmItem& item = *items[k];
        if (const auto* label = std::get_if<AsmItem::Label>(&item.value)) {
            // The block writes this label, so nothing is printed here, and `before` keeps its
            // value because the output has not changed.
            if (labels.shared_labels.contains(label->name)) continue;
            out += label_line(dialect, mapped_name(names, label->name)) + "\n";
            // Held checks go out directly behind the label's line, in the order they were met, and
            // are erased so that they appear once.
            if (const auto found = held.find(label->name); found != held.end()) {
                for (const std::string& line : found->second) out += line;
                held.erase(found);
            }
            before = Before::label_or_comment;
            continue;
        }
        if (const auto* comment = std::get_if<AsmItem::Comment>(&item.value)) {
            if (before == Before::other) out += '\n';
            write_comment(out, dialect, "    ", comment->text);
            before = Before::label_or_comment;
            continue;
        }
        // Set for every remaining kind, including a LabelAt, which matches no branch below and
        // adds no line.
        before = Before::other;
        if (const auto* instr = std::get_if<AsmItem::Instr>(&item.value)) {
            if (Result<void> written = write_instr(out, dialect, names, a, *instr); !written) return written;
        } else if (const auto* bytes = std::get_if<AsmItem::Bytes>(&item.value)) {
            // The values come from the block's finished bytes, not from the item, so the item's
            // range must lie inside them before the span is cut.
            ensure(bytes->offset + bytes->length <= code.bytes.size(), "a data item past its block's code");
            write_data_lines(out, dialect, std::span(code.bytes).subspan(bytes->offset, bytes->length),
                             bytes->per_line);
        } else if (const auto* table = std::get_if<AsmItem::LabelTable>(&item.value)) {
            write_table(out, dialect, names, *table);
        } else if (const auto* align = std::get_if<AsmItem::Align>(&item.value)) {
            write_align(out, dialect, *align);
        } else if (const auto* same = std::get_if<AsmItem::SamePage>(&item.value)) {
            // "*" is the address where the check stands, just past the bytes before it. A table
            // from $20F0 to $20FF ends with "*" at $2100, a page too far; to_last compares with
            // "*-1", which is $20FF and still on page $20.
            const std::string condition = fmt::format("(>{}) != (>({}))", mapped_name(names, same->label),
                                                      same->to_last ? "*-1" : "*");
            out += "    " + guard_line(dialect, condition, same->reason) + "\n";
        } else if (const auto* start = std::get_if<AsmItem::PageStart>(&item.value)) {
            const std::string condition = fmt::format("(<{}) != 0", mapped_name(names, start->label));
            const std::string line = "    " + guard_line(dialect, condition, start->reason) + "\n";
            // Looks ahead within this piece only. A shared label is ruled out because its line is
            // never written here, and a check held for it would never come out; in those cases the
            // check is written on the spot.
            const bool later = std::any_of(items.begin() + static_cast<std::ptrdiff_t>(k) + 1, items.end(),
                                           [&](const AsmItem* next) {
                                               const std::string* name = label_name(*next);
                                               return name != nullptr && *name == start->label &&
                                                      !labels.shared_labels.contains(*name);
                                           });
            if (later)
                held[start->label].push_back(line);
            else
                out += line;
        }
    }
    return {};
}

}  // namespace kelvorin::core
