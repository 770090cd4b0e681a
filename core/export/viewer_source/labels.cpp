/*
 * Turns the names in a viewer program into source labels that stay distinct even when letter case
 * is ignored. name_viewer_labels makes two passes over the blocks, Data blocks first and code
 * items second, and sends new names through legal_label_name. Both passes share one `taken` set,
 * so the order of the passes decides which name stays plain and which gets a number. The line
 * writers then find the results through mapped_name.
 */
#include "core/export/viewer_source/labels.hpp"

#include "core/prg/opcodes.hpp"

#include <fmt/format.h>

#include <array>
#include <variant>

namespace kelvorin::core {
namespace {

// KickAssembler's and ACME's registers, other spellings of undocumented opcodes, constants and
// the BASIC-line macros, in a fixed order.
constexpr std::array<std::string_view, 40> RESERVED_WORDS{
    "a",   "x",   "y",   "ahx", "sha",   "asr", "anc2", "axs",          "dcm",           "ins",
    "isb", "las", "lae", "lds", "lxa",   "sbc2", "shx", "shy",          "tas",           "shs",
    "xaa", "ane", "aso", "rln", "lse",   "rrd", "aax",  "jam",          "kil",           "hlt",
    "skb", "skw", "bra", "true", "false", "pi",  "e",    "basicupstart", "basicupstart2", "basic_next"};

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool letter_or_digit(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// A UTF-8 continuation byte: a character of several bytes gives one underscore, not several.
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

LabelSet reserved_set() {
    LabelSet out = reserved_label_words();
    for (const OpcodeRow& row : OPCODE_TABLE) out.insert(std::string(row.mnemonic));
    return out;
}

}  // namespace

const LabelSet& reserved_label_words() {
    static const LabelSet words = [] {
        LabelSet out;
        for (std::string_view word : RESERVED_WORDS) out.emplace(word);
        return out;
    }();
    return words;
}

// The steps depend on their order: replace characters, fix the start, step off reserved words,
// then number. "Pi" matches the reserved "pi" and becomes "Pi_"; a later "pi" becomes "pi_", which
// is taken in lower case, so it ends as "pi__2".
std::string legal_label_name(std::string_view name, const LabelSet& reserved, LabelSet& taken) {
    std::string base;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (letter_or_digit(c))
            base += static_cast<char>(c);
        else if (c < 0x80 || !continuation(c))
            base += '_';
    }
    // empty() is tested first, so base[0] is read only when a character exists.
    if (base.empty() || (base[0] >= '0' && base[0] <= '9')) base.insert(base.begin(), '_');
    if (reserved.contains(lower(base))) base += '_';
    std::string result = base;
    for (std::size_t n = 2; taken.contains(lower(result)); ++n) result = fmt::format("{}_{}", base, n);
    taken.insert(lower(result));
    return result;
}

ViewerLabels name_viewer_labels(std::span<const Block> blocks) {
    const LabelSet reserved = reserved_set();
    LabelSet taken = reserved_label_words();
    ViewerLabels out;
    std::unordered_map<std::string, std::uint16_t> block_address;
    for (const Block& block : blocks) {
        if (!std::holds_alternative<Block::Data>(block.kind)) continue;
        out.block_labels.insert_or_assign(block.name, legal_label_name(block.name, reserved, taken));
        block_address.insert_or_assign(block.name, block.address);
    }
    for (const Block& block : blocks) {
        const auto* code = std::get_if<Block::Code>(&block.kind);
        if (code == nullptr) continue;
        const Asm& a = code->assembler;
        for (const AsmItem& item : a.items()) {
            const std::string* name = nullptr;
            const auto* label = std::get_if<AsmItem::Label>(&item.value);
            if (label != nullptr) name = &label->name;
            if (const auto* equate = std::get_if<AsmItem::LabelAt>(&item.value)) name = &equate->name;
            // The first item with a name settles it; a repeat, even in another code block, reuses
            // that entry instead of drawing a numbered label.
            if (name == nullptr || out.source_names.contains(*name)) continue;
            // Only a real label can share a block's label; an equate of the same name gets its
            // own.
            if (label != nullptr) {
                const auto data = block_address.find(*name);
                const auto at = a.labels().find(*name);
                // A Data block and a code label both named "screen" at $0400 share one label. With
                // the code label at $2000 the test fails, and as the block already took the name,
                // the code label becomes "screen_2".
                if (data != block_address.end() && at != a.labels().end() && at->second == data->second) {
                    out.source_names.emplace(*name, out.block_labels.at(*name));
                    out.shared_labels.insert(*name);
                    continue;
                }
            }
            out.source_names.emplace(*name, legal_label_name(*name, reserved, taken));
        }
    }
    return out;
}

// The result refers to the map's entry or to `name` itself, so it must not outlive either; don't
// keep it after passing a temporary.
const std::string& mapped_name(const LabelNames& names, const std::string& name) {
    const auto found = names.find(name);
    return found == names.end() ? name : found->second;
}

}  // namespace kelvorin::core
